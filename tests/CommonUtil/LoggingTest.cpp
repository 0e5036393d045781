/*
 * Checks what the logging calls print, what they hand to the log and what they leave in errno. The
 * fixture saves the two global switches and empties a capturing log; a test then sets the
 * switches, runs a call with stdout captured, and compares both the printed bytes and the entries
 * caught. The internal-error tests go on to the exception thrown and to ErrMsg, which holds the
 * text of the latest error. Switches and ErrMsg are global, so a test has to set what it relies
 * on.
 */
#include "CommonUtil/Logging.h"

#include <gtest/gtest.h>
#include <cerrno>

#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ScopedHome.h"

namespace {

// Sets the two logging switches for a test and restores them after it.
class LoggingTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitLocaleIfNeeded();  // its one-time line is not part of any test
    log_.Clear();
    // Read before a test calls Switches, so that TearDown puts back the values from before the
    // test.
    printf_ = EnablePrintfOntoScreen;
    log4cxx_ = Log4CxxIsLoggingToStdout;
  }
  void TearDown() override {
    EnablePrintfOntoScreen = printf_;
    Log4CxxIsLoggingToStdout = log4cxx_;
  }
  static void Switches(unsigned char printf, unsigned char log4cxx) {
    EnablePrintfOntoScreen = printf;
    Log4CxxIsLoggingToStdout = log4cxx;
  }
  // f must return normally: an exception would skip GetCapturedStdout and leave stdout redirected
  // for whatever runs next.
  template <class F>
  static std::string Stdout(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
  }
  PAL_LogCapture log_;

private:
  unsigned char printf_ = 0, log4cxx_ = 0;
};

const std::string kNote = "(OUTPUT WAS TRUNCATED)";

TEST_F(LoggingTest, SwitchesOffPrintNothingButHookGetsMessageAndErrnoIsKept) {
  Switches(0, 0);
  errno = EDOM;
  const std::string out = Stdout([] { pw_flf(false, "/a/b\\dir/Source.cpp", "Foo", L"%s=%d", 12, "x", 3); });
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(out, "");
  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].isError);
  EXPECT_EQ(entries[0].kind, 0);
  EXPECT_EQ(entries[0].message, L"x=3");
  // The path mixes both separators; what follows the last one, of either kind, is kept.
  EXPECT_EQ(entries[0].sourceFile, L"Source.cpp");
  EXPECT_EQ(entries[0].line, 12);
}

TEST_F(LoggingTest, PrintsPrefixAndMessageOnlyWhenAllowed) {
  Switches(1, 0);
  EXPECT_EQ(Stdout([] { pw_flf(false, "f.cpp", "Foo", L"%s=%d", 12, "x", 3); }), "L12:Foo: x=3\n");
  Switches(1, 1);
  EXPECT_EQ(Stdout([] { pw_flf(false, "f.cpp", "Foo", L"%s=%d", 12, "x", 3); }), "");
  // Both calls reach the log, also the one that printed nothing, hence 2.
  EXPECT_EQ(log_.Count(L"x=3", 12), 2u);
}

TEST_F(LoggingTest, WideArgumentsAndWideTextInNarrowFormats) {
  Switches(1, 0);
  const std::string out = Stdout([] {
    // With true as first argument %s takes wide text; with false, as in the next call, %s takes
    // UTF-8 and %S takes wide text.
    pw_flf(true, "f.cpp", "Fn", L"%s|%5s|%-3s|", 1, L"\u00e9\u20ac", L"ab", L"c");
    pw_flf(false, "f.cpp", "Fn", L"File=%S %s", 2, L"\U0001D11E", "\xc3\xa9");
  });
  EXPECT_EQ(out, "L1:Fn: \xc3\xa9\xe2\x82\xac|   ab|c  |\nL2:Fn: File=\xf0\x9d\x84\x9e \xc3\xa9\n");
  EXPECT_EQ(log_.Count(L"File=\U0001D11E \u00e9", 2), 1u);
}

