#pragma once
// Bounded formatting and string copying in the manner of the Windows C
// runtime. All calls report through their result and errno only.
//
// The formatters here share one engine: "%S", "%ls" and "%lc" arguments
// (wide text in a narrow format) and "%s" / "%hs" in a wide format (UTF-8 in a
// wide format) are converted by the project's codec, never by the C library's
// locale. "%n" and positional arguments are refused.
#include <cstdarg>
#include <ctime>
#include <string>

// The count that asks a bounded call to cut a text that does not fit.
constexpr unsigned long PAL_TRUNCATE = ~0UL;

// Stores in `out` the format with every plain "%s" conversion (flags, width
// and precision allowed; "%%" is literal text and left alone) made to take
// wide text ("%S"); returns out.c_str().
const wchar_t* PAL_fmt_return_scstr(std::wstring format, std::wstring& out);

// Number of elements written without the terminator, or -1. Null buffer,
// null format or count 0: errno 22, buffer untouched. A text that does not fit
// is cut to size - 1 elements and terminated; with vsnprintf_s and a count
// other than PAL_TRUNCATE the buffer is emptied instead and errno is 34.
int _vsnwprintf_s(wchar_t* buffer, unsigned long size, unsigned long count, const wchar_t* format, va_list args);
int vsnprintf_s(char* buffer, unsigned long size, unsigned long count, const char* format, va_list args);

// The full length of the formatted text (also when cut to the buffer), or -1.
int sprintf_s(char* buffer, unsigned long size, const char* format, ...);

// Formats two integers; the target must hold the result (at most 999
// elements; a longer one stores an empty text).
void wsprintf(wchar_t* target, const wchar_t* format, int a, int b);

// A C++ overload, not the C library's swprintf: formats into a work buffer of
// 1000 elements and copies the result (at most 999 elements and the
// terminator) into target; a negative result leaves target untouched.
int swprintf(wchar_t* target, const wchar_t* format, ...);

// vswscanf over a format that writes only within its arguments: a string
// conversion ("%ls", "%S", "%l[") stores wide text and carries a field width
// that bounds it, and no conversion writes a count ("%n"), takes its argument
// by position ("%1$ls"), allocates ("%m") or carries a flag before its width.
// Any other format: errno 22 and -1 (EOF), nothing read.
int swscanf_s(const wchar_t* text, const wchar_t* format, ...);

// 0, or 22 / 34 with errno set as the result.
int wcscpy_s(wchar_t* target, int capacity, const wchar_t* source);
int wcsncpy_s(wchar_t* target, unsigned long capacity, const wchar_t* source, unsigned long count);
int wcscat_s(wchar_t* target, int capacity, const wchar_t* source);

int _wtoi(const wchar_t* text);
double _wtof(const wchar_t* text);
// Radix 10, 16 and 2; the target must hold the text. Other radixes: null.
char* itoa(int value, char* target, int radix);
// 0, or 22 (null record; null or negative time, which sets the nine standard
// fields to -1).
int gmtime_s(struct tm* record, const long* time);
int _finite(double value);

// The engine of the formatters, for callers that format into a string:
// appends at most `limit` elements to out and returns the full length of the
// formatted text; -1 (errno set) when the format or an argument is refused.
long PAL_FormatV(std::string& out, size_t limit, const char* format, va_list args);
long PAL_FormatV(std::wstring& out, size_t limit, const wchar_t* format, va_list args);
