// A tile size that can no longer be had after the level's grid, an area and
// a tile with their places were made (a file cannot do that: a level whose
// tile size cannot be had has no grid, and so no areas): every export that
// hands out a rectangle or a tile size it never told before fails with the
// kind recorded, the same each time, and writes no rectangle.
#include <gtest/gtest.h>

#include <cerrno>

#include "ResultCodes.h"
#include "ShapedImages.h"

namespace {

TEST(UnknownSizes, ARectangleWhoseSideCannotBeHadIsRefusedByEveryExport) {
  for (const char* hook : {"DeepZoomTilePixelWidth_init", "DeepZoomTilePixelHeight_init"}) {
    SCOPED_TRACE(hook);
    shaped::Shape shape;
    shape.regions = {{1, {{300.0, 10.0}}}};
    shaped::Document doc(shape);
    void* group = nullptr;
    ASSERT_EQ(_AC_GetGroup(static_cast<CImgDoc*>(&doc), 0, &group), AcResult::Success);
    void* area = doc.Area(1);
    void* tile = nullptr;
    ASSERT_EQ(_AC_GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
    ASSERT_NE(tile, nullptr);
    // Their places are made and kept while the size can be had, without
    // their sizes being asked: a region of the area, the tile's axes.
    tagAC_PARAM_ELEMENT roi{L"roiId", const_cast<wchar_t*>(L"1")};
    tagAC_PARAM params{1, &roi};
    void* set = nullptr;
    ASSERT_EQ(shaped::AreaSet(area, L"AnalysisROIInfo", &params, &set), AcResult::Success);
    int32_t axes = -1;
    ASSERT_EQ(_AC_GetImageAxis(tile, nullptr, 0, &axes), AcResult::Success);
    doc.FakeImage(0).failing[hook] = ENOEXEC;
    const tagAC_RECT untouched{7, 7, 7, 7};
    for (int round = 0; round < 2; ++round) {
      tagAC_RECT rect = untouched;
      EXPECT_EQ(_AC_GetLevelImageSize(group, 0, &rect), AcResult::MetadataMissing) << round;
      EXPECT_EQ(rect.width, 7u);
      EXPECT_EQ(_AC_GetAreaPosition(area, &rect), AcResult::MetadataMissing) << round;
      EXPECT_EQ(rect.width, 7u);
      EXPECT_EQ(_AC_GetImageSize(tile, &rect), AcResult::MetadataMissing) << round;
      EXPECT_EQ(rect.width, 7u);
      EXPECT_EQ(shaped::AreaSet(area, L"ImageSize", nullptr, &set), AcResult::MetadataMissing) << round;
    }
  }
}

}  // namespace