TEST_F(LoggingTest, LongMessagesAreCutAtACharacterBoundaryAndMarked) {
  Switches(1, 0);
  struct Case {
    const char* name;
    std::string text;
    size_t keptBytes;
  };
  // The limit is 9999 bytes. The second text has 9998 + 2 + 4 = 10004, so it is cut and marked;
  // the third has exactly 9999 and gets no mark.
  const Case cases[] = {
      {"ascii", std::string(20000, 'a'), 9999},
      // The cut would fall inside the two bytes of the last character.
      {"cut multi-byte", std::string(9998, 'a') + "\xc3\xa9" + "tail", 9998},
      {"fits exactly", std::string(9999, 'b'), 9999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    const std::string out = Stdout([&] { pw_flf(false, "f.cpp", "F", L"%s", 7, c.text.c_str()); });
    const bool cut = c.text.size() > 9999;
    EXPECT_TRUE(out == "L7:F: " + c.text.substr(0, c.keptBytes) + (cut ? kNote : "") + "\n");
    ASSERT_EQ(log_.Entries().size(), 1u) << "no conversion failure may be logged";
    // Bytes can be compared with wide characters because the kept part is plain ASCII in every
    // case: the two-byte character is dropped whole.
    EXPECT_EQ(log_.Entries()[0].message.size(), c.keptBytes);
  }
}

TEST_F(LoggingTest, LongWideMessageKeepsWhatFitsAndIsMarked) {
  Switches(1, 0);
  // For wide text the limit counts characters, not bytes: 9999 of the 12000 are kept, which print
  // as 19998 bytes of UTF-8.
  const std::wstring text(12000, L'\u00e9');
  const std::string out = Stdout([&] { pw_flf(true, "f.cpp", "F", L"%s", 7, text.c_str()); });
  std::string expected = "L7:F: ";
  for (int i = 0; i < 9999; ++i)
    expected += "\xc3\xa9";
  EXPECT_TRUE(out == expected + kNote + "\n");
}

TEST_F(LoggingTest, NeverThrowsEvenWhenTheHaltSwitchRaises) {
  ScopedHome home;
  home.MarkerAsFile();
  errno = ENOSPC;
  // The message is not UTF-8: its conversion fails and the halt switch raises
  // inside the log call.
  EXPECT_NO_THROW(pw_flf(false, "f.cpp", "F", L"%s", 1, "\xff\xfe"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_GE(log_.Count(L"Internal error", 1176), 1u);
  // Exactly one: raising from inside the log call must not set off a second round of halting.
  EXPECT_EQ(log_.Count(L"Internal error, halting as '~/HaltOnInternalErrors...' is present.", 39), 1u);
}

TEST_F(LoggingTest, BreakOrThrowLogsStoresAndThrowsTheTextUnchanged) {
  errno = EBADF;
  // The text holds %s and %d with no arguments to go with them, so it must never be used as a
  // format.
  EXPECT_EQ(testsupport::InternalErrorText([&] { BreakOrThrow("odd %s %d text"); }), "odd %s %d text");
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(ErrMsg, "odd %s %d text");
  ASSERT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Entries()[0].message, L"odd %s %d text");
  EXPECT_EQ(log_.Entries()[0].sourceFile, L"CommonUtil");
}

TEST_F(LoggingTest, EachInternalErrorKeepsItsOwnText) {
  std::exception_ptr first;
  try {
    BreakOrThrow("first");
  } catch (...) {
    // Keeps the first exception alive while the second is raised. Had it only referred to ErrMsg,
    // it would read "second" by the time it is rethrown.
    first = std::current_exception();
  }
  EXPECT_THROW(BreakOrThrow("second"), CInternalError);
  EXPECT_EQ(ErrMsg, "second");
  try {
    std::rethrow_exception(first);
  } catch (const CInternalError& e) {
    EXPECT_EQ(e.Text(), "first");
  }
}

TEST_F(LoggingTest, AssertionAndAbortTexts) {
  EXPECT_EQ(testsupport::InternalErrorText([&] { ZYL_ASSERT(1 + 1 == 3, "some/folder\\Frame", 103); }),
            "Assertion failed: file Frame, line 103");
  EXPECT_NO_THROW(ZYL_ASSERT(true, "Frame", 1));
  EXPECT_EQ(testsupport::InternalErrorText([&] { ZYL_ABORT(); }), "abort() called.");
}

TEST_F(LoggingTest, ReturnErrLogsAndPassesTheResultThrough) {
  EXPECT_FALSE(returnErrV2(false, "x/File.cpp", 3));
  EXPECT_TRUE(returnErrV2(true, "f", 4));
  // The path appears whole here, unlike the source file of a pw_flf entry.
  EXPECT_EQ(log_.Count(L"Returning error from x/File.cpp, line 3..."), 1u);
  // Nothing to compare: the call only has to return without throwing.
  StopOnUnexpectedErrorsV2();
}

// The name starts after the last separator of either kind, so a path that ends in one gives an
// empty name and a text without one comes back whole.
TEST(FileNameWithoutPath, Cases) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\b/c\\d.cpp", "d.cpp"}, {"a/b\\c", "c"}, {"name", "name"}, {"dir/", ""}, {"dir\\", ""}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileNameWithoutPath(c.first), c.second) << c.first;
}

}  // namespace
