/*
 * Produces printf-style text in narrow UTF-8 or wide form and offers bounded copying, scanning and
 * number conversion beside it. Formatter walks a format once: literal runs are copied, each
 * conversion is read into a Field, and Convert takes the matching argument from the va_list.
 * Stored output stops at a limit while the full length goes on being counted, so the public
 * wrappers can tell a fit from a cut and each apply their own overflow rule. A failed conversion
 * ends the walk with -1 and errno set. Scan formats are checked before vswscanf sees them.
 */
#include "PlatformAbstractionLayer/PAL_Format.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "CommonUtil/ErrnoKeeper.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

// One conversion of a format, as read by Formatter::ReadField.
struct Field {
  std::string flags;  // narrow copy of the flag characters
  int width = -1;
  // -1 means that no precision was given. 0 is a real precision and cuts a text to nothing.
  int precision = -1;
  std::string length;  // "", "hh", "h", "l", "ll", "L", "j", "z", "t"
  char conversion = 0;
};

// Never looks past limit elements, so an argument printed with a precision needs no terminator
// within that range.
template <class Ch>
size_t Length(const Ch* text, size_t limit);
template <>
size_t Length(const char* text, size_t limit) {
  return strnlen(text, limit);
}
template <>
size_t Length(const wchar_t* text, size_t limit) {
  return wcsnlen(text, limit);
}

// The formatting engine shared by every formatter of this file. Numbers are
// formatted by the C library (their text is ASCII); texts and characters are
// handled here so that every conversion between UTF-8 and wide text goes
// through the project's codec.
template <class Ch>
class Formatter {
public:
  // The limit applies to the whole of out, without a terminator. Text already in out uses up room
  // but is not counted in the total.
  Formatter(std::basic_string<Ch>& out, size_t limit) : out_(out), limit_(limit) {}

  // Returns the uncut length, capped at LONG_MAX, or -1. The va_list comes by reference, so every
  // argument taken moves the position for the next conversion. After a failure, out keeps what was
  // appended before it.
  long Run(const Ch* format, va_list& args) {
    for (const Ch* p = format; *p != 0 && ok_;) {
      if (*p != '%') {
        const Ch* literalEnd = p;
        while (*literalEnd != 0 && *literalEnd != '%')
          ++literalEnd;
        Append(p, static_cast<size_t>(literalEnd - p));
        p = literalEnd;
        continue;
      }
      // Only an adjacent pair is a literal percent sign. "%5%" goes through ReadField and is
      // refused by Convert with EINVAL.
      if (p[1] == '%') {
        const Ch percent = '%';
        Append(&percent, 1);
        p += 2;
        continue;
      }
      Field field;
      p = ReadField(p + 1, field, args);
      // After a failed read the argument's type is unknown, so none may be taken.
      if (ok_)
        Convert(field, args);
    }
    return ok_ ? static_cast<long>(std::min<size_t>(total_, LONG_MAX)) : -1;
  }

private:
  void Fail(int error) {
    ok_ = false;
    errno = error;
  }

  // The comparison keeps the subtraction from wrapping when out arrives longer than the limit.
  size_t Room() const { return out_.size() < limit_ ? limit_ - out_.size() : 0; }

  // Stores what fits but counts everything: with room for 3, "hello" leaves "hel" and adds 5 to
  // the total.
  void Append(const Ch* text, size_t n) {
    out_.append(text, std::min(n, Room()));
    total_ += n;
  }
  void AppendAscii(const char* text, size_t n) {
    const size_t kept = std::min(n, Room());
    for (size_t i = 0; i < kept; ++i)
      out_ += static_cast<Ch>(static_cast<unsigned char>(text[i]));
    total_ += n;
  }
  void AppendFill(size_t n) {
    out_.append(std::min(n, Room()), static_cast<Ch>(' '));
    total_ += n;
  }

  static bool IsDigit(Ch c) { return c >= '0' && c <= '9'; }

