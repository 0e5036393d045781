#include "CommonUtil/ThreadSafe.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Locks are held for a short stretch of model work: a thread that finds one
// held tries again a few times before it sleeps, which spares the sleep and
// the wake-up that cost far more than the wait.
constexpr int kTriesBeforeSleeping = 64;

void Pause() {
  for (int k = 0; k < 32; ++k) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the lock word is a futex word");

uint32_t* FutexWord(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }
}  // namespace

// A sleeper marks the word: whoever takes it from here on keeps the mark,
// so the holder that gives it back wakes the next sleeper. A wake-up that
// finds the word taken again sleeps again.
void CMyMutex::TakeWhenFree() {
  for (int i = 0; i < kTriesBeforeSleeping; ++i) {
    Pause();
    uint32_t free = kFree;
    if (word_.load(std::memory_order_relaxed) == kFree &&
        word_.compare_exchange_weak(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      return;
  }
  while (word_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
    // A word that changed before the sleep began returns at once (EAGAIN);
    // a signal returns early (EINTR): both try again.
    syscall(SYS_futex, FutexWord(word_), FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr, nullptr, 0);
}

void CMyMutex::WakeOne() { syscall(SYS_futex, FutexWord(word_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

CUnlock::CUnlock(CMyMutex& mutex) : mutex_(mutex.HeldOnceByThisThread() ? &mutex : nullptr) {
  if (mutex_ != nullptr)
    mutex_->Unlock();
}

CUnlock::~CUnlock() {
  if (mutex_ != nullptr)
    mutex_->Lock();
}

// The last call out wakes the waiter while it holds the mutex: the waiter,
// which frees this object, cannot return before that call is done with it.
// A call that leaves while nobody waits touches nothing after its count.
void CCallsInFlight::WakeTheWaiter() {
  std::lock_guard<std::mutex> lock(mutex_);
  released_ = true;
  none_.notify_all();
}

void CCallsInFlight::WaitUntilNone() {
  if ((state_.fetch_or(kWaiting) & ~kWaiting) == 0)
    return;
  std::unique_lock<std::mutex> lock(mutex_);
  none_.wait(lock, [this] { return released_; });
}
