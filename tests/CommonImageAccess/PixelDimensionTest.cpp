/*
 * Checks how a pixel axis converts between real-world coordinates and pixels. The tests build
 * images with a chosen origin and pixel size in one document, take the axis from the image and
 * compare its answers with hand-computed numbers. The conversions measure from the display
 * window's origin, which the images of a document share, so one image's origin can shift the pixel
 * positions of another. Refused input is recognised by the number of the assertion it raises.
 */
#include "PixelDimension.h"

#include <cmath>

#include <gtest/gtest.h>

#include "DimsTestDoubles.h"
#include "DimsTestImage.h"

namespace {
// GoogleTest builds a new fixture for each test, so the document starts without images. An image
// left over from another test could lower the shared origin and change the expected pixels.
class PixelDimensionTest : public ::testing::Test {
protected:
  DimsDocument doc;

  // An image whose X axis has that origin, pixel size and pixel count.
  DimsImage& ImageWithX(unsigned int id, double originX, double gap, unsigned int count = 1000) {
    DimsImage& image = doc.AddImage(id);
    image.originX = originX;
    image.MakeAxis(DimensionType::X,
                   [gap, count](CMultiDimImage& im) { return new fake::PixelAxis(DimensionType::X, im, count, gap); });
    return image;
  }
};
}  // namespace

TEST_F(PixelDimensionTest, Names) {
  DimsImage& image = doc.AddImage(1);
  EXPECT_STREQ(fake::PixelAxis(DimensionType::X, image, 1, 1).Name(), L"X (slide length) Dimension");
  EXPECT_STREQ(fake::PixelAxis(DimensionType::Y, image, 1, 1).Name(), L"Y (slide breadth) Dimension");
  EXPECT_STREQ(fake::PixelAxis(DimensionType::Z, image, 1, 1).Name(), L"Unknown/unexpected Dimension");
  EXPECT_TRUE(fake::PixelAxis(DimensionType::X, image, 1, 1).IsEachPointAPixel());
}