  // Reads a decimal field; false when it overflows an int.
  bool ReadNumber(const Ch*& p, int& value) {
    // Checking after each digit keeps n within INT_MAX before the next multiplication. Without any
    // digit the value becomes 0, which is how a bare "." turns into precision 0.
    long n = 0;
    for (; IsDigit(*p); ++p) {
      n = n * 10 + (*p - '0');
      if (n > INT_MAX)
        return false;
    }
    value = static_cast<int>(n);
    return true;
  }

  // Expects p just behind the percent sign and returns the position after the conversion letter.
  // Arguments for "*" are taken here, width before precision, ahead of the value itself, which is
  // the order printf callers pass them in.
  const Ch* ReadField(const Ch* p, Field& field, va_list& args) {
    static const char kFlags[] = "-+ #0'";
    // strchr also finds the terminator, hence the test for 0. The 0x80 test comes before the
    // narrowing, which would otherwise turn a wide U+0123 into 0x23, the "#" flag.
    while (*p != 0 && *p < 0x80 && std::strchr(kFlags, static_cast<char>(*p)) != nullptr)
      field.flags += static_cast<char>(*p++);
    if (*p == '*') {
      ++p;
      field.width = va_arg(args, int);
      // A negative "*" width asks for left alignment: -8 becomes the flag "-" with width 8.
      // INT_MIN has no positive counterpart, so it becomes INT_MAX.
      if (field.width < 0) {
        field.flags += '-';
        field.width = field.width == INT_MIN ? INT_MAX : -field.width;
      }
    } else if (IsDigit(*p) && !ReadNumber(p, field.width)) {
      Fail(EOVERFLOW);
      return p;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        field.precision = va_arg(args, int);
        if (field.precision < 0)
          field.precision = -1;
      } else if (!ReadNumber(p, field.precision)) {
        Fail(EOVERFLOW);
        return p;
      } else if (field.precision < 0) {
        field.precision = 0;
      }
    }
    // Collects the modifiers without judging them. Signed, Unsigned and Real later refuse a
    // combination they do not know, such as "hl".
    while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q') {
      field.length += static_cast<char>(*p == 'q' ? 'l' : *p);
      if (*p == 'q')
        field.length += 'l';
      ++p;
    }
    // p stays on the terminator here, so nothing reads beyond the end of the format.
    if (*p == 0 || *p >= 0x80) {
      Fail(EINVAL);
      return p;
    }
    field.conversion = static_cast<char>(*p++);
    return p;
  }

  // The conversion as a narrow format for the C library, with the given
  // length modifier in place of the caller's.
  static std::string NarrowFormat(const Field& field, const char* length) {
    // For a short argument "%-8.3hd" becomes "%-8.3lld", because Signed has already widened the
    // value. Unset width and precision are left out.
    std::string format = "%" + field.flags;
    if (field.width >= 0)
      format += std::to_string(field.width);
    if (field.precision >= 0)
      format += "." + std::to_string(field.precision);
    return format + length + field.conversion;
  }

  // T must agree with the length text, since snprintf trusts the format: long long types go with
  // "ll", long double with "L", double and pointers with an empty one.
  template <class T>
  void Number(const Field& field, const char* length, T value) {
    const std::string format = NarrowFormat(field, length);
    char small[128];
    // snprintf returns the length it needed even when the text was cut, so this call also measures
    // for the larger buffer below.
    const int n = std::snprintf(small, sizeof small, format.c_str(), value);
    if (n < 0)
      return Fail(EINVAL);
    if (static_cast<size_t>(n) < sizeof small)
      return AppendAscii(small, static_cast<size_t>(n));
    // A wide field: only what the output can still take is produced.
    std::string big(std::min(static_cast<size_t>(n), Room()) + 1, '\0');
    std::snprintf(&big[0], big.size(), format.c_str(), value);
    AppendAscii(big.data(), big.size() - 1);
    // AppendAscii counted only the part produced, so the rest is added here. A field of 1000 with
    // room for 20 appends 20 and adds 980, giving the full 1000.
    total_ += static_cast<size_t>(n) - (big.size() - 1);
  }

  // Arguments shorter than int arrive promoted, so they are cut back to their own type before
  // widening: 300 under "%hhd" prints 44.
  void Signed(const Field& field, va_list& args) {
    const std::string& l = field.length;
    long long v;
    if (l == "hh")
      v = static_cast<signed char>(va_arg(args, int));
    else if (l == "h")
      v = static_cast<short>(va_arg(args, int));
    else if (l == "")
      v = va_arg(args, int);
    else if (l == "l")
      v = va_arg(args, long);
    else if (l == "ll")
      v = va_arg(args, long long);
    else if (l == "j")
      v = va_arg(args, intmax_t);
    else if (l == "z")
      v = va_arg(args, ssize_t);
    else if (l == "t")
      v = va_arg(args, ptrdiff_t);
    else
      return Fail(EINVAL);
    Number(field, "ll", v);
  }

  // Works like Signed with unsigned types. The cut to the argument's own size matters here too: -1
  // under "%hhu" prints 255.
  void Unsigned(const Field& field, va_list& args) {
    const std::string& l = field.length;
    unsigned long long v;
    if (l == "hh")
      v = static_cast<unsigned char>(va_arg(args, unsigned));
    else if (l == "h")
      v = static_cast<unsigned short>(va_arg(args, unsigned));
    else if (l == "")
      v = va_arg(args, unsigned);
    else if (l == "l")
      v = va_arg(args, unsigned long);
    else if (l == "ll")
      v = va_arg(args, unsigned long long);
    else if (l == "j")
      v = va_arg(args, uintmax_t);
    else if (l == "z")
      v = va_arg(args, size_t);
    else if (l == "t")
      v = static_cast<unsigned long long>(va_arg(args, ptrdiff_t));
    else
      return Fail(EINVAL);
    Number(field, "ll", v);
  }

  // A float argument arrives as double, so "l" changes nothing. Only "L" takes a long double from
  // the list.
  void Real(const Field& field, va_list& args) {
    if (field.length == "L")
      return Number(field, "L", va_arg(args, long double));
    if (field.length != "" && field.length != "l")
      return Fail(EINVAL);
    Number(field, "", va_arg(args, double));
  }

  // Pads to the field width and appends; precision was applied by the caller.
  void Padded(const Field& field, const Ch* text, size_t n) {
    // Width counts output elements, so a narrow "%4s" gives the two-byte "é" two blanks. The fill
    // is blanks even with the "0" flag.
    const bool left = field.flags.find('-') != std::string::npos;
    const size_t width = field.width > 0 ? static_cast<size_t>(field.width) : 0;
    const size_t fill = width > n ? width - n : 0;
    if (!left)
      AppendFill(fill);
    Append(text, n);
    if (left)
      AppendFill(fill);
  }

  void Text(const Field& field, bool wideArgument, va_list& args);
  void Character(const Field& field, bool wideArgument, va_list& args);

  // "s" and "c" take narrow arguments in both formatters unless "l" is given, while "S" and "C"
  // take wide ones. A wide format meant for wide arguments therefore needs "%ls" or "%S".
  void Convert(const Field& field, va_list& args) {
    switch (field.conversion) {
      case 'd':
      case 'i': return Signed(field, args);
      case 'o':
      case 'u':
      case 'x':
      case 'X': return Unsigned(field, args);
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': return Real(field, args);
      case 'p': return Number(field, "", va_arg(args, void*));
      case 's': return Text(field, field.length == "l", args);
      case 'S': return Text(field, true, args);
      case 'c': return Character(field, field.length == "l", args);
      case 'C': return Character(field, true, args);
      default: return Fail(EINVAL);  // %n, %m and anything unknown
    }
  }

  std::basic_string<Ch>& out_;
  const size_t limit_;
  // Elements the complete text would have, including those dropped at the limit.
  size_t total_ = 0;
  bool ok_ = true;
};

