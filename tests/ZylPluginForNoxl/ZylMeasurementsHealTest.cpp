// A measurement that failed because the environment failed is made again
// on the next request, through the shipped plug-in: a container cut short
// under an open document and then written back whole answers its channel's
// bits in use again once it is whole. A measurement that the file's own
// bytes failed keeps its answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"

namespace {

// The sample's level-0 tiles: 256 x 256 pixels of 8-bit grey, the largest
// 255, and no display limits.
constexpr size_t kTileBytes = 256 * 256;

struct ChannelInfo {
  int32_t result = -1;
  void* set = nullptr;
  int32_t bits = -100;
};

ChannelInfo AskChannelInfo(Plugin& p, void* area) {
  OneParam channel(L"channelId", L"0");
  ChannelInfo info;
  info.result = p.GetAreaProperty(area, L"ChannelInfo", &channel.list, &info.set);
  if (info.result == AcResult::Success) {
    const std::vector<tagAC_VALUE> bits = Values(info.set, L"bitCount", p);
    if (bits.size() == 1)
      info.bits = bits[0].value.integer;
  }
  return info;
}

class ZylMeasurementsHeal : public ::testing::Test {
protected:
  void TearDown() override {
    if (doc != nullptr) {
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
  }
  // Opens the document and its container (the level's areas come from the
  // container's records) and answers area 0 of level 0.
  void* OpenArea() {
    const std::wstring wide = ToWide(document);
    EXPECT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
    void* group = nullptr;
    void* area = nullptr;
    EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    EXPECT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
    return area;
  }

  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  std::string document = dir.File("slide.zyl");
  void* doc = nullptr;
};

// While the container is cut short, the measurement's read of the second
// level-0 tile fails and the bits are unknown (-1), asked as often as the
// host likes: the same set each time. Written back whole, the container
// gives the bits again on the same handle, and that set is kept.
TEST_F(ZylMeasurementsHeal, BitsUnknownWhileTheContainerIsCutAreMeasuredAgainOnceItIsWhole) {
  zylsample::Write(document);
  const std::string container = zylsample::ContainerPath(document, zylsample::kStackId);
  const std::string whole = testsupport::ReadFile(container);
  void* area = OpenArea();
  ASSERT_NE(area, nullptr);
  // The level-1 tile and the last 100 bytes of the second level-0 tile go.
  ASSERT_EQ(truncate(container.c_str(), static_cast<off_t>(whole.size() - kTileBytes - 100)), 0);

  const ChannelInfo cut = AskChannelInfo(p, area);
  ASSERT_EQ(cut.result, AcResult::Success);
  EXPECT_EQ(cut.bits, -1);
  const ChannelInfo stillCut = AskChannelInfo(p, area);
  EXPECT_EQ(stillCut.set, cut.set);

  testsupport::WriteFile(container, whole);
  const ChannelInfo restored = AskChannelInfo(p, area);
  ASSERT_EQ(restored.result, AcResult::Success);
  EXPECT_EQ(restored.bits, 8);
  EXPECT_NE(restored.set, cut.set);
  EXPECT_EQ(Values(cut.set, L"bitCount", p).at(0).value.integer, -1) << "a set handed out does not change";
  const ChannelInfo again = AskChannelInfo(p, area);
  EXPECT_EQ(again.set, restored.set);
  EXPECT_EQ(again.bits, 8);
}

// A record whose bytes lie past the end of the container as it was opened
// cannot be measured whatever the environment does: -1, kept.
TEST_F(ZylMeasurementsHeal, BitsThatTheContainersBytesLeaveUnknownStayUnknown) {
  zylsample::Document().Write(document);
  kbtwriter::Native kbt = zylsample::Container();
  kbt.records[1].size = 1u << 30;
  zylsample::WriteContainer(document, zylsample::kStackId, kbt);
  void* area = OpenArea();
  ASSERT_NE(area, nullptr);
  const ChannelInfo first = AskChannelInfo(p, area);
  ASSERT_EQ(first.result, AcResult::Success);
  EXPECT_EQ(first.bits, -1);
  EXPECT_EQ(AskChannelInfo(p, area).set, first.set);
}

}  // namespace
