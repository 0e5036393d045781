/*
 * Checks coordinates, which tie an axis to one place on it, and the frame indices gathered from
 * them. A coordinate is built either from an index (index first, then axis) or from a value (axis
 * first, then value), and the other half is worked out through the axis. How strictly an index or
 * value is checked at construction depends on the kind of axis.
 */
#include "Coordinate.h"

#include <cerrno>
#include <cmath>
#include <typeinfo>

#include <gtest/gtest.h>

#include "ChannelDimension.h"
#include "DimsTestDoubles.h"
#include "DimsTestImage.h"
#include "FrameIdx.h"
#include "PyramidDimension.h"

namespace {
class CoordinateTest : public ::testing::Test {
protected:
  DimsDocument doc;
  DimsImage& image = doc.AddImage(1);
};
}  // namespace

TEST_F(CoordinateTest, ByIndexOnCountedAndMeasuredAxes) {
  image.channelCount = 4;
  CChannelDimension c(DimensionType::C, image);
  CCoordinate onC(3, c, &image);
  EXPECT_DOUBLE_EQ(onC.Value(), 3.0);
  EXPECT_EQ(onC.Index(), 3u);
  EXPECT_EQ(onC.Creator(), &image);
  EXPECT_TRUE(onC.CreatedByIndex());

  FakeDimension z(DimensionType::Z, image, Even(1.5, 0.5, 5));
  CCoordinate onZ(3, z, nullptr);
  EXPECT_EQ(z.calls.first, 0);  // the value comes from the axis on first use
  // First point plus index times gap: 1.5 + 3 * 0.5 = 3.0.
  EXPECT_DOUBLE_EQ(onZ.Value(), 3.0);
  EXPECT_EQ(z.calls.first, 1);
  EXPECT_EQ(onZ.Creator(), nullptr);
}

TEST_F(CoordinateTest, IndexBoundsByAxis) {
  fake::PixelAxis x(DimensionType::X, image, 4, 1.0);
  CCoordinate past(4, x, nullptr);  // pixel axes reach past their own pixels
  EXPECT_EQ(past.Index(), 4u);

  // Four points have indices 0 to 3, so 4 is the first one refused here, though the pixel axis
  // above took it.
  FakeDimension z(DimensionType::Z, image, Even(0, 1, 4));
  EXPECT_RAISES_ASSERTION(CCoordinate(4, z, nullptr), "Coordinate", 27);
  EXPECT_RAISES_ASSERTION(CCoordinate(0xFFFFFFFFu, x, nullptr), "Coordinate", 24);

  DimensionAnswers failing = Even(0, 1, 4);
  // When the axis cannot tell its count, even index 2 is refused, which would fit the four points.
  failing.countErrno = ENOEXEC;
  FakeDimension unknown(DimensionType::Z, image, failing);
  EXPECT_RAISES_ASSERTION(CCoordinate(2, unknown, nullptr), "Coordinate", 27);
  // Keeps the error of the failing axis from reaching later tests.
  errno = 0;
}

TEST_F(CoordinateTest, ByValueOnPyramidAxis) {
  image.levelCount = 3;
  CPyramidDimension p(DimensionType::P, image);
  CCoordinate two(p, 2.0, nullptr);
  EXPECT_EQ(two.Index(), 2u);
  EXPECT_FALSE(two.CreatedByIndex());
  // The levels are 0, 1 and 2. A value between two levels is refused, not rounded, and so is NaN.
  for (double bad : {2.5, 3.0, -1.0, double(NAN)})
    EXPECT_INTERNAL_ERROR(CCoordinate(p, bad, nullptr)) << bad;
}

