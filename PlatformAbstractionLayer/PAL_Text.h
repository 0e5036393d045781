#pragma once
// Conversion between wide text (one wchar_t per code point) and UTF-8, with
// the project's own strict codec: overlong forms, surrogates, code points
// above U+10FFFF, stray continuation bytes and cut sequences are refused. The
// process's global locale is never touched.
#include <cstddef>
#include <string>

// 1 once the first conversion of the process has run (read and written under
// g_LocaleMutex).
extern unsigned char IsLocaleInitialized;

// Logs "Process-wide locale initialized" on the first call of the process.
void InitLocaleIfNeeded();

// The conversions the system calls. Each converts the text up to its first
// zero element. An unconvertible text is logged as "Internal error", the halt
// switch is applied, and the result is empty.
std::wstring Utf8ToUtf16(std::string text);
std::string Utf16ToUtf8(std::wstring text);
std::wstring FixUtf8ToUtf16(std::string text);

// The codec itself: no lock, no logging, no global state. Converts exactly
// `length` elements (zeros included) and appends to `out`; false, with `out`
// unchanged, for a text that is not valid.
bool PAL_DecodeUtf8(const char* text, size_t length, std::wstring& out);
// With replaceInvalid, an element that has no UTF-8 form becomes U+FFFD
// instead of failing the call (for text that is only displayed).
bool PAL_EncodeUtf8(const wchar_t* text, size_t length, std::string& out, bool replaceInvalid = false);
// Stored UTF-16: `units` little-endian 16-bit units into at most as many
// wide characters at `out`. A surrogate pair becomes the one character it
// stands for; a lone surrogate stays a character of its own, as stored.
// Returns the number of characters written.
size_t PAL_DecodeUtf16Le(const unsigned char* bytes, size_t units, wchar_t* out);
// The length of the longest prefix of text[0, length) that ends on a
// character boundary: a cut multi-byte sequence at the end is left out.
size_t PAL_Utf8CompletePrefix(const char* text, size_t length);

// Buffer conversions: 0 with *count = elements of the text plus its
// terminator; 1 for a null source, or when exactly one of target and capacity
// is null or 0. A null target with capacity 0 only measures. A text that
// cannot be converted, or that does not fit with its terminator into the
// capacity, raises an internal error; nothing is written past the capacity.
int PAL_ConvertToUnicode(const char* source, wchar_t* target, unsigned long capacity, unsigned int* count);
int PAL_ConvertFromUnicode(const wchar_t* source, char* target, unsigned long capacity, unsigned int* count);

// Windows-style calls, UTF-8 only (code pages 1 and 65001), null-terminated
// sources only (length -1). Return the length of the converted text plus 1,
// or 0 when refused. A null target or size 0 asks for the size needed; a
// target too small for the text and its terminator is refused with 0 and
// left untouched.
int WideCharToMultiByte(unsigned codePage, unsigned flags, const wchar_t* source, int sourceLength, char* target,
                        int targetSize, const char* defaultChar, int* usedDefaultChar);
int MultiByteToWideChar(int codePage, int flags, const char* source, int sourceLength, wchar_t* target,
                        int targetCapacity);

// Lower-cases a text in place. size must be its length or its length plus 1.
int _wcslwr_s(wchar_t* text, unsigned long size);

// 2 leaves the thread as it is and returns 2; any other kind makes a UTF-8
// locale the calling thread's locale and returns 1.
int _configthreadlocale(int kind);
