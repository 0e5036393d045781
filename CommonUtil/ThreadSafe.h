#pragma once
// The recursive mutex every lock of the system uses, and its scoped guard.
#include <pthread.h>

class CMyMutex {
public:
  CMyMutex();
  ~CMyMutex();
  CMyMutex(const CMyMutex&) = delete;
  CMyMutex& operator=(const CMyMutex&) = delete;
  pthread_mutex_t* Native() { return &mutex_; }
private:
  pthread_mutex_t mutex_;
};

class CLock {
public:
  explicit CLock(CMyMutex& mutex);
  ~CLock();
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;
private:
  CMyMutex* mutex_;
};