// A text argument in the output's own form: precision counts elements of the
// output (bytes of UTF-8 are never cut inside a character).
template <>
void Formatter<char>::Text(const Field& field, bool wideArgument, va_list& args) {
  const size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : SIZE_MAX;
  std::string text;
  if (wideArgument) {
    const wchar_t* arg = va_arg(args, const wchar_t*);
    if (arg == nullptr)
      arg = L"(null)";
    if (!PAL_EncodeUtf8(arg, Length(arg, limit), text))
      return Fail(EILSEQ);
  } else {
    const char* arg = va_arg(args, const char*);
    text = arg == nullptr ? "(null)" : std::string(arg, Length(arg, limit));
  }
  if (text.size() > limit)
    text.resize(limit);
  // With precision 3, two "é" take 4 bytes, are cut to 3 and then shortened to 2, so no half
  // character remains. Without a precision nothing was cut, and the bytes pass as they are.
  if (field.precision >= 0)
    text.resize(PAL_Utf8CompletePrefix(text.data(), text.size()));
  Padded(field, text.data(), text.size());
}

template <>
void Formatter<wchar_t>::Text(const Field& field, bool wideArgument, va_list& args) {
  const size_t limit = field.precision >= 0 ? static_cast<size_t>(field.precision) : SIZE_MAX;
  if (wideArgument) {
    const wchar_t* arg = va_arg(args, const wchar_t*);
    if (arg == nullptr)
      arg = L"(null)";
    return Padded(field, arg, Length(arg, limit));
  }
  const char* arg = va_arg(args, const char*);
  if (arg == nullptr)
    arg = "(null)";
  // At most 4 bytes per element are needed to fill the precision.
  const size_t bytes = Length(arg, limit > SIZE_MAX / 4 ? SIZE_MAX : limit * 4);
  std::wstring text;
  // The byte limit may fall inside a character. Dropping that incomplete tail first keeps the cut
  // itself from failing as a decoding error.
  if (!PAL_DecodeUtf8(arg, PAL_Utf8CompletePrefix(arg, bytes), text))
    return Fail(EILSEQ);
  // Precision 2 allows up to 8 bytes to be read, and ASCII text decodes to 8 elements from them,
  // so the real cut happens here.
  if (text.size() > limit)
    text.resize(limit);
  Padded(field, text.data(), text.size());
}

