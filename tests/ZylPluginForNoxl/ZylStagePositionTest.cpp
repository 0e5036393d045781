// The stage position of a stack, as a host reads the "XYStagePosition" set
// through the shipped plug-in: nanometres rounded half up, a coordinate of
// 2147483647 nm being the no-value marker the set's reader hides.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "ZylImageWriter.h"

namespace {

using namespace zylw;

// A stack of 32 x 24 pixels in directory 1 of the document, on a stage at
// the given micrometres (none: not recorded).
Document StackOnStage(std::optional<double> x, std::optional<double> y) {
  zylimg::StackPlan stack;
  stack.id = 5;
  stack.frames[0].storage = zylimg::Storage::Tiff;
  stack.frames[0].boundary = {0, 0, 32, 24};
  stack.withDevPropSet = true;
  stack.stageX = x;
  stack.stageXUnit = L"10^-6m^1";
  stack.stageY = y;
  stack.stageYUnit = L"10^-6m^1";
  std::vector<TiffDirectory> directories(2);
  directories[0].width = 4;
  directories[0].height = 2;
  directories[1].width = 32;
  directories[1].height = 24;
  return zylimg::DocumentWith({zylimg::StackField(stack)}, directories);
}

TEST(ZylStagePosition, NanometresRoundedHalfUpAndTheMarkerHidden) {
  struct Case {
    const char* what;
    std::optional<double> x, y;
    int32_t result;
    // The values the host reads from field "position".
    std::vector<std::pair<int32_t, int32_t>> position;
  };
  const Case cases[] = {
      {"a quarter and a tenth of a micrometre", 0.25, -0.1, AcResult::Success, {{250, -100}}},
      // 2147483646.9999998 nm rounds to the marker: the set is made, and
      // the host is told it holds no value.
      {"x of 2147483.647 micrometres", 2147483.647, 0.0, AcResult::Success, {}},
      {"y of 2147483.647 micrometres", 0.0, 2147483.647, AcResult::Success, {}},
      {"y of -2147483.648 micrometres, the smallest int32", 0.0, -2147483.648, AcResult::Success, {{0, INT32_MIN}}},
      {"x of 2147483.6475 micrometres, beyond int32", 2147483.6475, 0.0, AcResult::NoData, {}},
      {"x not recorded", std::nullopt, 1.0, AcResult::NoData, {}},
  };
  Plugin& p = ShippedPlugin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    StackOnStage(c.x, c.y).Write(dir.File("stage.zyl"));
    const std::wstring path = ToWide(dir.File("stage.zyl"));
    void* doc = nullptr;
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
    void* group = nullptr;
    void* area = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
    for (int request = 0; request < 2; ++request) {
      void* set = nullptr;
      ASSERT_EQ(p.GetAreaProperty(area, L"XYStagePosition", nullptr, &set), c.result);
      if (c.result != AcResult::Success)
        continue;
      std::vector<std::pair<int32_t, int32_t>> position;
      for (const tagAC_VALUE& v : Values(set, L"position", p)) {
        EXPECT_EQ(v.type, AC_VT_POINT);
        position.push_back({v.value.point.x, v.value.point.y});
      }
      EXPECT_EQ(position, c.position);
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

}  // namespace
