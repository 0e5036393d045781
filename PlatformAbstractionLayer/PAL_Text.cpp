/*
 * Converts text between UTF-8 and wide strings that hold one code point per element, and offers
 * that under several calling styles. A strict codec works on explicit lengths and appends to the
 * caller's string; the entry points after it measure terminated text, run the codec and deliver
 * the result. They differ in how failure shows: the string functions log and return empty text,
 * the PAL_Convert pair asserts, and the Windows-style pair logs and returns 0 for arguments it
 * does not support. g_LocaleMutex guards the one-time flag and is held during the string
 * conversions.
 */
#include "PlatformAbstractionLayer/PAL_Text.h"

#include <locale.h>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"

// Read and written under g_LocaleMutex in InitLocaleIfNeeded; it goes from 0 to 1 once and is not
// reset here.
unsigned char IsLocaleInitialized = 0;

namespace {

constexpr size_t kMaxConvertedLength = 2147483647u;  // elements, without the terminator

// Continuation bytes have the bit form 10xxxxxx, so the top two bits decide.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// The number of bytes of the sequence that `lead` starts, 0 for a byte that
// cannot start one (a continuation byte, or a lead of an overlong or too
// large form).
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80u)
    return 1;
  if (lead >= 0xC2u && lead <= 0xDFu)
    return 2;
  if (lead >= 0xE0u && lead <= 0xEFu)
    return 3;
  if (lead >= 0xF0u && lead <= 0xF4u)
    return 4;
  return 0;
}

// Decodes the sequence at text[0, n) (n from SequenceLength, all bytes
// present); -1 when it is not a well-formed code point.
long DecodeSequence(const unsigned char* text, size_t n) {
  if (n == 1)
    return text[0];
  for (size_t i = 1; i < n; ++i)
    if (!IsContinuation(text[i]))
      return -1;
  // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
  long cp = text[0] & (0x7Fu >> n);
  for (size_t i = 1; i < n; ++i)
    cp = (cp << 6) | (text[i] & 0x3Fu);
  // Indexed by sequence length: a smaller value had a shorter form, so E0 80 80 (value 0, below
  // 0x800) is refused. Surrogates and values above 0x10FFFF also get past the lead byte check and
  // are stopped here.
  static const long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return -1;
  return cp;
}

bool HasUtf8Form(wchar_t element) {
  // The 32-bit unsigned step turns a negative wchar_t into a huge value, which the upper limit
  // then refuses.
  const auto cp = static_cast<unsigned long>(static_cast<uint32_t>(element));
  return cp <= 0x10FFFFu && (cp < 0xD800u || cp > 0xDFFFu);
}

// Expects a value that HasUtf8Form accepts, since nothing is checked here. 0x20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC.
void AppendUtf8(unsigned long cp, std::string& out) {
  if (cp < 0x80u) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800u) {
    out += static_cast<char>(0xC0u | (cp >> 6));
    out += static_cast<char>(0x80u | (cp & 0x3Fu));
  } else if (cp < 0x10000u) {
    out += static_cast<char>(0xE0u | (cp >> 12));
    out += static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (cp & 0x3Fu));
  } else {
    out += static_cast<char>(0xF0u | (cp >> 18));
    out += static_cast<char>(0x80u | ((cp >> 12) & 0x3Fu));
    out += static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (cp & 0x3Fu));
  }
}

// A locale object for the one call that needs one; C.UTF-8 is what this
// system's C library offers. Created once, never freed, never global.
locale_t Utf8Locale() {
  // The static initializer runs once even when several threads arrive together. If C.UTF-8 cannot
  // be made, the plain C locale takes its place.
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made != static_cast<locale_t>(0) ? made : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  return locale;
}

}  // namespace

// Appends to out. On malformed input out is cut back to its former length, so a caller never sees
// half a conversion.
bool PAL_DecodeUtf8(const char* text, size_t length, std::wstring& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t start = out.size();
  out.reserve(start + length);  // never more elements than bytes
  size_t i = 0;
  while (i < length) {
    const size_t n = SequenceLength(bytes[i]);
    // The length test must come before DecodeSequence, which reads all n bytes without a bound of
    // its own; a sequence cut off by the end of the text counts as malformed.
    const long cp = (n == 0 || n > length - i) ? -1 : DecodeSequence(bytes + i, n);
    if (cp < 0) {
      out.resize(start);
      return false;
    }
    out += static_cast<wchar_t>(cp);
    i += n;
  }
  return true;
}

// Appends like PAL_DecodeUtf8 and also restores out on failure. With replaceInvalid set it cannot
// fail, because each element without a UTF-8 form becomes U+FFFD.
bool PAL_EncodeUtf8(const wchar_t* text, size_t length, std::string& out, bool replaceInvalid) {
  const size_t start = out.size();
  out.reserve(start + length);
  for (size_t i = 0; i < length; ++i) {
    if (HasUtf8Form(text[i])) {
      AppendUtf8(static_cast<uint32_t>(text[i]), out);
    } else if (replaceInvalid) {
      AppendUtf8(0xFFFDu, out);
    } else {
      out.resize(start);
      return false;
    }
  }
  return true;
}

