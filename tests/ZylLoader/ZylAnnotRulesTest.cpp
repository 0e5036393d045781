// The rules of region shapes and pixel formats, on values already read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "CommonImageAccess/VectorGraphicsImage.h"
#include "CommonUtil/ContainerHelpers.h"
#include "InternalErrorText.h"
#include "ZylLoader/ZylPixelFormat.h"
#include "ZylLoader/ZylRoiShapes.h"

namespace {
using XY = std::pair<double, double>;
using testsupport::InternalErrorText;

// Each point is allocated with new and owned through the returned vector. A test must hand the
// vector on to Take or to the code that takes the points over, or they leak. An empty list gives
// an empty vector.
std::vector<CVectorGraphicsPoint*> Points(const std::vector<XY>& xy) {
  std::vector<CVectorGraphicsPoint*> points;
  for (const XY& p : xy)
    points.push_back(new CVectorGraphicsPoint(p.first, p.second));
  return points;
}

// Takes the points and deletes them.
std::vector<XY> Take(std::vector<CVectorGraphicsPoint*>& points) {
  std::vector<XY> xy;
  for (CVectorGraphicsPoint* p : points)
    xy.emplace_back(p->X(), p->Y());
  // The coordinates are copied out first, because the points no longer exist after this call.
  CallDeleteOnAllPointersIn(points);
  // Clearing leaves the caller's vector without dangling pointers, so it can be filled or taken
  // again.
  points.clear();
  return xy;
}

// A size mismatch ends only this helper, since ASSERT_EQ returns from the function it stands in.
// The loop then never indexes past the shorter list, and the calling test goes on with its next
// case.
void ExpectNear(const std::vector<XY>& expected, const std::vector<XY>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i].first, actual[i].first, 1e-9) << "point " << i;
    EXPECT_NEAR(expected[i].second, actual[i].second, 1e-9) << "point " << i;
  }
}

// One row per shape class: the points as stored, and the points expected after the rewrite, in
// order.
struct RewriteCase {
  const wchar_t* shapeClass;
  std::vector<XY> in;
  std::vector<XY> out;
};

TEST(ZylRoiShapes, Version4RulesRewriteThePointsOfEachClass) {
  // Three-point rectangles get a fourth corner, second + third - first: (4, 0) + (0, 3) - (0, 0) =
  // (4, 3). Ellipses store a centre and two axis ends and become the corners of their box. With
  // centre (10, 10) the half axes are a = (4, 0) and b = (0, 2), and the corners come in the order
  // -a+b, a+b, a-b, -a-b, so (6, 12) is first. A two-point circle is a centre and a rim point: (3,
  // 4) gives radius 5. The double circle keeps just its two centres, and polygons and free lines
  // pass through unchanged.
  const RewriteCase cases[] = {
      {L"qz.twopoint.rectangle", {{10, 20}, {30, 40}}, {{10, 20}, {30, 20}, {30, 40}, {10, 40}}},
      {L"qz.rotrectangle", {{0, 0}, {4, 0}, {0, 3}}, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}},
      {L"qz.rotellipses", {{10, 10}, {14, 10}, {10, 12}}, {{6, 12}, {14, 12}, {14, 8}, {6, 8}}},
      // A vertical first side, the second a hair off horizontal.
      {L"qz.rotrectangle",
       {{10, 10}, {10, 50}, {40, 10.000001}},
       {{10, 10}, {10, 50}, {40, 50.000001}, {40, 10.000001}}},
      {L"qz.rotellipses",
       {{10, 10}, {10, 50}, {40, 10.000001}},
       {{40, -29.999999}, {40, 50.000001}, {-20, 49.999999}, {-20, -30.000001}}},
      {L"qz.circle.twopoint.meas", {{0, 0}, {3, 4}}, {{-5, 5}, {5, 5}, {5, -5}, {-5, -5}}},
      // A horizontal first chord: the centre is (1, 0), radius 1.
      {L"qz.circle.threepoint", {{0, 0}, {2, 0}, {1, 1}}, {{0, 1}, {2, 1}, {2, -1}, {0, -1}}},
      {L"qz.circle.threepoint.two", {{0, 0}, {2, 0}, {1, 1}, {10, 0}, {12, 0}, {11, 1}}, {{1, 0}, {11, 0}}},
      {L"qz.polygon.meas", {{1, 1}, {2, 2}, {3, 1}, {4, 4}}, {{1, 1}, {2, 2}, {3, 1}, {4, 4}}},
      {L"qz.freeline.meas", {{7, 8}}, {{7, 8}}},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.shapeClass, c.shapeClass + wcslen(c.shapeClass)));
    std::vector<CVectorGraphicsPoint*> points = Points(c.in);
    // The rewrite works in place and may change the number of points, as from two to four for a
    // rectangle. Take therefore reads and deletes whatever the vector holds afterwards.
    ModifyShapePointsAsPerNoxlRequirements(points, c.shapeClass);
    ExpectNear(c.out, Take(points));
  }
}

