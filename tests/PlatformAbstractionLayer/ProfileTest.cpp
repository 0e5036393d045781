/*
 * Tests reading of INI-style profile files stored as UTF-16 LE: section names, whole sections,
 * single strings and integers. Each test writes a small file, calls a reader and checks the return
 * code, the reported size and the buffer. In these tests 0 means an answer was given, which may be
 * a default or an empty one, 1 means a bad argument, an absent section or a broken header, and 5
 * means the buffer was too small. Malformed entries and files without the byte order mark raise an
 * internal error instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Profile.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "TestSupport.h"

namespace {

// The bytes of a profile file: the mark, then the text in UTF-16 LE.
std::string Utf16LeFile(const std::wstring& text, bool mark = true) {
  std::string bytes = mark ? std::string("\xFF\xFE") : std::string();
  // Writes one 16-bit unit with the low byte first.
  auto unit = [&](uint32_t u) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  };
  for (wchar_t c : text) {
    const uint32_t cp = static_cast<uint32_t>(c);
    // Characters beyond 16 bits become a surrogate pair. For U+1F600 the rest is 0xF600; its upper
    // bits give 0x3D and its lower ten 0x200, so the units are D83D and DE00.
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return bytes;
}

// A list of NUL-ended texts as one string (the closing NUL dropped).
std::wstring List(const wchar_t* buffer, uint32_t count) { return std::wstring(buffer, count ? count - 1 : 0); }

// Mixes both line endings, a comment, blanks around a key and value, a doubled equals sign and a
// last line without a line feed. The key "a" stands in both sections, so a reader that ignores the
// section would give a wrong value.
const wchar_t kSample[] = L"[Sec]\r\n; note\n  a = 1 \nb==x\n[Other]\na=2";

class ProfileTest : public ::testing::Test {
protected:
  void SetUp() override { Write(kSample); }
  void Write(const std::wstring& text) { testsupport::WriteFile(dir_.File("p.ini"), Utf16LeFile(text)); }
  // The path is kept in a member so that the returned pointer outlives the call. It is valid until
  // the next call replaces the text.
  const wchar_t* File() {
    file_ = Utf8ToUtf16(dir_.File("p.ini"));
    return file_.c_str();
  }
  std::wstring Missing() { return Utf8ToUtf16(dir_.File("missing.ini")); }
  testsupport::TempDir dir_;
  std::wstring file_;
};

}  // namespace

TEST_F(ProfileTest, SectionNames) {
  wchar_t buffer[20];
  uint32_t needed = 0;
  ASSERT_EQ(PAL_GetPrivateProfileSectionNames(buffer, 20, File(), &needed), 0);
  // "Sec" and "Other" with their NULs take 4 and 6, and one more NUL closes the list, which makes
  // 11.
  EXPECT_EQ(needed, 11u);
  EXPECT_EQ(std::wstring(buffer, 11), std::wstring(L"Sec\0Other\0", 11));
  wchar_t small[10];
  std::fill(small, small + 10, L'#');
  // One element short gives 5, and no name is written, not even those that would fit.
  EXPECT_EQ(PAL_GetPrivateProfileSectionNames(small, 10, File(), &needed), 5);
  EXPECT_EQ(needed, 11u);
  EXPECT_EQ(small[0], L'#');
  EXPECT_EQ(PAL_GetPrivateProfileSectionNames(buffer, 0, File(), &needed), 1);
  EXPECT_EQ(PAL_GetPrivateProfileSectionNames(buffer, 20, File(), nullptr), 1);
  // A leftover value, to show that a missing file sets the size to 0 and is not treated as an
  // error.
  needed = 7;
  EXPECT_EQ(PAL_GetPrivateProfileSectionNames(buffer, 20, Missing().c_str(), &needed), 0);
  EXPECT_EQ(needed, 0u);
}

TEST_F(ProfileTest, SectionEntries) {
  wchar_t buffer[20];
  uint32_t needed = 0;
  ASSERT_EQ(PAL_GetPrivateProfileSection(L"Sec", buffer, 20, File(), &needed), 0);
  // "a=1" and "b==x" with their NULs take 4 and 5, plus the closing NUL. The blanks around key and
  // value are gone.
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(std::wstring(buffer, 10), std::wstring(L"a=1\0b==x\0\0", 10));
  std::fill(buffer, buffer + 20, L'#');
  // Unlike the list of names, a short buffer gets the entries that fit whole. "a=1" takes 4 of the
  // 6 elements; "b==x" would need 5 more, so index 4 keeps its mark.
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"Sec", buffer, 6, File(), &needed), 5);
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(std::wstring(buffer, 5), std::wstring(L"a=1\0#", 5));
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"Other", buffer, 20, File(), &needed), 0);
  EXPECT_EQ(List(buffer, needed), std::wstring(L"a=2\0", 4));
  // Section names are compared with case, so "sec" is not found.
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"sec", buffer, 20, File(), &needed), 1);
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"Sec", buffer, 20, File(), nullptr), 1);
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"Sec", buffer, 20, Missing().c_str(), &needed), 0);
  EXPECT_EQ(needed, 0u);
  // A folder in place of the file counts as an absent file.
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"Sec", buffer, 20, Utf8ToUtf16(dir_.Path()).c_str(), &needed), 0);
}

TEST_F(ProfileTest, OnlyTheFirstOccurrenceOfASectionIsRead) {
  Write(L"[S]\nk=first\n[T]\nk=t\n[S]\nk=second\nz=1\n");
  wchar_t buffer[40];
  uint32_t filled = 0;
  ASSERT_EQ(PAL_GetPrivateProfileString(L"S", L"k", nullptr, buffer, 40, File(), &filled), 0);
  EXPECT_STREQ(buffer, L"first");
  // "z" stands only in the second [S], so the default is given. The list of names, by contrast,
  // shows both occurrences.
  EXPECT_EQ(PAL_GetPrivateProfileString(L"S", L"z", L"none", buffer, 40, File(), &filled), 0);
  EXPECT_STREQ(buffer, L"none");
  ASSERT_EQ(PAL_GetPrivateProfileSectionNames(buffer, 40, File(), &filled), 0);
  EXPECT_EQ(List(buffer, filled), std::wstring(L"S\0T\0S\0", 6));
}

TEST_F(ProfileTest, Strings) {
  wchar_t buffer[20];
  uint32_t filled = 0;
  ASSERT_EQ(PAL_GetPrivateProfileString(L"Sec", L"b", nullptr, buffer, 20, File(), &filled), 0);
  // The entry is split at its first equals sign, so the second one belongs to the value. The count
  // of 3 includes the closing NUL.
  EXPECT_STREQ(buffer, L"=x");
  EXPECT_EQ(filled, 3u);
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", L"c", L"zz", buffer, 20, File(), &filled), 0);
  EXPECT_STREQ(buffer, L"zz");
  EXPECT_EQ(filled, 3u);
  std::fill(buffer, buffer + 20, L'#');
  // An absent section gives 1, but the default is copied all the same. An absent key gives 0.
  EXPECT_EQ(PAL_GetPrivateProfileString(L"sec", L"a", L"zz", buffer, 20, File(), &filled), 1);
  EXPECT_STREQ(buffer, L"zz");
  std::fill(buffer, buffer + 20, L'#');
  // The value "1" needs two elements with its NUL, so a capacity of 1 gives 5, reports 2 and
  // leaves the buffer alone.
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", L"a", nullptr, buffer, 1, File(), &filled), 5);
  EXPECT_EQ(filled, 2u);
  EXPECT_EQ(buffer[0], L'#');
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", L"c", nullptr, buffer, 20, File(), &filled), 0);
  EXPECT_STREQ(buffer, L"");
  // With neither a value nor a default the text is empty and the count is 0, so here the closing
  // NUL is not counted.
  EXPECT_EQ(filled, 0u);
  std::fill(buffer, buffer + 20, L'#');
  // The default must fit as well; it is not shortened to the capacity.
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", L"c", L"long default", buffer, 4, File(), &filled), 5);
  EXPECT_EQ(buffer[0], L'#');
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", L"a", L"d", buffer, 20, Missing().c_str(), &filled), 0);
  EXPECT_STREQ(buffer, L"d");
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", nullptr, L"d", buffer, 20, File(), &filled), 1);
  EXPECT_EQ(PAL_GetPrivateProfileString(L"Sec", L"a", L"d", buffer, 20, File(), nullptr), 1);
}

TEST_F(ProfileTest, Integers) {
  int32_t value = 0;
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"Sec", L"a", 7, File(), &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"Sec", L"c", 7, File(), &value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"Other", L"a", 7, File(), &value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"Sec", L"a", 7, Missing().c_str(), &value), 0);
  EXPECT_EQ(value, 7);
  value = 5;
  // An absent section leaves the caller's value as it was, here 5. An absent key or file stores
  // the default and gives 0.
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"none", L"a", 7, File(), &value), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"Sec", L"a", 7, File(), nullptr), 1);
}

TEST_F(ProfileTest, OnlyPlainDecimalIntegers) {
  // The lowest 32-bit value is accepted, while 2147483648 is one above the highest. A plus sign, a
  // hex prefix and a leading zero are errors too, so "010" is read neither as 10 nor as 8.
  Write(L"[S]\nneg=-2147483648\nhex=0x10\nplus=+5\nzero=010\nbig=2147483648\nempty=\nword=absent\n");
  int32_t value = 0;
  EXPECT_EQ(PAL_GetPrivateProfileInt(L"S", L"neg", 0, File(), &value), 0);
  EXPECT_EQ(value, INT32_MIN);
  for (const wchar_t* key : {L"hex", L"plus", L"zero", L"big", L"empty", L"word"}) {
    EXPECT_EQ(testsupport::InternalErrorText([&] { PAL_GetPrivateProfileInt(L"S", key, 0, File(), &value); }),
              "Assertion failed: file PAL_mac, line 1246")
        << "no error for " << Utf16ToUtf8(key);
  }
}

TEST_F(ProfileTest, HeaderErrorsAnswerOne) {
  wchar_t buffer[40];
  uint32_t count = 0;
  int32_t value = 0;
  struct {
    const wchar_t* text;
    const wchar_t* namesLog;
    const wchar_t* sectionLog;
  } cases[] = {
      {L"[Sec] x\na=1\n", L"Parse error - Unexpected character after section name end",
       L"Invalid character after end of section name"},
      {L"[Sec\na=1\n", L"Parse error - incomplete section name", L"Parser error - unterminated section name"},
      {L"[A]\nk=1\n[B] junk\n", L"Parse error - Unexpected character after section name end",
       L"Invalid character after end of section name"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    // A new capture for each case, so the counts of 1 do not add up over the cases.
    PAL_LogCapture log;
    EXPECT_EQ(PAL_GetPrivateProfileSectionNames(buffer, 40, File(), &count), 1);
    EXPECT_EQ(log.Count(c.namesLog), 1u);
    // In the first two cases the broken header comes before any [B]; in the third it is the header
    // of [B] itself. In all three the reader has to pass it to find the section.
    EXPECT_EQ(PAL_GetPrivateProfileSection(L"B", buffer, 40, File(), &count), 1);
    EXPECT_EQ(log.Count(c.sectionLog), 1u);
    EXPECT_EQ(PAL_GetPrivateProfileString(L"B", L"k", L"d", buffer, 40, File(), &count), 1);
    // The default is filled in even though the call reports an error.
    EXPECT_STREQ(buffer, L"d");
    EXPECT_EQ(PAL_GetPrivateProfileInt(L"B", L"k", 3, File(), &value), 1);
  }
  // A broken header after the wanted section is never reached.
  Write(L"[A]\nk=1\n[B] junk\n");
  EXPECT_EQ(PAL_GetPrivateProfileSection(L"A", buffer, 40, File(), &count), 0);
}

TEST_F(ProfileTest, FileFormat) {
  // Blanks, comments, entries before any section, "=" in values, a last
  // line without a line feed, a character beyond the 16-bit range.
  Write(L"top=0\n\t[S]\t \r\n ;c=1\n\n key\t=\tv;x \n\U0001F600=smile\r\nlast = end");
  wchar_t buffer[60];
  uint32_t needed = 0;
  ASSERT_EQ(PAL_GetPrivateProfileSection(L"S", buffer, 60, File(), &needed), 0);
  // The three entries take 8, 8 and 9 elements with their NULs, 25 in all; the character beyond 16
  // bits is a single wide character. "top=0" belongs to no section and is left out, and the
  // semicolon inside "v;x" does not start a comment.
  EXPECT_EQ(List(buffer, needed), std::wstring(L"key=v;x\0\U0001F600=smile\0last=end\0", 25));
  uint32_t filled = 0;
  EXPECT_EQ(PAL_GetPrivateProfileString(L"S", L"\U0001F600", nullptr, buffer, 60, File(), &filled), 0);
  EXPECT_STREQ(buffer, L"smile");
  // The section name is taken as written, blanks included.
  Write(L"[ S ]\na=1\n");
  EXPECT_EQ(PAL_GetPrivateProfileString(L" S ", L"a", nullptr, buffer, 60, File(), &filled), 0);
  EXPECT_EQ(PAL_GetPrivateProfileString(L"S", L"a", nullptr, buffer, 60, File(), &filled), 1);
}

// Besides an entry that has no equals sign, an empty section name raises an error when the names
// are listed.
TEST_F(ProfileTest, EntryWithoutEqualsIsAnInternalError) {
  Write(L"[S]\njustakey\n");
  wchar_t buffer[20];
  uint32_t needed = 0;
  EXPECT_THROW(PAL_GetPrivateProfileSection(L"S", buffer, 20, File(), &needed), CInternalError);
  Write(L"[]\n");
  EXPECT_THROW(PAL_GetPrivateProfileSectionNames(buffer, 20, File(), &needed), CInternalError);
}

TEST_F(ProfileTest, EncodingAndReading) {
  struct {
    std::string bytes;
    // The codes follow the leading mark: 0 for UTF-16 LE, 1 for UTF-16 BE, 2 for UTF-8 and 3 for
    // none. A single 0xFF is only half a mark and gives 3.
    int code;
  } cases[] = {{"\xFF\xFE", 0}, {"\xFE\xFF", 1}, {"\xEF\xBB\xBF", 2}, {"[S]", 3}, {"\xFF", 3}, {"", 3}};
  for (const auto& c : cases) {
    testsupport::WriteFile(dir_.File("e"), c.bytes);
    EXPECT_EQ(get_text_file_encoding(dir_.File("e")), c.code);
  }
  EXPECT_THROW(get_text_file_encoding(dir_.File("missing")), CInternalError);

  // The length is passed because the bytes contain NULs. The literal is split because an "A" right
  // after \xFE would be read as another hex digit. Of the five bytes the last has no partner, and
  // it is read as if its high byte were zero.
  testsupport::WriteFile(dir_.File("odd"), std::string("\xFF\xFE"
                                                       "A\0"
                                                       "B",
                                                       5));
  EXPECT_EQ(ReadUtf16EncodedFile(dir_.File("odd")), L"AB");
  // A lone surrogate stays as it is; a pair is one character.
  testsupport::WriteFile(dir_.File("s"), std::string("\xFF\xFE\x3D\xD8\x00\xDE\x3D\xD8"
                                                     "A\0",
                                                     10));
  // The bytes 3D D8 00 DE form the pair for U+1F600. The second 3D D8 is followed by "A", not by a
  // low surrogate, so it stays as D83D.
  EXPECT_EQ(ReadUtf16EncodedFile(dir_.File("s")), std::wstring(L"\U0001F600\xD83D"
                                                               L"A"));

  // The same kind of text without the mark has to raise an error, not be read on a guess.
  testsupport::WriteFile(dir_.File("p.ini"), Utf16LeFile(L"[S]\na=1\n", false));
  uint32_t needed = 0;
  wchar_t buffer[20];
  EXPECT_EQ(testsupport::InternalErrorText([&] { PAL_GetPrivateProfileSectionNames(buffer, 20, File(), &needed); }),
            "Assertion failed: file PAL_mac, line 844");
}

TEST_F(ProfileTest, FifoIsRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo(dir_.File("fifo.ini").c_str(), 0600), 0);
  int32_t value = 0;
  // A fifo has no writer here, so a plain open for reading would wait without end. It raises an
  // error, whereas a missing file would give the default.
  EXPECT_THROW(PAL_GetPrivateProfileInt(L"S", L"a", 1, Utf8ToUtf16(dir_.File("fifo.ini")).c_str(), &value),
               CInternalError);
}

TEST(TrimWhiteSpaceText, RemovesBlanksAtBothEndsOnly) {
  EXPECT_EQ(TrimWhiteSpace(L" \t\r\na b\n \t"), L"a b");
  EXPECT_EQ(TrimWhiteSpace(L" \t "), L"");
  // The vertical tab is not trimmed, although the C library's iswspace counts it as white space.
  // Only blank, tab, carriage return and line feed are shown to go.
  EXPECT_EQ(TrimWhiteSpace(L"\vx\v"), L"\vx\v");
}
