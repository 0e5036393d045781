// The X and Y axes of a stack, read from its image properties, and the Z, T
// and L axes made from a finished record.
#include <gtest/gtest.h>

#include <cmath>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylDimensionsTestSupport.h"
#include "ZylLoader/ZylDimensionWithPixels.h"
#include "ZylLoader/ZylFormat.h"

namespace {
using namespace zyldimtest;
using testsupport::InternalErrorText;

const std::wstring kNoScale = L"Missing mandatory tag 2001\\2005\\2019!!!";

// Builds the image properties; an argument left out leaves out its field. Without a Y unit of its
// own, the Y axis uses the general unit.
zylw::Volume Props(std::optional<std::vector<double>> scale, std::optional<std::wstring> unit,
                   std::optional<std::wstring> yUnit = std::nullopt) {
  zylw::Volume props;
  props.Add(zylw::Text(2030, L"Stack"));
  // Three doubles are stored as a triple (code 0x105).
  if (scale)
    props.Add(zylw::Doubles(2019, *scale, scale->size() == 3 ? 0x105 : 0x104));
  if (unit)
    props.Add(zylw::Text(2020, *unit));
  if (yUnit)
    props.Add(zylw::Text(2064, *yUnit));
  return props;
}

// Members are destroyed in reverse order, so both axes go before the stack whose image they were
// built from. Keep the stack first.
struct Axes {
  OpenedStack stack;
  std::unique_ptr<CZylDimensionWithPixels> x, y;
};

// Every image of the document gets the same properties and its own id, counted from 1. If the
// stack does not open, x and y stay null, which is why the tests assert on an axis first.
std::unique_ptr<Axes> AxesOf(const zylw::Volume& props, unsigned images = 1) {
  auto axes = std::make_unique<Axes>();
  std::vector<StackLayout> layouts(images);
  for (unsigned i = 0; i < images; ++i) {
    layouts[i].id = i + 1;
    layouts[i].props = props;
  }
  axes->stack = Open(layouts);
  if (axes->stack.image == nullptr)
    return axes;
  CZylMultiDimImage& image = *axes->stack.image;
  CZylMetaDataForMultiDimImgProps& stackProps = *image.MetaData()->MultiDimImgProps();
  axes->x = std::make_unique<CZylDimensionWithPixels>(DimensionType::X, image, stackProps);
  axes->y = std::make_unique<CZylDimensionWithPixels>(DimensionType::Y, image, stackProps);
  return axes;
}

// Turns a null pointer into visible text, since building a wstring from null is undefined and the
// table has to be able to expect missing units.
std::wstring UnitsText(CDimension& axis) {
  const wchar_t* units = axis.NativeUnits();
  return units != nullptr ? units : L"(null)";
}

// The gap is converted but the native units keep their stored text: 500 with 10^-9m^1 gives 0.5,
// and a Y scale of 3000 nm gives 3. Units that are not a length pass only with a scale of 1, where
// the gap is 1; a scale of 2 raises.
TEST(ZylPixelAxes, GapsAreThePixelScaleInMicrometres) {
  struct Case {
    const char* what;
    zylw::Volume props;
    double x, y;  // NaN: unknown; -1: the request raises
    const wchar_t* xUnits;
    const wchar_t* yUnits;
  } cases[] = {
      {"micrometres", Props(std::vector<double>{0.5, 0.25}, L"10^-6m^1"), 0.5, 0.25, L"10^-6m^1", L"10^-6m^1"},
      {"nanometres", Props(std::vector<double>{500, 500}, L"10^-9m^1"), 0.5, 0.5, L"10^-9m^1", L"10^-9m^1"},
      {"not a length, scale 1", Props(std::vector<double>{1, 1}, L"px"), 1, 1, L"px", L"px"},
      {"not a length, scale 2", Props(std::vector<double>{2, 2}, L"px"), -1, -1, L"px", L"px"},
      {"no units", Props(std::vector<double>{1, 1}, std::nullopt), NAN, NAN, L"(null)", L"(null)"},
      {"Y units of their own", Props(std::vector<double>{2, 3000}, L"10^-6m^1", L"10^-9m^1"), 2, 3, L"10^-6m^1",
       L"10^-9m^1"},
      {"three scale elements", Props(std::vector<double>{1, 1, 1}, L"10^-6m^1"), -1, -1, L"10^-6m^1", L"10^-6m^1"},
      {"a scale that is not positive", Props(std::vector<double>{0, -1}, L"10^-6m^1"), NAN, NAN, L"10^-6m^1",
       L"10^-6m^1"},
  };
  for (auto& c : cases) {
    auto axes = AxesOf(c.props);
    ASSERT_TRUE(axes->x) << c.what;
    const std::pair<CZylDimensionWithPixels*, double> expected[] = {{axes->x.get(), c.x}, {axes->y.get(), c.y}};
    for (auto& [axis, gap] : expected) {
      // Pixel axes count as evenly spaced and list no points, even where the gap is unknown or
      // asking for it raises.
      EXPECT_TRUE(axis->HasEvenlySpacedPoints()) << c.what;
      EXPECT_TRUE(axis->Points().empty()) << c.what;
      double got = 0;
      const std::string raised = InternalErrorText([&] { got = axis->GapBetweenPoints(); });
      if (gap == -1) {
        EXPECT_NE(raised, "") << c.what;
      } else if (std::isnan(gap)) {
        // NaN compares unequal to itself, so the unknown gap needs its own test rather than a
        // comparison with the expected value.
        EXPECT_TRUE(std::isnan(got)) << c.what << " " << got;
      } else {
        EXPECT_DOUBLE_EQ(got, gap) << c.what;
      }
    }
    EXPECT_EQ(UnitsText(*axes->x), c.xUnits) << c.what;
    EXPECT_EQ(UnitsText(*axes->y), c.yUnits) << c.what;
  }
}

TEST(ZylPixelAxes, WithoutScaleOnlyASingleImageGetsTheGapOne) {
  // With one image the missing scale is replaced by a gap of 1 and a second message is logged.
  // With two images the gap stays unknown and only the missing tag is reported.
  for (unsigned images : {1u, 2u}) {
    auto axes = AxesOf(Props(std::nullopt, L"10^-6m^1"), images);
    ASSERT_TRUE(axes->x);
    // Capture starts after the axes are built, so the entry counts cover the request for the gap
    // alone.
    PAL_LogCapture log;
    const double gap = axes->x->GapBetweenPoints();
    EXPECT_EQ(log.Count(kNoScale), 1u);
    if (images == 1) {
      EXPECT_EQ(gap, 1.0);
      EXPECT_EQ(log.Entries().size(), 2u);
    } else {
      EXPECT_TRUE(std::isnan(gap));
      EXPECT_EQ(log.Entries().size(), 1u);
    }
  }
}

TEST(ZylPixelAxes, MissingUnitsAreLoggedWithTheAxisName) {
  auto axes = AxesOf(Props(std::vector<double>{1, 1}, std::nullopt));
  ASSERT_TRUE(axes->y);
  PAL_LogCapture log;
  EXPECT_EQ(axes->y->NativeUnits(), nullptr);
  // Checked before Units() is called, so the count of one belongs to the NativeUnits() request
  // above.
  EXPECT_EQ(log.Count(L"WARNING: Could not find units for dim 'Y'!"), 1u);
  EXPECT_EQ(axes->y->Units(), nullptr);
}

using Record = CZylNonPixDimWithUnits_MetaData;

// The constructor takes only the start, gap and kind, so the list and the count are set
// afterwards. Nothing here checks that they agree, which lets tests build contradictory records.
Record WithPoints(double first, double gap, DimensionType::E type, std::vector<double> points, unsigned count) {
  Record record(first, gap, type);
  record.Points = std::move(points);
  record.NumOfPoints = count;
  return record;
}

// The axis constructor needs an image, but the tests below take their expected values from the
// record, so a default stack will do.
struct AnyImage {
  OpenedStack stack = Open(StackLayout{});
};

TEST(ZylNonPixelAxes, EvenlySpacedAndListedRecords) {
  AnyImage any;
  ASSERT_NE(any.stack.image, nullptr);
  CZylNonPixelDimensionWithUnits even(DimensionType::Z, *any.stack.image,
                                      WithPoints(0.0, 2.5, DimensionType::Z, {}, 10));
  EXPECT_TRUE(even.HasEvenlySpacedPoints());
  EXPECT_EQ(even.FirstPoint(), 0.0);
  EXPECT_EQ(even.GapBetweenPoints(), 2.5);
  EXPECT_EQ(even.NumOfPoints(), 10u);
  // Derived from the start, gap and count: 0 + (10 - 1) x 2.5 = 22.5.
  EXPECT_EQ(even.LastPoint(), 22.5);
  EXPECT_TRUE(even.Points().empty());
  EXPECT_FALSE(even.IsEachPointAPixel());
  EXPECT_EQ(std::wstring(even.Name()), L"Z Dimension (Height from base of slide)");
  EXPECT_EQ(even.Units(), kUnitsMicrometre);

  CZylNonPixelDimensionWithUnits listed(DimensionType::T, *any.stack.image,
                                        WithPoints(0.0, 0.0, DimensionType::T, {0.0, 1.5, 4.0}, 3));
  // A gap of 0 together with a filled list marks the axis as unevenly spaced; its points are then
  // returned as listed.
  EXPECT_FALSE(listed.HasEvenlySpacedPoints());
  EXPECT_EQ(listed.Points(), (std::vector<double>{0.0, 1.5, 4.0}));
  EXPECT_EQ(listed.NumOfPoints(), 3u);
  EXPECT_EQ(std::wstring(listed.Name()), L"Time Dimension");
  // The native units here come from the kind of axis, as the record itself is given no unit text.
  EXPECT_EQ(std::wstring(listed.NativeUnits()), L"10^-3s^1");
  EXPECT_EQ(listed.Units(), kUnitsMillisecond);

  CZylNonPixelDimensionWithUnits unset(DimensionType::L, *any.stack.image,
                                       WithPoints(4294967295.0, 1.0, DimensionType::L, {}, 1));
  // The value for an unset start is handed through unchanged, so callers see it as the first
  // point.
  EXPECT_EQ(unset.FirstPoint(), 4294967295.0);
  EXPECT_EQ(std::wstring(unset.Name()), L"Lambda (Wavelength) Dimension");
  EXPECT_EQ(std::wstring(unset.NativeUnits()), L"10^-9m^1");
}

// Exactly one of gap and list must be present. The first record has neither and the second has
// both, so neither can say how its points are spaced.
TEST(ZylNonPixelAxes, ASpacingThatDisagreesWithTheListRaises) {
  AnyImage any;
  ASSERT_NE(any.stack.image, nullptr);
  for (const Record& record :
       {WithPoints(0.0, 0.0, DimensionType::Z, {}, 2), WithPoints(0.0, 1.0, DimensionType::Z, {0.0, 1.0}, 2)}) {
    // Built outside the capture on purpose: construction accepts the contradictory record, and
    // only the question about spacing raises.
    CZylNonPixelDimensionWithUnits axis(DimensionType::Z, *any.stack.image, record);
    EXPECT_NE(InternalErrorText([&] { axis.HasEvenlySpacedPoints(); }), "");
  }
  // Channels have no name among these axes, so C raises instead of returning a default text.
  EXPECT_NE(InternalErrorText([&] { CZylNonPixelDimensionWithUnits::DimensionName(DimensionType::C); }), "");
}

}  // namespace