TEST_F(PixelDimensionTest, RealWorldToPixelsInTheDisplayWindow) {
  CPixelDimension& x = ImageWithX(1, 1000.0, 0.25).PixelDim(DimensionType::X);
  EXPECT_DOUBLE_EQ(x.FirstPoint(), 1000.0);
  EXPECT_DOUBLE_EQ(x.RealWorldCoordOfDisplayWindow(), 1000.0);
  // The pixel is (value - 1000) / (0.25 * zoom), rounded: 10 / 0.25 = 40, and 10 at zoom 4. A
  // value slightly before the origin is accepted if it rounds to 0: 999.9 gives -0.4, whereas
  // 999.8 below gives -0.8 and raises.
  struct Case {
    double value, zoom;
    unsigned int pixel;
  } cases[] = {{1010.0, 1, 40}, {1010.0, 4, 10}, {1000.1, 1, 0}, {999.9, 1, 0}, {1000.125, 1, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(x.CoordInPixels(c.value, c.zoom), c.pixel) << c.value << " at " << c.zoom;
  EXPECT_RAISES_ASSERTION(x.CoordInPixels(999.8, 1), "PixelDimension", 131);
  EXPECT_RAISES_ASSERTION(x.CoordInPixels(NAN, 1), "PixelDimension", 131);
  EXPECT_RAISES_ASSERTION(x.CoordInPixels(1000.0 + 0.25 * 4294967295.0, 1), "PixelDimension", 132);
  // The way back multiplies: 1000 + 40 * 0.25 * 1 and 1000 + 10 * 0.25 * 4 both give 1010. A
  // distance leaves out the origin: 8 * 0.25 * 2 = 4.
  EXPECT_DOUBLE_EQ(x.CoordInRealWorldUnits(40, 1), 1010.0);
  EXPECT_DOUBLE_EQ(x.CoordInRealWorldUnits(10, 4), 1010.0);
  EXPECT_DOUBLE_EQ(x.RealWorldDistance(8, 2), 4.0);
}

TEST_F(PixelDimensionTest, HalvesRoundUp) {
  CPixelDimension& x = ImageWithX(1, 0.0, 1.0).PixelDim(DimensionType::X);
  EXPECT_EQ(x.CoordInPixels(2.5, 1), 3u);
  EXPECT_EQ(x.PixelDistance(2.5, 1), 3u);
  EXPECT_EQ(x.PixelDistance(2.49, 1), 2u);
  EXPECT_EQ(x.CoordInPixelsGivenIdx(5, 2), 5u);  // the index is added unscaled
}

TEST_F(PixelDimensionTest, PixelDistanceHasTheRangeOfCoordinates) {
  CPixelDimension& x = ImageWithX(1, 0.0, 1.0).PixelDim(DimensionType::X);
  EXPECT_RAISES_ASSERTION(x.PixelDistance(-1.0, 1), "PixelDimension", 154);
  EXPECT_RAISES_ASSERTION(x.PixelDistance(NAN, 1), "PixelDimension", 154);
  // Past 32 bits it raises instead of wrapping.
  EXPECT_RAISES_ASSERTION(x.PixelDistance(5e9, 1), "PixelDimension", 132);
  // A zoom of zero makes the quotient infinite, which the upper range check catches just as it
  // catches 5e9.
  EXPECT_RAISES_ASSERTION(x.PixelDistance(1.0, 0.0), "PixelDimension", 132);
  EXPECT_EQ(x.PixelDistance(4294967293.0, 1), 4294967293u);
}

// A zero pixel size is refused in both directions, although only the conversion to pixels divides
// by it. PixelDistance has a check of its own, 152; the other three calls raise at 123.
TEST_F(PixelDimensionTest, ZeroGapRefusesEveryConversion) {
  CPixelDimension& x = ImageWithX(1, 0.0, 0.0).PixelDim(DimensionType::X);
  EXPECT_RAISES_ASSERTION(x.CoordInPixels(1.0, 1), "PixelDimension", 123);
  EXPECT_RAISES_ASSERTION(x.PixelDistance(1.0, 1), "PixelDimension", 152);
  EXPECT_RAISES_ASSERTION(x.CoordInRealWorldUnits(1, 1), "PixelDimension", 123);
  EXPECT_RAISES_ASSERTION(x.RealWorldDistance(1, 1), "PixelDimension", 123);
}

// The window starts at the smaller origin, 200, so the first image begins at pixel 300. At zoom 2
// that offset halves while the index stays unscaled: 300 / 2 + 10 = 160.
TEST_F(PixelDimensionTest, ImagesShareTheSmallestOrigin) {
  CPixelDimension& first = ImageWithX(1, 500.0, 1.0).PixelDim(DimensionType::X);
  CPixelDimension& second = ImageWithX(2, 200.0, 1.0).PixelDim(DimensionType::X);
  EXPECT_DOUBLE_EQ(first.RealWorldCoordOfDisplayWindow(), 200.0);
  EXPECT_DOUBLE_EQ(second.RealWorldCoordOfDisplayWindow(), 200.0);
  EXPECT_EQ(first.CoordInPixelsGivenIdx(0, 1), 300u);
  EXPECT_EQ(second.CoordInPixelsGivenIdx(0, 1), 0u);
  EXPECT_EQ(first.CoordInPixelsGivenIdx(10, 2), 160u);
}

TEST_F(PixelDimensionTest, NegativeCroppingMovesTheFirstPoint) {
  // Negative cropping moves the first point by cropping times pixel size: 100 - 3 * 0.5 = 98.5,
  // and for Y below 50 - 2 * 2 = 46. Zero or positive cropping leaves the origin as it is, up to
  // the largest int.
  struct Case {
    int cropping;
    double first;
  } cases[] = {{-3, 98.5}, {3, 100.0}, {0, 100.0}, {0x7FFFFFFF, 100.0}};
  unsigned int id = 1;
  for (const Case& c : cases) {
    DimsImage& image = ImageWithX(id++, 100.0, 0.5);
    image.leftCropping = c.cropping;
    EXPECT_DOUBLE_EQ(image.PixelDim(DimensionType::X).FirstPoint(), c.first) << c.cropping;
  }
  DimsImage& top = doc.AddImage(id);
  top.originY = 50.0;
  top.topCropping = -2;
  top.MakeAxis(DimensionType::Y, [](CMultiDimImage& im) { return new fake::PixelAxis(DimensionType::Y, im, 10, 2.0); });
  EXPECT_DOUBLE_EQ(top.PixelDim(DimensionType::Y).FirstPoint(), 46.0);
}

TEST_F(PixelDimensionTest, FirstPointHookRunsOnlyInsideTheFirstPointComputation) {
  CPixelDimension& x = ImageWithX(1, 0.0, 1.0).PixelDim(DimensionType::X);
  double first = 0;
  EXPECT_RAISES_ASSERTION(x.FirstPoint_init(first), "PixelDimension", 54);
  EXPECT_TRUE(x.DbgIsCallingLastPointAllowed());
}

TEST_F(PixelDimensionTest, DisplayWindowOnlyForPixelAxes) {
  DimsImage& image = doc.AddImage(1);
  // A Z axis has no display window: the query answers NaN without raising, but a conversion that
  // needs the window ends in an internal error.
  fake::PixelAxis z(DimensionType::Z, image, 3, 1.0);
  EXPECT_TRUE(std::isnan(z.RealWorldCoordOfDisplayWindow()));
  EXPECT_INTERNAL_ERROR(z.CoordInPixels(1.0, 1));
}
