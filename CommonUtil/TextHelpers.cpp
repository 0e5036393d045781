/*
 * Searches, cuts, compares and copies text, and checks numbers, without keeping any state. Narrow
 * and wide overloads share one template each, so a change there affects both. Broken preconditions
 * throw through ZYL_ASSERT, whereas MallocBytesEndedForTextReaders reports a failed allocation by
 * null and errno.
 */
#include "CommonUtil/TextHelpers.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "CommonUtil/FailureKind.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

std::wstring ToWide(const std::string& text) { return Utf8ToUtf16(text); }

std::string A(std::wstring text) { return Utf16ToUtf8(std::move(text)); }

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  return Split_T(text, separator);
}

namespace {
template <typename Str>
Str ReplaceAll(const Str& text, const Str& what, const Str& with) {
  // An empty what would be found at the same position again and again, and the loop would never
  // end.
  ZYL_ASSERT(!what.empty(), "CommonUtil", 148);
  typename Str::size_type at = text.find(what);
  if (at == Str::npos)
    return text;
  Str result;
  typename Str::size_type from = 0;
  for (; at != Str::npos; at = text.find(what, from)) {
    result.append(text, from, at - from);
    result.append(with);
    // The search goes on behind the match: replacing "aa" by "b" in "aaa" gives "b", then the rest
    // "a" is appended, so "ba".
    from = at + what.size();
  }
  result.append(text, from, Str::npos);
  return result;
}

// The line comes from the caller so that the assertion tells LeftOf (163) from RightOf (174).
template <typename Str>
typename Str::size_type FindSeparator(const Str& text, const Str& separator, int line) {
  const typename Str::size_type at = text.find(separator);
  ZYL_ASSERT(at != Str::npos, "CommonUtil", line);
  return at;
}

template <typename Str>
Str LeftOfT(const Str& text, const Str& separator) {
  return text.substr(0, FindSeparator(text, separator, 163));
}

template <typename Str>
Str RightOfT(const Str& text, const Str& separator) {
  // With "=" as separator, "a=b=c" gives "b=c". A separator at the very end gives an empty text,
  // as substr accepts a start equal to the size.
  return text.substr(FindSeparator(text, separator, 174) + separator.size());
}
}  // namespace

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  return ReplaceAll(text, what, with);
}
std::wstring Replace(std::wstring text, const std::wstring& what, const std::wstring& with) {
  return ReplaceAll(text, what, with);
}

std::string LeftOf(const std::string& text, const std::string& separator) { return LeftOfT(text, separator); }
std::wstring LeftOf(const std::wstring& text, const std::wstring& separator) { return LeftOfT(text, separator); }
std::string RightOf(const std::string& text, const std::string& separator) { return RightOfT(text, separator); }
std::wstring RightOf(const std::wstring& text, const std::wstring& separator) { return RightOfT(text, separator); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

namespace {
template <typename Str>
bool EndsWithT(const Str& text, const Str& suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a suffix longer than
  // the text.
  return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

bool EndsWith(const std::string& text, const std::string& suffix) { return EndsWithT(text, suffix); }
bool EndsWith(const std::wstring& text, const std::wstring& suffix) { return EndsWithT(text, suffix); }

bool Equals(const wchar_t* a, const wchar_t* b) {
  ZYL_ASSERT(a != nullptr && b != nullptr, "CommonUtil", 196);
  return std::wcscmp(a, b) == 0;
}

// The length is not limited, so a text of digits can still be too large for any integer type.
bool IsPositiveInteger(const std::string& text) {
  if (text.empty())
    return false;
  for (const char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

uint32_t ToUint32WithCheck(uint64_t value) {
  // 4294967295 passes; 4294967296 leaves 1 after the shift and raises.
  ZYL_ASSERT((value >> 32) == 0, "CommonUtil", 212);
  return static_cast<uint32_t>(value);
}

uint32_t CheckLen(const CArrayStartAndSize<wchar_t>& view) {
  if (view.start != nullptr)
    for (uint32_t i = 0; i < view.size; ++i)
      if (view.start[i] == L'\0')
        return i;
  // Reached for a null start, an empty view or a view without a zero; the call does not return.
  AssertionFailed("ArrayStartAndSize", 20);
}

bool approximatelyEqual(double a, double b) {
  const double d = std::fabs(a - b);
  const double m = std::fmax(std::fabs(a), std::fabs(b));
  // The tolerance scales with the larger value: 0.1 + 0.2 equals 0.3 here, but only zero itself
  // equals zero.
  return d <= m * DBL_EPSILON;
}

unsigned char* MallocBytesEndedForTextReaders(const void* bytes, size_t count) {
  // Rounds up to whole wide characters: with a 4-byte wchar_t, 5 bytes give 8, and 12 are
  // allocated.
  const size_t whole = (count + sizeof(wchar_t) - 1) / sizeof(wchar_t) * sizeof(wchar_t);
  auto* copy = static_cast<unsigned char*>(std::malloc(whole + sizeof(wchar_t)));
  if (copy == nullptr) {
    errno = FailureKind::NoMemory;
    return nullptr;
  }
  std::memcpy(copy, bytes, count);
  // Clears the padding and the terminator together, 7 bytes in that example; malloc leaves them
  // undefined.
  std::memset(copy + count, 0, whole + sizeof(wchar_t) - count);
  return copy;
}
