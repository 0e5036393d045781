/*
 * Implements the helpers the exports share at the border between host and model. Exceptions caught
 * by the export frame become result codes through errno, host text becomes numbers, and model
 * values become names or tagged property values. The number readers write their output only on
 * success, and report a refusal by returning false. The parameter checks answer null instead,
 * after recording the failure for the export to map.
 */
#include "CaiToZoz.h"

#include <cwchar>
#include <cwctype>

#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/TextHelpers.h"

int32_t AcResultOfInternalError(const char* exportName, const std::string& text) noexcept {
  if (errno == 0)
    return AcResult::InternalFailure;
  // The kind is mapped after this line is logged, so errno has to survive the logging call.
  pw_flf(false, __FILE__, exportName, L"Error: %s", __LINE__, text.c_str());
  return ZozResultToAC_ResultArr();
}

int32_t AcResultOfOtherException() noexcept {
  return errno == 0 ? AcResult::InternalFailure : ZozResultToAC_ResultArr();
}

namespace {
// wcstoul with base 0 over the whole text; errno is left as it was.
bool ReadWholeText(const wchar_t* text, unsigned long& value) {
  if (text == nullptr)
    return false;
  const wchar_t* start = text;
  while (std::iswspace(static_cast<wint_t>(*start)))
    ++start;
  // wcstoul takes a sign itself and would turn "-1" into a huge unsigned number, so signs are
  // refused before it runs.
  if (*start == L'\0' || *start == L'-' || *start == L'+')
    return false;
  // errno must start at 0, or an ERANGE left from earlier would look like an overflow of this
  // conversion.
  CErrnoKeeper keeper(CErrnoKeeper::StartClean);
  wchar_t* end = nullptr;
  value = std::wcstoul(start, &end, 0);
  const bool overflow = errno == ERANGE;
  // Where unsigned long has 64 bits, a number such as 4294967296 converts without ERANGE, so the
  // 32-bit limit needs its own test.
  return !overflow && end != start && *end == L'\0' && value <= UINT32_MAX;
}
}  // namespace

bool ReadIdInAnyBase(const wchar_t* text, uint32_t& id) {
  unsigned long value = 0;
  if (!ReadWholeText(text, value))
    return false;
  id = static_cast<uint32_t>(value);
  return true;
}

// The canonical decimal form read character by character: a host names a
// channel on every tile it asks for, and no text conversion (with its
// process-wide lock) is needed to tell the form.
bool ReadPlainDecimalIdOfAnyLength(const wchar_t* text, uint32_t& id) {
  // A lone "0" passes, while "03" is refused for its leading zero.
  if (text == nullptr || *text == L'\0' || (text[0] == L'0' && text[1] != L'\0'))
    return false;
  uint64_t value = 0;
  for (const wchar_t* at = text; *at != L'\0'; ++at) {
    // At most ten digits are taken, so the total stays below 10^10 and cannot overflow 64 bits
    // before the range test.
    if (*at < L'0' || *at > L'9' || at - text >= 10)
      return false;
    value = value * 10 + static_cast<uint64_t>(*at - L'0');
  }
  if (value > UINT32_MAX)
    return false;
  id = static_cast<uint32_t>(value);
  return true;
}

bool ReadBoundedDecimal(const std::string& digits, int32_t& value) {
  // The length limit keeps the 64-bit sum exact; ten digits can still exceed int32, as 2147483648
  // does, which the later test refuses.
  if (!IsPositiveInteger(digits) || digits.size() > 10)
    return false;
  uint64_t number = 0;
  for (char digit : digits)
    number = number * 10 + static_cast<uint64_t>(digit - '0');
  if (number > 0x7FFFFFFFu)
    return false;
  value = static_cast<int32_t>(number);
  return true;
}

