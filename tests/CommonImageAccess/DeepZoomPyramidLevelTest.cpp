/*
 * Checks pyramid levels on fake documents built from image plans: their size in pixels, zoom-out
 * factor, tile areas and the walk to the next stored tile. A pair in plan.levels is columns, then
 * rows. Levels fail in two ways: an unknown or oversized grid or an outside index answers
 * 0xFFFFFFFF or null and sets errno, while an impossible level number or tile size raises an
 * assertion. Tests that check errno set it to 0 first, so that an old error cannot pass for a new
 * one.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

#include "FakeFormat.h"

namespace {

CDeepZoomPyramidLevel& LevelOf(fake::Document& doc, size_t level) {
  return *doc.MultiDimImages().at(0)->DeepZoomPyramidLevels().at(level);
}

TEST(DeepZoomPyramidLevel, NumberBelowHundred) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  fake::PyramidLevel last(99, image);
  EXPECT_EQ(last.Level(), 99u);
  EXPECT_RAISES_ASSERTION(fake::PyramidLevel(100, image), "DeepZoomPyramidLevel", 37);
}

TEST(DeepZoomPyramidLevel, SizeIsAWholeNumberOfTiles) {
  fake::ImagePlan plan;
  plan.width = 1400;
  plan.tileWidth = 512;
  // Three tiles of 512 pixels cover the 1400 pixels of the image, so the level is 3 * 512 = 1536
  // wide. The padding does not change the factor of level 0, which stays 1.
  plan.levels = {{3, 2}};
  fake::Document doc({plan});
  CDeepZoomPyramidLevel& level = LevelOf(doc, 0);
  EXPECT_EQ(level.PixelWidth(), 1536u);
  EXPECT_EQ(level.PixelHeight(), 512u);
  EXPECT_EQ(level.ZoomoutFactor(), 1.0);
}

TEST(DeepZoomPyramidLevel, ZoomoutFactorFromTheLevelWidth) {
  fake::ImagePlan plan;
  // Levels 1 and 2 have the same grid of one tile but factors of 2 and 4, so the factor cannot be
  // told from the grid alone.
  plan.levels = {{2, 2}, {1, 1}, {1, 1}};
  fake::Document doc({plan});
  EXPECT_EQ(LevelOf(doc, 1).ZoomoutFactor(), 2.0);
  EXPECT_EQ(LevelOf(doc, 2).ZoomoutFactor(), 4.0);
}

TEST(DeepZoomPyramidLevel, OversizedOrUnknownGridFailsSoftly) {
  fake::ImagePlan plan;
  plan.tileWidth = 0x10000;
  plan.levels = {{0x10000, 1}};
  fake::Document doc({plan});
  CDeepZoomPyramidLevel& level = LevelOf(doc, 0);
  errno = 0;
  // 0x10000 * 0x10000 is 2^32, one more than 32 bits can hold.
  EXPECT_EQ(level.PixelWidth(), 0xFFFFFFFFu) << "65536 x 65536 pixels do not fit 32 bits";
  EXPECT_EQ(errno, ENOEXEC);

  fake::Document unknown({fake::ImagePlan{}});
  fake::Image& image = unknown.FakeImage(0);
  // Makes the fake's column hook fail until the entry is cleared.
  image.failing["NumOfCols_init"] = ENOEXEC;
  CDeepZoomPyramidLevel& l = LevelOf(unknown, 0);
  EXPECT_EQ(l.NumOfCols(), 0xFFFFFFFFu);
  EXPECT_EQ(l.PixelWidth(), 0xFFFFFFFFu);
  image.failing.clear();
  EXPECT_EQ(l.NumOfCols(), 2u);
  l.NumOfCols();
  // Two failed calls, one by NumOfCols and one through PixelWidth, then the first success. The
  // last NumOfCols is answered from the kept count, so a failure is never kept but a success is.
  EXPECT_EQ(image.calls["NumOfCols_init"], 3) << "asked until the first success";
}

TEST(DeepZoomPyramidLevel, ZeroTileSizeRaises) {
  fake::ImagePlan plan;
  plan.tileHeight = 0;
  fake::Document doc({plan});
  EXPECT_RAISES_ASSERTION(LevelOf(doc, 0).PixelHeight(), "DeepZoomPyramidLevel", 100);
}

TEST(DeepZoomPyramidLevel, CoordinatesAreOriginAndLevelNumber) {
  fake::ImagePlan plan;
  plan.levels = {{4, 4}, {2, 2}, {1, 1}, {1, 1}};
  fake::Document doc({plan});
  CCoordMap& coords = LevelOf(doc, 3).Coords();
  EXPECT_EQ(coords.at(DimensionType::P)->Index(), 3u);
  EXPECT_EQ(coords.at(DimensionType::X)->Index(), 0u);
  EXPECT_EQ(coords.at(DimensionType::Y)->Index(), 0u);
}

TEST(DeepZoomPyramidLevel, AreasAreMadeOnceInsideTheGrid) {
  fake::ImagePlan plan;
  plan.levels = {{3, 2}};
  fake::Document doc({plan});
  CDeepZoomPyramidLevel& level = LevelOf(doc, 0);
  // With 3 columns, 5 = 1 * 3 + 2 is row 1, column 2, the last tile of the grid.
  CMultiDimTile* area = level.MultiDimTile(5);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(level.MultiDimTile(5), area);
  EXPECT_EQ(area->RowIdx(), 1u);
  EXPECT_EQ(area->ColIdx(), 2u);
  // 6 is the first index past 3 * 2 tiles. A negative index must fail in the same way, not turn
  // into a large one.
  const int outside[] = {6, -1, 1000};
  for (int index : outside) {
    errno = 0;
    EXPECT_EQ(level.MultiDimTile(index), nullptr) << index;
    EXPECT_EQ(errno, EINVAL) << index;
  }
}

TEST(DeepZoomPyramidLevel, AreasNeedAKnownGridWithColumns) {
  fake::ImagePlan plan;
  // With no columns an index cannot be split into row and column. The error is ENOEXEC, not the
  // EINVAL of an outside index, because here the grid is at fault.
  plan.levels = {{0, 3}};
  fake::Document zero({plan});
  errno = 0;
  EXPECT_EQ(LevelOf(zero, 0).MultiDimTile(0), nullptr);
  EXPECT_EQ(errno, ENOEXEC);

  // This is the mark of an unknown count, not a very wide grid, so index 0 gets no area either.
  plan.levels = {{0xFFFFFFFFu, 3}};
  fake::Document unknown({plan});
  errno = 0;
  EXPECT_EQ(LevelOf(unknown, 0).MultiDimTile(0), nullptr);
  EXPECT_EQ(errno, ENOEXEC);
}

// Stored order: level by level, frames in map order, rows then columns.
TEST(DeepZoomPyramidLevel, WalkFollowsStoredOrderWithinTheLevel) {
  // Stored order is channel 0 columns 0 and 1, channel 1 columns 0 and 1, then the one tile of
  // each channel on level 1. In the keys given to FindTile the first number is Z, the second the
  // channel, the fifth the column and the last the level.
  fake::ImagePlan plan;
  plan.channels = 2;
  plan.levels = {{2, 1}, {1, 1}};
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CDeepZoomPyramidLevel& level0 = LevelOf(doc, 0);
  CCoordMap none;
  std::vector<unsigned int> both{0, 1};
  std::vector<unsigned int> second{1};

  CDeepZoomTile* first = fake::FindTile(image, {0, 0, 0, 0, 0, 0, 0});
  CDeepZoomTile* t = level0.NextDeepZoomTileOnDisk(*first, none, both);
  EXPECT_EQ(t, fake::FindTile(image, {0, 0, 0, 0, 1, 0, 0}));
  t = level0.NextDeepZoomTileOnDisk(*first, none, second);
  EXPECT_EQ(t, fake::FindTile(image, {0, 1, 0, 0, 0, 0, 0})) << "a channel not asked for is skipped";
  // Level 1 still has tiles after this one, but the walk must not cross into them.
  CDeepZoomTile* lastOfLevel0 = fake::FindTile(image, {0, 1, 0, 0, 1, 0, 0});
  EXPECT_EQ(level0.NextDeepZoomTileOnDisk(*lastOfLevel0, none, both), nullptr) << "level 1 ends the walk";
  CDeepZoomTile* lastStored = fake::FindTile(image, {0, 1, 0, 0, 0, 0, 1});
  EXPECT_EQ(LevelOf(doc, 1).NextDeepZoomTileOnDisk(*lastStored, none, both), nullptr);
}

TEST(DeepZoomPyramidLevel, WalkMatchesTheWantedPlane) {
  fake::ImagePlan plan;
  plan.z = 2;
  plan.levels = {{1, 1}};
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CCoordinate z1(1u, *image.Dimensions().at(DimensionType::Z), nullptr);
  // An entry for Z asks for that plane alone, where the empty map of the test above set no
  // condition. The starting tile lies on plane 0 and need not match.
  CCoordMap wanted{{DimensionType::Z, &z1}};
  std::vector<unsigned int> channels{0};
  CDeepZoomTile* first = fake::FindTile(image, {0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(LevelOf(doc, 0).NextDeepZoomTileOnDisk(*first, wanted, channels),
            fake::FindTile(image, {1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
