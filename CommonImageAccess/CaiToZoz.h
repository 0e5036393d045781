#pragma once
// What every _AC_ export shares: the frame that turns internal errors and any
// other exception into a result code, the readers of the numbers a host
// passes as text, the fixed names the interface hands out, and the small
// builders of property values.
#include <cerrno>
#include <cstdint>
#include <string>

#include "AcResult.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "DimensionType.h"
#include "NoxPropsetProvider.h"
#include "PixelFormat.h"
#include "PluginForNoxl/_Accessor.h"

// The result of an export whose body raised an internal error: 8 while no
// failure kind is recorded, else "Error: <text>" is logged under the export's
// name and the kind is mapped.
int32_t AcResultOfInternalError(const char* exportName, const std::string& text) noexcept;
// The result of an export whose body threw anything else: 8, or the mapped
// kind when one is recorded. Nothing is logged.
int32_t AcResultOfOtherException() noexcept;

// Runs an export's body so that no exception leaves the interface. The lock
// the body takes is released by unwinding before a handler runs.
template <typename Body>
int32_t AcCall(const char* exportName, Body&& body) noexcept {
  try {
    return body();
  } catch (const CInternalError& error) {
    return AcResultOfInternalError(exportName, error.Text());
  } catch (...) {
    // Not every thrown object derives from std::exception (the XML parser's
    // errors do not), so this must catch everything.
    return AcResultOfOtherException();
  }
}

// One log line under the export's (or producer's) name, held in acName.
#define AC_LOG(fmt, ...) pw_flf(false, __FILE__, acName, fmt, __LINE__, ##__VA_ARGS__)
// A request refused under that name: the line is logged, EINVAL recorded and
// false answered.
#define AC_REFUSE(fmt, ...) ZYL_FAIL_AS(acName, FailureKind::InvalidParameter, fmt, ##__VA_ARGS__)

// The result after a model call failed: the mapped kind; a failure without a
// recorded kind raises, which the frame turns into 8.
inline int32_t AcFailure() { return ZozResultToAC_Result(); }
// The result of a failure the export finds itself: the kind recorded (after
// one log line under the export's name, for AC_FAIL) and mapped.
inline int32_t AcFailure(int kind) { return RecordFailure(kind), AcFailure(); }
#define AC_FAIL(kind, fmt, ...) (ZYL_FAIL_AS(acName, kind, fmt, ##__VA_ARGS__), AcFailure())

// An ID as the C library's wcstoul reads it with base 0 ("3", "03", "0x3"
// all give 3), but the whole text must be that number: empty text, a sign,
// trailing characters or a value beyond 32 bits are refused. errno is kept.
bool ReadIdInAnyBase(const wchar_t* text, uint32_t& id);
// Only the plain decimal form of a number 0 .. 4294967295: no sign, blank,
// leading zero, prefix or trailing character. errno is kept.
bool ReadPlainDecimalIdOfAnyLength(const wchar_t* text, uint32_t& id);
// The same, one or two digits (the channel IDs a host names on every tile
// request) read inline.
inline bool ReadPlainDecimalId(const wchar_t* text, uint32_t& id) {
  const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  if (text != nullptr && digit(text[0])) {
    if (text[1] == L'\0') {
      id = static_cast<uint32_t>(text[0] - L'0');
      return true;
    }
    if (text[0] != L'0' && digit(text[1]) && text[2] == L'\0') {
      id = static_cast<uint32_t>((text[0] - L'0') * 10 + (text[1] - L'0'));
      return true;
    }
  }
  return ReadPlainDecimalIdOfAnyLength(text, id);
}
// The decimal text of a non-negative number of at most ten digits that fits
// int32; false for anything else.
bool ReadBoundedDecimal(const std::string& digits, int32_t& value);

// The format version text ("3 build 12", "1.2.3 build 4") as four positions
// of a right-aligned version number; raises for a text of any other form.
void ParseFileFormatVersion(const std::string& text, tagAC_FILE_VERSION& version);

// "Time Dimension", "Z Dimension (Height from base of slide)", "Lambda
// (Wavelength) Dimension" for T, Z and L; any other type raises.
const wchar_t* DimensionName(DimensionType::E type);
// "RAW", "JPEG", "J2K", "PNG", "BMP", "JPEG"; 6 or more raises.
const wchar_t* CompressionFormatToNoxString(PixelFrameCompressionType::E type);
// The dimension an axis record names (0 T, 1 Z, 2 L); false for any other.
bool AxisTypeToDimension(int32_t axisType, DimensionType::E& type);

// Property values. A null text is handed out as the empty text.
tagAC_VALUE AcInteger(int32_t value);
tagAC_VALUE AcDouble(double value);
tagAC_VALUE AcString(const wchar_t* text);
tagAC_VALUE AcPoint(int32_t x, int32_t y);

// Whether the host gave parameters: a list with at least one element.
inline bool HasParams(const tagAC_PARAM* params) { return params != nullptr && params->count != 0; }
// The one element of a list of exactly one element, else null.
const tagAC_PARAM_ELEMENT* SingleParam(const tagAC_PARAM* params);
// The one element of a producer's list, which must be named name and have a
// value; null after refusing, under acName, at the first check that fails.
// countMessage is the producer's own text for a list of another length.
const tagAC_PARAM_ELEMENT* NamedSingleParam(const char* acName, const tagAC_PARAM* params, const wchar_t* name,
                                            const wchar_t* countMessage);
