#include "DimensionType.h"

#include <cwchar>

#include "CommonUtil/Logging.h"

namespace {
const char* const kShortNames[DimensionType::Count] = {
    "X", "Y", "Z", "T", "L", "C", "P", "dummy dimension (used for file formats having dummy dim metadata)",
};

bool StartsWith(const wchar_t* text, const wchar_t* prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

bool EndsWith(const wchar_t* text, size_t length, const wchar_t* suffix) {
  const size_t n = std::wcslen(suffix);
  return length >= n && std::wcscmp(text + length - n, suffix) == 0;
}

// The text between a leading "10^" and the trailing base unit with "^1".
// The checks look at the text's characters directly: any character outside
// ASCII is not a digit, as in its UTF-8 form.
bool ExponentOf(const wchar_t* unit, const wchar_t* baseWithPower, std::wstring& exponent) {
  if (unit == nullptr || !StartsWith(unit, L"10^"))
    return false;
  const size_t length = std::wcslen(unit);
  if (!EndsWith(unit, length, baseWithPower))
    return false;
  const size_t prefix = 3;
  const size_t suffix = std::wcslen(baseWithPower);
  if (length < prefix + suffix)
    return false;
  exponent.assign(unit + prefix, length - prefix - suffix);
  return true;
}

bool AllDigits(const std::wstring& text) {
  if (text.empty())
    return false;
  for (wchar_t c : text)
    if (c < L'0' || c > L'9')
      return false;
  return true;
}
}  // namespace

const std::vector<DimensionType::E> MandatoryDimensions = {DimensionType::X, DimensionType::Y, DimensionType::C,
                                                           DimensionType::P};

const wchar_t* const kUnitsMicrometre = L"10^-6m^1";
const wchar_t* const kUnitsNanometre = L"10^-9m^1";
const wchar_t* const kUnitsMillisecond = L"10^-3s^1";
const wchar_t* const kUnitsNone = L"(This dimension does not have units)";

const char* DimensionTypeToString(const DimensionType::E& type) {
  ZYL_ASSERT(static_cast<uint32_t>(type) < DimensionType::Count, "DimensionType", 29);
  return kShortNames[type];
}

bool IsValidUnitOfLength(const wchar_t* unit) {
  std::wstring exponent;
  if (!ExponentOf(unit, L"m^1", exponent) || exponent.empty() || exponent[0] != L'-')
    return false;
  return AllDigits(exponent.substr(1));
}

bool IsValidUnitOfTime(const wchar_t* unit) {
  std::wstring exponent;
  if (!ExponentOf(unit, L"s^1", exponent))
    return false;
  // Without a minus sign only "0" is a unit this model reads: "10^05s^1"
  // would be taken for 10^-5 seconds.
  if (exponent == L"0")
    return true;
  return !exponent.empty() && exponent[0] == L'-' && AllDigits(exponent.substr(1));
}