TEST(ZylRoiShapes, Version4PointCountsOutsideTheClassRuleAreInternalErrors) {
  // The counts lie on both sides of the rules: a line with a point too many, a polygon with two
  // where three or more are needed, a free line with none, a double circle one short of its six.
  const std::pair<const wchar_t*, size_t> cases[] = {
      {L"qz.line.meas", 3},     {L"qz.dot.meas", 2},           {L"qz.polygon.meas", 2},
      {L"qz.freeline.meas", 0}, {L"qz.twopoint.rectangle", 1}, {L"qz.circle.threepoint.two", 5},
  };
  for (const auto& [shapeClass, count] : cases) {
    // All points are (1, 2), so the rows differ in nothing but class and count.
    std::vector<CVectorGraphicsPoint*> points = Points(std::vector<XY>(count, XY{1, 2}));
    EXPECT_NE("", InternalErrorText([&] { ModifyShapePointsAsPerNoxlRequirements(points, shapeClass); }))
        << count << " points";
    // After a raise the points still belong to the test; Take is called here to delete them, and
    // its result is not needed.
    Take(points);
  }
}

// A capital L is enough to miss the lookup. The angle ruler has no shape class and is on the list
// to ignore instead, while a class that can be read, such as the line, must not be on that list.
TEST(ZylRoiShapes, ClassesAreComparedExactly) {
  EXPECT_NE(nullptr, FindRoiShapeClass(L"qz.line.meas"));
  EXPECT_EQ(nullptr, FindRoiShapeClass(L"qz.Line.meas"));
  EXPECT_EQ(nullptr, FindRoiShapeClass(L"qz.angle.ruler.meas"));
  EXPECT_TRUE(IsRoiToIgnore(L"qz.angle.ruler.meas"));
  EXPECT_TRUE(IsRoiToIgnore(L"qz.asymmetrydist"));
  EXPECT_FALSE(IsRoiToIgnore(L"qz.line.meas"));
  const CZylRoiShapeClass* origin = FindRoiShapeClass(L"qz.origin");
  ASSERT_NE(nullptr, origin);
  EXPECT_EQ(std::wstring(L"POINT"), origin->shapeType);
  EXPECT_EQ(std::wstring(L"POINT"), origin->shape);
}

// IDs count up from 0 in the order of appending. Both coordinates move by minus half a pixel, so
// (10, 20) is held as (9.5, 19.5) and a 0 becomes -0.5. A record without points or name is still
// appended.
TEST(ZylRoiShapes, RecordsTakeTheNextIdAndShiftedPoints) {
  std::vector<CVectorGraphicsImage*> regions;
  std::vector<CVectorGraphicsPoint*> first = Points({{10, 20}, {0, 0}});
  std::vector<CVectorGraphicsPoint*> second = Points({});
  AppendRoiRecord(regions, L"a", L"LINE", L"LINE", first);
  AppendRoiRecord(regions, L"", L"POINT", L"POINT", second);
  // The record took over the points and emptied the vector, so the test must not delete them
  // through it.
  EXPECT_TRUE(first.empty());
  ASSERT_EQ(2u, regions.size());
  EXPECT_EQ(0u, regions[0]->ID());
  EXPECT_EQ(1u, regions[1]->ID());
  EXPECT_EQ(std::wstring(L"a"), regions[0]->Name());
  EXPECT_EQ(0.0, regions[0]->Rotation());
  ASSERT_EQ(2u, regions[0]->Points().size());
  EXPECT_EQ(9.5, regions[0]->Points()[0]->X());
  EXPECT_EQ(19.5, regions[0]->Points()[0]->Y());
  EXPECT_EQ(-0.5, regions[0]->Points()[1]->X());
  EXPECT_TRUE(regions[1]->Points().empty());
  CallDeleteOnAllPointersIn(regions);
}

