/*
 * Checks the Windows-style locking, sleeping, thread, clock and heap calls against the pthread and
 * Linux behaviour they show. Contention is observed through thread state, by seeing a thread
 * asleep or counting the threads of the process, rather than by fixed delays. Failures come out in
 * different ways, as an error number, a null or zero answer, or a raised internal error, and the
 * log count tells whether one was also reported. Threads are joined before the plain variables
 * they wrote are read. Tests that misuse locks or joins on purpose are skipped under
 * ThreadSanitizer.
 */
#include "PlatformAbstractionLayer/PAL_Thread.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "CommonUtil/Logging.h"
#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ThreadState.h"

namespace {

using Clock = std::chrono::steady_clock;

// ThreadSanitizer stops the process at the misuse these tests make on purpose.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_TSAN() GTEST_SKIP() << "deliberate lock / join misuse"
#else
// Expands to an expression, so the call with its semicolon remains a valid statement.
#define SKIP_UNDER_TSAN() (void)0
#endif

class ThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitLocaleIfNeeded();
    // Comes after the locale set-up, which may log, so the tests count only their own entries.
    log_.Clear();
  }
  PAL_LogCapture log_;
};

// The other thread is seen asleep on the mutex, not given time to enter;
// a third one finds it still held once one of two levels is left.
TEST_F(ThreadTest, RecursiveCriticalSectionBlocksOthersUntilFullyLeft) {
  pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  // Entered twice, so two leaves are needed before another thread can get in.
  EXPECT_EQ(EnterCriticalSection(&mutex), 0);
  EXPECT_EQ(EnterCriticalSection(&mutex), 0);
  std::atomic<bool> entered{false};
  std::atomic<pid_t> waiter{0};
  std::thread other([&] {
    // Published before blocking, because the test needs this id to watch the thread fall asleep.
    waiter = testsupport::CurrentThreadId();
    EnterCriticalSection(&mutex);
    entered = true;
    LeaveCriticalSection(&mutex);
  });
  EXPECT_TRUE(testsupport::WaitUntilAsleep(waiter, entered)) << "the other thread entered a held mutex";
  EXPECT_EQ(LeaveCriticalSection(&mutex), 0);
  int tried = 0;
  // Tried from a third thread, since a recursive mutex would simply let its owner in again.
  std::thread([&] { tried = pthread_mutex_trylock(&mutex); }).join();
  EXPECT_EQ(tried, EBUSY);
  EXPECT_FALSE(entered);
  EXPECT_EQ(LeaveCriticalSection(&mutex), 0);
  other.join();
  EXPECT_TRUE(entered);
}

TEST_F(ThreadTest, LeavingAMutexNotHeldLogsAndRaises) {
  SKIP_UNDER_TSAN();
  pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  // A recursive mutex knows its owner, so unlocking it from a thread that does not hold it fails
  // with EPERM instead of changing its state.
  EXPECT_THROW(LeaveCriticalSection(&mutex), CInternalError);
  const std::wstring expected = L"ERROR: LeaveCriticalSection Failed!!! ERRNO=" + std::to_wstring(EPERM) + L" Error=" +
                                Utf8ToUtf16(strerror(EPERM));
  EXPECT_EQ(log_.Count(expected), 1u);
}

TEST_F(ThreadTest, AFailingLockIsLoggedOnceAndRaised) {
  SKIP_UNDER_TSAN();
  // A destroyed mutex refuses to be locked; the report converts its text
  // under the locale lock, which stays usable.
  pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
  // Must succeed, or the lock below would be taken normally and the test would prove nothing.
  ASSERT_EQ(pthread_mutex_destroy(&mutex), 0);
  EXPECT_THROW(EnterCriticalSection(&mutex), CInternalError);
  const std::wstring expected = L"ERROR: EnterCriticalSection Failed!!! ERRNO=" + std::to_wstring(EINVAL) + L" Error=" +
                                Utf8ToUtf16(strerror(EINVAL));
  EXPECT_EQ(log_.Count(expected), 1u);
  EXPECT_EQ(Utf8ToUtf16("x"), L"x");
}

TEST_F(ThreadTest, SleepTakesWholeSecondsOnly) {
  auto start = Clock::now();
  Sleep(0);
  // Not a whole number of seconds: refused with one internal error and without sleeping, which is
  // why both calls finish within 500 ms. Zero is accepted silently.
  Sleep(1500);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(log_.Count(L"Internal error"), 1u);
  start = Clock::now();
  Sleep(1000);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(990));
  // Still the one entry from the refused call, so the whole second added none.
  EXPECT_EQ(log_.Count(L"Internal error"), 1u);
}

void* Increment(void* argument) {
  // Atomic because two threads may run this on the same counter at once.
  ++*static_cast<std::atomic<int>*>(argument);
  return nullptr;
}

TEST_F(ThreadTest, CreateAndWaitForThreads) {
  std::atomic<int> runs{0};
  void* a = CreateThread(nullptr, 0, Increment, &runs, 0, nullptr);
  void* b = CreateThread(nullptr, 0, Increment, &runs, 0, nullptr);
  const auto start = Clock::now();
  EXPECT_EQ(WaitForSingleObject(a, PAL_INFINITE), 0u);
  // The first wait joined the thread, so its handle no longer names one and a second wait reports
  // ESRCH.
  EXPECT_EQ(WaitForSingleObject(a, PAL_INFINITE), static_cast<unsigned>(ESRCH)) << "a joined thread is gone";
  void* both[] = {b};
  EXPECT_EQ(WaitForMultipleObjects(1, both, 1, PAL_INFINITE), 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << "a finished wait returns at once";
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<void*>(12345), PAL_INFINITE), static_cast<unsigned>(ESRCH));
}

