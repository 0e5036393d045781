/*
 * Checks the text helpers on narrow and wide strings: splitting, replacing, searching, checked
 * narrowing, bounded length, and conversion between UTF-8 and wide text. It also covers the
 * approximate comparison of doubles. Most tests run a table of small inputs, with the edge cases
 * beside the plain ones; where a helper refuses its input, the test expects CInternalError.
 */
#include "CommonUtil/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using Pieces = std::vector<std::string>;

// n separators give n + 1 pieces, empty ones included, so even an empty text gives one piece. That
// is what lets the joined pieces equal the text again.
TEST(TextHelpers, SplitKeepsEveryPieceAndJoinsBack) {
  const struct {
    const char* text;
    Pieces pieces;
  } cases[] = {
      {"a.b", {"a", "b"}}, {"a..b", {"a", "", "b"}}, {".a", {"", "a"}}, {"a.", {"a", ""}}, {"", {""}}, {"abc", {"abc"}},
  };
  for (const auto& c : cases) {
    const Pieces got = Split(c.text, ".");
    EXPECT_EQ(got, c.pieces) << c.text;
    std::string joined;
    for (size_t i = 0; i < got.size(); ++i)
      joined += (i ? "." : "") + got[i];
    EXPECT_EQ(joined, c.text);
  }
  EXPECT_EQ(Split("a::b::", "::"), (Pieces{"a", "b", ""}));
  EXPECT_EQ(Split_T(std::wstring(L"x,y"), std::wstring(L",")), (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(TextHelpers, SplitRefusesAnEmptySeparator) { EXPECT_THROW(Split("abc", ""), CInternalError); }

// 200000 separators give 200001 pieces; one nested call for each could exhaust the stack.
TEST(TextHelpers, SplitOfManyPiecesDoesNotRecurse) {
  const std::string text(200000, ',');
  EXPECT_EQ(Split(text, ",").size(), text.size() + 1);
}

// The search goes on behind each match: in "aaa" the first "aa" becomes "b" and the remaining "a"
// stays, giving "ba". Inserted text is not searched, or replacing "x" with "xx" would not end.
TEST(TextHelpers, ReplaceLeftToRightWithoutRescanning) {
  const struct {
    const char *text, *what, *with, *result;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},   {"x", "x", "xx", "xx"}, {"C:\\a\\b\\", "\\", "/", "C:/a/b/"},
      {"none", "q", "z", "none"}, {"abab", "ab", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Replace(std::string(c.text), c.what, c.with), c.result) << c.text;
  EXPECT_EQ(Replace(std::wstring(L"a\\b"), L"\\", L"/"), L"a/b");
  EXPECT_THROW(Replace(std::string("abc"), "", "x"), CInternalError);
  EXPECT_THROW(Replace(std::wstring(L"abc"), L"", L"x"), CInternalError);
}

TEST(TextHelpers, LeftOfAndRightOfTheFirstSeparator) {
  EXPECT_EQ(LeftOf(std::string("10^-6m^1"), "^"), "10");
  EXPECT_EQ(RightOf(std::string("10^-6m^1"), "^"), "-6m^1");
  EXPECT_EQ(LeftOf(std::wstring(L"10^-6m^1"), L"^"), L"10");
  EXPECT_EQ(RightOf(std::wstring(L"10^-6m^1"), L"^"), L"-6m^1");
  // An empty separator is found at position 0, so the left part is empty and the right part is
  // everything. Split and Replace refuse one instead.
  EXPECT_EQ(LeftOf(std::string("abc"), ""), "");
  EXPECT_EQ(RightOf(std::string("abc"), ""), "abc");
  EXPECT_EQ(RightOf(std::string("ab"), "b"), "");
  EXPECT_THROW(LeftOf(std::string("abc"), "^"), CInternalError);
  EXPECT_THROW(RightOf(std::wstring(L"abc"), L"^"), CInternalError);
}

TEST(TextHelpers, ContainsEndsWithEquals) {
  EXPECT_TRUE(Contains("abc", "bc"));
  EXPECT_TRUE(Contains("abc", ""));
  EXPECT_FALSE(Contains("abc", "cd"));
  // The ending is longer than the text, so a comparison aligned at the end would start before the
  // text.
  EXPECT_FALSE(EndsWith(L"ab", L"xab"));
  EXPECT_TRUE(EndsWith(L"file.tif", L"file.tif"));
  EXPECT_TRUE(EndsWith(L"file.tif", L".tif"));
  EXPECT_TRUE(EndsWith(L"file.tif", L""));
  EXPECT_FALSE(EndsWith(L"file.tif", L".TIF"));
  EXPECT_TRUE(EndsWith(std::string("libx.so"), ".so"));
  EXPECT_FALSE(EndsWith(std::string("so"), ".so"));
  EXPECT_TRUE(Equals(L"ab", L"ab"));
  EXPECT_FALSE(Equals(L"ab", L"abc"));
  EXPECT_THROW(Equals(nullptr, L"a"), CInternalError);
}

// Zero and leading zeros count as positive here. The last row is a digit outside ASCII, in UTF-8,
// and is refused.
TEST(TextHelpers, IsPositiveInteger) {
  const struct {
    std::string text;
    bool expected;
  } cases[] = {
      {"", false},   {"0", true},    {"007", true}, {"12", true},   {"-1", false},
      {"+1", false}, {"12a", false}, {" 1", false}, {"1.0", false}, {"\xd9\xa3", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPositiveInteger(c.text), c.expected) << c.text;
}

TEST(TextHelpers, ToUint32WithCheck) {
  EXPECT_EQ(ToUint32WithCheck(0), 0u);
  EXPECT_EQ(ToUint32WithCheck(4294967295ULL), 4294967295u);
  // One past the 32-bit maximum; plain narrowing would turn it into 0, and the next value into 1.
  EXPECT_THROW(ToUint32WithCheck(4294967296ULL), CInternalError);
  EXPECT_THROW(ToUint32WithCheck(0x100000001ULL), CInternalError);
}

TEST(TextHelpers, CheckLenLooksOnlyInsideTheView) {
  wchar_t terminated[] = {L'a', L'b', L'c', L'\0'};
  // The view's size includes the terminator, the answer does not: 4 elements give length 3.
  EXPECT_EQ(CheckLen(CArrayStartAndSize<wchar_t>(terminated, 4)), 3u);
  EXPECT_EQ(CheckLen(CArrayStartAndSize<wchar_t>(terminated + 3, 1)), 0u);
  // The terminator lies just past the view: it must not be seen.
  try {
    CheckLen(CArrayStartAndSize<wchar_t>(terminated, 3));
    FAIL() << "no assertion";
  } catch (const CInternalError& e) {
    // The text must name the view, which tells this refusal from some other internal error.
    EXPECT_NE(e.Text().find("ArrayStartAndSize"), std::string::npos) << e.Text();
  }
  EXPECT_THROW(CheckLen(CArrayStartAndSize<wchar_t>(terminated, 0)), CInternalError);
  EXPECT_THROW(CheckLen(CArrayStartAndSize<wchar_t>(nullptr, 5)), CInternalError);
}

TEST(TextHelpers, CheckLenOfAnUnterminatedHeapArrayStaysInBounds) {
  // Under AddressSanitizer a read of element 3 would be reported.
  auto* letters = new wchar_t[3]{L'x', L'y', L'z'};
  EXPECT_THROW(CheckLen(CArrayStartAndSize<wchar_t>(letters, 3)), CInternalError);
  delete[] letters;
}

TEST(TextHelpers, ApproximatelyEqual) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  EXPECT_TRUE(approximatelyEqual(0, 0));
  // The factor is one step of a double above 1. The same relative step passes at -1e300, so the
  // tolerance grows with the values, while about 1e-15 at 1 is already too far.
  EXPECT_TRUE(approximatelyEqual(1, 1 + 2.220446049250313e-16));
  EXPECT_TRUE(approximatelyEqual(-1e300, -1e300 * (1 + 2.220446049250313e-16)));
  EXPECT_FALSE(approximatelyEqual(1, 1.000000000000001));
  // Next to zero there is no absolute tolerance, however small the other value.
  EXPECT_FALSE(approximatelyEqual(0, 1e-300));
  EXPECT_FALSE(approximatelyEqual(nan, 1));
  EXPECT_FALSE(approximatelyEqual(1, nan));
  // Two equal infinities do not count as approximately equal, although == holds for them.
  EXPECT_FALSE(approximatelyEqual(inf, inf));
}

TEST(TextHelpers, ToStringAndConversions) {
  EXPECT_EQ(ToString(-5), "-5");
  // The largest unsigned value would come out as -1 if it passed through a signed int.
  EXPECT_EQ(ToString(4294967295u), "4294967295");
  EXPECT_EQ(ToWide("\xc3\xa9x"), L"\u00e9x");
  EXPECT_EQ(A(L"\u00e9x"), "\xc3\xa9x");
  EXPECT_EQ(A(L""), "");
}
}  // namespace
