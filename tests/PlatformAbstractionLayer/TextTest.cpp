/*
 * Exercises conversion between UTF-8 and wide text, along with the Windows-style calls built
 * around it. A test feeds literal text through a call, compares the result and then reads the
 * captured log, so a refusal is checked by its answer and by the line number it reports. Two
 * styles of failure are kept apart: some calls answer with empty text or 0, others raise an
 * internal error. Initialising the locale writes a log entry of its own, so tests that count
 * entries start after it has been done. The tables assume a wchar_t that holds a whole code point,
 * as on Linux.
 */
#include "PlatformAbstractionLayer/PAL_Text.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <future>
#include <thread>

#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ScopedHome.h"

namespace {

class TextTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The order matters: the first initialisation logs a message, and clearing afterwards keeps it
    // out of the counts the tests make.
    InitLocaleIfNeeded();
    log_.Clear();
  }
  PAL_LogCapture log_;
};

struct ValidCase {
  const char* utf8;
  std::wstring wide;
};
// The entries sit at the edges of the encoded lengths: U+0080 is the first two-byte form, U+FFFF
// the last three-byte form and U+10FFFF the last code point. Characters beyond U+FFFF are one wide
// element here, not a surrogate pair.
const ValidCase kValid[] = {
    {"", L""},
    {"plain ASCII", L"plain ASCII"},
    {"\xc2\x80", L"\u0080"},
    {"\xc3\xa9t\xc3\xa9", L"\u00e9t\u00e9"},
    {"\xe2\x82\xac", L"\u20ac"},
    {"\xef\xbf\xbf", L"\uffff"},
    {"\xf0\x9d\x84\x9e", L"\U0001D11E"},
    {"\xf4\x8f\xbf\xbf", L"\U0010FFFF"},
};

TEST_F(TextTest, ValidTextRoundTripsWithoutLogging) {
  for (const ValidCase& c : kValid) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8) << c.utf8;
    EXPECT_EQ(FixUtf8ToUtf16(c.utf8), c.wide);
  }
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(TextTest, InvalidUtf8GivesEmptyTextAndOneInternalError) {
  const char* const cases[] = {
      "\x80",  // stray continuation byte
      ("a\xbf"
       "b"),               // stray continuation byte inside a text
      "\xc0\x80",          // overlong zero
      "\xc1\xbf",          // overlong ASCII
      "\xe0\x80\xaf",      // overlong three-byte form
      "\xf0\x80\x80\xaf",  // overlong four-byte form
      "\xed\xa0\x80",      // surrogate U+D800
      "\xed\xbf\xbf",      // surrogate U+DFFF
      "\xf4\x90\x80\x80",  // U+110000
      "\xf5\x80\x80\x80",  // lead byte beyond the range
      "\xff",              //
      "\xc3",              // cut two-byte sequence
      "ab\xe2\x82",        // cut three-byte sequence
      "\xe2\x28\xa1",      // continuation byte missing
  };
  for (const char* c : cases) {
    // Cleared for each input, so a count of one belongs to this input alone.
    log_.Clear();
    EXPECT_EQ(Utf8ToUtf16(c), L"") << testing::PrintToString(c);
    EXPECT_EQ(log_.Count(L"Internal error", 1176), 1u) << testing::PrintToString(c);
    // Has to stop the test, since the next line reads entry 0.
    ASSERT_FALSE(log_.Entries().empty());
    EXPECT_EQ(log_.Entries()[0].sourceFile, L"PAL");
  }
}

TEST_F(TextTest, WideElementsWithoutUtf8FormGiveEmptyText) {
  // The casts build elements no literal could express: both ends of the surrogate range, the first
  // value past U+10FFFF, and -1 with all bits set.
  const wchar_t cases[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000),
                           static_cast<wchar_t>(-1)};
  for (wchar_t bad : cases) {
    log_.Clear();
    // The good prefix shows that a failure gives up the whole text; a result of "ok" would mean
    // the valid part had been kept.
    const std::wstring text = std::wstring(L"ok") + bad;
    EXPECT_EQ(Utf16ToUtf8(text), "") << static_cast<long>(bad);
    EXPECT_EQ(log_.Count(L"Internal error", 1201), 1u);
  }
}

