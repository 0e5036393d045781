/*
 * Checks how an axis derives its points, indexes, limits and units from the answers of its hooks.
 * FakeDimension supplies those answers and counts the calls, so a test can also tell which hooks
 * were asked. An axis is either listed, with explicit points, or evenly spaced, with a first
 * point, a gap and a count; that classification decides how later questions are answered and which
 * of them raise. Hook failures are reported through errno, while misuse raises an internal error.
 */
#include "Dimension.h"

#include <cerrno>
#include <cmath>
#include <cwchar>

#include <gtest/gtest.h>

#include "DimsTestDoubles.h"
#include "DimsTestImage.h"

namespace {
// Idx returns this for a value without an index, and NumOfPoints returns it when the count is
// unknown.
const unsigned int kNone = 0xFFFFFFFFu;

class DimensionTest : public ::testing::Test {
protected:
  // Must be declared before image, whose initialiser calls AddImage on it. The document owns the
  // image.
  DimsDocument doc;
  DimsImage& image = doc.AddImage(1);
};
}  // namespace

TEST_F(DimensionTest, ListThatIsEvenlySpacedBecomesEvenlySpaced) {
  // The gaps are 0.1, 0.1 and about 0.10000001; so small a difference still counts as even.
  FakeDimension d(DimensionType::Z, image, Listed({0, 0.1, 0.2, 0.30000001}));
  EXPECT_TRUE(d.HasEvenlySpacedPoints());
  EXPECT_DOUBLE_EQ(d.FirstPoint(), 0.0);
  EXPECT_DOUBLE_EQ(d.GapBetweenPoints(), 0.1);
  EXPECT_EQ(d.Points().size(), 4u);
  // The first point and the gap are taken from the list, so neither hook is asked for them.
  EXPECT_EQ(d.calls.gap, 0);
  EXPECT_EQ(d.calls.first, 0);
  // Its count now comes from the count hook.
  d.answers.count = 4;
  EXPECT_EQ(d.NumOfPoints(), 4u);

  // Two points have a single gap and are therefore even by definition.
  FakeDimension two(DimensionType::Z, image, Listed({5, 7}));
  EXPECT_TRUE(two.HasEvenlySpacedPoints());
  EXPECT_DOUBLE_EQ(two.FirstPoint(), 5.0);
  EXPECT_DOUBLE_EQ(two.GapBetweenPoints(), 2.0);
}

TEST_F(DimensionTest, ListedAxesStayListed) {
  FakeDimension uneven(DimensionType::Z, image, Listed({1, 2, 4}));
  EXPECT_FALSE(uneven.HasEvenlySpacedPoints());
  EXPECT_EQ(uneven.NumOfPoints(), 3u);
  EXPECT_DOUBLE_EQ(uneven.LastPoint(), 4.0);
  EXPECT_DOUBLE_EQ(uneven.Value(2), 4.0);
  // Gaps of 1 and 2 have no common value to return, so asking for it is a misuse and raises.
  EXPECT_INTERNAL_ERROR(uneven.GapBetweenPoints());

  // One point has no gap at all, so the axis stays listed and the point is both first and last.
  FakeDimension single(DimensionType::Z, image, Listed({4.5}));
  EXPECT_FALSE(single.HasEvenlySpacedPoints());
  EXPECT_DOUBLE_EQ(single.FirstPoint(), 4.5);
  EXPECT_DOUBLE_EQ(single.LastPoint(), 4.5);
  EXPECT_DOUBLE_EQ(single.Value(0), 4.5);
  EXPECT_EQ(single.NumOfPoints(), 1u);
  EXPECT_EQ(single.Idx(4.5), 0u);

  FakeDimension descending(DimensionType::Z, image, Listed({9, 6, 1}));
  EXPECT_FALSE(descending.HasEvenlySpacedPoints());
  // The last point is the final entry of the list, here the smallest value and not the largest.
  EXPECT_DOUBLE_EQ(descending.LastPoint(), 1.0);
}

