#pragma once
// The recursive mutex every lock of the system uses, and its scoped guard.
#include <pthread.h>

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
private:
  pthread_mutex_t mutex_;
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
