/*
 * Rescales a number by a power of ten read from its unit text. ConvertToUnits does the arithmetic,
 * and the other converters only choose the base unit and the target exponent for it; myRound
 * stands apart from them.
 */
#include "NoxUnitConversions.h"

#include <cmath>

#include "CommonUtil/Logging.h"
#include "CommonUtil/NumberText.h"

namespace {
bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

double ConvertToUnits(double value, std::wstring units, const char* baseUnit, unsigned int exponent) {
  if (units.empty()) {
    // A value without units is only meaningful when there is no value.
    ZYL_ASSERT(!(value < 0.0 || value > 0.0), "CommonUtil", 3107);
    return value;
  }
  ZYL_ASSERT(StartsWith(units, L"10^-") || StartsWith(units, L"10^0"), "CommonUtil", 3110);
  const int power = NegativePower(units, baseUnit);
  // Keeps the cast to int below from turning a huge exponent negative.
  ZYL_ASSERT(exponent < 0x80000000u, "CommonUtil", 3112);
  // Signed: the target may be a finer unit than the given one.
  const int difference = power - static_cast<int>(exponent);
  // Units of 10^-6m^1 with exponent 9 give a difference of 6 - 9 = -3, so a value of 5 becomes 5 /
  // 10^-3 = 5000.
  return value / std::pow(10.0, difference);
}

double ConvertToNoxUnits(double value, const wchar_t* units, DimensionType::E type) {
  const std::wstring text = units != nullptr ? std::wstring(units) : std::wstring();
  switch (type) {
    case DimensionType::Z: return ConvertToUnits(value, text, "m", 6);
    case DimensionType::T: return ConvertToUnits(value, text, "s", 0);
    case DimensionType::L: return ConvertToUnits(value, text, "m", 9);
    default: ZYL_ABORT();
  }
}

double ConvertToNoxZDimUnits(double value, std::wstring units) {
  return ConvertToUnits(value, std::move(units), "m", 6);
}

double ConvertToNoxTDimUnits(double value, std::wstring units) {
  return ConvertToUnits(value, std::move(units), "s", 0);
}

double ConvertToNoxLDimUnits(double value, std::wstring units) {
  return ConvertToUnits(value, std::move(units), "m", 9);
}

double myRound(double v) {
  if (std::isnan(v))
    return v;
  // 2.5 gives 3, while -2.5 gives -2.
  return std::floor(v + 0.5);
}