TEST_F(DimensionTest, PointListsMustBeStrictlyMonotonicAndNotEmpty) {
  // In turn: equal neighbours, a change of direction, a repeat while descending, and no points.
  // The first shows that two points are even only when they differ.
  for (std::vector<double> bad : {std::vector<double>{3, 3}, {1, 3, 2}, {5, 4, 4}, {}}) {
    FakeDimension d(DimensionType::Z, image, Listed(bad));
    EXPECT_INTERNAL_ERROR(d.HasEvenlySpacedPoints());
  }
  // A listed axis without a list.
  DimensionAnswers none;
  // With hasList left false the points hook fails, and for a listed axis that is an internal
  // error.
  none.evenly = false;
  FakeDimension d(DimensionType::Z, image, none);
  EXPECT_INTERNAL_ERROR(d.HasEvenlySpacedPoints());
}

TEST_F(DimensionTest, IdxOnListedAndEvenAxes) {
  FakeDimension listed(DimensionType::Z, image, Listed({0, 10, 30}));
  struct Case {
    double value;
    unsigned int idx;
  } listedCases[] = {{15, 1}, {30, 2}, {0, 0}, {9.99, 0}, {35, kNone}, {-1, kNone}, {NAN, kNone}};
  for (const Case& c : listedCases)
    EXPECT_EQ(listed.Idx(c.value), c.idx) << c.value;

  FakeDimension even(DimensionType::Z, image, Even(0, 10, 3));
  // An even axis takes the nearest point, with halves going up: 14 gives 1 and 15 gives 2. The
  // ends are strict, so 20.1 has no index although point 2 is the nearest.
  Case evenCases[] = {{14, 1}, {15, 2}, {20, 2}, {0, 0}, {20.1, kNone}, {-0.1, kNone}, {NAN, kNone}};
  for (const Case& c : evenCases)
    EXPECT_EQ(even.Idx(c.value), c.idx) << c.value;

  FakeDimension descending(DimensionType::Z, image, Listed({9, 6, 1}));
  // On a descending axis the last point reached is the larger neighbour: 5 lies between 6 and 1
  // and gives index 1.
  Case descendingCases[] = {{9, 0}, {6, 1}, {5, 1}, {1, 2}, {10, kNone}, {0, kNone}};
  for (const Case& c : descendingCases)
    EXPECT_EQ(descending.Idx(c.value), c.idx) << c.value;

  // With a gap of 0 no value can be turned into an index, not even the first point itself.
  FakeDimension flat(DimensionType::Z, image, Even(3, 0, 4));
  EXPECT_EQ(flat.Idx(3), kNone);
}

TEST_F(DimensionTest, UnknownOrZeroCountMakesNoIndexValid) {
  DimensionAnswers failing = Even(0, 1, 0);
  failing.countErrno = ENOEXEC;
  FakeDimension unknown(DimensionType::Z, image, failing);
  EXPECT_EQ(unknown.NumOfPoints(), kNone);
  // This is simply the unknown count less one, so it is no usable limit; IsValidCoordIdx has to
  // refuse the unknown count itself.
  EXPECT_EQ(unknown.MaxIdx(), 0xFFFFFFFEu);
  EXPECT_FALSE(unknown.IsValidCoordIdx(0));
  EXPECT_FALSE(unknown.IsValidCoordIdx(7));
  EXPECT_TRUE(std::isnan(unknown.LastPoint()));
  EXPECT_EQ(unknown.Idx(0), kNone);
  EXPECT_INTERNAL_ERROR(unknown.Value(7));
  EXPECT_FALSE(unknown.IsValidCoordinate(0));

  FakeDimension empty(DimensionType::Z, image, Even(0, 1, 0));
  EXPECT_EQ(empty.NumOfPoints(), 0u);
  // 0 - 1 would wrap round to a huge index, so MaxIdx raises, while the questions below just
  // answer no.
  EXPECT_INTERNAL_ERROR(empty.MaxIdx());
  EXPECT_FALSE(empty.IsValidCoordIdx(0));
  EXPECT_TRUE(std::isnan(empty.LastPoint()));
  EXPECT_EQ(empty.Idx(0), kNone);

  FakeDimension three(DimensionType::Z, image, Even(0, 1, 3));
  EXPECT_EQ(three.MaxIdx(), 2u);
  EXPECT_TRUE(three.IsValidCoordIdx(2));
  EXPECT_FALSE(three.IsValidCoordIdx(3));
}