TEST_F(CoordinateTest, ByValueOffTheAxis) {
  FakeDimension z(DimensionType::Z, image, Even(10, 1, 3));
  // No lower bound at construction; the index cannot be found later, and a
  // second request does not serve a stale index.
  CCoordinate below(z, 5.0, nullptr);
  EXPECT_DOUBLE_EQ(below.Value(), 5.0);
  EXPECT_RAISES_ASSERTION(below.Index(), "Coordinate", 65);
  EXPECT_RAISES_ASSERTION(below.Index(), "Coordinate", 65);
  // The points are 10, 11 and 12. The upper end is checked at construction, unlike the lower one,
  // so 12.5 fails here at once. 11.4 below goes to the nearest point, index 1.
  EXPECT_RAISES_ASSERTION(CCoordinate(z, 12.5, nullptr), "Coordinate", 38);
  CCoordinate inside(z, 11.4, nullptr);
  EXPECT_EQ(inside.Index(), 1u);
}

TEST_F(CoordinateTest, PixelDimensionCastAndPixelValue) {
  FakeDimension z(DimensionType::Z, image, Even(0, 1, 3));
  CCoordinate onZ(1, z, nullptr);
  EXPECT_THROW(onZ.PixDim(), std::bad_cast);

  CPixelDimension& x = image.PixelDim(DimensionType::X);
  CCoordinate onX(7, x, nullptr);
  EXPECT_EQ(&onX.PixDim(), &x);
  // The pixel value is the pixel position of the axis's first point plus the index, here 7.
  EXPECT_EQ(onX.PixelValue(1.0), x.CoordInPixels(x.FirstPoint(), 1.0) + 7);
}

TEST(FrameIdx, LexicographicInZCLT) {
  const CFrameIdx a(0, 1, 0, 0), b(0, 1, 0, 1), c(1, 0, 0, 0), d(0, 0, 5, 0);
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(d < a);  // C comes before L
  EXPECT_FALSE(a < a);
  // Equal indices must not be less than each other, as ordered containers need of their keys.
  EXPECT_FALSE(CFrameIdx(2, 2, 2, 2) < CFrameIdx(2, 2, 2, 2));
  // The highest T still sorts before the next L: a later part counts only when the earlier ones
  // are equal.
  EXPECT_TRUE(CFrameIdx(0, 0, 0, 0xFFFFFFFFu) < CFrameIdx(0, 0, 1, 0));
}

TEST(FrameIdx, SubIndices) {
  const CFrameIdx idx(1, 2, 3, 4);
  EXPECT_EQ(idx.SubIdx(DimensionType::Z), 1u);
  EXPECT_EQ(idx.SubIdx(DimensionType::C), 2u);
  EXPECT_EQ(idx.SubIdx(DimensionType::L), 3u);
  EXPECT_EQ(idx.SubIdx(DimensionType::T), 4u);
  // A frame is told by Z, C, L and T alone, so the other axes have no part to give.
  EXPECT_INTERNAL_ERROR(idx.SubIdx(DimensionType::X));
  EXPECT_INTERNAL_ERROR(idx.SubIdx(DimensionType::P));
}

TEST_F(CoordinateTest, FrameIdxFromCoordinates) {
  image.channelCount = 3;
  CChannelDimension c(DimensionType::C, image);
  FakeDimension z(DimensionType::Z, image, Even(0, 1, 5));
  FakeDimension t(DimensionType::T, image, Even(0, 1, 5));
  CCoordinate onC(2, c, nullptr), onZ(4, z, nullptr), onT(1, t, nullptr);
  std::map<DimensionType::E, CCoordinate*> coords = {
      {DimensionType::Z, &onZ}, {DimensionType::T, &onT}, {DimensionType::C, &onC}};
  // The order of the map entries does not matter, and L, which has no coordinate here, becomes 0.
  const CFrameIdx idx(coords);
  EXPECT_TRUE(idx == CFrameIdx(4, 2, 0, 1));

  fake::PixelAxis x(DimensionType::X, image, 4, 1.0);
  CCoordinate onX(0, x, nullptr);
  // One coordinate of an axis outside the frame is enough to refuse the whole map; it is not
  // skipped.
  coords[DimensionType::X] = &onX;
  EXPECT_RAISES_ASSERTION(CFrameIdx{coords}, "FrameIdx", 20);
}
