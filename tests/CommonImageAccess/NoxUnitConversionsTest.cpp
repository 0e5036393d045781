/*
 * Checks the conversion of measured values with a unit text such as "10^-6m^1" into a target power
 * of ten, the fixed units of the Z, T and L axes built on it, and the rounding helper. Bad unit
 * texts, and axes without such a unit, are expected to raise an internal error.
 */
#include "NoxUnitConversions.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "DimsTestDoubles.h"

TEST(ConvertToUnits, RescalesBetweenPowersOfTen) {
  // `exponent` is the target's negative power of ten, so the factor is 10^(text exponent +
  // `exponent`): 0.5 in 10^-6 m for 9 gives 0.5 * 10^3 = 500.
  struct Case {
    double value;
    const wchar_t* units;
    const char* base;
    unsigned int exponent;
    double expected;
  } cases[] = {
      {0.5, L"10^-6m^1", "m", 9, 500.0},  // a finer target: the exponent difference is negative
      {2500.0, L"10^-3s^1", "s", 0, 2.5}, {7.0, L"10^0s^1", "s", 3, 7000.0},   {1.0, L"10^-6m^1", "m", 6, 1.0},
      {0.004, L"10^-3m^1", "m", 6, 4.0},  {-3.0, L"10^-9m^1", "m", 6, -0.003},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ConvertToUnits(c.value, c.units, c.base, c.exponent), c.expected) << A(c.units);
}

TEST(ConvertToUnits, EmptyUnitsOnlyWithoutAValue) {
  // Zero and NaN both count as no value, so missing units do no harm; any other number without
  // units raises.
  EXPECT_EQ(ConvertToUnits(0.0, L"", "m", 6), 0.0);
  EXPECT_TRUE(std::isnan(ConvertToUnits(std::numeric_limits<double>::quiet_NaN(), L"", "m", 6)));
  EXPECT_INTERNAL_ERROR(ConvertToUnits(1.0, L"", "m", 6));
}

TEST(ConvertToUnits, RefusesTextOutsideTheGrammarAndHugeExponents) {
  // A positive exponent is outside the grammar; the next lines try the wrong base unit, a plain
  // word and an exponent too large for a signed 32-bit integer.
  EXPECT_INTERNAL_ERROR(ConvertToUnits(1.0, L"10^3m^1", "m", 6));
  EXPECT_INTERNAL_ERROR(ConvertToUnits(1.0, L"10^-6m^1", "s", 6));
  EXPECT_INTERNAL_ERROR(ConvertToUnits(1.0, L"micrometre", "m", 6));
  EXPECT_INTERNAL_ERROR(ConvertToUnits(1.0, L"10^-6m^1", "m", 0x80000000u));
}

TEST(ConvertToNoxUnits, ZTAndLAxes) {
  // T ends in seconds, Z in 10^-6 m and L in 10^-9 m, so the same text gives 1 for Z and 1000 for
  // L below.
  EXPECT_DOUBLE_EQ(ConvertToNoxUnits(2500.0, L"10^-3s^1", DimensionType::T), 2.5);
  EXPECT_DOUBLE_EQ(ConvertToNoxUnits(0.004, L"10^-3m^1", DimensionType::Z), 4.0);
  EXPECT_DOUBLE_EQ(ConvertToNoxUnits(0.5, L"10^-6m^1", DimensionType::L), 500.0);
  EXPECT_DOUBLE_EQ(ConvertToNoxTDimUnits(1.0, L"10^0s^1"), 1.0);
  EXPECT_DOUBLE_EQ(ConvertToNoxZDimUnits(1.0, L"10^-6m^1"), 1.0);
  EXPECT_DOUBLE_EQ(ConvertToNoxLDimUnits(1.0, L"10^-6m^1"), 1000.0);
  EXPECT_EQ(ConvertToNoxUnits(0.0, nullptr, DimensionType::Z), 0.0);
  EXPECT_INTERNAL_ERROR(ConvertToNoxUnits(1.0, L"10^-6m^1", DimensionType::C));
  EXPECT_INTERNAL_ERROR(ConvertToNoxUnits(1.0, L"10^-6m^1", DimensionType::X));
}

TEST(MyRound, HalvesGoUp) {
  EXPECT_EQ(myRound(2.5), 3.0);
  // Halves go towards positive infinity, not away from zero: -2.5 + 0.5 = -2, whose floor is -2,
  // while -0.6 + 0.5 = -0.1 goes down to -1.
  EXPECT_EQ(myRound(-2.5), -2.0);
  EXPECT_EQ(myRound(-0.5), 0.0);
  EXPECT_EQ(myRound(0.49999), 0.0);
  EXPECT_EQ(myRound(-0.6), -1.0);
  EXPECT_TRUE(std::isnan(myRound(std::numeric_limits<double>::quiet_NaN())));
}
