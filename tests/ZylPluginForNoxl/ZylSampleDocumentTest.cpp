// The sample document opened through the shipped plug-in: its one image
// with the levels and tile positions of its Kbt container, and the stored
// bytes of its tiles.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"

namespace {

class ZylSampleDocument : public ::testing::Test {
protected:
  void SetUp() override {
    zylsample::Write(dir.File("sample.zyl"));
    const std::wstring path = ToWide(dir.File("sample.zyl"));
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
  }
  void TearDown() override {
    if (doc != nullptr) {
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
  }
  void* Group() {
    void* group = nullptr;
    EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    return group;
  }
  // The whole stored tile at the area's position: asked once for the size,
  // once for the bytes.
  std::string TileBytes(void* area) {
    void* tile = nullptr;
    EXPECT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
    if (tile == nullptr)
      return "";
    return WholeTileBytes(p, tile);
  }

  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  void* doc = nullptr;
};

TEST_F(ZylSampleDocument, ShowsOneGroupWithItsLevelsAndAreas) {
  int32_t groups = -1;
  ASSERT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::Success);
  ASSERT_EQ(groups, 1);
  void* group = Group();
  ASSERT_NE(group, nullptr);
  int32_t levels = -1;
  ASSERT_EQ(p.GetNumOfLevels(group, &levels), AcResult::Success);
  ASSERT_EQ(levels, 2);
  // A level spans whole tiles: level 1 is one 256 x 256 tile.
  const struct {
    int32_t areas;
    uint64_t width, height;
  } expected[] = {{2, zylsample::kWidth, zylsample::kHeight}, {1, 256, 256}};
  for (int32_t level = 0; level < levels; ++level) {
    SCOPED_TRACE(level);
    tagAC_RECT rect = {};
    ASSERT_EQ(p.GetLevelImageSize(group, level, &rect), AcResult::Success);
    EXPECT_EQ(rect.width, expected[level].width);
    EXPECT_EQ(rect.height, expected[level].height);
    int32_t areas = -1;
    ASSERT_EQ(p.GetNumOfArea(group, static_cast<uint32_t>(level), &areas), AcResult::Success);
    EXPECT_EQ(areas, expected[level].areas);
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(group, level, static_cast<uint64_t>(areas), &area), AcResult::InvalidParameter);
  }
  void* again = nullptr;
  EXPECT_EQ(p.GetGroup(doc, 0, &again), AcResult::Success);
  EXPECT_EQ(again, group);
}

TEST_F(ZylSampleDocument, EachAreaHandsOutItsStoredTile) {
  void* group = Group();
  ASSERT_NE(group, nullptr);
  const kbtwriter::Native container = zylsample::Container();
  const struct {
    int32_t level;
    uint64_t area;
    size_t record;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, c.level, c.area, &area), AcResult::Success);
    EXPECT_EQ(TileBytes(area), container.records[c.record].bytes);
  }
}

}  // namespace
