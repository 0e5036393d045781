// Threads that ask one costly answer at once share the first asker's work.
// The threads are ordered where they are (at signals the work and the wait
// raise, and at the mutex), and a measurement that runs again shows in the
// bytes read by position (ReadGate), never in a time.
#include "CommonUtil/ThreadSafe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "ReadGate.h"
#include "TestSupport.h"

namespace {

constexpr size_t kFileBytes = 4096;

// A measurement that reads a whole file and answers 8.
class CMeasurement {
public:
  CMeasurement() : path_(dir_.File("pixels")) {
    testsupport::WriteFile(path_, std::string(kFileBytes, 'x'));
    file_.reset(new CommonUtil::CBinaryFileReader(ToWide(path_), false));
  }
  bool operator()(uint64_t& value) const {
    std::string bytes(kFileBytes, '\0');
    if (!file_->ReadAt(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), 0))
      return false;
    value = 8;
    return true;
  }

private:
  testsupport::TempDir dir_;
  std::string path_;
  std::unique_ptr<CommonUtil::CBinaryFileReader> file_;
};

void NoWait() {}

// The worker hands its outcome over before it has the document's lock back,
// and keeps its value only after that. A thread that holds the lock in
// between and asks then takes the outcome handed over; it does not measure
// again. The hand-over is seen by an asker that waits under a lock of its
// own: it returns as soon as the outcome is handed over, while the worker
// still waits for the lock the late asker holds.
TEST(CSharedAnswer, AnAskerBeforeTheWorkerHasTheLockBackTakesTheHandedOverOutcome) {
  const CMeasurement measure;
  CMyMutex document;
  CSharedAnswer<uint64_t> answer;
  readgate::CSignal working, waiting, lateHoldsTheLock, handedOver;
  uint64_t values[3] = {0, 0, 0};
  bool answered[3] = {false, false, false};
  const uint64_t before = readgate::BytesRead();
  std::thread worker([&] {
    CLock lock(document);
    answered[0] = answer.Ask(
        document, values[0],
        [&](uint64_t& value) {
          working.Raise();
          return waiting.Await() && lateHoldsTheLock.Await() && measure(value);
        },
        NoWait);
  });
  std::thread observer([&] {
    ASSERT_TRUE(working.Await());
    CMyMutex own;
    CLock lock(own);
    answered[1] = answer.Ask(own, values[1], measure, [&] { waiting.Raise(); });
    handedOver.Raise();
  });
  std::thread late([&] {
    ASSERT_TRUE(working.Await());
    // Free: the worker gave it up to work.
    CLock lock(document);
    lateHoldsTheLock.Raise();
    ASSERT_TRUE(handedOver.Await());
    answered[2] = answer.Ask(document, values[2], measure, NoWait);
  });
  worker.join();
  observer.join();
  late.join();
  EXPECT_EQ(readgate::BytesRead() - before, kFileBytes) << "the file is read once";
  for (int t = 0; t < 3; ++t) {
    EXPECT_TRUE(answered[t]) << t;
    EXPECT_EQ(values[t], 8u) << t;
  }
  // The worker has its lock back: the next request works the answer out anew.
  const uint64_t again = readgate::BytesRead();
  uint64_t value = 0;
  CLock lock(document);
  EXPECT_TRUE(answer.Ask(document, value, measure, NoWait));
  EXPECT_EQ(readgate::BytesRead() - again, kFileBytes);
}

// A waiter takes the worker's failure with its kind; when the work met a
// failure of the environment, the waiter counts it as its own, so that it
// keeps nothing it builds on the failure. A failure the work decided alone
// counts nothing.
TEST(CSharedAnswer, AWaiterCountsTheFailuresOfTheEnvironmentThatTheWorkMet) {
  for (const bool environment : {true, false}) {
    SCOPED_TRACE(environment ? "a failure of the environment" : "a failure of the bytes");
    CMyMutex document;
    CSharedAnswer<uint64_t> answer;
    readgate::CSignal working, waiting;
    int workerKind = 0;
    std::thread worker([&] {
      CLock lock(document);
      uint64_t value = 0;
      const bool answered = answer.Ask(
          document, value,
          [&](uint64_t&) {
            working.Raise();
            waiting.Await();
            if (environment)
              return RecordEnvironmentFailure(FailureKind::ReadFailed);
            return RecordFailure(FailureKind::MetadataMissing);
          },
          NoWait);
      workerKind = answered ? 0 : errno;
    });
    ASSERT_TRUE(working.Await());
    bool answered = true;
    bool worked = false;
    int kind = 0;
    const unsigned long failures = EnvironmentFailureCount();
    {
      CLock lock(document);
      uint64_t value = 0;
      answered = answer.Ask(
          document, value,
          [&](uint64_t&) {
            worked = true;
            return true;
          },
          [&] { waiting.Raise(); });
      kind = errno;
    }
    worker.join();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(worked);
    EXPECT_EQ(kind, workerKind);
    EXPECT_EQ(kind, environment ? FailureKind::ReadFailed : FailureKind::MetadataMissing);
    EXPECT_EQ(EnvironmentFailureCount() - failures, environment ? 1u : 0u);
  }
}

}  // namespace
