/*
 * Checks the formatting, scanning, wide-string copy, number and time functions against fixed
 * expected results, including return value, errno and what is left in the target. Small variadic
 * helpers pack their arguments into a va_list, because the functions behind them take one. Many
 * tests fill the target with a known text or '#' first, so that a write by a refused call would
 * show. Where a test reads errno, it is usually cleared beforehand, so that an old value cannot
 * pass for a new one.
 */
#include "PlatformAbstractionLayer/PAL_Format.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace {

int Narrow(char* buffer, unsigned long size, unsigned long count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = vsnprintf_s(buffer, size, count, format, args);
  va_end(args);
  return result;
}

int Wide(wchar_t* buffer, unsigned long size, unsigned long count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = _vsnwprintf_s(buffer, size, count, format, args);
  va_end(args);
  return result;
}

// Works for narrow and wide output alike. A negative total becomes the text "!", which sets a
// refused format apart from one that yields empty text; what was written before the refusal is
// dropped.
template <class Ch>
std::basic_string<Ch> Format(const Ch* format, ...) {
  std::basic_string<Ch> out;
  va_list args;
  va_start(args, format);
  const long total = PAL_FormatV(out, 100000, format, args);
  va_end(args);
  return total < 0 ? std::basic_string<Ch>(1, '!') : out;
}