TEST(ZylPixelFormatRules, SampleFormats) {
  // With the flag false the answer is Unknown, even for the value 1 that otherwise means unsigned.
  EXPECT_EQ(PixelComponentFormat::Unknown, ZylPixelFormat::ComponentFormatOfSampleFormat(false, 1));
  EXPECT_EQ(PixelComponentFormat::UintOfAnySize, ZylPixelFormat::ComponentFormatOfSampleFormat(true, 1));
  EXPECT_EQ(PixelComponentFormat::IntOfAnySize, ZylPixelFormat::ComponentFormatOfSampleFormat(true, 2));
  EXPECT_EQ(PixelComponentFormat::FloatOfAnySize, ZylPixelFormat::ComponentFormatOfSampleFormat(true, 3));
  // Values outside the known codes, here 0 and 7, fall back to unsigned, whereas 4, 5 and 6 abort.
  EXPECT_EQ(PixelComponentFormat::UintOfAnySize, ZylPixelFormat::ComponentFormatOfSampleFormat(true, 0));
  EXPECT_EQ(PixelComponentFormat::UintOfAnySize, ZylPixelFormat::ComponentFormatOfSampleFormat(true, 7));
  for (uint16_t value : {4, 5, 6})
    EXPECT_EQ("abort() called.",
              InternalErrorText([&] { ZylPixelFormat::ComponentFormatOfSampleFormat(true, value); }));
}

TEST(ZylPixelFormatRules, NativeColourSpaceCodesAndComponentOrders) {
  // The three possible outcomes are a true answer with a colour space, a plain false, and a raised
  // error. In the last two the space column is not compared.
  struct Case {
    uint32_t code;
    int32_t order;
    bool hasLut;
    bool ok;  // answers true
    bool raises;
    ColorSpaceType::E space;
  };
  // Code 4 needs a component order, 1 for BGR or 2 for RGB, and raises on 0. Code 1 is the
  // reverse: it accepts -1 and 0 and raises on 1 and 3. A lookup table is fine with code 1 but
  // raises with code 5. Code 7 merely answers false, while code 2 raises.
  const Case cases[] = {
      {4, 1, false, true, false, ColorSpaceType::BGR},        {4, 2, false, true, false, ColorSpaceType::RGB},
      {4, 0, false, false, true, ColorSpaceType::Unset},      {1, 1, false, false, true, ColorSpaceType::Unset},
      {1, -1, false, true, false, ColorSpaceType::Grayscale}, {1, 0, true, true, false, ColorSpaceType::Grayscale},
      {5, 0, false, true, false, ColorSpaceType::KbtCode5},   {19, -1, false, true, false, ColorSpaceType::KbtCode19},
      {5, 0, true, false, true, ColorSpaceType::Unset},       {2, 0, false, false, true, ColorSpaceType::Unset},
      {7, 0, false, false, false, ColorSpaceType::Unset},     {1, 3, false, false, true, ColorSpaceType::Unset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " order " + std::to_string(c.order));
    // Both outputs are reset for each row, so a value left by the row before cannot satisfy a
    // check.
    ColorSpaceType::E space = ColorSpaceType::Unset;
    bool result = false;
    const std::string error =
        InternalErrorText([&] { result = ZylPixelFormat::ColorSpaceOfKbtCodes(c.code, c.order, c.hasLut, space); });
    EXPECT_EQ(c.raises, !error.empty()) << error;
    if (c.raises)
      continue;
    EXPECT_EQ(c.ok, result);
    if (c.ok) {
      EXPECT_EQ(c.space, space);
    }
  }
}

