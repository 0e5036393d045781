// Calls on different documents run at the same time; calls on one document
// are served one after the other.
#include <gtest/gtest.h>

#include <thread>

#include "PluginHost.h"
#include "ResultCodes.h"

namespace {
int32_t MaxInside() {
  return FakePlugin().Resolve<decltype(&ZylTestSeam_MaxConcurrentThumbnailCalls)>(
      "ZylTestSeam_MaxConcurrentThumbnailCalls")();
}

void ResetConcurrency() {
  FakePlugin().Resolve<decltype(&ZylTestSeam_ResetConcurrency)>("ZylTestSeam_ResetConcurrency")();
}

int32_t Thumbnail(void* doc) {
  int32_t count = -1;
  return FakePlugin().GetThumbnailData(doc, nullptr, 0, &count);
}
}  // namespace

TEST(Threads, CallsOnTwoDocumentsRunAtTheSameTime) {
  // Each call waits inside the document's lock until a second call is
  // inside too: that only happens when the two are not serialised.
  FakeDoc first("image id=0\nthumbnail rendezvous\n");
  FakeDoc second("image id=0\nthumbnail rendezvous\n");
  void* a = first.Open();
  void* b = second.Open();
  ResetConcurrency();
  int32_t results[2] = {-1, -1};
  std::thread one([&] { results[0] = Thumbnail(a); });
  std::thread two([&] { results[1] = Thumbnail(b); });
  one.join();
  two.join();
  EXPECT_EQ(results[0], AcResult::Success);
  EXPECT_EQ(results[1], AcResult::Success);
  EXPECT_EQ(MaxInside(), 2);
}

TEST(Threads, CallsOnOneDocumentAreServedOneAfterTheOther) {
  FakeDoc file("image id=0 channels=2 z=2 levels=2x2\nthumbnail sleep\n");
  void* doc = file.Open();
  void* area = file.Area(0, 0, 0);
  ResetConcurrency();
  std::vector<std::thread> threads;
  std::vector<int32_t> results(8, -1);
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 5 && results[i] <= 0; ++n) {
        results[i] = Thumbnail(doc);
        // Other calls on the same document build its model meanwhile.
        void* tile = nullptr;
        tagAC_AXIS_INFO z{AC_AT_Z, static_cast<int64_t>(i % 2)};
        if (FakePlugin().GetImage(area, i % 2 ? L"1" : L"0", &z, 1, &tile) != AcResult::Success || tile == nullptr)

          results[i] = 99;
      }
    });
  for (std::thread& t : threads)
    t.join();
  for (int32_t result : results)
    EXPECT_EQ(result, AcResult::Success);
  EXPECT_EQ(MaxInside(), 1);
}
