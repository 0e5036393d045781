// The walk from a document to its groups, levels and areas.
#include <gtest/gtest.h>

#include "PluginHost.h"
#include "ResultCodes.h"

TEST(Groups, AreTheImagesInAscendingIdOrder) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=7 levels=3x3\nimage id=2 levels=1x1\nimage id=5 levels=2x2\n");
  void* doc = file.Open();
  int32_t groups = 0;
  ASSERT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::Success);
  EXPECT_EQ(groups, 3);
  HostLog log;
  const uint64_t widths[] = {256, 512, 768};  // whole tiles of 256
  for (int32_t i = 0; i < 3; ++i) {
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, i, &group), AcResult::Success);
    void* again = nullptr;
    ASSERT_EQ(p.GetGroup(doc, i, &again), AcResult::Success);
    EXPECT_EQ(group, again) << "one image, one handle";
    tagAC_RECT rect{};
    ASSERT_EQ(p.GetLevelImageSize(group, 0, &rect), AcResult::Success);
    EXPECT_EQ(rect.width, widths[i]);
  }
  EXPECT_TRUE(log.Contains(L"Info to help analyze test log: The ZOZ MultiDimImage ID is 7"));
}

TEST(Groups, IndexAndArgumentChecks) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=1\nimage id=3\n");
  void* doc = file.Open();
  void* group = reinterpret_cast<void*>(0x99);
  HostLog log;
  EXPECT_EQ(p.GetGroup(doc, -1, &group), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: noxlGroupID is negative!"));
  EXPECT_EQ(p.GetGroup(doc, 2, &group), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetGroup(doc, INT32_MAX, &group), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: noxlGroupID is too large!"));
  EXPECT_EQ(group, reinterpret_cast<void*>(0x99));
  EXPECT_EQ(p.GetGroup(nullptr, 0, &group), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetGroup(doc, 0, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hImgDoc or phMultiDimImg are NULL!"));
  EXPECT_EQ(p.GetNumOfGroups(doc, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hImgDoc or numOfGroups are NULL!"));
}

TEST(Groups, ADocumentWhoseImagesCannotBeBuiltHasNone) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=1\nimagesErrno 8\n");
  void* doc = file.Open();
  int32_t groups = -1;
  ASSERT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::Success);
  EXPECT_EQ(groups, 0);
  void* group = nullptr;
  EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::InvalidParameter);
}

TEST(Levels, CountsSizesAndLevelsWithoutData) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 width=1024 height=768 levels=4x3,2x2,-\n");
  void* group = file.Group(0);
  int32_t levels = 0;
  ASSERT_EQ(p.GetNumOfLevels(group, &levels), AcResult::Success);
  EXPECT_EQ(levels, 3);
  tagAC_RECT rect{};
  ASSERT_EQ(p.GetLevelImageSize(group, 0, &rect), AcResult::Success);
  EXPECT_EQ(rect.x, 0u);
  EXPECT_EQ(rect.width, 1024u);
  EXPECT_EQ(rect.height, 768u);
  HostLog log;
  EXPECT_EQ(p.GetLevelImageSize(group, 3, &rect), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetLevelImageSize(group, -1, &rect), AcResult::InvalidParameter);
  int32_t areas = -1;
  EXPECT_EQ(p.GetNumOfArea(group, 3, &areas), AcResult::InvalidParameter);
  EXPECT_EQ(log.Size(), 0u) << "a level index out of range is refused silently";
  EXPECT_EQ(p.GetLevelImageSize(group, 2, &rect), AcResult::NoData);
  EXPECT_TRUE(log.Contains(L"Error: Data for the specified level 2 does not exist!"));
  EXPECT_EQ(p.GetNumOfArea(group, 2, &areas), AcResult::NoData);
  EXPECT_EQ(areas, 0);
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
  EXPECT_EQ(areas, 12);
  EXPECT_EQ(p.GetNumOfLevels(group, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hMultiDimImg or numOfLevels are NULL!"));
  EXPECT_EQ(p.GetLevelImageSize(group, 0, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params 'hMultiDimImg' or 'pRect' are NULL!"));
  EXPECT_EQ(p.GetNumOfArea(nullptr, 0, &areas), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: hMultiDimImg or numOfAreas is NULL!"));
}

TEST(Levels, ACountOfAreasBeyondInt32IsAFailureNotAWrappedNumber) {
  FakeDoc file("image id=0 width=1024 height=1024 levels=65536x65536\n");
  int32_t areas = 77;
  EXPECT_EQ(FakePlugin().GetNumOfArea(file.Group(0), 0, &areas), AcResult::InternalFailure);
  EXPECT_EQ(areas, 77);
}

TEST(Areas, IndexIsRowTimesColumnsPlusColumn) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 width=1280 height=768 levels=5x3,1x1,- tileWidth=256 tileHeight=256\n");
  void* group = file.Group(0);
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 7, &area), AcResult::Success);
  void* again = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 7, &again), AcResult::Success);
  EXPECT_EQ(area, again);
  tagAC_RECT rect{};
  ASSERT_EQ(p.GetAreaPosition(area, &rect), AcResult::Success);
  EXPECT_EQ(rect.x, 512u) << "column 2";
  EXPECT_EQ(rect.y, 256u) << "row 1";
  EXPECT_EQ(rect.width, 256u);
  EXPECT_EQ(p.GetAreaPosition(area, nullptr), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetAreaPosition(nullptr, &rect), AcResult::InvalidParameter);
}

TEST(Areas, RefusesIndicesOutsideTheLevelAndItsTileMatrix) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 width=1280 height=768 levels=5x3,1x1,-\n");
  void* group = file.Group(0);
  HostLog log;
  void* area = reinterpret_cast<void*>(0x99);
  EXPECT_EQ(p.GetArea(group, 3, 0, &area), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: param levelID was passed in as 3, which exceeds the maximum allowed levelID 2!"));
  EXPECT_EQ(p.GetArea(group, -1, 0, &area), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: param levelID/areaID was specified as negative value!"));
  EXPECT_EQ(p.GetArea(group, 0, 15, &area), AcResult::InvalidParameter) << "one past the last of 5 x 3 areas";
  EXPECT_EQ(p.GetArea(group, 0, 0xFFFFFFFFull, &area), AcResult::InternalFailure);
  EXPECT_EQ(p.GetArea(group, 2, 0, &area), AcResult::InternalFailure) << "a level without data has no areas";
  EXPECT_EQ(area, reinterpret_cast<void*>(0x99));
  EXPECT_EQ(p.GetArea(group, 0, 14, &area), AcResult::Success);
  EXPECT_EQ(p.GetArea(nullptr, 0, 0, &area), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hMultiDimImg or phArea are NULL!"));
}