TEST(ZylPixelFormatRules, BitsInUseFromDisplayLimits) {
  // An upper limit that is a power of two counts as one past the largest value: 4096 means 4095
  // and needs 12 bits, though 4096 itself would need 13. By the same rule 256 gives 8 bits, 2
  // gives 1 and 1 gives 0, while 257 needs 9.
  const std::pair<double, unsigned> cases[] = {{4096, 12}, {4095, 12}, {256, 8}, {257, 9}, {1, 0}, {2, 1}};
  for (const auto& [upper, bits] : cases) {
    const double limits[2] = {0, upper};
    EXPECT_EQ(bits, ZylPixelFormat::NumOfBitsOf(ZylPixelFormat::MaxValueOfDisplayLimits(limits))) << upper;
  }
  // Refused are a lower limit other than 0, an upper limit of 0, a fraction, a value beyond 64
  // bits (2 to the power 64 is about 1.84e19) and NaN.
  const double bad[][2] = {{0, 0}, {0.5, 4096}, {-1, 4096}, {0, 4096.5}, {0, 1.9e19}, {0, NAN}};
  for (const auto& limits : bad)
    EXPECT_NE("", InternalErrorText([&] { ZylPixelFormat::MaxValueOfDisplayLimits(limits); }))
        << limits[0] << ", " << limits[1];
  EXPECT_EQ(0u, ZylPixelFormat::NumOfBitsOf(0));
  EXPECT_EQ(8u, ZylPixelFormat::NumOfBitsOf(255));
  EXPECT_EQ(10u, ZylPixelFormat::NumOfBitsOf(1000));
}

TEST(ZylPixelFormatRules, LargestPixelOfStoredBytes) {
  // 16-bit little-endian pixels 1000, 7, 999 and a stray byte that is no pixel.
  const unsigned char bytes[] = {0xE8, 0x03, 0x07, 0x00, 0xE7, 0x03, 0xFF};
  // The low byte comes first, so E8 03 is 0x03E8 = 1000 and beats 999, stored as E7 03.
  EXPECT_EQ(1000u, ZylPixelFormat::MaxPixelValue(bytes, sizeof bytes, 2));
  // At one byte per pixel the last byte is a whole pixel too, and the largest.
  EXPECT_EQ(0xFFu, ZylPixelFormat::MaxPixelValue(bytes, sizeof bytes, 1));
  // Six bytes make two pixels of three bytes, 0x0703E8 and 0x03E700.
  EXPECT_EQ(0x0703E8u, ZylPixelFormat::MaxPixelValue(bytes, 6, 3));
  const unsigned char eight[] = {1, 2, 3, 4, 5, 6, 7, 0x80};
  // A set top bit must count as magnitude, not as a sign, in a full 64-bit pixel.
  EXPECT_EQ(0x8007060504030201ull, ZylPixelFormat::MaxPixelValue(eight, 8, 8));
  // One byte holds no complete four-byte pixel, so the maximum stays 0.
  EXPECT_EQ(0u, ZylPixelFormat::MaxPixelValue(bytes, 1, 4));
  for (unsigned b : {0u, 5u, 6u, 7u, 9u})
    EXPECT_EQ("abort() called.", InternalErrorText([&] { ZylPixelFormat::MaxPixelValue(bytes, sizeof bytes, b); }))
        << b;
}

TEST(ZylPixelFormatRules, LookupTableEntriesAreStoredBlueGreenRed) {
  // 769 bytes are 256 entries of three bytes and one left over, which must not start a 257th
  // entry.
  std::vector<unsigned char> bytes(769, 0);
  bytes[0] = 10;
  bytes[1] = 20;
  bytes[2] = 30;
  std::vector<CColor> table;
  ZylPixelFormat::AppendLutEntries(bytes.data(), bytes.size(), table);
  ASSERT_EQ(256u, table.size());
  EXPECT_EQ(30, table[0].red);
  EXPECT_EQ(20, table[0].green);
  EXPECT_EQ(10, table[0].blue);
  // The stored triple has no alpha byte; the entry gets 1 all the same.
  EXPECT_EQ(1, table[0].alpha);
  table.clear();
  // Two bytes are less than one entry, so nothing is appended.
  ZylPixelFormat::AppendLutEntries(bytes.data(), 2, table);
  EXPECT_TRUE(table.empty());
}

}  // namespace
