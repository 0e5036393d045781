#include "CommonUtil/ThreadSafe.h"

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Thread.h"

CMyMutex::CMyMutex() {
  pthread_mutexattr_t attributes;
  // A mutex that cannot be set up would make every later lock undefined;
  // refuse it here, where the cause is known.
  ZYL_ASSERT(pthread_mutexattr_init(&attributes) == 0, "ThreadSafe", 12);
  int rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0)
    rc = pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
  ZYL_ASSERT(rc == 0, "ThreadSafe", 16);
}

CMyMutex::~CMyMutex() { pthread_mutex_destroy(&mutex_); }

namespace {
// Locks are held for a short stretch of model work: a thread that finds one
// held tries again a few times before it sleeps, which spares the sleep and
// the wake-up that cost far more than the wait.
constexpr int kTriesBeforeSleeping = 64;
}  // namespace

CLock::CLock(CMyMutex& mutex) : mutex_(&mutex) {
  for (int i = 0; i < kTriesBeforeSleeping; ++i) {
    if (pthread_mutex_trylock(mutex_->Native()) == 0)
      return;
    for (int k = 0; k < 32; ++k) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  EnterCriticalSection(mutex_->Native());
}

CLock::~CLock() { LeaveCriticalSection(mutex_->Native()); }