template <>
void Formatter<char>::Character(const Field& field, bool wideArgument, va_list& args) {
  std::string text;
  if (wideArgument) {
    const auto element = static_cast<wchar_t>(va_arg(args, wint_t));
    if (!PAL_EncodeUtf8(&element, 1, text))
      return Fail(EILSEQ);
  } else {
    text = static_cast<char>(va_arg(args, int));
  }
  Padded(field, text.data(), text.size());
}

template <>
void Formatter<wchar_t>::Character(const Field& field, bool wideArgument, va_list& args) {
  wchar_t element;
  if (wideArgument) {
    element = static_cast<wchar_t>(va_arg(args, wint_t));
  } else {
    // The mask undoes sign extension: a char of -23 becomes 233 and is refused, instead of turning
    // into a negative wide element.
    const int byte = va_arg(args, int) & 0xFF;
    if (byte >= 0x80)
      return Fail(EILSEQ);  // half of a UTF-8 character
    element = static_cast<wchar_t>(byte);
  }
  Padded(field, &element, 1);
}

template <class Ch>
long FormatV(std::basic_string<Ch>& out, size_t limit, const Ch* format, va_list args) {
  if (format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list copy;
  // Run needs a va_list it can take by reference, which a parameter cannot provide where va_list
  // is an array type. The copy also leaves the caller's list where it was.
  va_copy(copy, args);
  const long total = Formatter<Ch>(out, limit).Run(format, copy);
  va_end(copy);
  return total;
}

long FormatWide(std::wstring& out, size_t limit, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const long total = FormatV(out, limit, format, args);
  va_end(args);
  return total;
}

// The target must hold one element more than the text. Callers get this by formatting with a limit
// one below the buffer size.
template <class Ch>
void CopyTerminated(Ch* target, const std::basic_string<Ch>& text) {
  std::memcpy(target, text.data(), text.size() * sizeof(Ch));
  target[text.size()] = 0;
}

int SetErrno(int error) {
  errno = error;
  return error;
}

}  // namespace

// Appends to out without clearing it. The result counts only the new text, and a result larger
// than the room that was left means it was cut.
long PAL_FormatV(std::string& out, size_t limit, const char* format, va_list args) {
  return FormatV(out, limit, format, args);
}

long PAL_FormatV(std::wstring& out, size_t limit, const wchar_t* format, va_list args) {
  return FormatV(out, limit, format, args);
}

