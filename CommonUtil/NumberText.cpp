/*
 * Converts between numbers and strictly fixed text forms, raising an assertion instead of
 * returning a doubtful result. NegativePower peels a unit text down to its exponent and lets
 * ParseExponent read it; the time stamp is put together from zero-padded fields.
 */
#include "CommonUtil/NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Format.h"
#include "PlatformAbstractionLayer/PAL_Thread.h"

// Set during dynamic initialisation: an initialiser in another source file that runs earlier reads
// 0.
int64_t TicksPerMillisecond = GetTicksPerMillisecond();

namespace {
bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// One decimal integer that strtol reads whole and that fits an int.
int ParseExponent(const std::string& text) {
  ZYL_ASSERT(!text.empty(), "CommonUtil", 2790);
  const char first = text[0];
  // strtol would skip leading white space, so the first character is checked here. A lone sign
  // passes but fails the end check below.
  ZYL_ASSERT((first >= '0' && first <= '9') || first == '-' || first == '+', "CommonUtil", 2792);
  const int savedErrno = errno;
  // strtol sets errno only on failure, so an old ERANGE must be cleared first.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  const bool inRange = errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
  errno = savedErrno;
  ZYL_ASSERT(end == text.c_str() + text.size(), "CommonUtil", 2796);
  ZYL_ASSERT(inRange, "CommonUtil", 2797);
  return static_cast<int>(value);
}
}  // namespace

int NegativePower(std::wstring unit, const char* base) {
  const bool negative = StartsWith(unit, L"10^-");
  ZYL_ASSERT(negative || StartsWith(unit, L"10^0"), "CommonUtil", 2775);
  ZYL_ASSERT(base != nullptr && *base != '\0', "CommonUtil", 2776);
  const std::string baseUnit(base);
  ZYL_ASSERT(EndsWith(unit, ToWide(baseUnit + "^1")), "CommonUtil", 2778);
  // For "10^-6m^1" and "m" this leaves "10^-6", and the next step leaves "6". unit is moved away
  // here, so its checks come first.
  const std::string exponentAndBase = LeftOf(A(std::move(unit)), baseUnit);
  const std::string exponent = negative ? RightOf(exponentAndBase, "10^-") : RightOf(exponentAndBase, "10^");
  // Without a minus sign the only exponent is "0": "10^05s^1" would otherwise
  // be read as 10^-5 s although it says 10^5 s.
  ZYL_ASSERT(negative || exponent == "0", "CommonUtil", 2785);
  const int value = ParseExponent(exponent);
  // Catches a second minus sign: "10^--6m^1" leaves "-6".
  ZYL_ASSERT(value >= 0, "CommonUtil", 2802);
  return value;
}

std::string ToUtcW3CTimeString(int64_t seconds) {
  const time_t time = static_cast<time_t>(seconds);
  struct tm fields {};
  ZYL_ASSERT(gmtime_s(&fields, &time) == 0, "CommonUtil", 2820);
  const std::string year = ToString(1900LL + fields.tm_year);
  ZYL_ASSERT(year.size() == 4, "CommonUtil", 2822);
  // tm_mon counts from 0, hence the + 1: 0 seconds gives "1970-01-01T00:00:00+00:00".
  return year + "-" + ToStringWith0Padding(fields.tm_mon + 1, 2) + "-" + ToStringWith0Padding(fields.tm_mday, 2) + "T" +
         ToStringWith0Padding(fields.tm_hour, 2) + ":" + ToStringWith0Padding(fields.tm_min, 2) + ":" +
         ToStringWith0Padding(fields.tm_sec, 2) + "+00:00";
}

std::string ToStringWith0Padding(int value, int width) {
  std::string text = ToString(value);
  // Keeps the unsigned subtraction below from wrapping; a width under 1 fails for every value.
  ZYL_ASSERT(text.size() <= static_cast<size_t>(width < 0 ? 0 : width), "CommonUtil", 2840);
  const size_t zeros = static_cast<size_t>(width) - text.size();
  // -5 at width 3 becomes "-05".
  text.insert(value < 0 ? 1 : 0, zeros, '0');
  return text;
}

int64_t GetTicksPerMillisecond() {
  _LARGE_INTEGER frequency;
  frequency.QuadPart = 0;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart / 1000;
}
