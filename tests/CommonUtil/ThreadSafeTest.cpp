#include "CommonUtil/ThreadSafe.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ThreadState.h"

namespace {

// True when another thread could take the mutex right now.
bool FreeForOthers(CMyMutex& mutex) {
  bool free = false;
  std::thread([&] { free = mutex.Free(); }).join();
  return free;
}

TEST(CLock, NestedLocksOfOneThreadHoldUntilTheLastIsGone) {
  CMyMutex mutex;
  {
    CLock outer(mutex);
    {
      CLock inner(mutex);  // must not block
      EXPECT_FALSE(FreeForOthers(mutex));
    }
    EXPECT_FALSE(FreeForOthers(mutex));
  }
  EXPECT_TRUE(FreeForOthers(mutex));
}

// The other thread is seen asleep on the mutex, not given time to take it.
TEST(CLock, SecondThreadWaitsUntilEveryLevelIsReleased) {
  CMyMutex mutex;
  std::atomic<bool> acquired{false};
  std::atomic<pid_t> waiter{0};
  std::thread other;
  {
    CLock outer(mutex);
    {
      CLock inner(mutex);
      other = std::thread([&] {
        waiter = testsupport::CurrentThreadId();
        CLock lock(mutex);
        acquired = true;
      });
      EXPECT_TRUE(testsupport::WaitUntilAsleep(waiter, acquired)) << "the other thread took a held mutex";
    }
    // One level given back: still held, and the other thread still waits.
    EXPECT_FALSE(mutex.Free());
    EXPECT_FALSE(acquired);
  }
  other.join();
  EXPECT_TRUE(acquired);
}

// Threads that contend for the mutex, taking it nested and giving it up
// inside, each hold it alone: the count they keep under it loses no step,
// and none of them waits for ever (every sleeper is woken).
TEST(CLock, ContendingThreadsEachHoldItAlone) {
  CMyMutex mutex;
  constexpr int kThreads = 8;
  constexpr int kSteps = 20000;
  long count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kSteps; ++i) {
        CLock outer(mutex);
        const long seen = count;
        if (i % 64 == 0) {
          CUnlock unlocked(mutex);
          std::this_thread::yield();
        }
        CLock inner(mutex);
        count = (i % 64 == 0 ? count : seen) + 1;
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(count, long{kThreads} * kSteps);
  EXPECT_TRUE(mutex.Free());
}

TEST(CLock, UnwindingReleasesTheLock) {
  CMyMutex mutex;
  try {
    CLock lock(mutex);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(FreeForOthers(mutex));
}

TEST(CMyMutex, StaticallySetUpMutexIsRecursive) {
  static CMyMutex mutex{CMyMutex::StaticInit{}};
  CLock a(mutex);
  CLock b(mutex);
  EXPECT_FALSE(FreeForOthers(mutex));
}

// Held once, the mutex is free for others inside the scope and held again
// after it; held twice, or not at all, nothing changes.
TEST(CUnlock, GivesUpAMutexHeldOnceForItsScope) {
  CMyMutex mutex;
  {
    CLock lock(mutex);
    EXPECT_TRUE(mutex.HeldOnceByThisThread());
    {
      CUnlock unlocked(mutex);
      EXPECT_TRUE(unlocked.Released());
      EXPECT_FALSE(mutex.HeldOnceByThisThread());
      EXPECT_TRUE(FreeForOthers(mutex));
      // Another thread's lock in the meantime is a lock like any other.
      std::thread([&] {
        CLock other(mutex);
        EXPECT_TRUE(mutex.HeldOnceByThisThread());
      }).join();
    }
    EXPECT_TRUE(mutex.HeldOnceByThisThread());
    EXPECT_FALSE(FreeForOthers(mutex));
  }
  EXPECT_TRUE(FreeForOthers(mutex));
  {
    CLock outer(mutex);
    CLock inner(mutex);
    EXPECT_FALSE(mutex.HeldOnceByThisThread());
    CUnlock unlocked(mutex);
    EXPECT_FALSE(unlocked.Released());
    EXPECT_FALSE(FreeForOthers(mutex));
  }
  {
    CUnlock unlocked(mutex);
    EXPECT_FALSE(unlocked.Released());
  }
  EXPECT_TRUE(FreeForOthers(mutex));
}

TEST(CUnlock, UnwindingTakesTheMutexBack) {
  CMyMutex mutex;
  CLock lock(mutex);
  try {
    CUnlock unlocked(mutex);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.HeldOnceByThisThread());
  EXPECT_FALSE(FreeForOthers(mutex));
}

}  // namespace
