// Threads that share a measurement which the environment failed, through
// the shipped plug-in: every one of them answers the bits unknown and keeps
// nothing, so that the bits are measured again once the file is whole. The
// first asker's first read is held until the second asker waits for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "KbtSlide.h"
#include "KbtWriter.h"
#include "LogLines.h"
#include "PluginHost.h"
#include "ReadGate.h"
#include "ResultCodes.h"
#include "TestSupport.h"
#include "ZylStackDocument.h"

namespace {

using kbtslide::Slide;
using kbtslide::Tile16;
using kbtslide::Tiles16;

constexpr int32_t kSide = 4;
// Records of channel 0 are this large, so that the measurement's reads are
// told apart from every other read by their size.
constexpr size_t kRecordBytes = 256 * 1024;

int32_t BitsInUse(Plugin& p, void* area) {
  OneParam channel(L"channelId", L"0");
  void* set = nullptr;
  if (p.GetAreaProperty(area, L"ChannelInfo", &channel.list, &set) != AcResult::Success)
    return -100;
  const std::vector<tagAC_VALUE> bits = Values(set, L"bitCount", p);
  return bits.size() == 1 ? bits[0].value.integer : -200;
}

TEST(ZylHealingRaces, ThreadsThatShareAMeasurementTheEnvironmentFailedKeepNothing) {
  Plugin& p = ShippedPlugin();
  Slide slide(kSide * 16, kSide * 16, 2);
  // Channel 0's records (largest byte 255) with channel 1's between them;
  // the last one is channel 1's.
  std::vector<kbtwriter::Record> records;
  for (int32_t r = 0; r < kSide; ++r)
    for (int32_t c = 0; c < kSide; ++c) {
      records.push_back({{c, r, 0, 0}, zylframes::Pattern(kRecordBytes, static_cast<unsigned>(c + kSide * r))});
      records.push_back(Tile16(c, r, 1, 0));
    }
  slide.WriteNative(Tiles16(records));
  const std::string container = slide.Folder() + "/frame_t.kbt";
  const std::string whole = testsupport::ReadFile(container);
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(slide.Group(), 0, 0, &area), AcResult::Success);
  // The last 100 bytes of channel 0's last record go, with the record after it.
  ASSERT_EQ(truncate(container.c_str(), static_cast<off_t>(whole.size() - 16 * 16 - 100)), 0);

  readgate::CWatch watch([](size_t size, uint64_t) { return size >= kRecordBytes; });
  int32_t bits[2] = {0, 0};
  {
    testsupport::CLogLines log(
        testsupport::CLogLines::On(L"being measured by another thread", [&watch] { watch.Release(); }));
    std::thread first([&] { bits[0] = BitsInUse(p, area); });
    ASSERT_TRUE(watch.AwaitHeld());
    std::thread second([&] {
      bits[1] = BitsInUse(p, area);
      // Let the first go even where the second did not wait for it.
      watch.Release();
    });
    first.join();
    second.join();
  }
  EXPECT_EQ(bits[0], -1);
  EXPECT_EQ(bits[1], -1);

  testsupport::WriteFile(container, whole);
  EXPECT_EQ(BitsInUse(p, area), 8);
}

}  // namespace
