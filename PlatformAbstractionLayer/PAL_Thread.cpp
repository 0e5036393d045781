#include "PlatformAbstractionLayer/PAL_Thread.h"

#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"

namespace {

// A failed lock of the locale lock would be reported through that same lock
// (logging converts text under it). While a thread reports a lock failure, a
// further one on it is raised without logging, so the report cannot recurse.
thread_local bool t_reportingLockFailure = false;

[[noreturn]] void LockFailed(const wchar_t* format, int error, int line) {
  if (t_reportingLockFailure)
    throw CInternalError("Assertion failed: file PAL, line " + std::to_string(line));
  t_reportingLockFailure = true;
  struct Reset {
    ~Reset() { t_reportingLockFailure = false; }
  } reset;
  char text[256];
  const char* description = strerror_r(error, text, sizeof text);
  pw_flf(false, "PAL", line == 1101 ? "EnterCriticalSection" : "LeaveCriticalSection", format, line, error,
         description);
  AssertionFailed("PAL", line);
}

// The handles of threads started by CreateThread and not yet joined: joining
// anything else (a joined thread, a foreign value) is undefined on POSIX, so
// a wait refuses it with ESRCH instead.
std::mutex& ThreadsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<pthread_t>& LiveThreads() {
  static std::set<pthread_t> threads;
  return threads;
}

bool TakeThread(pthread_t thread) {
  std::lock_guard<std::mutex> lock(ThreadsMutex());
  return LiveThreads().erase(thread) == 1;
}

void GiveBackThread(pthread_t thread) {
  std::lock_guard<std::mutex> lock(ThreadsMutex());
  LiveThreads().insert(thread);
}

unsigned Join(void* handle) {
  const pthread_t thread = reinterpret_cast<pthread_t>(handle);
  if (!TakeThread(thread))
    return ESRCH;
  const int rc = pthread_join(thread, nullptr);
  // A thread that waits for itself stays joinable for someone else.
  if (rc != 0)
    GiveBackThread(thread);
  return static_cast<unsigned>(rc);
}

uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

int EnterCriticalSection(pthread_mutex_t* mutex) {
  const int rc = pthread_mutex_lock(mutex);
  if (rc != 0)
    LockFailed(L"ERROR: EnterCriticalSection Failed!!! ERRNO=%d Error=%s", rc, 1101);
  return 0;
}

int LeaveCriticalSection(pthread_mutex_t* mutex) {
  const int rc = pthread_mutex_unlock(mutex);
  if (rc != 0)
    LockFailed(L"ERROR: LeaveCriticalSection Failed!!! ERRNO=%d Error=%s", rc, 1114);
  return 0;
}

void* CreateThread(_SECURITY_ATTRIBUTES* security, unsigned long stackSize, PAL_ThreadStart start, void* argument,
                   unsigned long creationFlags, unsigned long* threadId) {
  ZYL_ASSERT(security == nullptr, "PAL", 1131);
  ZYL_ASSERT(stackSize == 0, "PAL", 1132);
  ZYL_ASSERT(creationFlags == 0, "PAL", 1133);
  ZYL_ASSERT(threadId == nullptr, "PAL", 1134);
  pthread_t thread{};
  // The registry lock is held across the start so that a wait from the new
  // thread's side cannot see the handle before it is recorded.
  std::lock_guard<std::mutex> lock(ThreadsMutex());
  ZYL_ASSERT(pthread_create(&thread, nullptr, start, argument) == 0, "PAL", 1137);
  LiveThreads().insert(thread);
  return reinterpret_cast<void*>(thread);
}

unsigned WaitForSingleObject(void* thread, unsigned timeoutMs) {
  ZYL_ASSERT(timeoutMs == PAL_INFINITE, "PAL", 1146);
  return Join(thread);
}

unsigned WaitForMultipleObjects(unsigned count, void* const* threads, int /*waitAll*/, unsigned /*timeoutMs*/) {
  ZYL_ASSERT(count >= 1 && threads != nullptr, "PAL", 1166);
  unsigned result = 0;
  for (unsigned i = 0; i < count; ++i)
    result = Join(threads[i]);
  return result;
}

void Sleep(unsigned milliseconds) {
  if (milliseconds % 1000 != 0) {
    PAL_InternalError("PAL", "Sleep", 1186);
    return;
  }
  if (milliseconds == 0)
    return;
  timespec duration{static_cast<time_t>(milliseconds / 1000), 0};
  if (nanosleep(&duration, nullptr) != 0)
    PAL_InternalError("PAL", "Sleep", 1190);
}

uint32_t GetTickCount() { return static_cast<uint32_t>(MonotonicNanoseconds() / 1000000u); }

int QueryPerformanceFrequency(_LARGE_INTEGER* frequency) {
  if (frequency == nullptr)
    return 0;
  frequency->QuadPart = 1000000000;
  return 1;
}

int QueryPerformanceCounter(_LARGE_INTEGER* counter) {
  if (counter == nullptr)
    return 0;
  counter->QuadPart = static_cast<int64_t>(MonotonicNanoseconds());
  return 1;
}

uint32_t GetCurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

void* HeapCreate(unsigned long, size_t, size_t) { return std::malloc(1); }

void* HeapAlloc(void* heap, unsigned long flags, size_t size) {
  if (flags != PAL_HEAP_ZERO_MEMORY) {
    PAL_InternalError("PAL", "HeapAlloc", 1237);
    return nullptr;
  }
  if (heap == nullptr)
    return nullptr;
  return std::calloc(size == 0 ? 1 : size, 1);
}

int HeapFree(void* heap, unsigned long, void* block) {
  if (heap == nullptr)
    return 0;
  std::free(block);
  return 1;
}

int HeapDestroy(void* heap) {
  if (heap == nullptr)
    return 0;
  std::free(heap);
  return 1;
}