TEST(VsnprintfS, FitsCutsOrRefuses) {
  char buffer[8];
  // Eight elements hold seven characters and the terminator. With PAL_TRUNCATE the cut text is
  // kept, yet the result is -1 to tell that something was lost.
  EXPECT_EQ(Narrow(buffer, 8, PAL_TRUNCATE, "%s", "0123456789"), -1);
  EXPECT_STREQ(buffer, "0123456");
  errno = 0;
  // With an explicit count of 5 the ten characters are not cut but refused: the buffer is emptied
  // and errno is ERANGE.
  EXPECT_EQ(Narrow(buffer, 8, 5, "%s", "0123456789"), -1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(errno, ERANGE);
  // Copies "keep" with its terminator. A count of 0 is rejected before the buffer is touched,
  // unlike the ERANGE case above, which empties it.
  std::memcpy(buffer, "keep", 5);
  EXPECT_EQ(Narrow(buffer, 8, 0, "%s", "x"), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_STREQ(buffer, "keep");
  // Seven characters and the terminator fill the buffer exactly, so this counts as a fit.
  EXPECT_EQ(Narrow(buffer, 8, PAL_TRUNCATE, "%d-%s", 123, "abc"), 7);
  EXPECT_STREQ(buffer, "123-abc");
  errno = 0;
  EXPECT_EQ(Narrow(nullptr, 8, 1, "x"), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(VsnwprintfS, KeepsTheCutTextOfALongMessage) {
  wchar_t buffer[8];
  // Sizes count wide elements, not UTF-8 bytes: the accented letter takes one place, and six
  // digits fill the other six.
  EXPECT_EQ(Wide(buffer, 8, PAL_TRUNCATE, L"%ls", L"\u00e9123456789"), -1);
  EXPECT_EQ(std::wstring(buffer), L"\u00e9123456");
  EXPECT_EQ(Wide(buffer, 8, PAL_TRUNCATE, L"%d\u00e9", 42), 3);
  EXPECT_EQ(std::wstring(buffer), L"42\u00e9");
  errno = 0;
  EXPECT_EQ(Wide(buffer, 8, 1, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(SprintfS, ReturnsTheFullLength) {
  char buffer[4];
  // The return value is the length of the full text, 10, although just three characters fit. The
  // vsnprintf_s calls above answer -1 when they cut.
  EXPECT_EQ(sprintf_s(buffer, 4, "%s", "0123456789"), 10);
  EXPECT_STREQ(buffer, "012");
  EXPECT_EQ(sprintf_s(nullptr, 4, "x"), -1);
}

TEST(FormatEngine, ConvertsTextThroughTheCodec) {
  // In a narrow format %S and %ls take wide text and write it as UTF-8, while %s takes bytes that
  // are UTF-8 already.
  EXPECT_EQ(Format("%S|%ls|%s", L"\u00e9\u20ac", L"\U0001D11E", "\xc3\xa9"),
            "\xc3\xa9\xe2\x82\xac|\xf0\x9d\x84\x9e|\xc3\xa9");
  // In a wide format %s and %hs take narrow UTF-8 text and %S takes wide text.
  EXPECT_EQ(Format(L"%s|%S|%hs", "\xc3\xa9", L"\u20ac", "x"), L"\u00e9|\u20ac|x");
  // The expected literal is split because a hex escape takes in all hex digits that follow:
  // written in one piece, the letter a would become part of \xa9.
  EXPECT_EQ(Format("%lc%c", static_cast<wint_t>(L'\u00e9'), 'a'), "\xc3\xa9"
                                                                  "a");
  EXPECT_EQ(Format(L"%c%C", 'a', static_cast<wint_t>(L'\u20ac')), L"a\u20ac");
  // Precision of UTF-8 output never ends inside a character.
  EXPECT_EQ(Format("[%.3s]", "a\xc3\xa9\xc3\xa9"), "[a\xc3\xa9]");
  // The letter a uses one byte and the accented letter needs two. Together they exceed the
  // precision of 2, so the second character is left out whole.
  EXPECT_EQ(Format("[%.2S]", L"a\u00e9"), "[a]");
  // For wide output the precision counts wide characters: 2 lets two accented letters through,
  // which are four bytes in the source.
  EXPECT_EQ(Format(L"[%.2s]", "\xc3\xa9\xc3\xa9\xc3\xa9"), L"[\u00e9\u00e9]");
  EXPECT_EQ(Format("[%5s|%-4s|%*s]", "ab", "c", 3, "d"), "[   ab|c   |  d]");
  // The casts give the null pointers the types the conversions read from the argument list.
  EXPECT_EQ(Format("%s %ls", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)), "(null) (null)");
}

TEST(FormatEngine, NumbersAsTheCLibraryWritesThem) {
  EXPECT_EQ(Format("%d %i %u %x %X %o", -5, 7, 4000000000u, 255u, 255u, 8u), "-5 7 4000000000 ff FF 10");
  EXPECT_EQ(Format("%05.1f|%e|%g|%Lf", 3.14159, 1.5, 0.0001, 2.5L), "003.1|1.500000e+00|0.0001|2.500000");
  // The length modifier narrows the value first: 300 - 256 = 44 for %hhd and 70000 - 65536 = 4464
  // for %hd.
  EXPECT_EQ(Format("%hhd %hd %ld %lld %zu %jd", 300, 70000, -1L, LLONG_MIN, static_cast<size_t>(9),
                   static_cast<intmax_t>(-2)),
            "44 4464 -1 -9223372036854775808 9 -2");
  EXPECT_EQ(Format(L"%+d|%-4d|%%|%#x", 3, 12, 31u), L"+3|12  |%|0x1f");
}

TEST(FormatEngine, RefusesWhatItCannotFormatSafely) {
  int n = 0;
  // A write-back, an argument picked by position, unsupported letters and a percent sign with
  // nothing after it each make the whole call fail.
  const char* const refused[] = {"%n", "%m", "%1$d", "%y", "%"};
  for (const char* format : refused)
    EXPECT_EQ(Format(format, &n), "!") << format;
  // The address of n was passed to each call, so a %n that was carried out could have changed it.
  EXPECT_EQ(n, 0);
  errno = 0;
  // A lone surrogate has no UTF-8 form, so the conversion fails with EILSEQ. In the other
  // direction, the byte 0xFF below cannot occur in valid UTF-8.
  EXPECT_EQ(Format("%S", std::wstring(1, static_cast<wchar_t>(0xD800)).c_str()), "!");
  EXPECT_EQ(errno, EILSEQ);
  EXPECT_EQ(Format(L"%s", "\xff"), L"!");
}

TEST(FormatEngine, AWideFieldProducesOnlyWhatFits) {
  std::string out;
  auto run = [&](const char* format, ...) {
    va_list args;
    va_start(args, format);
    const long total = PAL_FormatV(out, 10, format, args);
    va_end(args);
    return total;
  };
  // The result reports the full length the format asks for, while the string stops at the limit of
  // 10. A huge width therefore does not lead to a huge string.
  EXPECT_EQ(run("%*d", 100000000, 1), 100000000);
  EXPECT_EQ(out.size(), 10u);
}

TEST(FmtReturnScstr, MakesPlainTextConversionsWide) {
  // A plain %s becomes %S with its flags, width and precision kept, and conversions that are
  // already wide stay as they are. Percent signs are paired from the left: in "%%%s" the first two
  // are literal text and the third starts a conversion.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"%sL%d:%s: ", L"%SL%d:%S: "},
      {L"no conversion", L"no conversion"},
      {L"%-10s|%.3s|%*s", L"%-10S|%.3S|%*S"},
      {L"%ls %S %d", L"%ls %S %d"},
      {L"100%%s", L"100%%s"},  // literal text stays literal
      {L"%%%s", L"%%%S"},
      {L"trailing %", L"trailing %"},
  };
  for (const auto& c : cases) {
    std::wstring out;
    EXPECT_EQ(std::wstring(PAL_fmt_return_scstr(c.first, out)), c.second) << c.first;
    EXPECT_EQ(out, c.second);
  }
}

TEST(Swprintf, WorkBufferOf1000Elements) {
  std::wstring target(1001, L'#');
  // 999 characters and the terminator fill the 1000 elements exactly. One character more is
  // refused below, and the target stays all '#'.
  EXPECT_EQ(swprintf(&target[0], L"%ls", std::wstring(999, L'a').c_str()), 999);
  EXPECT_EQ(target.substr(0, 999), std::wstring(999, L'a'));
  EXPECT_EQ(target[999], L'\0');
  target.assign(1001, L'#');
  EXPECT_LT(swprintf(&target[0], L"%ls", std::wstring(1000, L'a').c_str()), 0);
  EXPECT_EQ(target, std::wstring(1001, L'#'));
  // The call is given no target size, so its limit does not depend on the target; the caller must
  // provide room for the result, here three characters and the terminator.
  wchar_t small[16];
  EXPECT_EQ(swprintf(small, L"%d-%ls", 7, L"x"), 3);
  EXPECT_EQ(std::wstring(small), L"7-x");
}

TEST(Wsprintf, FormatsTwoIntegers) {
  wchar_t target[32];
  wsprintf(target, L"%d x %d \u00e9", 3, -4);
  EXPECT_EQ(std::wstring(target), L"3 x -4 \u00e9");
}

TEST(SwscanfS, StringConversionsMustBeBounded) {
  int number = 0;
  // Room for the three characters that %3ls allows, plus the terminator.
  wchar_t word[4] = L"";
  EXPECT_EQ(swscanf_s(L"42 abcdef", L"%d %3ls", &number, word), 2);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(std::wstring(word), L"abc");
  // A suppressed string stores nothing, so it needs no width, and it is not counted in the result.
  EXPECT_EQ(swscanf_s(L"skip 5", L"%*s %d", &number), 1);
  EXPECT_EQ(number, 5);
  // A width alone is not enough: %3s is refused too, since without the l a wide scan stores narrow
  // characters. A width of 0 does not count as a bound.
  const wchar_t* const unbounded[] = {L"%ls", L"%S", L"%l[a-z]", L"%s", L"%3s", L"%c", L"%0ls", L"%mls"};
  for (const wchar_t* format : unbounded) {
    errno = 0;
    EXPECT_EQ(swscanf_s(L"abcdef", format, word), EOF) << format;
    EXPECT_EQ(errno, EINVAL);
  }
  // A bracket right after the opening one belongs to the set, so the set is ], a and b, and all
  // three characters match.
  EXPECT_EQ(swscanf_s(L"ab]", L"%3l[]ab]", word), 1);
  EXPECT_EQ(std::wstring(word), L"ab]");
}

// Formats the C library would carry out past the caller's arguments: a count
// written back, an argument chosen by position, a flag before the width that
// hides an unbounded string, a width the C library reads as none, a modifier
// that makes the target narrow. Each is refused before anything is read, so
// the targets keep their contents.
TEST(SwscanfS, RefusesFormatsThatWriteOutsideTheirArguments) {
  struct Case {
    const wchar_t* format;
    const wchar_t* text;
  };
  // The huge width does not fit an int. The form %3lS is refused although %7S without the l is
  // read in the next test.
  const Case cases[] = {
      {L"%n", L"abc"},
      {L"%d%n", L"12 abc"},
      {L"%ln", L"abc"},
      {L"%hhn", L"abc"},
      {L"%*n", L"abc"},
      {L"%d %3ls%n", L"1 abc"},
      {L"%1$ls", L"abcdefgh"},
      {L"%1$3ls", L"abcdefgh"},
      {L"%2$d %1$3ls", L"1 ab"},
      {L"%*1$d", L"12"},
      {L"%1$*d", L"12"},
      {L"%1$d", L"12"},
      {L"%'ls", L"abcdefgh"},
      {L"%'3ls", L"abcdefgh"},
      {L"%I3ls", L"abcdefgh"},
      {L"%*'ls", L"abcdefgh"},
      {L"%'d", L"1234"},
      {L"%00ls", L"abcdefgh"},
      {L"%99999999999ls", L"abcdefgh"},
      {L"%3hs", L"abcdefgh"},
      {L"%3lls", L"abcdefgh"},
      {L"%3Ls", L"abcdefgh"},
      {L"%3lS", L"abcdefgh"},
      {L"%3hls", L"abcdefgh"},
      {L"%3mls", L"abcdefgh"},
      {L"%y", L"abc"},
      {L"%d %ln", L"1 2"},
  };
  for (const Case& c : cases) {
    // Both targets start with values that the inputs cannot produce, so a partial read before the
    // refusal would show.
    int number = -7;
    wchar_t word[16] = L"keep";
    errno = 0;
    EXPECT_EQ(swscanf_s(c.text, c.format, word, &number), EOF) << c.format;
    EXPECT_EQ(errno, EINVAL) << c.format;
    EXPECT_EQ(std::wstring(word), L"keep") << c.format;
    EXPECT_EQ(number, -7) << c.format;
  }
}

// The plain forms next to the refused ones still read.
TEST(SwscanfS, ReadsPlainConversionsOfEveryKind) {
  int number = 0;
  long long big = 0;
  double real = 0;
  wchar_t word[8] = L"";
  wchar_t one = 0;
  EXPECT_EQ(swscanf_s(L"9000000000 2.5 x", L"%lld %lf %lc", &big, &real, &one), 3);
  EXPECT_EQ(big, 9000000000LL);
  EXPECT_EQ(real, 2.5);
  EXPECT_EQ(one, L'x');
  EXPECT_EQ(swscanf_s(L"abc7", L"%*[a-z]%d", &number), 1) << "a suppressed set stores nothing";
  EXPECT_EQ(number, 7);
  // %% matches the percent sign in the input and is not counted. The width 7 and a terminator fit
  // the eight elements of word.
  EXPECT_EQ(swscanf_s(L"50% ok", L"%d%% %7S", &number, word), 2);
  EXPECT_EQ(number, 50);
  EXPECT_EQ(std::wstring(word), L"ok");
  // %i picks the base from the prefix, so 0x1f is read as 31.
  EXPECT_EQ(swscanf_s(L"0x1f", L"%i", &number), 1);
  EXPECT_EQ(number, 31);
  EXPECT_EQ(swscanf_s(L"abcdefghij", L"%07ls", word), 1) << "a width with a leading zero is a width";
  EXPECT_EQ(std::wstring(word), L"abcdefg");
}

TEST(WcscpyS, CapacityMustHoldTheTerminator) {
  wchar_t target[8] = L"old";
  // "abc" needs four elements with its terminator. A capacity of 3 is refused and the old text
  // stays.
  EXPECT_EQ(wcscpy_s(target, 3, L"abc"), EINVAL);
  EXPECT_EQ(std::wstring(target), L"old");
  EXPECT_EQ(wcscpy_s(target, -1, L"a"), EINVAL);
  EXPECT_EQ(wcscpy_s(target, 4, L"abc"), 0);
  EXPECT_EQ(std::wstring(target), L"abc");
  errno = 0;
  EXPECT_EQ(wcscpy_s(nullptr, 4, L"a"), EINVAL);
  EXPECT_EQ(errno, EINVAL);
}

TEST(WcsncpyS, Cases) {
  const wchar_t* source = L"0123456789";
  struct Case {
    unsigned long capacity, count;
    int result;
    std::wstring expected;
  };
  // With capacity 4, a count of 3 fits, but a count of 5 would need more room and leaves the
  // target empty with ERANGE. PAL_TRUNCATE keeps the same three characters and reports success.
  // The last case needs 11 elements for ten digits and the terminator.
  const Case cases[] = {
      {4, 3, 0, L"012"},
      {4, 5, ERANGE, L""},
      {4, PAL_TRUNCATE, 0, L"012"},
      {11, 10, 0, source},
  };
  for (const Case& c : cases) {
    // One element more than the largest capacity tested, so that target[c.capacity] is inside the
    // array in each case.
    wchar_t target[12];
    std::wmemset(target, L'#', 12);
    EXPECT_EQ(wcsncpy_s(target, c.capacity, source, c.count), c.result);
    EXPECT_EQ(std::wstring(target), c.expected);
    EXPECT_EQ(target[c.capacity], L'#') << "nothing beyond the capacity";
  }
  wchar_t untouched = L'#';
  EXPECT_EQ(wcsncpy_s(&untouched, 0, nullptr, 1), EINVAL);
  EXPECT_EQ(untouched, L'#') << "a zero-capacity target gets nothing";
  EXPECT_EQ(wcsncpy_s(&untouched, 0, source, 1), EINVAL);
  EXPECT_EQ(untouched, L'#');
  wchar_t one[2] = L"x";
  // With room for at least a terminator, a null source empties the target; with capacity 0 above
  // nothing may be written.
  EXPECT_EQ(wcsncpy_s(one, 2, nullptr, 1), EINVAL);
  EXPECT_EQ(one[0], L'\0');
  EXPECT_EQ(wcsncpy_s(nullptr, 2, source, 1), EINVAL);
}

TEST(WcscatS, JoinedTextMustFit) {
  wchar_t target[8] = L"abc";
  // Three and three characters plus the terminator need seven elements, so 6 fails and 7 is just
  // enough.
  EXPECT_EQ(wcscat_s(target, 6, L"def"), EINVAL);
  EXPECT_EQ(std::wstring(target), L"abc");
  EXPECT_EQ(wcscat_s(target, 7, L"def"), 0);
  EXPECT_EQ(std::wstring(target), L"abcdef");
  // There is no terminator within the capacity, so the end of the existing text cannot be found
  // and even adding empty text is refused.
  wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_EQ(wcscat_s(unterminated, 3, L""), EINVAL);
}

TEST(NumberText, WtoiWtofItoa) {
  EXPECT_EQ(_wtoi(L"  42abc"), 42);
  EXPECT_EQ(_wtoi(L"abc"), 0);
  EXPECT_EQ(_wtoi(L"-17"), -17);
  // Values beyond the range of int stop at its limits instead of wrapping around.
  EXPECT_EQ(_wtoi(L"99999999999"), INT_MAX);
  EXPECT_EQ(_wtoi(L"-99999999999"), INT_MIN);
  EXPECT_DOUBLE_EQ(_wtof(L" 2.5e1x"), 25.0);
  EXPECT_DOUBLE_EQ(_wtof(L"x"), 0.0);
  char text[40];
  EXPECT_STREQ(itoa(255, text, 16), "ff");
  // In base 16 a negative number is written as its 32-bit pattern; in base 10 it gets a minus
  // sign. Base 8 below gives a null pointer.
  EXPECT_STREQ(itoa(-1, text, 16), "ffffffff");
  EXPECT_STREQ(itoa(-12, text, 10), "-12");
  EXPECT_STREQ(itoa(5, text, 2), "101");
  EXPECT_STREQ(itoa(0, text, 2), "0");
  EXPECT_EQ(itoa(7, text, 8), nullptr);
}

TEST(GmtimeS, BreaksDownOrMarksTheRecord) {
  tm record{};
  const long zero = 0;
  EXPECT_EQ(gmtime_s(&record, &zero), 0);
  // Time zero is Thursday, 1 January 1970: years count from 1900, months and days of the year from
  // 0, and weekdays from Sunday as 0.
  EXPECT_EQ(record.tm_year, 70);
  EXPECT_EQ(record.tm_mon, 0);
  EXPECT_EQ(record.tm_mday, 1);
  EXPECT_EQ(record.tm_hour + record.tm_min + record.tm_sec, 0);
  EXPECT_EQ(record.tm_wday, 4);
  EXPECT_EQ(record.tm_yday, 0);
  const long negative = -1;
  // A negative time is refused, and all nine fields are set to -1, so the earlier result cannot be
  // mistaken for a new one.
  EXPECT_EQ(gmtime_s(&record, &negative), EINVAL);
  for (int field : {record.tm_sec, record.tm_min, record.tm_hour, record.tm_mday, record.tm_mon, record.tm_year,
                    record.tm_wday, record.tm_yday, record.tm_isdst})
    EXPECT_EQ(field, -1);
  EXPECT_EQ(gmtime_s(&record, nullptr), EINVAL);
  EXPECT_EQ(gmtime_s(nullptr, &zero), EINVAL);
}

TEST(Finite, Cases) {
  EXPECT_EQ(_finite(NAN), 0);
  EXPECT_EQ(_finite(INFINITY), 0);
  EXPECT_EQ(_finite(-INFINITY), 0);
  EXPECT_EQ(_finite(DBL_MAX), 1);
}

}  // namespace
