// The image property sets that need a lens, a stage position, regions or
// particular channel formats, and the no-value marker of stored sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CommonImageAccess/NoxPropsetProvider.h"
#include "ResultCodes.h"
#include "ShapedImages.h"

using shaped::AreaSet;
using shaped::Values;

namespace {
// Gives the field's number only if the set holds exactly one value of type double; otherwise it
// returns -12345.0. A field with no values, several values or another type therefore fails the
// caller's comparison, and the value union is not read as the wrong type. NaN passes through
// unchanged.
double Real(void* set, const wchar_t* field) {
  const std::vector<tagAC_VALUE> v = Values(set, field);
  return v.size() == 1 && v[0].type == AC_VT_DOUBLE ? v[0].value.real : -12345.0;
}

// Turns a point value into a pair, which EXPECT_EQ can compare and print. The type check only
// records a failure and the coordinates are read anyway, so after a wrong type the pair means
// nothing.
std::pair<int32_t, int32_t> Point(const tagAC_VALUE& v) {
  EXPECT_EQ(v.type, AC_VT_POINT);
  return {v.value.point.x, v.value.point.y};
}
}  // namespace

// The shaped lens says 170 in units of 10^-6 m by default, and 170 x 0.001 gives the 0.17 mm
// expected here. The other fields come through as the lens states them.
TEST(ObjectiveLensInfo, WorkingDistanceInMillimetres) {
  shaped::Shape shape;
  shape.hasLens = true;
  shaped::Document doc(shape);
  void* set = nullptr;
  ASSERT_EQ(AreaSet(doc.Area(0), L"ObjectiveLensInfo", nullptr, &set), AcResult::Success);
  EXPECT_DOUBLE_EQ(Real(set, L"wd"), 0.17);
  EXPECT_DOUBLE_EQ(Real(set, L"magnification"), 20.0);
  EXPECT_DOUBLE_EQ(Real(set, L"na"), 0.8);
  EXPECT_STREQ(Values(set, L"name").at(0).value.text, L"Plan-Apo 20x");
  EXPECT_STREQ(Values(set, L"immersion").at(0).value.text, L"Air");

  // The first document took its own copy of the shape, so these changes reach only the second one.
  // A distance in units of 10^-3 m is already in millimetres, so 0.25 must come out unscaled.
  shape.lens.wdUnits = L"10^-3m^1";
  shape.lens.wd = 0.25;
  shaped::Document mm(shape);
  ASSERT_EQ(AreaSet(mm.Area(0), L"ObjectiveLensInfo", nullptr, &set), AcResult::Success);
  EXPECT_DOUBLE_EQ(Real(set, L"wd"), 0.25);
}

// Without a unit only a distance of 0 or NaN can be handed out; any other
// is not silently replaced.
TEST(ObjectiveLensInfo, ADistanceWithoutUnitPassesOnlyAsZeroOrNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double wd;
    int32_t result;
  } cases[] = {{170.0, AcResult::InternalFailure},
               {-1.0, AcResult::InternalFailure},
               {0.0, AcResult::Success},
               {nan, AcResult::Success}};
  for (const Case& c : cases) {
    shaped::Shape shape;
    shape.hasLens = true;
    shape.lens.wd = c.wd;
    shape.lens.wdUnits = L"";
    shaped::Document doc(shape);
    void* set = nullptr;
    // A failed ASSERT leaves the whole test, so later cases do not run; the streamed distance
    // tells which case stopped it.
    ASSERT_EQ(AreaSet(doc.Area(0), L"ObjectiveLensInfo", nullptr, &set), c.result) << c.wd;
    if (c.result != AcResult::Success)
      continue;
    const double wd = Real(set, L"wd");
    // NaN is unequal to itself, so that case needs isnan on both sides. The -12345.0 that Real
    // returns for an unusable field satisfies neither branch.
    EXPECT_TRUE(std::isnan(c.wd) ? std::isnan(wd) : wd == 0.0) << c.wd << " gave " << wd;
  }
}

// The same area gives two different results: without a parameter the absent lens is NoData, but
// with one the answer is InternalFailure. A parameter this set does not take thus outranks the
// absence of data.
TEST(ObjectiveLensInfo, NoLensIsNoData) {
  shaped::Document doc(shaped::Shape{});
  void* set = nullptr;
  EXPECT_EQ(AreaSet(doc.Area(0), L"ObjectiveLensInfo", nullptr, &set), AcResult::NoData);
  shaped::OneParam param(L"x", L"1");
  EXPECT_EQ(AreaSet(doc.Area(0), L"ObjectiveLensInfo", &param.list, &set), AcResult::InternalFailure);
}