// The caller provides room for units elements, the most that can be written; the return value is
// the number used, one less for each surrogate pair. No terminator is added.
size_t PAL_DecodeUtf16Le(const unsigned char* bytes, size_t units, wchar_t* out) {
  auto unit = [bytes](size_t i) { return static_cast<uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  size_t n = 0;
  for (size_t i = 0; i < units; ++i) {
    const uint32_t u = unit(i);
    // The test i + 1 < units guards the read of the second half. D83D DE00 gives 0x10000 + 0xF400
    // + 0x200 = 0x1F600. A surrogate without its partner is copied as it stands.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      out[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      out[n++] = static_cast<wchar_t>(u);
    }
  }
  return n;
}

// Tells how much of a chunk can be decoded now, leaving out a sequence whose remaining bytes have
// yet to arrive. For 61 E2 82 the lead is at index 1 and needs three bytes, so the answer is 1.
size_t PAL_Utf8CompletePrefix(const char* text, size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Step back over at most three continuation bytes to the last lead byte.
  size_t lead = length;
  for (size_t back = 0; back < 4 && lead > 0; ++back) {
    --lead;
    if (!IsContinuation(bytes[lead]))
      break;
  }
  // Only empty input leaves lead where it started; returning here avoids reading past the end.
  if (lead == length)
    return length;
  const size_t n = SequenceLength(bytes[lead]);
  // An invalid last lead is not held back: the full length is returned, so the decoder gets to
  // refuse it.
  return (n != 0 && lead + n > length) ? lead : length;
}

void InitLocaleIfNeeded() {
  // The lock stays held while logging re-enters on the same thread, so g_LocaleMutex has to be
  // recursive.
  CLock lock(g_LocaleMutex);
  if (IsLocaleInitialized != 0)
    return;
  // The flag comes first: logging converts text and so comes back here. The
  // process's global locale is the host's business and is left as it is.
  IsLocaleInitialized = 1;
  pw_flf(false, "CommonUtil", "InitLocaleIfNeeded", L"Process-wide locale initialized", 2112);
}

// Text ends at its first zero character, even if the string object is longer. Failure gives an
// empty string, which a caller can tell from empty input only by checking the input.
std::wstring Utf8ToUtf16(std::string text) {
  InitLocaleIfNeeded();
  CLock lock(g_LocaleMutex);
  std::wstring result;
  if (!PAL_DecodeUtf8(text.c_str(), std::strlen(text.c_str()), result)) {
    PAL_InternalError("PAL", "Utf8ToUtf16", 1176);
    return std::wstring();
  }
  if (result.size() >= kMaxConvertedLength) {
    PAL_InternalError("PAL", "Utf8ToUtf16", 1177);
    return std::wstring();
  }
  return result;
}

// Mirrors Utf8ToUtf16: it stops at the first zero element and returns an empty string on failure.
std::string Utf16ToUtf8(std::wstring text) {
  InitLocaleIfNeeded();
  CLock lock(g_LocaleMutex);
  std::string result;
  if (!PAL_EncodeUtf8(text.c_str(), std::wcslen(text.c_str()), result)) {
    PAL_InternalError("PAL", "Utf16ToUtf8", 1201);
    return std::string();
  }
  if (result.size() >= kMaxConvertedLength) {
    PAL_InternalError("PAL", "Utf16ToUtf8", 1202);
    return std::string();
  }
  return result;
}

std::wstring FixUtf8ToUtf16(std::string text) { return Utf8ToUtf16(std::move(text)); }

namespace {

// Shared steps of the two buffer conversions: argument checks, the converted
// text (or an internal error), and the copy that must fit with its terminator.
template <class From, class To>
int ConvertIntoBuffer(const From* source, To* target, unsigned long capacity, unsigned int* count,
                      const char* sourceFile, int invalidLine, int tooSmallLine, int tooLongLine,
                      bool (*convert)(const From*, size_t, std::basic_string<To>&), size_t sourceLength) {
  // Converting into a temporary first means target is not touched until the text is known to be
  // valid and to fit.
  std::basic_string<To> text;
  if (!convert(source, sourceLength, text))
    AssertionFailed(sourceFile, invalidLine);
  if (text.size() >= kMaxConvertedLength)
    AssertionFailed(sourceFile, tooLongLine);
  if (target != nullptr) {
    // The terminator needs a place too: "abc" requires a capacity of 4. The copy below has no
    // bound of its own and relies on AssertionFailed not coming back.
    if (text.size() >= capacity)
      AssertionFailed(sourceFile, tooSmallLine);
    std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(To));
  }
  *count = static_cast<unsigned int>(text.size() + 1);
  return 0;
}

// These wrappers give both directions the three-parameter signature that ConvertIntoBuffer takes;
// PAL_EncodeUtf8 has a fourth parameter and cannot be passed directly.
bool Decode(const char* text, size_t length, std::wstring& out) { return PAL_DecodeUtf8(text, length, out); }
bool Encode(const wchar_t* text, size_t length, std::string& out) { return PAL_EncodeUtf8(text, length, out); }

