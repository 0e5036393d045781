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

bool CMyMutex::HeldOnceByThisThread() const {
  return pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self()) && depth_ == 1;
}

void CMyMutex::Taken() {
  if (depth_++ == 0)
    owner_.store(pthread_self(), std::memory_order_relaxed);
}

void CMyMutex::Giving() {
  if (--depth_ == 0)
    owner_.store(pthread_t{}, std::memory_order_relaxed);
}

namespace {
// Locks are held for a short stretch of model work: a thread that finds one
// held tries again a few times before it sleeps, which spares the sleep and
// the wake-up that cost far more than the wait.
constexpr int kTriesBeforeSleeping = 64;
}  // namespace

CLock::CLock(CMyMutex& mutex) : mutex_(&mutex) {
  for (int i = 0; i < kTriesBeforeSleeping; ++i) {
    if (pthread_mutex_trylock(mutex_->Native()) == 0) {
      mutex_->Taken();
      return;
    }
    for (int k = 0; k < 32; ++k) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  EnterCriticalSection(mutex_->Native());
  mutex_->Taken();
}

CLock::~CLock() {
  mutex_->Giving();
  LeaveCriticalSection(mutex_->Native());
}

CUnlock::CUnlock(CMyMutex& mutex) : mutex_(mutex.HeldOnceByThisThread() ? &mutex : nullptr) {
  if (mutex_ != nullptr) {
    mutex_->Giving();
    LeaveCriticalSection(mutex_->Native());
  }
}

// Taking the mutex back cannot be refused to the thread that gave it up; a
// destructor must not raise, so a refusal would be left to the holder's own
// unlock to report.
CUnlock::~CUnlock() {
  if (mutex_ != nullptr && pthread_mutex_lock(mutex_->Native()) == 0)
    mutex_->Taken();
}

// The last call out wakes the waiter while it holds the mutex: the waiter,
// which frees this object, cannot return before that call is done with it.
// A call that leaves while nobody waits touches nothing after its count.
void CCallsInFlight::Leave() {
  if (state_.fetch_sub(1) != (kWaiting | 1))
    return;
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