TEST_F(DimensionTest, ValuePastTheEndOnlyOnPixelAxes) {
  FakeDimension x(DimensionType::X, image, Even(2, 0.5, 3));
  // Index 5 lies past the three points but is extrapolated on a pixel axis: 2 + 5 * 0.5 = 4.5.
  EXPECT_DOUBLE_EQ(x.Value(5), 4.5);
  FakeDimension z(DimensionType::Z, image, Even(2, 0.5, 3));
  EXPECT_DOUBLE_EQ(z.Value(2), 3.0);
  // The same numbers on a Z axis stop at index 2, and index 3 raises.
  EXPECT_INTERNAL_ERROR(z.Value(3));
  // A pixel axis with a list has no gap to extrapolate with, so it raises as well.
  FakeDimension listed(DimensionType::X, image, Listed({0, 10, 30}));
  EXPECT_INTERNAL_ERROR(listed.Value(3));
}

TEST_F(DimensionTest, LastPointOfEvenAxisWithAList) {
  // The formula would give 10 + 2 * -2 = 6, but the list ends in 5, and the list wins.
  DimensionAnswers a = Even(10, -2, 3);
  a.hasList = true;
  a.list = {10, 8, 5};
  FakeDimension d(DimensionType::Z, image, a);
  EXPECT_DOUBLE_EQ(d.LastPoint(), 5.0);

  DimensionAnswers b = Even(0, 1, 3);
  b.hasList = true;
  b.list = {0, 1, 2.5};
  FakeDimension up(DimensionType::Z, image, b);
  EXPECT_DOUBLE_EQ(up.LastPoint(), 2.5);

  // Without a list the formula decides: 1 + 2 * 1 = 3.
  FakeDimension plain(DimensionType::Z, image, Even(1, 1, 3));
  EXPECT_DOUBLE_EQ(plain.LastPoint(), 3.0);
}

TEST_F(DimensionTest, IsValidCoordinateInEitherDirection) {
  FakeDimension up(DimensionType::Z, image, Even(0, 10, 3));
  EXPECT_TRUE(up.IsValidCoordinate(0));
  EXPECT_TRUE(up.IsValidCoordinate(20));
  EXPECT_FALSE(up.IsValidCoordinate(20.5));
  EXPECT_FALSE(up.IsValidCoordinate(-1));
  FakeDimension down(DimensionType::Z, image, Listed({9, 6, 1}));
  // 5 is not a point of this axis; the check is only for lying between the two ends, which are
  // included.
  EXPECT_TRUE(down.IsValidCoordinate(5));
  EXPECT_TRUE(down.IsValidCoordinate(9));
  EXPECT_FALSE(down.IsValidCoordinate(10));
  EXPECT_FALSE(down.IsValidCoordinate(0.5));
}

TEST_F(DimensionTest, EvenlySpacedQueryKeepsEarlierFailureKinds) {
  FakeDimension d(DimensionType::Z, image, Even(0, 1, 3));
  // Queries that succeed must leave an errno set earlier as it was, so a caller can still read it
  // afterwards.
  errno = ENOENT;
  EXPECT_TRUE(d.HasEvenlySpacedPoints());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(d.HasEvenlySpacedPoints());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(d.IsEachPointAPixel());
  EXPECT_EQ(errno, ENOENT);
  // errno outlives the test, so it is cleared for the tests that follow on this thread.
  errno = 0;
}

TEST_F(DimensionTest, FailingHooksAreAskedAgain) {
  DimensionAnswers a = Even(0, 1, 3);
  a.evenlyErrno = ENOEXEC;
  a.eachPixelErrno = ENODATA;
  FakeDimension d(DimensionType::Z, image, a);
  errno = 0;
  EXPECT_FALSE(d.HasEvenlySpacedPoints());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_FALSE(d.HasEvenlySpacedPoints());
  // A failed classification is not kept: the second question reached the hook again.
  EXPECT_EQ(d.calls.evenly, 2);
  // A listed-axis question on a failed classification is a programming error.
  EXPECT_INTERNAL_ERROR(d.NumOfPoints());
  EXPECT_FALSE(d.IsEachPointAPixel());
  EXPECT_EQ(errno, ENODATA);
  // Once the hook recovers, the same object classifies itself and answers normally.
  d.answers.evenlyErrno = 0;
  EXPECT_TRUE(d.HasEvenlySpacedPoints());
  EXPECT_EQ(d.NumOfPoints(), 3u);
  errno = 0;

  DimensionAnswers silent = Even(0, 1, 3);
  // A hook that returns false without recording a reason raises instead of reporting a failure.
  silent.evenlyFailsSilently = true;
  FakeDimension s(DimensionType::Z, image, silent);
  EXPECT_INTERNAL_ERROR(s.HasEvenlySpacedPoints());
}