// Parts are assigned from the right. "3 build 12" splits into 3 and 12: 12 goes to
// product.unMinor, 3 to product.unMajor, and both base numbers stay 0. "1.2.3 build 4" fills all
// four positions.
void ParseFileFormatVersion(const std::string& text, tagAC_FILE_VERSION& version) {
  std::vector<std::string> parts = Split(text, ".");
  if (Contains(parts.back(), " build ")) {
    const std::vector<std::string> pieces = Split(parts.back(), " build ");
    if (pieces.size() != 2)
      BreakOrThrow("Unexpected format version text '" + text + "'");
    parts.back() = pieces[0];
    parts.push_back(pieces[1]);
  }
  int32_t* const positions[] = {&version.base.unMajor, &version.base.unMinor, &version.product.unMajor,
                                &version.product.unMinor};
  // The last position needs no reset: the loop below writes it first, or raises.
  for (int i = 0; i < 3; ++i)
    *positions[i] = 0;
  // This must come before the loop, where a fifth part would step the unsigned position below 0
  // and index outside the array.
  if (parts.size() > 4)
    BreakOrThrow("Format version text '" + text + "' has more than four parts");
  size_t position = 3;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part, --position) {
    int32_t value = 0;
    // A raise here can leave the version partly filled, since parts further right are already
    // stored.
    if (!ReadBoundedDecimal(*part, value))
      BreakOrThrow("Format version text '" + text + "' holds a part that is not a 32-bit decimal number");
    *positions[position] = value;
  }
}

const wchar_t* DimensionName(DimensionType::E type) {
  switch (type) {
    case DimensionType::T: return L"Time Dimension";
    case DimensionType::Z: return L"Z Dimension (Height from base of slide)";
    case DimensionType::L: return L"Lambda (Wavelength) Dimension";
    default: ZYL_ASSERT(false, "CaiToZoz", 41);
  }
  return nullptr;
}

const wchar_t* CompressionFormatToNoxString(PixelFrameCompressionType::E type) {
  // Indexed by the enum's numeric value, so the order matters; values 1 and 5 share the name JPEG.
  static const wchar_t* const names[] = {L"RAW", L"JPEG", L"J2K", L"PNG", L"BMP", L"JPEG"};
  ZYL_ASSERT(type < sizeof names / sizeof names[0], "CaiToZoz", 58);
  return names[type];
}

// For an unknown axis type the output keeps its previous value.
bool AxisTypeToDimension(int32_t axisType, DimensionType::E& type) {
  switch (axisType) {
    case AC_AT_TIME: type = DimensionType::T; return true;
    case AC_AT_Z: type = DimensionType::Z; return true;
    case AC_AT_LAMBDA: type = DimensionType::L; return true;
    default: return false;
  }
}

tagAC_VALUE AcInteger(int32_t value) {
  tagAC_VALUE v{};
  v.type = AC_VT_INTEGER;
  v.value.integer = value;
  return v;
}

tagAC_VALUE AcDouble(double value) {
  tagAC_VALUE v{};
  v.type = AC_VT_DOUBLE;
  v.value.real = value;
  return v;
}

tagAC_VALUE AcString(const wchar_t* text) {
  tagAC_VALUE v{};
  v.type = AC_VT_STRING;
  v.value.text = text != nullptr ? text : L"";
  return v;
}

tagAC_VALUE AcPoint(int32_t x, int32_t y) {
  tagAC_VALUE v{};
  v.type = AC_VT_POINT;
  v.value.point.x = x;
  v.value.point.y = y;
  return v;
}

const tagAC_PARAM_ELEMENT* SingleParam(const tagAC_PARAM* params) {
  if (params == nullptr || params->count != 1 || params->elements == nullptr)
    return nullptr;
  return &params->elements[0];
}

const tagAC_PARAM_ELEMENT* NamedSingleParam(const char* acName, const tagAC_PARAM* params, const wchar_t* name,
                                            const wchar_t* countMessage) {
  const tagAC_PARAM_ELEMENT* param = SingleParam(params);
  // A null list, a wrong count and a missing element array all get the producer's count message.
  if (param == nullptr)
    return AC_REFUSE(countMessage), nullptr;
  // The refusal yields false, so the comma operator supplies the null pointer to return. The key
  // is tested for null before the comparison below uses it.
  if (param->key == nullptr)
    return AC_REFUSE(L"parameter does not have a name!"), nullptr;
  if (!Equals(param->key, name))
    return AC_REFUSE(std::wstring(L"Name of the first parameter must be '") + name + L"'!"), nullptr;
  if (param->value == nullptr)
    return AC_REFUSE(L"Value of the first parameter cannot be NULL!"), nullptr;
  return param;
}
