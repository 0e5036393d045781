#include "ThreadSafe.h"

#include "Logging.h"
#include "PAL_Thread.h"

CMyMutex::CMyMutex() {
  pthread_mutexattr_t attributes;
  // A mutex that cannot be set up would make every later lock undefined;
  // refuse it here, where the cause is known.
  ZYL_ASSERT(pthread_mutexattr_init(&attributes) == 0, "ThreadSafe", 12);
  int rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
  ZYL_ASSERT(rc == 0, "ThreadSafe", 16);
}

CMyMutex::~CMyMutex() { pthread_mutex_destroy(&mutex_); }

CLock::CLock(CMyMutex& mutex) : mutex_(&mutex) { EnterCriticalSection(mutex_->Native()); }

CLock::~CLock() { LeaveCriticalSection(mutex_->Native()); }