TEST(XYStagePosition, NanometresRoundedHalfUp) {
  struct Case {
    double x, y;
    std::pair<int32_t, int32_t> expected;
  };
  // Micrometres times 1000 are nanometres: 0.25 gives 250 and -0.1 gives -100. 0.0004 is 0.4 nm
  // and becomes 0, while 0.6 nm becomes 1. The last case settles the halves: -0.5 goes up to 0 and
  // 0.5 up to 1, where rounding away from zero would give -1.
  const Case cases[] = {{0.25, -0.1, {250, -100}}, {0.0004, 0.0006, {0, 1}}, {-0.0005, 0.0005, {0, 1}}};
  for (const Case& c : cases) {
    shaped::Shape shape;
    shape.stageX = c.x;
    shape.stageY = c.y;
    shape.stageUnits = L"10^-6m^1";
    shaped::Document doc(shape);
    void* set = nullptr;
    ASSERT_EQ(AreaSet(doc.Area(0), L"XYStagePosition", nullptr, &set), AcResult::Success) << c.x;
    EXPECT_EQ(Point(Values(set, L"position").at(0)), c.expected) << c.x;
  }
}

TEST(XYStagePosition, AbsentOrUnrepresentablePositionsAreNoData) {
  struct Case {
    double x, y;
    const wchar_t* units;
    int32_t result;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One NaN coordinate is enough to make the whole position NoData. 5000000 um are 5 x 10^9 nm,
  // above the int32 maximum of 2147483647, and -3000000 um are -3 x 10^9 nm, below the minimum.
  // The last case is exactly the int32 maximum in nanometres: it is within the range, yet the
  // result is InternalFailure and not NoData.
  const Case cases[] = {
      {nan, nan, L"", AcResult::NoData},
      {1.0, nan, L"10^-6m^1", AcResult::NoData},
      {5000000.0, 0.0, L"10^-6m^1", AcResult::NoData},   // 5 m: beyond int32 nanometres
      {-3000000.0, 0.0, L"10^-6m^1", AcResult::NoData},  // and below
      {2147483647.0, 0.0, L"10^-9m^1", AcResult::InternalFailure},

  };
  for (const Case& c : cases) {
    shaped::Shape shape;
    shape.stageX = c.x;
    shape.stageY = c.y;
    shape.stageUnits = c.units;
    shaped::Document doc(shape);
    void* set = nullptr;
    EXPECT_EQ(AreaSet(doc.Area(0), L"XYStagePosition", nullptr, &set), c.result) << c.x;
    // AreaSet clears the handle before the call, so this shows that neither kind of failure hands
    // out a set.
    EXPECT_EQ(set, nullptr);
  }
}

TEST(Regions, AnalysisRoiInfoInPixelsOfTheArea) {
  shaped::Shape shape;
  // Region 12 comes before region 7 on purpose: the list must keep the order of the image, not
  // sort by number, and the lookup of 7 must find an entry that is not the first.
  shape.regions = {{12, {{1.0, 1.0}}}, {7, {{1000.0, 2000.0}, {1100.4, 2100.5}}}};
  fake::ImagePlan plan = shaped::Document::DefaultPlan();
  // 4096 pixels over 16 tiles make tiles of 256. Level 1 has 8 x 8 of them, so area index 4 * 8 +
  // 2 means row 4, column 2.
  plan.width = 4096;
  plan.height = 4096;
  plan.levels = {fake::LevelPlan{16, 16}, fake::LevelPlan{8, 8}};
  shaped::Document doc(shape, plan);
  // Level 1 is zoomed out twice; its area (2, 4) starts at pixel (512, 1024).
  void* area = doc.Area(4 * 8 + 2, 1);
  void* list = nullptr;
  ASSERT_EQ(AreaSet(area, L"AnalysisROIList", nullptr, &list), AcResult::Success);
  const std::vector<tagAC_VALUE> ids = Values(list, L"id");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_STREQ(ids[0].value.text, L"12");
  EXPECT_STREQ(ids[1].value.text, L"7");

  shaped::OneParam seven(L"roiId", L"7");
  void* set = nullptr;
  ASSERT_EQ(AreaSet(area, L"AnalysisROIInfo", &seven.list, &set), AcResult::Success);
  const std::vector<tagAC_VALUE> data = Values(set, L"data");
  ASSERT_EQ(data.size(), 2u);
  // At 1 um per pixel, the first point (1000, 2000) is halved for level 1 to (500, 1000); less the
  // area's origin (512, 1024) that is (-12, -24). Points outside the area are therefore kept with
  // negative coordinates, not clipped.
  EXPECT_EQ(Point(data[0]), std::make_pair(-12, -24));
  // (1100.4, 2100.5) halves to (550.2, 1050.25); less the origin that is (38.2, 26.25), handed out
  // as whole pixels.
  EXPECT_EQ(Point(data[1]), std::make_pair(38, 26));
  EXPECT_STREQ(Values(set, L"name").at(0).value.text, L"region 7");
  EXPECT_STREQ(Values(set, L"shape").at(0).value.text, L"Polygon");
  EXPECT_STREQ(Values(set, L"type").at(0).value.text, L"Closed");
  EXPECT_DOUBLE_EQ(Real(set, L"rotation"), 12.5);
  // Hexadecimal and zero-padded spellings name the same region 7, but each gets a set with a
  // handle different from the one for "7". Callers cannot take equal handles as the test for equal
  // regions.
  for (const wchar_t* same : {L"0x7", L"007"}) {
    shaped::OneParam p(L"roiId", same);
    void* other = nullptr;
    ASSERT_EQ(AreaSet(area, L"AnalysisROIInfo", &p.list, &other), AcResult::Success) << same;
    EXPECT_NE(other, set);
  }
  // An ID no region has and a text that is not wholly a number give the same result, so a caller
  // cannot tell them apart.
  for (const wchar_t* bad : {L"9", L"abc", L"7xyz", L""}) {
    shaped::OneParam p(L"roiId", bad);
    void* none = nullptr;
    EXPECT_EQ(AreaSet(area, L"AnalysisROIInfo", &p.list, &none), AcResult::InvalidParameter) << bad;
  }
  // Only the case of the last letter differs from roiId. The value 7 has already been answered for
  // this area, so the parameter's name must count as well as its value.
  shaped::OneParam misnamed(L"roiID", L"7");
  EXPECT_EQ(AreaSet(area, L"AnalysisROIInfo", &misnamed.list, &set), AcResult::InvalidParameter)
      << "never served from the cache";
}

TEST(ChannelInfo, ColorSpaceNames) {
  shaped::Shape shape;
  // A channel's ID is its place in this list, so "0" is the grey channel and "4" and "5" are the
  // two Kbt codes.
  shape.channels = {{ColorSpaceType::Grayscale, 1, {}}, {ColorSpaceType::RGB, 3, {}},
                    {ColorSpaceType::YCbCr, 3, {}},     {ColorSpaceType::BGR, 3, {}},
                    {ColorSpaceType::KbtCode5, 3, {}},  {ColorSpaceType::KbtCode19, 3, {}}};
  shaped::Document doc(shape);
  void* area = doc.Area(0);
  // YCbCr, channel 2, is reported under the name RGB, while BGR keeps its own name.
  const std::pair<const wchar_t*, const wchar_t*> named[] = {
      {L"0", L"GRAYSCALE"}, {L"1", L"RGB"}, {L"2", L"RGB"}, {L"3", L"BGR"}};
  for (const auto& c : named) {
    shaped::OneParam p(L"channelId", c.first);
    void* set = nullptr;
    ASSERT_EQ(AreaSet(area, L"ChannelInfo", &p.list, &set), AcResult::Success) << c.first;
    EXPECT_STREQ(Values(set, L"colorSpace").at(0).value.text, c.second);
    // Depth is the number of components per pixel, not bits: 1 for grey and 3 for the colour
    // channels.
    EXPECT_EQ(Values(set, L"depth").at(0).value.integer, c.first[0] == L'0' ? 1 : 3);
  }
  for (const wchar_t* unnamed : {L"4", L"5"}) {
    shaped::OneParam p(L"channelId", unnamed);
    void* set = nullptr;
    EXPECT_EQ(AreaSet(area, L"ChannelInfo", &p.list, &set), AcResult::InternalFailure) << unnamed;
    // The second, identical request would succeed if the first had left a half-made set behind.
    EXPECT_EQ(AreaSet(area, L"ChannelInfo", &p.list, &set), AcResult::InternalFailure) << "nothing cached";
  }
}

TEST(LookupTable, GreyChannelsHandOutTheirTable) {
  shaped::Shape shape;
  shape.channels = {{ColorSpaceType::Grayscale, 1, {CColor(1, 2, 3, 0), CColor(4, 5, 6, 0), CColor(7, 8, 9, 0)}},
                    {ColorSpaceType::RGB, 3, {}}};
  shaped::Document doc(shape);
  void* area = doc.Area(0);
  int32_t r[3] = {}, g[3] = {}, b[3] = {};
  int32_t count = 0;
  // With no buffers and a size of 0 the call only tells how many entries the table has, so a
  // caller can size its three arrays first.
  EXPECT_EQ(_AC_GetLUT(area, L"0", nullptr, nullptr, nullptr, 0, &count), AcResult::Success);
  EXPECT_EQ(count, 3);
  // Room for 2 of 3 entries is still a Success, so callers must compare the count with their own
  // size. "00" also shows that the channel ID is read as a number, as does "0x0" below.
  EXPECT_EQ(_AC_GetLUT(area, L"00", r, g, b, 2, &count), AcResult::Success);
  EXPECT_EQ(r[0], 0) << "too small: nothing written";
  EXPECT_EQ(_AC_GetLUT(area, L"0x0", r, g, b, 3, &count), AcResult::Success);
  // The last entry, (7, 8, 9), lands at index 2 of the three separate arrays, one colour component
  // in each.
  EXPECT_EQ((std::vector<int32_t>{r[2], g[2], b[2]}), (std::vector<int32_t>{7, 8, 9}));
  // A value that no table here has, so that a count written on failure, even 0, would show.
  count = 42;
  EXPECT_EQ(_AC_GetLUT(area, L"1", r, g, b, 3, &count), AcResult::NoLookupTable);
  EXPECT_EQ(count, 42) << "no count for a channel without a table";
}

// The field map itself serves as the set handle, so stored values can be laid out here without a
// document.
TEST(ReadingSets, ALoneNoValueMarkerIsNoValueAndAMarkerAmongValuesRaises) {
  CPropsetFields fields;
  tagAC_VALUE marker{};
  marker.type = AC_VT_INTEGER;
  marker.value.integer = AC_VALUE_ABSENT;
  tagAC_VALUE absentPoint{};
  absentPoint.type = AC_VT_POINT;
  // Only y carries the marker; one absent coordinate makes the whole point absent.
  absentPoint.value.point = {3, AC_VALUE_ABSENT};
  tagAC_VALUE real{};
  real.type = AC_VT_DOUBLE;
  real.value.real = 2147483647.0;
  fields[L"alone"] = {marker};
  fields[L"point"] = {absentPoint};
  fields[L"real"] = {real};
  // A marker is accepted as "no value" only when it stands alone. Beside a real value the field
  // contradicts itself, and the read fails instead of dropping the marker.
  fields[L"mixed"] = {real, marker};
  tagAC_VALUE out[2] = {};
  int32_t count = -1;
  // The count starts at -1, so the 0 expected must really have been written.
  for (const wchar_t* field : {L"alone", L"point"}) {
    EXPECT_EQ(_AC_GetPropertyValue(&fields, field, out, 2, &count), AcResult::Success);
    EXPECT_EQ(count, 0) << field;
    EXPECT_EQ(out[0].type, AC_VT_INTEGER) << "buffer untouched";
    EXPECT_EQ(out[0].value.integer, 0);
  }
  EXPECT_EQ(_AC_GetPropertyValue(&fields, L"real", out, 2, &count), AcResult::Success);
  EXPECT_EQ(count, 1) << "reals are never markers";
  errno = 0;
  EXPECT_EQ(_AC_GetPropertyValue(&fields, L"mixed", out, 2, &count), AcResult::InternalFailure);
}

// The refused request comes first, so the following success for the same key shows that the
// failure was not kept.
TEST(DocumentSets, AParameterIsAnInternalErrorAndNothingIsCached) {
  shaped::Document doc(shaped::Shape{});
  void* area = doc.Area(0);
  shaped::OneParam param(L"x", L"1");
  void* set = nullptr;
  EXPECT_EQ(AreaSet(area, L"UserComment", &param.list, &set), AcResult::InternalFailure);
  EXPECT_EQ(AreaSet(area, L"UserComment", nullptr, &set), AcResult::Success);
  EXPECT_NE(set, nullptr);
}
