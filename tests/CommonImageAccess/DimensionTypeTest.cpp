/*
 * Pins down the printed names of the dimension types, the order of the mandatory ones, and the
 * strict patterns that unit strings of length and time have to match.
 */
#include "DimensionType.h"

#include <gtest/gtest.h>

#include "DimsTestDoubles.h"
#include "NoxUnitConversions.h"

TEST(DimensionType, ShortNamesAndPlaceholder) {
  const char* names[] = {"X", "Y", "Z", "T", "L", "C", "P"};
  // The names follow the enum's numeric values 0 to 6, so reordering the enum breaks this loop.
  for (uint32_t v = 0; v < 7; ++v)
    EXPECT_STREQ(DimensionTypeToString(static_cast<DimensionType::E>(v)), names[v]);
  EXPECT_STREQ(DimensionTypeToString(DimensionType::Dummy),
               "dummy dimension (used for file formats having dummy dim metadata)");
  // A value that is no dimension type raises; it never gets a made-up name.
  EXPECT_RAISES_ASSERTION(DimensionTypeToString(static_cast<DimensionType::E>(8)), "DimensionType", 29);
  EXPECT_RAISES_ASSERTION(DimensionTypeToString(static_cast<DimensionType::E>(0xFFFFFFFFu)), "DimensionType", 29);
}

TEST(DimensionType, MandatoryDimensionsInOrder) {
  const std::vector<DimensionType::E> expected = {DimensionType::X, DimensionType::Y, DimensionType::C,
                                                  DimensionType::P};
  // Compares the order as well as the contents.
  EXPECT_EQ(MandatoryDimensions, expected);
}

TEST(UnitStrings, UnitsOfLength) {
  // A length needs a minus sign, plain ASCII digits and nothing before, between or after the
  // parts. 10^0 and positive powers are refused, and so is null.
  struct Case {
    const wchar_t* unit;
    bool valid;
  } cases[] = {
      {L"10^-6m^1", true},  {L"10^-12m^1", true},  {L"10^-9m^1", true},  {nullptr, false},
      {L"", false},         {L"10^-6m", false},    {L"10^-6s^1", false}, {L"10^-6 m^1", false},
      {L"10^0m^1", false},  {L"10^-m^1", false},   {L"10^6m^1", false},  {L"10^-6µm^1", false},
      {L"10^-٣m^1", false}, {L"10^-6m^1x", false}, {L"m^1", false},      {L"10^-m^1m^1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUnitOfLength(c.unit), c.valid) << (c.unit ? A(c.unit) : "(null)");
}

TEST(UnitStrings, UnitsOfTime) {
  // Time also accepts the exponent 0, but only as a single digit; other exponents need the minus
  // sign.
  struct Case {
    const wchar_t* unit;
    bool valid;
  } cases[] = {
      {L"10^-3s^1", true},
      {L"10^-6s^1", true},
      {L"10^0s^1", true},
      {nullptr, false},
      {L"10^-s^1", false},
      {L"10^3s^1", false},
      {L"10^0-3s^1", false},
      {L"10^-3m^1", false},
      // Would be read as 10^-5 seconds although it says 10^5.
      {L"10^05s^1", false},
      {L"10^00s^1", false},
      {L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidUnitOfTime(c.unit), c.valid) << (c.unit ? A(c.unit) : "(null)");
}
