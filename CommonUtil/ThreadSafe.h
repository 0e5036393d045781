#pragma once
// The recursive mutex every lock of the system uses, its scoped guard, and
// the guard that gives a held mutex up for a stretch of work that needs it
// not.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include "CommonUtil/EnvironmentFailures.h"

#if defined(__SANITIZE_THREAD__)
#define ZYL_TSAN_ANNOTATIONS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZYL_TSAN_ANNOTATIONS 1
#endif
#endif
#ifndef ZYL_TSAN_ANNOTATIONS
#define ZYL_TSAN_ANNOTATIONS 0
#endif
#if defined(__has_builtin)
#if __has_builtin(__builtin_thread_pointer)
#define ZYL_HAS_THREAD_POINTER 1
#endif
#endif
#ifndef ZYL_HAS_THREAD_POINTER
#define ZYL_HAS_THREAD_POINTER 0
#endif
#if ZYL_TSAN_ANNOTATIONS
#include <sanitizer/tsan_interface.h>
#endif

// Recursive: a thread that holds it may take it again, and another thread
// waits until every level is given back. Every request of a host takes a
// document's mutex once per call, so taking and giving back a free one is a
// few instructions inline: one atomic exchange each way, the holder and its
// depth kept here rather than in a recursive POSIX mutex, whose generic
// lock and unlock cost many times that. A thread that finds it held tries a
// few times, then sleeps on the lock word (a futex) until the holder gives
// it back.
class CMyMutex {
public:
  constexpr CMyMutex() noexcept = default;
  // For process-wide locks that must be usable before any dynamic
  // initialisation has run and until every other static has been destroyed:
  // the mutex is all constants, with no code at load and none at unload.
  struct StaticInit {};
  constexpr explicit CMyMutex(StaticInit) noexcept {}
  CMyMutex(const CMyMutex&) = delete;
  CMyMutex& operator=(const CMyMutex&) = delete;
  // Whether the calling thread holds exactly one level, through CLock.
  bool HeldOnceByThisThread() const { return owner_.load(std::memory_order_relaxed) == ThisThread() && depth_ == 1; }
  // Whether no thread holds it at this moment (for checks from another
  // thread; the answer may be old by the time it is used).
  bool Free() const { return word_.load(std::memory_order_acquire) == kFree; }

private:
  friend class CLock;
  friend class CUnlock;
  // The calling thread, told apart from every other running thread. Where
  // the compiler can read the thread pointer, that register is the answer:
  // pthread_self is a call through the library's linkage table, one more
  // cache line for every lock a request takes.
  static uintptr_t ThisThread() {
#if ZYL_HAS_THREAD_POINTER
    return reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
#else
    const pthread_t self = pthread_self();
    static_assert(sizeof(self) <= sizeof(uintptr_t), "a thread's handle fits the owner's word");
    uintptr_t id = 0;
    std::memcpy(&id, &self, sizeof(self));
    return id;
#endif
  }
  // One level, taken and given back by the holder.
  void Lock() {
    const uintptr_t self = ThisThread();
    // Only the holder finds itself here: every other thread reads another
    // thread's identity or none.
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    Take();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }
  void Unlock() {
    if (--depth_ != 0)
      return;
    owner_.store(kNoThread, std::memory_order_relaxed);
    Give();
  }
  // The lock word itself, for the first level and the last.
  void Take() {
    TsanPreLock();
    uint32_t free = kFree;
    if (!word_.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      TakeWhenFree();
    TsanPostLock();
  }
  void Give() {
    TsanPreUnlock();
    if (word_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
      WakeOne();
    TsanPostUnlock();
  }
  void TakeWhenFree();
  void WakeOne();
#if ZYL_TSAN_ANNOTATIONS
  // ThreadSanitizer is told the word is a mutex, so that it checks lock
  // order and who gives back, as it does for the system's mutexes.
  void TsanPreLock() { __tsan_mutex_pre_lock(this, 0); }
  void TsanPostLock() { __tsan_mutex_post_lock(this, 0, 0); }
  void TsanPreUnlock() { __tsan_mutex_pre_unlock(this, 0); }
  void TsanPostUnlock() { __tsan_mutex_post_unlock(this, 0); }
#else
  void TsanPreLock() {}
  void TsanPostLock() {}
  void TsanPreUnlock() {}
  void TsanPostUnlock() {}
#endif

  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kHeld = 1;
  // Held, and a thread may be asleep on the word: the holder wakes one when
  // it gives the mutex back.
  static constexpr uint32_t kHeldWithSleepers = 2;
  static constexpr uintptr_t kNoThread = 0;
  std::atomic<uint32_t> word_{kFree};
  // Touched only by the holder; beside the word, so that the two make 16
  // bytes, and an object that keeps a count beside the mutex (CCallsInFlight)
  // has all three in one cache line.
  unsigned depth_ = 0;
  std::atomic<uintptr_t> owner_{kNoThread};
};

// Holds one level of a CMyMutex for its scope.
class CLock {
public:
  explicit CLock(CMyMutex& mutex) : mutex_(&mutex) { mutex_->Lock(); }
  ~CLock() { mutex_->Unlock(); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;
private:
  CMyMutex* mutex_;
};

// Gives up, for its scope, the mutex the calling thread holds exactly once,
// and takes it back at the end, so that other threads may use what it
// guards meanwhile. A thread that holds it more deeply, or not at all, gives
// up nothing. The work in the scope must touch nothing the mutex guards, and
// the calling thread must leave nothing it guards half made before.
class CUnlock {
public:
  explicit CUnlock(CMyMutex& mutex);
  ~CUnlock();
  CUnlock(const CUnlock&) = delete;
  CUnlock& operator=(const CUnlock&) = delete;
  bool Released() const { return mutex_ != nullptr; }
private:
  CMyMutex* mutex_;
};

// A costly answer that threads asking at once share. The first asker works
// it out with the mutex it holds given up (as CUnlock gives it up); a
// thread that asks meanwhile waits for that outcome, the value, a failure
// with its errno kind or what the work raised, and takes it instead of
// working it out again. So does a thread that asks after the outcome is
// handed over but before the worker holds the mutex again: until then the
// worker cannot have kept its value, and that asker would otherwise find
// neither a kept value nor anyone working. Once the worker holds the mutex
// again, keeping the answer is the asker's part, and a later request works
// it out anew. The last outcome stays in the object until the next one
// replaces it, so a waiter that wakes late still finds one. Every asker
// holds the mutex when it asks; the work touches nothing the mutex guards.
// A thread that takes an outcome whose work met a failure of the
// environment (EnvironmentFailures.h) counts that failure as its own, so
// that it keeps nothing it builds on that outcome either.
template <typename T>
class CSharedAnswer {
public:
  // work(value) answers false with errno set, or raises. onWait() runs
  // (with the mutex held) before a thread waits for another's outcome.
  template <typename Work, typename OnWait>
  bool Ask(CMyMutex& held, T& value, Work&& work, OnWait&& onWait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::HandingOver) {
      const COutcome outcome = last_;
      lock.unlock();
      return outcome.TakeShared(value);
    }
    if (state_ == State::Working) {
      const uint64_t awaited = done_;
      lock.unlock();
      onWait();
      // The worker hands its outcome over without the held mutex, so that
      // a waiter that cannot give the mutex up still gets it.
      CUnlock unlocked(held);
      lock.lock();
      finished_.wait(lock, [this, awaited] { return done_ != awaited; });
      const COutcome outcome = last_;
      lock.unlock();
      return outcome.TakeShared(value);
    }
    state_ = State::Working;
    lock.unlock();
    COutcome outcome;
    {
      CUnlock unlocked(held);
      const unsigned long environmentFailures = EnvironmentFailureCount();
      try {
        outcome.answered = work(outcome.value);
        outcome.kind = outcome.answered ? 0 : errno;
      } catch (...) {
        outcome.kind = errno;
        outcome.raised = std::current_exception();
      }
      outcome.environment = EnvironmentFailureCount() != environmentFailures;
      std::lock_guard<std::mutex> handOver(mutex_);
      last_ = outcome;
      state_ = State::HandingOver;
      ++done_;
      finished_.notify_all();
    }
    {
      // The mutex is held again: whatever the worker keeps from here on is
      // kept before any other asker comes.
      std::lock_guard<std::mutex> handedOver(mutex_);
      state_ = State::Idle;
    }
    return outcome.Take(value);
  }

private:
  enum class State : unsigned char { Idle, Working, HandingOver };

  struct COutcome {
    bool answered = false;
    T value{};
    int kind = 0;
    std::exception_ptr raised;
    // Whether the work met a failure of the environment.
    bool environment = false;
    bool Take(T& into) const {
      if (raised) {
        errno = kind;
        std::rethrow_exception(raised);
      }
      if (!answered) {
        errno = kind;
        return false;
      }
      into = value;
      return true;
    }
    // The same on a thread other than the worker's, which did not count
    // the work's failures of the environment itself.
    bool TakeShared(T& into) const {
      if (environment)
        NoteEnvironmentFailure();
      return Take(into);
    }
  };

  std::mutex mutex_;
  std::condition_variable finished_;
  State state_ = State::Idle;
  uint64_t done_ = 0;
  COutcome last_;
};

// The calls in flight on one object, which a thread that frees the object
// waits for. A call counts itself in before it touches the object and out
// when it touches it no more. Counting in and out is one atomic step each,
// so calls on the hot path cost no lock; only the last call out while a
// waiter is there takes the mutex, to wake it.
class CCallsInFlight {
public:
  void Enter() { state_.fetch_add(1); }
  void Leave() {
    if (state_.fetch_sub(1) == (kWaiting | 1))
      WakeTheWaiter();
  }
  unsigned Count() const { return state_.load() & ~kWaiting; }
  // Returns once no call is in flight. One thread waits, once: the one that
  // frees the object.
  void WaitUntilNone();

private:
  void WakeTheWaiter();

  static constexpr unsigned kWaiting = 1u << 31;
  std::atomic<unsigned> state_{0};
  std::mutex mutex_;
  std::condition_variable none_;
  bool released_ = false;
};

// Counts one call in for its scope.
class CInFlight {
public:
  explicit CInFlight(CCallsInFlight& calls) : calls_(calls) { calls_.Enter(); }
  ~CInFlight() { calls_.Leave(); }
  CInFlight(const CInFlight&) = delete;
  CInFlight& operator=(const CInFlight&) = delete;

private:
  CCallsInFlight& calls_;
};