TEST_F(ThreadTest, WaitAssertionsAndASelfWait) {
  SKIP_UNDER_TSAN();
  std::atomic<int> runs{0};
  void* thread = CreateThread(nullptr, 0, Increment, &runs, 0, nullptr);
  // Only the infinite wait is used successfully here; a finite timeout raises before joining,
  // which leaves the thread for the next line to collect.
  EXPECT_THROW(WaitForSingleObject(thread, 1000), CInternalError);
  EXPECT_EQ(WaitForSingleObject(thread, PAL_INFINITE), 0u) << "the refused wait did not join";

  // Static, so that the lambda can use them without capturing; only a lambda without captures
  // converts to the function pointer a thread start needs.
  static std::atomic<void*> self{nullptr};
  static std::atomic<unsigned> selfResult{0};
  auto waitForSelf = [](void*) -> void* {
    // The new thread may run before its handle has been stored, so it waits for the value.
    while (self.load() == nullptr)
      std::this_thread::yield();
    selfResult = WaitForSingleObject(self.load(), PAL_INFINITE);
    return nullptr;
  };
  self = CreateThread(nullptr, 0, waitForSelf, nullptr, 0, nullptr);
  // Zero stands for no answer yet. The expected EDEADLK is not zero and so ends the loop.
  while (selfResult.load() == 0)
    std::this_thread::yield();
  // The failed self-wait did not use up the handle, so the thread can still be joined from here.
  EXPECT_EQ(WaitForSingleObject(self.load(), PAL_INFINITE), 0u);
  EXPECT_EQ(selfResult.load(), static_cast<unsigned>(EDEADLK));
}

// A thread started by a refused call would still be there, waiting for the
// test to let it go: the process has as many threads after the calls as
// before them.
TEST_F(ThreadTest, CreateThreadRefusesExtrasWithoutStarting) {
  static std::atomic<bool> letGo{false};
  auto waitForTheTest = [](void*) -> void* {
    while (!letGo.load())
      std::this_thread::yield();
    return nullptr;
  };
  const size_t before = testsupport::ThreadsOfThisProcess();
  unsigned long id = 0;
  // Each call has just one argument off its default: stack size, flags, then the id pointer. A
  // refusal can therefore be traced to that argument.
  EXPECT_THROW(CreateThread(nullptr, 65536, waitForTheTest, nullptr, 0, nullptr), CInternalError);
  EXPECT_THROW(CreateThread(nullptr, 0, waitForTheTest, nullptr, 4, nullptr), CInternalError);
  EXPECT_THROW(CreateThread(nullptr, 0, waitForTheTest, nullptr, 0, &id), CInternalError);
  EXPECT_EQ(testsupport::ThreadsOfThisProcess(), before);
  letGo = true;
}

TEST(Ticks, CounterFrequencyAndTickCountAgree) {
  EXPECT_EQ(QueryPerformanceFrequency(nullptr), 0);
  EXPECT_EQ(QueryPerformanceCounter(nullptr), 0);
  _LARGE_INTEGER frequency{}, first{}, second{};
  EXPECT_EQ(QueryPerformanceFrequency(&frequency), 1);
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  EXPECT_EQ(QueryPerformanceCounter(&first), 1);
  // Read between two counter readings, so the tick must lie within the span they enclose.
  const uint32_t ticks = GetTickCount();
  EXPECT_EQ(QueryPerformanceCounter(&second), 1);
  EXPECT_LE(first.QuadPart, second.QuadPart);
  // The frequency makes a count one nanosecond, so dividing by 1000000 gives milliseconds, cut to
  // 32 bits like the tick count.
  const auto low = static_cast<uint32_t>(static_cast<uint64_t>(first.QuadPart) / 1000000u);
  const auto high = static_cast<uint32_t>(static_cast<uint64_t>(second.QuadPart) / 1000000u);
  // Unsigned differences survive a wrap: with low 4294967295, ticks 0 and high 1, the test
  // compares 1 with 2. Comparing the values directly would fail there.
  EXPECT_TRUE(ticks - low <= high - low) << "milliseconds of the same clock, modulo 2^32";
}

TEST(ThreadId, IsTheKernelThreadId) {
  EXPECT_EQ(GetCurrentThreadId(), static_cast<uint32_t>(syscall(SYS_gettid)));
  uint32_t other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, GetCurrentThreadId());
}

TEST_F(ThreadTest, HeapBlocksAreZeroed) {
  void* heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  // Memory without the zeroing flag is refused and logged. A null heap also gives null but adds no
  // entry, so the count stays at 1.
  EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
  EXPECT_EQ(log_.Count(L"Internal error"), 1u);
  EXPECT_EQ(HeapAlloc(nullptr, PAL_HEAP_ZERO_MEMORY, 16), nullptr);
  EXPECT_EQ(log_.Count(L"Internal error"), 1u);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, PAL_HEAP_ZERO_MEMORY, 4096));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(HeapFree(heap, 0, block), 1);
  // Freeing a null block succeeds as long as the heap itself is given.
  EXPECT_EQ(HeapFree(heap, 0, nullptr), 1);
  EXPECT_EQ(HeapFree(nullptr, 0, nullptr), 0);
  EXPECT_EQ(HeapDestroy(heap), 1);
  EXPECT_EQ(HeapDestroy(nullptr), 0);
}

}  // namespace
