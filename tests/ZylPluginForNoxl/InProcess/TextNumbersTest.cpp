// The numbers the interface reads from text: IDs, channel IDs and the parts
// of the format version.
#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "CommonImageAccess/CaiToZoz.h"
#include "FakeFormat.h"

// The base follows the prefix: "0X1f" is 16 + 15 = 31, and a leading 0 means octal, so "03" is 3
// but "09" is refused because 9 is no octal digit. A leading space is allowed, a sign is not.
// 4294967295 is the largest uint32, and one more is refused, not wrapped to 0.
TEST(ReadIdInAnyBase, ReadsEveryBaseButOnlyWholeNumbers) {
  const std::pair<const wchar_t*, uint32_t> accepted[] = {
      {L"3", 3}, {L"03", 3}, {L"0x3", 3}, {L"0X1f", 31}, {L"0", 0}, {L" 7", 7}, {L"4294967295", 4294967295u}};
  for (const auto& c : accepted) {
    uint32_t id = 99;
    EXPECT_TRUE(ReadIdInAnyBase(c.first, id)) << c.first;
    EXPECT_EQ(id, c.second) << c.first;
  }
  for (const wchar_t* text :
       {L"", L"   ", L"abc", L"7xyz", L"1x", L"-1", L"+3", L"4294967296", L"0x", L"09", L"99999999999999999999999"}) {
    // 99 is none of the values read here, so it shows that a refused text leaves the caller's ID
    // alone.
    uint32_t id = 99;
    errno = 0;
    EXPECT_FALSE(ReadIdInAnyBase(text, id)) << text;
    EXPECT_EQ(id, 99u) << text;
    EXPECT_EQ(errno, 0) << "reading keeps errno: " << text;
  }
  uint32_t id = 0;
  // A null text is refused like a bad one, so callers need no check of their own.
  EXPECT_FALSE(ReadIdInAnyBase(nullptr, id));
}

// Stricter than ReadIdInAnyBase: each number has exactly one accepted spelling, so "03" or " 7",
// which that one reads, fail here.
TEST(ReadPlainDecimalId, TakesOnlyTheCanonicalDecimalForm) {
  uint32_t id = 0;
  // One, two and more digits: the short ones are read apart.
  for (const auto& [text, value] :
       {std::pair{L"0", 0u}, std::pair{L"9", 9u}, std::pair{L"10", 10u}, std::pair{L"12", 12u}, std::pair{L"99", 99u},
        std::pair{L"100", 100u}, std::pair{L"4294967295", 4294967295u}}) {
    // Reset to a value not in the list, so a result left from the previous round cannot pass.
    id = 7;
    EXPECT_TRUE(ReadPlainDecimalId(text, id)) << text;
    EXPECT_EQ(id, value) << text;
  }
  // "/" and ":" are the characters just before '0' and just after '9', which catches a digit range
  // that is one too wide. \x0661 and \xFF11 are digits one of other scripts and must not count as
  // digits. 4294967296 and the eleven-digit 42949672950 do not fit in 32 bits.
  for (const wchar_t* text : {L"01", L"+1", L" 1", L"0x1", L"1a", L"", L"4294967296", L"-0", L"00", L"1 ",
                              L"42949672950", L"\x0661", L"\xFF11", L"09", L"9a", L"99a", L"1\x0661", L":", L"/"})
    EXPECT_FALSE(ReadPlainDecimalId(text, id)) << text;
}

// The last number goes to product.unMinor and earlier ones fill the places to its left: "3 build
// 12" puts 3 in product.unMajor and 12 in product.unMinor.
TEST(ParseFileFormatVersion, FillsPositionsFromTheRight) {
  const std::pair<const char*, std::array<int32_t, 4>> cases[] = {{"3 build 12", {0, 0, 3, 12}},
                                                                  {"1.2", {0, 0, 1, 2}},
                                                                  {"1.2.3 build 4", {1, 2, 3, 4}},
                                                                  {"7", {0, 0, 0, 7}},
                                                                  {"2147483647", {0, 0, 0, 2147483647}}};
  for (const auto& c : cases) {
    // Starting from -1 shows that places without a number are set to 0, not skipped.
    tagAC_FILE_VERSION v{{-1, -1}, {-1, -1}};
    ParseFileFormatVersion(c.first, v);
    EXPECT_EQ((std::array<int32_t, 4>{v.base.unMajor, v.base.unMinor, v.product.unMajor, v.product.unMinor}), c.second)
        << c.first;
  }
}

TEST(ParseFileFormatVersion, RaisesForAnyOtherText) {
  // Five numbers do not fit the four places, and 2147483648 is one more than an int32 holds. Empty
  // parts, signs and a second build are refused too.
  for (const char* text : {"1.2.3.4 build 5", "1..2", "1.2 build 3 build 4", "", "1.-2", "3 build x", "2147483648",
                           "99999999999999999999"}) {
    tagAC_FILE_VERSION v{};
    EXPECT_NE(fake::InternalErrorOf([&] { ParseFileFormatVersion(text, v); }), "") << text;
  }
}

// JPEG and JPEG7 share one name. The C axis and a compression value outside the named ones raise
// instead of getting a substitute name.
TEST(InterfaceNames, AxisAndCompressionNames) {
  EXPECT_STREQ(DimensionName(DimensionType::Z), L"Z Dimension (Height from base of slide)");
  EXPECT_STREQ(DimensionName(DimensionType::T), L"Time Dimension");
  EXPECT_STREQ(DimensionName(DimensionType::L), L"Lambda (Wavelength) Dimension");
  EXPECT_NE(fake::InternalErrorOf([] { DimensionName(DimensionType::C); }), "");
  EXPECT_STREQ(CompressionFormatToNoxString(PixelFrameCompressionType::JPEG), L"JPEG");
  EXPECT_STREQ(CompressionFormatToNoxString(PixelFrameCompressionType::JPEG7), L"JPEG");
  EXPECT_STREQ(CompressionFormatToNoxString(PixelFrameCompressionType::BMP), L"BMP");
  EXPECT_NE(fake::InternalErrorOf([] { CompressionFormatToNoxString(static_cast<PixelFrameCompressionType::E>(6)); }),
            "");
}