bool ArgumentsRefused(const void* source, const void* target, unsigned long capacity, const unsigned int* count) {
  // Null target and zero capacity must come together, as a request for the size alone; one without
  // the other is refused.
  return source == nullptr || count == nullptr || ((target == nullptr) != (capacity == 0));
}

}  // namespace

int PAL_ConvertToUnicode(const char* source, wchar_t* target, unsigned long capacity, unsigned int* count) {
  InitLocaleIfNeeded();
  if (ArgumentsRefused(source, target, capacity, count))
    return 1;
  // The source is measured only after the null check above, since strlen cannot take null.
  return ConvertIntoBuffer(source, target, capacity, count, "PAL_mac", 769, 772, 773, Decode, std::strlen(source));
}

int PAL_ConvertFromUnicode(const wchar_t* source, char* target, unsigned long capacity, unsigned int* count) {
  InitLocaleIfNeeded();
  if (ArgumentsRefused(source, target, capacity, count))
    return 1;
  return ConvertIntoBuffer(source, target, capacity, count, "PAL_mac", 805, 805, 805, Encode, std::wcslen(source));
}

namespace {

bool IsUtf8CodePage(long codePage) { return codePage == 1 || codePage == 65001; }

// Without a target (or with size 0) the call answers the size needed. A
// target too small for the text and its terminator is refused with 0: a
// success there would hand back a buffer that holds nothing of the text.
template <class Ch>
int CopyIfRoom(const std::basic_string<Ch>& text, Ch* target, int targetSize) {
  // For "abc" a size query answers 4, a targetSize of 3 gives 0, and a targetSize of 4 copies and
  // returns 4. Sizes count elements of Ch, not bytes.
  if (target == nullptr || targetSize <= 0)
    return static_cast<int>(text.size() + 1);
  if (text.size() >= static_cast<size_t>(targetSize))
    return 0;
  std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(Ch));
  return static_cast<int>(text.size() + 1);
}

}  // namespace

int WideCharToMultiByte(unsigned codePage, unsigned flags, const wchar_t* source, int sourceLength, char* target,
                        int targetSize, const char* defaultChar, int* usedDefaultChar) {
  const char* const function = "WideCharToMultiByte";
  // Converting in place is refused, as the two element types differ in size. Two null pointers
  // pass this test and are caught by the source check below.
  if (static_cast<const void*>(target) == static_cast<const void*>(source) && target != nullptr) {
    PAL_InternalError("PAL", function, 574);
  } else if (!IsUtf8CodePage(codePage)) {
    PAL_InternalError("PAL", function, 576);
  } else if (defaultChar != nullptr || usedDefaultChar != nullptr) {
    PAL_InternalError("PAL", function, 580);
  } else if (flags != 0) {
    PAL_InternalError("PAL", function, 591);
  } else if (sourceLength != -1 || source == nullptr) {
    // Only terminated text is taken, marked by length -1. The null check has to precede the
    // conversion, which builds a string from source.
    PAL_InternalError("PAL", function, 602);
  } else {
    const std::string text = Utf16ToUtf8(source);
    if (text.size() < kMaxConvertedLength)
      return CopyIfRoom(text, target, targetSize);
    PAL_InternalError("PAL", function, 604);
  }
  return 0;
}

// Takes the same restrictions as WideCharToMultiByte, but the target capacity and the result count
// wide elements.
int MultiByteToWideChar(int codePage, int flags, const char* source, int sourceLength, wchar_t* target,
                        int targetCapacity) {
  const char* const function = "MultiByteToWideChar";
  if (!IsUtf8CodePage(codePage)) {
    PAL_InternalError("PAL", function, 626);
  } else if (flags != 0) {
    PAL_InternalError("PAL", function, 627);
  } else if (sourceLength != -1 || source == nullptr) {
    PAL_InternalError("PAL", function, 628);
  } else {
    const std::wstring text = Utf8ToUtf16(source);
    if (text.size() < kMaxConvertedLength)
      return CopyIfRoom(text, target, targetCapacity);
    PAL_InternalError("PAL", function, 635);
  }
  return 0;
}

int _wcslwr_s(wchar_t* text, unsigned long size) {
  ZYL_ASSERT(text != nullptr, "PAL", 1249);
  const size_t length = std::wcslen(text);
  // The size may be given with or without the terminator, so for "ABC" both 3 and 4 are accepted.
  ZYL_ASSERT(size == length || size == length + 1, "PAL", 1249);
  // Each element is replaced by exactly one, so the length stays the same. towlower follows the
  // calling thread's locale, which _configthreadlocale can change.
  for (size_t i = 0; i < length; ++i)
    text[i] = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i])));
  return 0;
}

int _configthreadlocale(int kind) {
  CLock lock(g_LocaleMutex);
  // Kind 2 changes nothing; any other value gives the calling thread the shared locale object and
  // leaves other threads alone.
  if (kind == 2)
    return 2;
  uselocale(Utf8Locale());
  return 1;
}