TEST_F(DimensionTest, CanonicalUnitsByAxis) {
  struct Case {
    DimensionType::E type;
    const wchar_t* native;
    const wchar_t* units;
  } cases[] = {
      {DimensionType::Z, nullptr, kUnitsMicrometre},     {DimensionType::Z, L"10^-3m^1", kUnitsMicrometre},
      {DimensionType::L, L"10^-6m^1", kUnitsNanometre},  {DimensionType::L, L"10^-3s^1", nullptr},
      {DimensionType::T, L"10^0s^1", kUnitsMillisecond}, {DimensionType::T, L"10^-3m^1", nullptr},
      {DimensionType::X, L"10^-6m^1", kUnitsMicrometre}, {DimensionType::Y, L"10^-9m^1", kUnitsMicrometre},
  };
  for (const Case& c : cases) {
    DimensionAnswers a = Even(0, 1, 3);
    a.native = c.native;
    FakeDimension d(c.type, image, a);
    // Compares pointers, not text: Units has to return the shared constant itself, or null.
    EXPECT_EQ(d.Units(), c.units) << DimensionTypeToString(c.type);
  }
  EXPECT_STREQ(kUnitsMicrometre, L"10^-6m^1");
  EXPECT_STREQ(kUnitsNanometre, L"10^-9m^1");
  EXPECT_STREQ(kUnitsMillisecond, L"10^-3s^1");
}

TEST_F(DimensionTest, CountedAxesHaveNoUnitsWithoutAskingNativeUnits) {
  for (DimensionType::E type : {DimensionType::C, DimensionType::P, DimensionType::Dummy}) {
    FakeDimension d(type, image, Even(0, 1, 3));
    EXPECT_EQ(d.Units(), kUnitsNone);
    EXPECT_EQ(d.calls.native, 0);
  }
  EXPECT_STREQ(kUnitsNone, L"(This dimension does not have units)");
}

TEST_F(DimensionTest, PixelAxesWithoutLengthUnitsMustAgreeAcrossImages) {
  // The default X axis is replaced so that both images of the document report the same native
  // text, which is not a length.
  image.MakeAxis(DimensionType::X, [](CMultiDimImage& im) {
    DimensionAnswers a = Even(0, 1, 3);
    a.native = L"pixel";
    return new FakeDimension(DimensionType::X, im, a);
  });
  DimsImage& other = doc.AddImage(2);
  other.MakeAxis(DimensionType::X, [](CMultiDimImage& im) {
    DimensionAnswers a = Even(0, 1, 3);
    a.native = L"pixel";
    return new FakeDimension(DimensionType::X, im, a);
  });
  DimensionAnswers same = Even(0, 1, 3);
  same.native = L"pixel";
  FakeDimension agreeing(DimensionType::X, image, same);
  // Native texts that agree across the images are accepted, but they still yield no units.
  EXPECT_EQ(agreeing.Units(), nullptr);

  DimensionAnswers differs = Even(0, 1, 3);
  // This axis differs from the X axes that the document's images hold, which is an internal error.
  differs.native = L"inch";
  FakeDimension disagreeing(DimensionType::X, image, differs);
  EXPECT_INTERNAL_ERROR(disagreeing.Units());
}

TEST(RoundTo1stDecimal, SixSignificantDigits) {
  EXPECT_EQ(roundTo1stDecimal(0.30000001), 0.3);
  // Digits are counted from the first significant one, not from the decimal point, so a large
  // number loses its units digit.
  EXPECT_EQ(roundTo1stDecimal(1234567.0), 1234570.0);
  EXPECT_EQ(roundTo1stDecimal(0.123456789), 0.123457);
  EXPECT_TRUE(std::isnan(roundTo1stDecimal(NAN)));
}
