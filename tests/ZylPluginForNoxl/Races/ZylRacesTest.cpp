// A host's threads against a close and against one another, through the
// shipped plug-in: a close waits for the calls in flight on its document,
// and threads that ask one channel's bits in use at once share one reading.
// Each race is ordered where the threads are: at a read held by position,
// and at the log line the plug-in writes before it waits.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KbtSlide.h"
#include "KbtWriter.h"
#include "LogLines.h"
#include "PluginHost.h"
#include "ReadGate.h"
#include "ResultCodes.h"
#include "ZylStackDocument.h"

namespace {

using kbtslide::Slide;
using kbtslide::Tile16;
using kbtslide::Tiles16;
using testsupport::CLogLines;
using zylframes::Pattern;

constexpr int32_t kSide = 4;
// Records of channel 0 are this large, so that the measurement's reads are
// told apart from every other read by their size.
constexpr size_t kRecordBytes = 256 * 1024;

bool MeasurementRead(size_t size, uint64_t) { return size >= kRecordBytes; }

// Channel 0 of kSide x kSide tiles of 16 x 16 pixels (records of
// kRecordBytes whose largest byte is 255), channel 1 of plain tiles.
void WriteSlide(Slide& slide) {
  std::vector<kbtwriter::Record> records;
  for (int32_t r = 0; r < kSide; ++r)
    for (int32_t c = 0; c < kSide; ++c) {
      records.push_back({{c, r, 0, 0}, Pattern(kRecordBytes, static_cast<unsigned>(c + kSide * r))});
      records.push_back(Tile16(c, r, 1, 0));
    }
  slide.WriteNative(Tiles16(records));
}

int32_t BitsInUse(Plugin& p, void* area, void** set) {
  OneParam channel(L"channelId", L"0");
  return p.GetAreaProperty(area, L"ChannelInfo", &channel.list, set);
}

// One call that a close races against: its handles are had before the race,
// its read by position is held, and what it left in the host's memory is
// checked after.
struct CloseCase {
  const char* name;
  readgate::Rule held;
  std::function<void(Plugin&, void* group)> prepare;
  std::function<int32_t(Plugin&)> call;
  std::function<void(Plugin&)> check;
};

// The close of a document while another thread's call on it has given the
// document's lock up (to measure the bits in use, or to read a rectangle's
// rows): the close waits for the call, which ends as if no close had come,
// and only then frees the document.
TEST(ZylRaces, ACloseWaitsForTheCallsInFlightOnItsDocument) {
  Plugin& p = ShippedPlugin();
  void* area = nullptr;
  void* set = nullptr;
  void* tile = nullptr;
  std::string rows(10 * 5, '\0');
  uint64_t filled = 0;
  const CloseCase cases[] = {
      {"a measurement of the bits in use", MeasurementRead,
       [&](Plugin& q, void* group) { ASSERT_EQ(q.GetArea(group, 0, 0, &area), AcResult::Success); },
       // The set belongs to the closed document: only the result is left.
       [&](Plugin& q) { return BitsInUse(q, area, &set); }, [&](Plugin&) { EXPECT_NE(set, nullptr); }},
      {"a rectangle read row by row", [](size_t size, uint64_t) { return size == 10; },
       [&](Plugin& q, void* group) {
         ASSERT_EQ(q.GetArea(group, 0, 5, &area), AcResult::Success);
         ASSERT_EQ(q.GetImage(area, L"1", nullptr, 0, &tile), AcResult::Success);
       },
       [&](Plugin& q) {
         tagAC_RECT rect{2, 3, 10, 5};
         return q.GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&rows[0]), rows.size(), &filled);
       },
       [&](Plugin&) {
         EXPECT_EQ(filled, rows.size());
         const std::string stored = Tile16(1, 1, 1, 0).bytes;
         for (size_t y = 0; y < 5; ++y)
           EXPECT_EQ(rows.substr(y * 10, 10), stored.substr((3 + y) * 16 + 2, 10)) << y;
       }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Slide slide(kSide * 16, kSide * 16, 2);
    WriteSlide(slide);
    c.prepare(p, slide.Group());
    void* doc = slide.TakeDocument();
    readgate::CWatch watch(c.held);
    CLogLines log(CLogLines::On(L"the close waits for them", [&watch] { watch.Release(); }));
    int32_t result = -1, closed = -1;
    bool readBeforeTheCloseEnded = false;
    std::thread call([&] { result = c.call(p); });
    EXPECT_TRUE(watch.AwaitHeld());
    std::thread closer([&] {
      closed = p.Close(doc);
      readBeforeTheCloseEnded = watch.HeldReadDone();
      watch.Release();
    });
    call.join();
    closer.join();
    EXPECT_EQ(closed, AcResult::Success);
    EXPECT_TRUE(readBeforeTheCloseEnded);
    ASSERT_EQ(result, AcResult::Success);
    c.check(p);
  }
}

// Bytes read by one "ChannelInfo" of channel 0 on a document of its own.
uint64_t BytesOfOneMeasurement(Plugin& p, const Slide& slide) {
  void* doc = nullptr;
  const std::wstring path = slide.Path();
  EXPECT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
  void* group = nullptr;
  void* area = nullptr;
  EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  EXPECT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  const uint64_t before = readgate::BytesRead();
  void* set = nullptr;
  EXPECT_EQ(BitsInUse(p, area, &set), AcResult::Success);
  const uint64_t read = readgate::BytesRead() - before;
  EXPECT_EQ(p.Close(doc), AcResult::Success);
  return read;
}

// Threads that ask a channel's bits in use while its first asker measures
// them wait for that measurement and take its answer: the stored pixels are
// read once, whatever the number of askers. The first asker's reading is
// held until every other asker is waiting for it, reading itself, or done.
TEST(ZylRaces, ThreadsThatAskOneChannelsBitsInUseAtOnceShareOneReading) {
  constexpr size_t kThreads = 5;
  Plugin& p = ShippedPlugin();
  Slide slide(kSide * 16, kSide * 16, 2);
  WriteSlide(slide);
  const uint64_t once = BytesOfOneMeasurement(p, slide);
  ASSERT_GE(once, kSide * kSide * kRecordBytes);

  void* group = slide.Group();
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  std::mutex mutex;
  std::thread::id reader;
  std::set<std::thread::id> others;
  readgate::CWatch* held = nullptr;
  // An asker other than the one whose read is held has come as far as it
  // can while that read is held.
  const auto arrived = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (reader == std::thread::id())
      reader = self;
    else if (self != reader)
      others.insert(self);
    if (others.size() == kThreads - 1)
      held->Release();
  };
  readgate::CWatch watch(MeasurementRead, arrived);
  held = &watch;
  CLogLines log(CLogLines::On(L"being measured by another thread", arrived));
  const uint64_t before = readgate::BytesRead();
  std::vector<int32_t> results(kThreads, -1);
  std::vector<void*> sets(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      results[t] = BitsInUse(p, area, &sets[t]);
      arrived();
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(readgate::BytesRead() - before, once);
  for (size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], AcResult::Success) << t;
    EXPECT_EQ(sets[t], sets[0]) << t;
  }
  const std::vector<tagAC_VALUE> bits = Values(sets[0], L"bitCount", p);
  ASSERT_EQ(bits.size(), 1u);
  EXPECT_EQ(bits[0].value.integer, 8);
}

}  // namespace
