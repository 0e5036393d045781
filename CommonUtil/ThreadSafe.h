#pragma once
// The recursive mutex every lock of the system uses, its scoped guard, and
// the guard that gives a held mutex up for a stretch of work that needs it
// not.
#include <pthread.h>

#include <atomic>

class CMyMutex {
public:
  CMyMutex();
  // For process-wide locks that must be usable before any dynamic
  // initialisation has run and until every other static has been destroyed:
  // the mutex is set up as a constant, with no code at load.
  struct StaticInit {};
  constexpr explicit CMyMutex(StaticInit) noexcept : mutex_(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
  ~CMyMutex();
  CMyMutex(const CMyMutex&) = delete;
  CMyMutex& operator=(const CMyMutex&) = delete;
  pthread_mutex_t* Native() { return &mutex_; }
  // Whether the calling thread holds exactly one level, through CLock.
  bool HeldOnceByThisThread() const;

private:
  friend class CLock;
  friend class CUnlock;
  // Kept by CLock after it takes a level and before it gives one up, so the
  // depth is only touched by the holder.
  void Taken();
  void Giving();

  pthread_mutex_t mutex_;
  std::atomic<pthread_t> owner_{};
  unsigned depth_ = 0;
};

// Holds one level of a CMyMutex for its scope. If locking raises, the guard
// was never constructed and nothing is unlocked.
class CLock {
public:
  explicit CLock(CMyMutex& mutex);
  ~CLock();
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
