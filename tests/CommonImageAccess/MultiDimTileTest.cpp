/*
 * Checks how a cell of a pyramid level's grid, here called an area, finds its place and its tiles.
 * An area gets row and column from its index, turns them into coordinates using the tile size, and
 * looks up a tile from the axis indices a caller gives. A successful particular request sets the
 * area's current tile, and the next requests walk on from there until the end clears it. A null
 * result is read together with `errno`: 0 means there is no tile, another value gives the kind of
 * failure. Misuse such as an empty channel list raises an assertion instead.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "CommonImageAccess/AcResult.h"
#include "FakeFormat.h"

namespace {

// Takes the level from the document's first image. The level must exist and must not be a null
// entry, since the pointer is dereferenced here.
CDeepZoomPyramidLevel& LevelOf(fake::Document& doc, size_t level) {
  return *doc.MultiDimImages().at(0)->DeepZoomPyramidLevels().at(level);
}

TEST(MultiDimTile, RowAndColumnFromTheIndex) {
  fake::ImagePlan plan;
  plan.levels = {{5, 3}};
  fake::Document doc({plan});
  CDeepZoomPyramidLevel& level = LevelOf(doc, 0);
  // With 5 columns, index 12 is row 12 / 5 = 2 and column 12 % 5 = 2; index 4 is still in row 0,
  // at its last column.
  EXPECT_EQ(level.MultiDimTile(12)->RowIdx(), 2u);
  EXPECT_EQ(level.MultiDimTile(12)->ColIdx(), 2u);
  EXPECT_EQ(level.MultiDimTile(4)->RowIdx(), 0u);
  EXPECT_EQ(level.MultiDimTile(4)->ColIdx(), 4u);
}

TEST(MultiDimTile, ConstructedDirectlyOnAnEmptyGridRaisesInsteadOfDividing) {
  fake::ImagePlan plan;
  // No columns and one row: row and column come from dividing by the column count, which is 0
  // here.
  plan.levels = {{0, 1}};
  fake::Document doc({plan});
  EXPECT_RAISES_ASSERTION(CMultiDimTile(LevelOf(doc, 0), 0), "MultiDimTile", 20);
}

TEST(MultiDimTile, CoordinatesCountInLevelZeroTileSteps) {
  fake::ImagePlan plan;
  plan.width = plan.height = 1024;
  plan.levels = {{4, 4}, {2, 2}};
  fake::Document doc({plan});
  // Index 7 in a grid of 4 columns is row 1, column 3, so with tiles of 256 pixels X starts at 3 *
  // 256 = 768 and Y at 1 * 256 = 256.
  CMultiDimTile* area = LevelOf(doc, 0).MultiDimTile(1 * 4 + 3);
  EXPECT_EQ(area->Coords().at(DimensionType::X)->Index(), 768u);
  EXPECT_EQ(area->Coords().at(DimensionType::Y)->Index(), 256u);
  EXPECT_EQ(area->Coords().at(DimensionType::P)->Index(), 0u);
  EXPECT_EQ(area->PixelWidth(), 256u);
  // Index 3 of the 2 by 2 grid is row 1, column 1. X is 256 and not 512: the step isn't multiplied
  // by the zoom-out factor of 2. The P coordinate carries the level number.
  CMultiDimTile* upper = LevelOf(doc, 1).MultiDimTile(3);
  EXPECT_EQ(upper->Coords().at(DimensionType::X)->Index(), 256u);
  EXPECT_EQ(upper->Coords().at(DimensionType::P)->Index(), 1u);
  EXPECT_EQ(upper->ZoomoutFactor(), 2.0);
}

// A level whose tiles' size cannot be had lays no grid, so no area is
// made whose place or size would be the unknown marker: the first cell is
// refused as the others are, every time.
TEST(MultiDimTile, UnknownTileSizeGivesNoArea) {
  for (bool height : {false, true}) {
    fake::ImagePlan plan;
    (height ? plan.tileHeight : plan.tileWidth) = 0xFFFFFFFFu;
    fake::Document doc({plan});
    // The second round checks that a refusal leaves nothing behind that a later request would take
    // for an area.
    for (int round = 0; round < 2; ++round)
      for (int index : {0, 1, 2}) {
        errno = 0;
        EXPECT_EQ(LevelOf(doc, 0).MultiDimTile(index), nullptr) << height << " " << index;
        EXPECT_EQ(errno, ENOEXEC) << height << " " << index;
      }
    // Column count and pixel width are both unknown in either case, even when only the tile height
    // is missing.
    EXPECT_EQ(LevelOf(doc, 0).NumOfCols(), 0xFFFFFFFFu);
    EXPECT_EQ(LevelOf(doc, 0).PixelWidth(), 0xFFFFFFFFu);
    CPixelRect rect;
    errno = 0;
    EXPECT_FALSE(LevelOf(doc, 0).PixelRect(rect));
    EXPECT_EQ(errno, ENOEXEC);
  }
}

// A tile size that can no longer be had once an area was made: the area's
// place is refused, its first cell too, rather than a rectangle whose side
// is the unknown marker.
TEST(MultiDimTile, AnAreaWhoseTileSizeGoesIsRefusedItsPlace) {
  // Index 0 needs its own check: its column is 0, and 0 times an unknown width would still look
  // like a valid place.
  for (int index : {0, 1}) {
    fake::ImagePlan plan;
    fake::Document doc({plan});
    CMultiDimTile* area = LevelOf(doc, 0).MultiDimTile(index);
    ASSERT_NE(area, nullptr);
    // The hook fails only after the area exists, so the refusals below come from asking for the
    // tile size again, not from making the area.
    doc.FakeImage(0).failing["DeepZoomTilePixelWidth_init"] = ENOEXEC;
    errno = 0;
    EXPECT_TRUE(area->Coords().empty()) << index;
    EXPECT_EQ(errno, ENOEXEC) << index;
    CPixelRect rect;
    errno = 0;
    EXPECT_FALSE(area->PixelRect(rect)) << index;
    EXPECT_EQ(errno, ENOEXEC) << index;
    // The same ENOEXEC reaches the property set request as `MetadataMissing`, and no handle is
    // given out.
    void* set = nullptr;
    EXPECT_EQ(area->NoxPropset(L"ImageSize", nullptr, &set), AcResult::MetadataMissing) << index;
    EXPECT_EQ(set, nullptr) << index;
  }
}

TEST(MultiDimTile, ParticularRequestFindsTheFrameOfOnePointAxesByItself) {
  fake::ImagePlan plan;
  plan.z = 1;
  fake::Document doc({plan});
  CMultiDimTile* area = LevelOf(doc, 0).MultiDimTile(3);
  // No coordinates at all: axes with one point are taken at index 0, so the caller need not name
  // them.
  CCoordMap none;
  CDeepZoomTile* tile = area->DeepZoomTile(none);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->ColIdx(), 1);
  EXPECT_EQ(tile->RowIdx(), 1);
  EXPECT_EQ(area->CurrentTile(), tile);
}

TEST(MultiDimTile, ParticularRequestErrors) {
  fake::ImagePlan plan;
  plan.z = 3;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CMultiDimTile* area = LevelOf(doc, 0).MultiDimTile(0);
  CDimension& zDim = *image.Dimensions().at(DimensionType::Z);
  CDimension& cDim = *image.Dimensions().at(DimensionType::C);
  CDimension& xDim = *image.Dimensions().at(DimensionType::X);
  CCoordinate z1(1u, zDim, nullptr);
  CCoordinate c0(0u, cDim, nullptr);
  CCoordinate x0(0u, xDim, nullptr);
  fake::LogCapture log;

  // Z has 3 points here, so the request can't choose one by itself and must fail when Z is left
  // out.
  CCoordMap noZ;
  EXPECT_EQ(area->DeepZoomTile(noZ), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(log.Contains(L"Missing 'Z' coordinate!"));

  // A T index of 0 on an image without T is tolerated, 1 is not.
  CCoordinate t0(0u, zDim, nullptr);
  // Like `t0`, this is built on the Z dimension because the image has no T to offer. The key T in
  // the map is what makes it a T coordinate.
  CCoordinate t1(1u, zDim, nullptr);
  CCoordMap withT0{{DimensionType::Z, &z1}, {DimensionType::T, &t0}};
  CCoordMap withT1{{DimensionType::Z, &z1}, {DimensionType::T, &t1}};
  EXPECT_NE(area->DeepZoomTile(withT0), nullptr);
  EXPECT_EQ(area->DeepZoomTile(withT1), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(log.Contains(L"Error: Coordinate for non-existent dimension specified with non-zero index value!"));

  // The area already fixes X, so naming it is a caller's error and raises, unlike the unusable Z
  // and T requests above, which return null with EINVAL.
  CCoordMap withX{{DimensionType::X, &x0}};
  EXPECT_RAISES_ASSERTION(area->DeepZoomTile(withX), "MultiDimTile", 103);
}

TEST(MultiDimTile, FrameWithoutTheTileIsSuccessWithNoTile) {
  fake::ImagePlan plan;
  plan.missingTiles = true;
  plan.omitted = {fake::TileKey{0, 0, 0, 0, 1, 0, 0}};
  fake::Document doc({plan});
  CDeepZoomPyramidLevel& level = LevelOf(doc, 0);
  CCoordMap none;
  CDeepZoomTile* found = level.MultiDimTile(0)->DeepZoomTile(none);
  ASSERT_NE(found, nullptr);
  CMultiDimTile* hole = level.MultiDimTile(1);
  // A first request for the hole, so that the checked one below is a repeat and shows that the
  // answer stays the same.
  hole->DeepZoomTile(none);
  // A stale error is planted on purpose: the request must clear it, or a caller would take a
  // missing tile for a failure.
  errno = EIO;
  EXPECT_EQ(hole->DeepZoomTile(none), nullptr);
  EXPECT_EQ(errno, 0);
}

TEST(MultiDimTile, NextRequestsWalkFromTheCurrentTileToTheEnd) {
  fake::ImagePlan plan;
  plan.channels = 2;
  plan.levels = {{2, 1}, {1, 1}};
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CMultiDimTile* area = LevelOf(doc, 0).MultiDimTile(0);
  CCoordMap none;
  std::vector<unsigned int> channels{0, 1};
  errno = 0;
  // A walk needs a starting point, which only a successful particular request has set up to now in
  // this test; without one the answer is ENOLCK.
  EXPECT_EQ(area->NextDeepZoomTile(none, channels), nullptr);
  EXPECT_EQ(errno, ENOLCK) << "no current tile yet";

  CCoordinate c0(0u, *image.Dimensions().at(DimensionType::C), nullptr);
  CCoordMap channel0{{DimensionType::C, &c0}};
  ASSERT_NE(area->DeepZoomTile(channel0), nullptr);
  std::vector<fake::TileKey> walked;
  // Level 0 has 2 columns and 2 channels, so 4 tiles. The walk starts behind the first, giving
  // column 1 of channel 0 and then both columns of channel 1. The one tile per channel of the
  // upper level isn't visited.
  while (CDeepZoomTile* t = area->NextDeepZoomTile(none, channels))
    walked.push_back(dynamic_cast<fake::Tile*>(t)->Key());
  EXPECT_EQ(errno, 0) << "the end of the walk records no failure";
  ASSERT_EQ(walked.size(), 3u);
  EXPECT_EQ(walked[0].col, 1u);
  EXPECT_EQ(walked[1].c, 1u);
  EXPECT_EQ(walked[2].c, 1u);
  EXPECT_EQ(area->CurrentTile(), nullptr);
  // After the end the area is back in the state it had before any request, so walking on gives
  // ENOLCK, not a second quiet end.
  EXPECT_EQ(area->NextDeepZoomTile(none, channels), nullptr);
  EXPECT_EQ(errno, ENOLCK);

  std::vector<unsigned int> noChannels;
  EXPECT_RAISES_ASSERTION(area->NextDeepZoomTile(none, noChannels), "MultiDimTile", 60);
}

}  // namespace

// Requests by index alone find what requests by coordinate objects find; a
// later index for an axis replaces the earlier one.
TEST(MultiDimTile, IndexRequestsFindTheTilesOfCoordinateRequests) {
  fake::ImagePlan plan;
  plan.channels = 3;
  plan.levels = {{2, 1}};
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CMultiDimTile* area = LevelOf(doc, 0).MultiDimTile(1);
  for (unsigned int c = 0; c < 3; ++c) {
    CCoordinate coordinate(c, *image.Dimensions().at(DimensionType::C), nullptr);
    CCoordMap byCoordinate{{DimensionType::C, &coordinate}};
    CAxisIndices byIndex;
    // For c = 0 this first sets 2 and then 0. If the earlier index won, the tile of channel 2
    // would be found instead.
    byIndex.Set(DimensionType::C, 2 - c);
    byIndex.Set(DimensionType::C, c);
    CDeepZoomTile* expected = area->DeepZoomTile(byCoordinate);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(area->DeepZoomTile(byIndex), expected) << c;
  }
  CAxisIndices bad;
  bad.Set(DimensionType::C, 0);
  // The C index is valid; the Z index of 1 is what makes the request fail.
  bad.Set(DimensionType::Z, 1);
  errno = 0;
  EXPECT_EQ(area->DeepZoomTile(bad), nullptr);
  EXPECT_EQ(errno, EINVAL);

  CAxisIndices first;
  first.Set(DimensionType::C, 0);
  ASSERT_NE(area->DeepZoomTile(first), nullptr);
  // The area is the last column and the current tile is in channel 0, so the next tile comes from
  // the next listed channel. With only 2 listed, channel 1 is skipped.
  const unsigned int onlyTwo[] = {2};
  CDeepZoomTile* next = area->NextDeepZoomTile(CAxisIndices(), CChannelList{onlyTwo, 1});
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(dynamic_cast<fake::Tile*>(next)->Key().c, 2u);
}