TEST_F(TextTest, ConversionStopsAtTheFirstZero) {
  // The explicit length 4 keeps the embedded zero and the bad element behind it. An empty log
  // shows that this element was not even examined.
  EXPECT_EQ(Utf8ToUtf16(std::string("ab\0\xff", 4)), L"ab");
  EXPECT_EQ(Utf16ToUtf8(std::wstring(L"ab\0\xD800", 4)), "ab");
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(TextTest, ConversionsLeaveTheGlobalLocaleAlone) {
  // Copied into a string because setlocale returns a pointer to storage that a later call may
  // overwrite. Passing nullptr only asks for the name and changes nothing.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  Utf8ToUtf16("\xc3\xa9");
  // Switches the locale of this thread only, so the process-wide name must still read the same.
  _configthreadlocale(1);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

// Does without the fixture, whose set-up would already have initialised the locale.
TEST(TextInit, FirstConversionOfTheProcessLogsOnce) {
  PAL_LogCapture log;
  {
    // The flag is shared between threads and is reset under its mutex. The block ends before the
    // thread starts, because a conversion that needs the lock would otherwise wait while this
    // thread waits in join.
    CLock lock(g_LocaleMutex);
    IsLocaleInitialized = 0;
  }
  // Runs the first conversion elsewhere and finishes it before the second. One entry in total
  // shows that the initialisation counts for the process and not per thread.
  std::thread([] { Utf8ToUtf16("x"); }).join();
  Utf16ToUtf8(L"y");
  EXPECT_EQ(log.Count(L"Process-wide locale initialized", 2112), 1u);
  EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(TextTest, HaltMarkerTurnsAFailedConversionIntoAnInternalError) {
  ScopedHome home;
  home.MarkerAsFile();
  // With the marker file present, the same byte that elsewhere yields empty text raises. Both the
  // original error and the halting notice are logged.
  EXPECT_EQ(testsupport::InternalErrorText([&] { Utf8ToUtf16("\x80"); }), "Assertion failed: file PAL, line 40");
  EXPECT_EQ(log_.Count(L"Internal error", 1176), 1u);
  EXPECT_EQ(log_.Count(L"Internal error, halting as '~/HaltOnInternalErrors...' is present.", 39), 1u);
  // The locale lock was released on the way out.
  EXPECT_TRUE(std::async(std::launch::async, [] { return Utf8ToUtf16("z"); }).get() == L"z");

  // The file has to go first, as a folder cannot take a name still in use. A folder of that name
  // does not halt, so the failed conversion gives empty text again.
  home.RemoveMarker();
  home.MarkerAsFolder();
  EXPECT_EQ(Utf8ToUtf16("\x80"), L"");
}

TEST(Utf8CompletePrefix, LeavesOutOnlyACutSequenceAtTheEnd) {
  // The expected number is the count of leading bytes that can be decoded now. In "a\xc3" the lead
  // byte announces two bytes but one is there, so 1 remains; "\xf0\x9d\x84" has three of four, so
  // nothing does.
  const std::pair<std::string, size_t> cases[] = {
      {"", 0},          {"abc", 3},           {"a\xc3\xa9", 3},    {"a\xc3", 1},
      {"a\xe2\x82", 1}, {"a\xe2\x82\xac", 4}, {"\xf0\x9d\x84", 0}, {"\xf0\x9d\x84\x9e", 4},
      {"a\x80", 2},  // not a cut sequence, just invalid: left for the decoder to refuse
  };
  for (const auto& c : cases)
    EXPECT_EQ(PAL_Utf8CompletePrefix(c.first.data(), c.first.size()), c.second);
}

TEST(DecodeUtf16Le, PairsBecomeOneCodePointLoneSurrogatesStay) {
  // A high surrogate joins only the low one right after it: 0xD83D, 0xDE00 gives 0x10000 + 0x3D *
  // 0x400 + 0x200 = 0x1F600. In the last case the first 0xD83D is followed by another high one and
  // stays alone, while the second finds its partner.
  struct Case {
    std::u16string units;
    std::wstring wide;
  } cases[] = {
      {u"", L""},
      {u"ABC", L"ABC"},
      {{u'A', 0xD83D, 0xDE00, u'B'}, L"A\U0001F600B"},
      {{0xDBFF, 0xDFFF}, L"\U0010FFFF"},
      {{0xD800, 0xDC00}, L"\U00010000"},
      {{u'A', 0xD83D, u'B'}, {L'A', 0xD83D, L'B'}},
      {{0xDE00, u'A'}, {0xDE00, L'A'}},
      {{0xDE00, 0xD83D}, {0xDE00, 0xD83D}},
      {{u'A', 0xD83D}, {L'A', 0xD83D}},
      {{0xD83D, 0xD83D, 0xDE00}, {0xD83D, L'\U0001F600'}},
  };
  for (const Case& c : cases) {
    std::string bytes;
    for (char16_t u : c.units) {
      // Low byte first, whatever the byte order of the host.
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    // One element per unit is the most the decoder can need, since pairs only shrink the text. The
    // filler makes a returned length that is too large show up as '#'.
    std::wstring out(c.units.size(), L'#');
    const size_t n = PAL_DecodeUtf16Le(reinterpret_cast<const unsigned char*>(bytes.data()), c.units.size(), &out[0]);
    out.resize(n);
    EXPECT_EQ(out, c.wide);
  }
}

TEST_F(TextTest, ConvertToUnicodeChecksArgumentsAndCapacity) {
  unsigned int count = 99;
  // No buffer together with capacity 0 asks for the size: five characters plus the terminator make
  // 6.
  EXPECT_EQ(PAL_ConvertToUnicode("h\xc3\xa9llo", nullptr, 0, &count), 0);
  EXPECT_EQ(count, 6u);
  count = 99;
  // A buffer and its capacity must be given or left out together, and the source must not be null.
  // These refusals return 1 and leave the count at 99.
  EXPECT_EQ(PAL_ConvertToUnicode("abc", nullptr, 5, &count), 1);
  wchar_t buffer[8];
  EXPECT_EQ(PAL_ConvertToUnicode("abc", buffer, 0, &count), 1);
  EXPECT_EQ(PAL_ConvertToUnicode(nullptr, buffer, 8, &count), 1);
  EXPECT_EQ(count, 99u);

  std::wmemset(buffer, L'#', 8);
  EXPECT_EQ(PAL_ConvertToUnicode("abc", buffer, 4, &count), 0);
  EXPECT_EQ(std::wstring(buffer), L"abc");
  EXPECT_EQ(count, 4u);

  std::wmemset(buffer, L'#', 8);
  // Four characters and a terminator need five elements. Unlike the refusals above, this raises.
  EXPECT_EQ(testsupport::InternalErrorText([&] { PAL_ConvertToUnicode("abcd", buffer, 4, &count); }),
            "Assertion failed: file PAL_mac, line 772");
  EXPECT_EQ(buffer[0], L'#') << "a text that does not fit writes nothing";
  EXPECT_EQ(testsupport::InternalErrorText([&] { PAL_ConvertToUnicode("\xc3", buffer, 8, &count); }),
            "Assertion failed: file PAL_mac, line 769");
}

TEST_F(TextTest, ConvertFromUnicodeChecksArgumentsAndCapacity) {
  unsigned int count = 0;
  // One byte for the letter, two for U+00E9 and one for the terminator.
  EXPECT_EQ(PAL_ConvertFromUnicode(L"h\u00e9", nullptr, 0, &count), 0);
  EXPECT_EQ(count, 4u);
  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(PAL_ConvertFromUnicode(L"h\u00e9", buffer, 4, &count), 0);
  EXPECT_STREQ(buffer, "h\xc3\xa9");
  EXPECT_EQ(PAL_ConvertFromUnicode(L"x", buffer, 0, &count), 1);
  // The earlier successful call wrote here, so the mark is set again to show that the raising call
  // leaves the buffer alone.
  buffer[0] = '#';
  EXPECT_THROW(PAL_ConvertFromUnicode(L"abcd", buffer, 4, &count), CInternalError);
  EXPECT_EQ(buffer[0], '#');
  // Text that cannot be encoded raises even when only the size is asked for.
  EXPECT_THROW(PAL_ConvertFromUnicode(std::wstring(1, static_cast<wchar_t>(0xD800)).c_str(), nullptr, 0, &count),
               CInternalError);
}

TEST_F(TextTest, WideCharToMultiByteAnswersSizesAndCopiesOnlyWhatFits) {
  const wchar_t* text = L"\u20acx";  // 4 bytes of UTF-8
  // Length -1 means zero-terminated, and the answer of 5 includes the terminator.
  EXPECT_EQ(WideCharToMultiByte(65001, 0, text, -1, nullptr, 0, nullptr, nullptr), 5);
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // Room for the text but not its terminator: refused, nothing written.
  EXPECT_EQ(WideCharToMultiByte(65001, 0, text, -1, buffer, 4, nullptr, nullptr), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(WideCharToMultiByte(1, 0, text, -1, buffer, 5, nullptr, nullptr), 5);
  EXPECT_STREQ(buffer, "\xe2\x82\xac"
                       "x");
  EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(TextTest, WideCharToMultiByteRefusals) {
  wchar_t same[4] = L"ab";
  char out[8];
  int used = 0;
  struct Case {
    int result;
    int line;
  };
  const Case cases[] = {
      {WideCharToMultiByte(65001, 0, same, -1, reinterpret_cast<char*>(same), 8, nullptr, nullptr), 574},
      {WideCharToMultiByte(0, 0, L"a", -1, out, 8, nullptr, nullptr), 576},
      {WideCharToMultiByte(65001, 0, L"a", -1, out, 8, "?", nullptr), 580},
      {WideCharToMultiByte(65001, 0, L"a", -1, out, 8, nullptr, &used), 580},
      {WideCharToMultiByte(65001, 4, L"a", -1, out, 8, nullptr, nullptr), 591},
      {WideCharToMultiByte(65001, 0, L"a", 1, out, 8, nullptr, nullptr), 602},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(log_.Count(L"Internal error", c.line), c.line == 580 ? 2u : 1u) << c.line;
  }
}

TEST_F(TextTest, MultiByteToWideChar) {
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xc3\xa9t\xc3\xa9", -1, nullptr, 0), 4);
  wchar_t buffer[4];
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xc3\xa9t\xc3\xa9", -1, buffer, 4), 4);
  EXPECT_EQ(std::wstring(buffer), L"\u00e9t\u00e9");
  // Five elements are needed and four are there: the answer is 0 with nothing logged, unlike the
  // refused arguments below.
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "abcd", -1, buffer, 4), 0);
  EXPECT_TRUE(log_.Entries().empty());
  EXPECT_EQ(MultiByteToWideChar(0, 0, "a", -1, buffer, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(65001, 1, "a", -1, buffer, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(65001, 0, "a", 1, buffer, 4), 0);
  for (int line : {626, 627, 628})
    EXPECT_EQ(log_.Count(L"Internal error", line), 1u) << line;
}

TEST(WcslwrS, LowersInPlaceOrRefusesAWrongSize) {
  // The size may count the terminator or not: "AbC" has three letters in an array of four. The
  // text is declared inside the loop because a successful call changes it.
  for (unsigned long size : {3ul, 4ul}) {
    wchar_t text[] = L"AbC";
    EXPECT_EQ(_wcslwr_s(text, size), 0);
    EXPECT_EQ(std::wstring(text), L"abc");
  }
  for (unsigned long size : {2ul, 5ul}) {
    wchar_t text[] = L"AbC";
    EXPECT_EQ(testsupport::InternalErrorText([&] { _wcslwr_s(text, size); }), "Assertion failed: file PAL, line 1249");
    EXPECT_EQ(std::wstring(text), L"AbC");
  }
}

TEST(ConfigThreadLocale, GivesTheCallingThreadAUtf8Locale) {
  EXPECT_EQ(_configthreadlocale(2), 2);
  // A separate thread takes the locale change, so the thread running the tests keeps its own.
  std::thread([] {
    EXPECT_EQ(_configthreadlocale(1), 1);
    wchar_t element = 0;
    std::mbstate_t state{};
    // The answer 2 is the number of bytes used, which shows that both were read as one UTF-8
    // character.
    EXPECT_EQ(std::mbrtowc(&element, "\xc3\xa9", 2, &state), 2u);
    EXPECT_EQ(element, L'\u00e9');
    uselocale(LC_GLOBAL_LOCALE);
  }).join();
}

}  // namespace
