#pragma once
// Small stateless helpers on narrow (UTF-8) and wide text and on numbers.
// Failed preconditions raise assertions through BreakOrThrow.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "CommonUtil/ArrayStartAndSize.h"
#include "CommonUtil/Logging.h"

// The value as the narrow output-stream operator for T writes it.
template <typename T>
std::string ToString(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The two conversions of the platform layer under short names; an
// unconvertible text gives an empty string.
std::wstring ToWide(const std::string& text);
std::string A(std::wstring text);

// Every occurrence of the separator splits; empty pieces are kept, so joining
// the pieces with the separator gives the text back. The separator must not
// be empty.
template <typename Str>
std::vector<Str> Split_T(const Str& text, const Str& separator) {
  ZYL_ASSERT(!separator.empty(), "CommonUtil", 131);
  std::vector<Str> pieces;
  typename Str::size_type from = 0;
  for (;;) {
    const typename Str::size_type at = text.find(separator, from);
    if (at == Str::npos)
      break;
    pieces.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  pieces.push_back(text.substr(from));
  return pieces;
}
std::vector<std::string> Split(const std::string& text, const std::string& separator);

// Occurrences are replaced left to right without overlap; the inserted text
// is never searched again. An empty what raises an assertion.
std::string Replace(std::string text, const std::string& what, const std::string& with);
std::wstring Replace(std::wstring text, const std::wstring& what, const std::wstring& with);

// The text before / after the first occurrence of the separator; an absent
// separator raises an assertion.
std::string LeftOf(const std::string& text, const std::string& separator);
std::wstring LeftOf(const std::wstring& text, const std::wstring& separator);
std::string RightOf(const std::string& text, const std::string& separator);
std::wstring RightOf(const std::wstring& text, const std::wstring& separator);

bool Contains(const std::string& text, const std::string& part);
bool EndsWith(const std::string& text, const std::string& suffix);
bool EndsWith(const std::wstring& text, const std::wstring& suffix);
bool Equals(const wchar_t* a, const wchar_t* b);

// A non-empty run of ASCII digits (leading zeros allowed).
bool IsPositiveInteger(const std::string& text);

uint32_t ToUint32WithCheck(uint64_t value);

// Requires a terminating zero among the view's first size elements and reads
// nothing beyond them. Returns the text's length.
uint32_t CheckLen(const CArrayStartAndSize<wchar_t>& view);

// A malloc'ed copy of bytes that travel as a wide-text value though they are
// no text: zero bytes follow them up to the next wchar_t boundary, then one
// whole zero wchar_t, so a reader that measures the value as text stops
// inside the copy. Null with errno ENOMEM when it cannot be allocated; the
// owner releases it with free.
unsigned char* MallocBytesEndedForTextReaders(const void* bytes, size_t count);

// |a - b| <= max(|a|, |b|) * DBL_EPSILON; false for any NaN and for two equal
// infinities.
bool approximatelyEqual(double a, double b);
