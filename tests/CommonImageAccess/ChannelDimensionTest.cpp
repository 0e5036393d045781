/*
 * Checks the two axes that count things, channels and pyramid levels, on an image whose counts are
 * set before the axis is built. Their points lie at 0, 1, 2 and so on, so a valid value equals its
 * index. The empty cases differ: without channels the count is a known 0, without levels there is
 * no count at all.
 */
#include "ChannelDimension.h"

#include <cmath>

#include <gtest/gtest.h>

#include "DimsTestDoubles.h"
#include "DimsTestImage.h"
#include "PyramidDimension.h"

namespace {
// Stands for "no such index" from Idx and for "no count" from NumOfPoints.
const unsigned int kNone = 0xFFFFFFFFu;

class CountedAxisTest : public ::testing::Test {
protected:
  DimsDocument doc;
  // Refers into doc, so it must stay declared after it: members are made in the order of
  // declaration.
  DimsImage& image = doc.AddImage(1);
};
}  // namespace

TEST_F(CountedAxisTest, ChannelAxisCountsTheChannels) {
  image.channelCount = 3;
  CChannelDimension c(DimensionType::C, image);
  EXPECT_STREQ(c.Name(), L"Dimension for Color Channels");
  EXPECT_EQ(c.NumOfPoints(), 3u);
  EXPECT_TRUE(c.HasEvenlySpacedPoints());
  EXPECT_DOUBLE_EQ(c.GapBetweenPoints(), 1.0);
  EXPECT_DOUBLE_EQ(c.FirstPoint(), 0.0);
  EXPECT_DOUBLE_EQ(c.LastPoint(), 2.0);
  EXPECT_DOUBLE_EQ(c.Value(2), 2.0);
  EXPECT_TRUE(c.Points().empty());
  EXPECT_FALSE(c.IsEachPointAPixel());
  struct Case {
    double value;
    // Values go to the nearest index, halves upwards: 1.4 gives 1 and 1.5 gives 2. Values beyond
    // the ends are not pulled in: -0.2 is refused although 0 is the nearest point.
    unsigned int idx;
  } cases[] = {{1.4, 1}, {1.5, 2}, {2.6, kNone}, {0, 0}, {-0.2, kNone}, {2.0, 2}};
  for (const Case& k : cases)
    EXPECT_EQ(c.Idx(k.value), k.idx) << k.value;
  EXPECT_TRUE(c.IsValidCoordinate(2.0));
  EXPECT_FALSE(c.IsValidCoordinate(3.0));
}

TEST_F(CountedAxisTest, ImageWithoutChannelsHasNoValidChannel) {
  CChannelDimension c(DimensionType::C, image);
  EXPECT_EQ(c.NumOfPoints(), 0u);
  // With a count of 0 there is no highest index, so this raises instead of wrapping round to a
  // huge number.
  EXPECT_INTERNAL_ERROR(c.MaxIdx());
  EXPECT_TRUE(std::isnan(c.LastPoint()));
  EXPECT_FALSE(c.IsValidCoordinate(0.0));
  EXPECT_FALSE(c.IsValidCoordIdx(0));
  EXPECT_EQ(c.Idx(0.0), kNone);
}

TEST_F(CountedAxisTest, CountedAxesAnswerThatTheyHaveNoUnits) {
  image.channelCount = 2;
  image.levelCount = 1;
  CChannelDimension c(DimensionType::C, image);
  CPyramidDimension p(DimensionType::P, image);
  EXPECT_STREQ(c.Units(), L"(This dimension does not have units)");
  EXPECT_STREQ(p.Units(), L"(This dimension does not have units)");
  // Asked directly, the native units of a counted axis do not exist.
  EXPECT_INTERNAL_ERROR(c.NativeUnits());
}

TEST_F(CountedAxisTest, HooksRefuseFilledOutArguments) {
  CChannelDimension c(DimensionType::C, image);
  // The hooks expect untouched arguments to fill in. A count of 5 or a list that already has a
  // point is refused.
  unsigned int count = 5;
  EXPECT_RAISES_ASSERTION(c.NumOfPoints_init(count), "ChannelDimension", 12);
  std::vector<double> points = {1.0};
  EXPECT_RAISES_ASSERTION(c.Points_init(points), "UnitlessDimension", 21);
}

TEST_F(CountedAxisTest, PyramidAxisCountsLevelPlacesIncludingEmptyOnes) {
  image.levelCount = 5;
  CPyramidDimension p(DimensionType::P, image);
  EXPECT_STREQ(p.Name(), L"Dimension for Deepzoom Pyramid Levels");
  EXPECT_EQ(p.NumOfPoints(), 5u);
  EXPECT_DOUBLE_EQ(p.FirstPoint(), 0.0);
  EXPECT_DOUBLE_EQ(p.GapBetweenPoints(), 1.0);
  EXPECT_DOUBLE_EQ(p.LastPoint(), 4.0);
}

TEST_F(CountedAxisTest, PyramidAxisWithoutLevelsHasNoCount) {
  CPyramidDimension p(DimensionType::P, image);
  // No level count was set. The answer must not be taken for a very large count, so even index 0
  // is invalid.
  EXPECT_EQ(p.NumOfPoints(), kNone);
  EXPECT_FALSE(p.IsValidCoordIdx(0));
  EXPECT_EQ(p.Idx(0.0), kNone);
}
