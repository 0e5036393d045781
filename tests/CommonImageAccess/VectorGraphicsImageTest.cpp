/*
 * Builds one region with two points and reads back each value it was given.
 */
#include "VectorGraphicsImage.h"

#include <gtest/gtest.h>

#include "ObjectiveLens.h"

TEST(VectorGraphicsImage, KeepsWhatItWasGivenAndOwnsItsPoints) {
  // Allocated with new because the region takes them over; deleting them here too would free them
  // twice.
  std::vector<CVectorGraphicsPoint*> points = {new CVectorGraphicsPoint(1.5, -2.0), new CVectorGraphicsPoint(3, 4)};
  CVectorGraphicsImage region(7, L"ROI 1", L"Polygon", L"Analysis", 12.5, points);
  EXPECT_EQ(region.ID(), 7u);
  EXPECT_STREQ(region.Name(), L"ROI 1");
  EXPECT_STREQ(region.Shape(), L"Polygon");
  EXPECT_STREQ(region.ShapeType(), L"Analysis");
  EXPECT_EQ(region.Rotation(), 12.5);
  ASSERT_EQ(region.Points().size(), 2u);
  EXPECT_EQ(region.Points()[0]->X(), 1.5);
  EXPECT_EQ(region.Points()[0]->Y(), -2.0);
  EXPECT_EQ(region.Points()[1]->Y(), 4.0);
  // The points are deleted with the region (the sanitizer run checks it).
}