const wchar_t* PAL_fmt_return_scstr(std::wstring format, std::wstring& out) {
  static const wchar_t kFieldChars[] = L"-+ #0'123456789.*$";
  out.clear();
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    out += format[i];
    if (format[i] != L'%')
      continue;
    // The pair is copied as a unit, otherwise the "s" of "%%s" would be taken for a conversion.
    if (i + 1 < format.size() && format[i + 1] == L'%') {
      out += format[++i];
      continue;
    }
    while (i + 1 < format.size() && std::wcschr(kFieldChars, format[i + 1]) != nullptr)
      out += format[++i];
    if (i + 1 < format.size() && format[i + 1] == L's') {
      out += L'S';
      ++i;
    }
  }
  return out.c_str();
}

int _vsnwprintf_s(wchar_t* buffer, unsigned long size, unsigned long count, const wchar_t* format, va_list args) {
  if (buffer == nullptr || format == nullptr || count == 0 || size == 0) {
    errno = EINVAL;
    return -1;
  }
  std::wstring text;
  const long total = FormatV(text, size - 1, format, args);
  // A failed conversion leaves an empty text, not the part formatted before it.
  if (total < 0)
    text.clear();
  CopyTerminated(buffer, text);  // a text that does not fit stays, cut to the buffer
  // The terminator needs a place too, so with size 6 a total of 5 fits and a total of 6 gives -1.
  return total >= 0 && static_cast<unsigned long>(total) < size ? static_cast<int>(total) : -1;
}

int vsnprintf_s(char* buffer, unsigned long size, unsigned long count, const char* format, va_list args) {
  if (buffer == nullptr || format == nullptr || count == 0 || size == 0) {
    errno = EINVAL;
    return -1;
  }
  std::string text;
  const long total = FormatV(text, size - 1, format, args);
  if (total >= 0 && static_cast<unsigned long>(total) < size) {
    CopyTerminated(buffer, text);
    return static_cast<int>(total);
  }
  // With PAL_TRUNCATE the cut text is kept and errno is not set here. Otherwise the buffer is
  // emptied, with ERANGE for a text that is too long or the formatter's own errno for a failed
  // conversion.
  if (total >= 0 && count == PAL_TRUNCATE) {
    CopyTerminated(buffer, text);
    return -1;
  }
  buffer[0] = 0;
  if (total >= 0)
    errno = ERANGE;
  return -1;
}

