/*
 * Checks the conversions between numbers and text: the exponent read out of a unit such as
 * 10^-6m^1, UTC time stamps, zero padding and the tick constant. Tables list accepted inputs with
 * their results; input outside the accepted form or range must raise CInternalError and not yield
 * a plausible wrong number.
 */
#include "CommonUtil/NumberText.h"

#include <gtest/gtest.h>

#include "CommonUtil/Logging.h"

namespace {
// The result is the exponent without its sign, so 10^-6 gives 6. Leading zeros are allowed after
// the minus; without a minus only a single 0 passes.
TEST(NumberText, NegativePowerReadsTheExponentsMagnitude) {
  const struct {
    const wchar_t* unit;
    const char* base;
    int power;
  } cases[] = {
      {L"10^-6m^1", "m", 6}, {L"10^-9m^1", "m", 9},   {L"10^-3s^1", "s", 3}, {L"10^0s^1", "s", 0},
      {L"10^0m^1", "m", 0},  {L"10^-12m^1", "m", 12}, {L"10^-0m^1", "m", 0}, {L"10^-06m^1", "m", 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NegativePower(c.unit, c.base), c.power) << c.unit;
}

TEST(NumberText, NegativePowerRefusesOtherForms) {
  const struct {
    const wchar_t* unit;
    const char* base;
  } cases[] = {
      {L"10^6m^1", "m"},     // positive exponent
      {L"10^-6m^1", "s"},    // other base unit
      {L"10^-6m", "m"},      // no closing ^1
      {L"10^-m^1", "m"},     // empty exponent
      {L"10^-6xm^1", "m"},   // trailing letters
      {L"10^-0.5m^1", "m"},  // not an integer
      {L"10^--6m^1", "m"},   // negative magnitude
      {L"10^05s^1", "s"},    // 10^5, not 10^-5
      {L"10^00s^1", "s"},
      {L"10^0 s^1", "s"},
      {L"10^- 6m^1", "m"},           // strtol would skip the blank
      {L"10^-99999999999m^1", "m"},  // beyond int
      {L"", "m"},
      {L"10^-6m^1", ""},
  };
  for (const auto& c : cases)
    EXPECT_THROW(NegativePower(c.unit, c.base), CInternalError) << c.unit;
  // A null base is refused like an empty one.
  EXPECT_THROW(NegativePower(L"10^-6m^1", nullptr), CInternalError);
}

TEST(NumberText, UtcW3CTimeString) {
  // The rows cover the epoch, the last second of a day, a leap day in a century year, the first
  // second beyond a signed 32-bit count, and the last second of year 9999.
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00+00:00"},
      {86399, "1970-01-01T23:59:59+00:00"},
      {951782400, "2000-02-29T00:00:00+00:00"},
      {2147483648LL, "2038-01-19T03:14:08+00:00"},
      {253402300799LL, "9999-12-31T23:59:59+00:00"},
  };
  for (const auto& c : cases) {
    const std::string text = ToUtcW3CTimeString(c.seconds);
    EXPECT_EQ(text, c.text);
    // 19 characters of date and time plus 6 for the offset.
    EXPECT_EQ(text.size(), 25u);
  }
  // The second value is one past the last accepted second; its year would need five digits and
  // break the fixed length.
  for (const int64_t refused : {int64_t(-1), int64_t(253402300800LL), INT64_MAX})
    EXPECT_THROW(ToUtcW3CTimeString(refused), CInternalError) << refused;
}

// The width counts the minus sign: -5 in width 3 becomes -05, and in width 2 it just fits.
TEST(NumberText, ZeroPadding) {
  const struct {
    int value, width;
    const char* text;
  } cases[] = {
      {7, 2, "07"}, {12, 2, "12"}, {0, 4, "0000"}, {-5, 3, "-05"}, {-5, 2, "-5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToStringWith0Padding(c.value, c.width), c.text) << c.value;
  // A number too long for the width is refused, not cut or widened.
  EXPECT_THROW(ToStringWith0Padding(123, 2), CInternalError);
  EXPECT_THROW(ToStringWith0Padding(1, -1), CInternalError);
}

TEST(NumberText, TicksPerMillisecond) {
  // A million ticks in a millisecond make one tick a nanosecond.
  EXPECT_EQ(GetTicksPerMillisecond(), 1000000);
  EXPECT_EQ(TicksPerMillisecond, 1000000);
}
}  // namespace