int sprintf_s(char* buffer, unsigned long size, const char* format, ...) {
  if (buffer == nullptr || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::string text;
  va_list args;
  va_start(args, format);
  // Size 0 only measures. As with snprintf the full length is returned even when the buffer holds
  // a cut text, so callers compare it with size.
  const long total = FormatV(text, size == 0 ? 0 : size - 1, format, args);
  va_end(args);
  if (size > 0)
    CopyTerminated(buffer, text);
  return total < 0 || total > INT_MAX ? -1 : static_cast<int>(total);
}

// The target has no size argument and must hold up to 1000 elements. The format may use at most
// two int arguments. A failure or a longer text leaves an empty string.
void wsprintf(wchar_t* target, const wchar_t* format, int a, int b) {
  if (target == nullptr)
    return;
  std::wstring text;
  const long total = FormatWide(text, 999, format, a, b);
  if (total < 0 || total >= 1000)
    text.clear();
  CopyTerminated(target, text);
}

int swprintf(wchar_t* target, const wchar_t* format, ...) {
  if (target == nullptr || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::wstring text;
  va_list args;
  va_start(args, format);
  const long total = FormatV(text, 999, format, args);
  va_end(args);
  // Unlike wsprintf, a failure or a text over 999 elements leaves the target untouched.
  if (total < 0 || total >= 1000)
    return -1;
  CopyTerminated(target, text);
  return static_cast<int>(total);
}

namespace {

// Moves p from the "[" of a scan set to its closing "]" (a "]" right after
// "[" or "[^" belongs to the set); false when the format ends first.
bool SkipScanSet(const wchar_t*& p) {
  ++p;
  if (*p == L'^')
    ++p;
  // In "[^]a]" the first "]" is a member, and the set ends at the second.
  if (*p == L']')
    ++p;
  while (*p != 0 && *p != L']')
    ++p;
  return *p != 0;
}

// The field width of a scan conversion: 0 for none (glibc reads "0" and
// "00" as none), -1 for a width past INT_MAX, which glibc takes as none too.
long ScanWidth(const wchar_t*& p) {
  long width = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    // Once the width is -1 it stays so, while the remaining digits are still skipped.
    if (width >= 0)
      width = width * 10 + (*p - L'0');
    if (width > INT_MAX)
      width = -1;
  }
  return width;
}

// The length modifier of a scan conversion: at most one of the C library's
// ("hh", "h", "l", "ll", "L", "q", "j", "z", "t"); p stays when there is none.
std::wstring ScanLength(const wchar_t*& p) {
  if ((*p == L'h' || *p == L'l') && p[1] == *p) {
    p += 2;
    return std::wstring(2, p[-1]);
  }
  if (*p != 0 && std::wcschr(L"hlLqjzt", *p) != nullptr)
    return std::wstring(1, *p++);
  return std::wstring();
}

// True when the scan format writes only where the caller's arguments bound
// it. Every conversion is one of the C library's plain ones, read in its
// plain form: no argument picked by position ("%1$ls"), no count written
// back ("%n"), no allocation ("%m"), no flag the C library would take before
// the width ("%'ls"). A string conversion stores wide text (narrow targets
// would take up to four bytes per character read) and carries a field width.
bool ScanFormatIsBounded(const wchar_t* format) {
  // Each round leaves p on the last character of a conversion, and the loop steps past it. Only
  // the presence of a width is checked: the caller must still match it to the buffer, where "%9ls"
  // needs ten elements.
  for (const wchar_t* p = format; *p != 0; ++p) {
    if (*p != L'%')
      continue;
    ++p;
    if (*p == L'%')
      continue;
    const bool suppressed = *p == L'*';
    if (suppressed)
      ++p;
    const long width = ScanWidth(p);
    if (width < 0)
      return false;
    const std::wstring length = ScanLength(p);
    const wchar_t conversion = *p;
    if (conversion == 0)
      return true;  // vswscanf reports the broken format
    // Positions, flags and "%n" or "%m" end here: in "%1$ls" the 1 reads as a width and "$" is
    // then no conversion.
    if (std::wcschr(L"diouxXaAeEfFgGpsScC[", conversion) == nullptr)
      return false;
    // Moving to the closing bracket keeps a percent sign inside the set from being read as a
    // conversion.
    if (conversion == L'[' && !SkipScanSet(p))
      return true;
    // A suppressed conversion stores nothing, so it needs neither a width nor a wide target.
    if (suppressed)
      continue;
    const bool isString = conversion == L's' || conversion == L'S' || conversion == L'[';
    const bool isChars = conversion == L'c' || conversion == L'C';
    if (!isString && !isChars)
      continue;
    const bool wide = (conversion == L'S' || conversion == L'C') ? length.empty() : length == L"l";
    if (!wide)
      return false;
    // Without a width "%lc" stores a single element, so only the string conversions must state
    // one.
    if (isString && width == 0)
      return false;
  }
  return true;
}

}  // namespace

// Takes pointers only, as swscanf does, with no buffer size after a string target. Returns the
// number of stored items, or EOF.
int swscanf_s(const wchar_t* text, const wchar_t* format, ...) {
  if (text == nullptr || format == nullptr || !ScanFormatIsBounded(format)) {
    errno = EINVAL;
    return EOF;
  }
  va_list args;
  va_start(args, format);
  const int result = std::vswscanf(text, format, args);
  va_end(args);
  return result;
}

int wcscpy_s(wchar_t* target, int capacity, const wchar_t* source) {
  if (target == nullptr || source == nullptr || capacity <= 0)
    return SetErrno(EINVAL);
  // Reads at most capacity elements of the source. A source that long has no room for its
  // terminator, and the target is then left unchanged.
  const size_t length = wcsnlen(source, static_cast<size_t>(capacity));
  if (length + 1 > static_cast<size_t>(capacity))
    return SetErrno(EINVAL);
  std::wmemcpy(target, source, length + 1);
  return 0;
}

int wcsncpy_s(wchar_t* target, unsigned long capacity, const wchar_t* source, unsigned long count) {
  if (target == nullptr || capacity == 0)
    return SetErrno(EINVAL);
  if (source == nullptr) {
    target[0] = 0;
    return SetErrno(EINVAL);
  }
  if (count == PAL_TRUNCATE) {
    // wcsncpy writes no terminator when it cuts the source, so the next line sets one. A cut copy
    // still returns 0.
    std::wcsncpy(target, source, capacity - 1);
    target[capacity - 1] = 0;
    return 0;
  }
  // Capacity 4 takes three elements of "abcd" when count is 3. With count 4 the target is emptied
  // and ERANGE returned.
  const size_t n = wcsnlen(source, count);
  if (n + 1 > capacity) {
    target[0] = 0;
    return SetErrno(ERANGE);
  }
  std::wmemcpy(target, source, n);
  target[n] = 0;
  return 0;
}

int wcscat_s(wchar_t* target, int capacity, const wchar_t* source) {
  if (target == nullptr || source == nullptr || capacity <= 0)
    return SetErrno(EINVAL);
  const auto room = static_cast<size_t>(capacity);
  const size_t present = wcsnlen(target, room);
  if (present == room)
    return SetErrno(EINVAL);  // no terminator inside the capacity
  // Room 6 with "abc" present leaves 3 elements: "de" fits with its terminator, "def" does not and
  // leaves the target unchanged.
  const size_t added = wcsnlen(source, room - present);
  if (present + added + 1 > room)
    return SetErrno(EINVAL);
  std::wmemcpy(target + present, source, added + 1);
  return 0;
}

int _wtoi(const wchar_t* text) {
  if (text == nullptr)
    return 0;
  // wcstol stops at the range of long, and the clamp then brings the value into int: "3000000000"
  // gives 2147483647.
  const long value = std::wcstol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

double _wtof(const wchar_t* text) { return text == nullptr ? 0.0 : std::wcstod(text, nullptr); }

// The target must hold the longest result: 33 characters for radix 2, 12 for radix 10 and 9 for
// radix 16. Another radix returns null and writes nothing.
char* itoa(int value, char* target, int radix) {
  if (target == nullptr)
    return nullptr;
  // Radix 16 and 2 show the bit pattern without a sign, so -1 in radix 16 gives "ffffffff".
  const auto pattern = static_cast<uint32_t>(value);
  if (radix == 10) {
    std::sprintf(target, "%d", value);
  } else if (radix == 16) {
    std::sprintf(target, "%x", pattern);
  } else if (radix == 2) {
    char digits[33];
    int n = 0;
    uint32_t rest = pattern;
    // Digits come out lowest first and are reversed below: 6 yields 0, 1, 1 and then "110".
    // Testing at the end gives value 0 its one digit.
    do {
      digits[n++] = static_cast<char>('0' + (rest & 1u));
      rest >>= 1;
    } while (rest != 0);
    for (int i = 0; i < n; ++i)
      target[i] = digits[n - 1 - i];
    target[n] = 0;
  } else {
    return nullptr;
  }
  return target;
}

int gmtime_s(struct tm* record, const long* time) {
  if (record == nullptr)
    return EINVAL;
  if (time == nullptr || *time < 0) {
    // A missing or negative time sets these fields to -1, so the record cannot pass for a real
    // date. The error is only returned, not put in errno.
    record->tm_sec = record->tm_min = record->tm_hour = record->tm_mday = record->tm_mon = record->tm_year =
        record->tm_wday = record->tm_yday = record->tm_isdst = -1;
    return EINVAL;
  }
  const time_t t = static_cast<time_t>(*time);
  // The C library may look for a zone file first and leave its own kind in
  // errno; that is no failure of this call.
  CErrnoKeeper keeper;
  return gmtime_r(&t, record) == nullptr ? EINVAL : 0;
}

// Infinities and NaN give 0.
int _finite(double value) { return std::isfinite(value) ? 1 : 0; }
