/*
 * Checks the logging layer by calling it and then reading back what a log capture recorded. The
 * fixture empties the capture before each test, so counts cover that test alone. Besides the
 * logged text, the tests check that errno survives the error paths and that raised errors carry
 * the expected text.
 */
#include "PlatformAbstractionLayer/PAL_Log.h"

#include <gtest/gtest.h>
#include <cerrno>

#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ScopedHome.h"

namespace {

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitLocaleIfNeeded();
    // Drops whatever locale setup may have logged, so a test starts from zero entries.
    log_.Clear();
  }
  PAL_LogCapture log_;
};

const wchar_t kHalting[] = L"Internal error, halting as '~/HaltOnInternalErrors...' is present.";

TEST_F(LogTest, HaltSwitchFollowsTheMarkerAndKeepsErrno) {
  ScopedHome home;
  struct Case {
    const char* name;
    void (*arrange)(ScopedHome&);
    bool raises;
  };
  // The cases share one home folder and run in order: the third removes the file that the second
  // made. The last one creates the marker before unsetting HOME, so its false result comes from
  // the lost HOME and not from a lost marker.
  const Case cases[] = {
      {"no marker", [](ScopedHome&) {}, false},
      {"marker file", [](ScopedHome& h) { h.MarkerAsFile(); }, true},
      {"marker removed again", [](ScopedHome& h) { h.RemoveMarker(); }, false},
      {"marker folder", [](ScopedHome& h) { h.MarkerAsFolder(); }, false},
      {"HOME unset",
       [](ScopedHome& h) {
         h.RemoveMarker();
         h.MarkerAsFile();
         h.Unset();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(home);
    log_.Clear();
    // Set after the arranging steps, because their file calls may change errno themselves.
    errno = EACCES;
    bool raised = false;
    try {
      IfNeededHaltOnInternalError();
    } catch (const CInternalError& e) {
      raised = true;
      EXPECT_STREQ(e.what(), "Assertion failed: file PAL, line 40");
    }
    EXPECT_EQ(raised, c.raises);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(log_.Count(kHalting, 39), c.raises ? 1u : 0u);
  }
}

TEST_F(LogTest, InternalErrorLogsUnderTheSourceAndKeepsErrno) {
  ScopedHome home;
  errno = ENOENT + 100;
  PAL_InternalError("PAL", "SomeCall", 321);
  EXPECT_EQ(errno, ENOENT + 100);
  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].message, L"Internal error");
  EXPECT_EQ(entries[0].sourceFile, L"PAL");
  EXPECT_EQ(entries[0].line, 321);
}

TEST_F(LogTest, DebugStringsAreLoggedAsTheyAre) {
  // The flag is global, so it is put back for later tests. The percent signs show that the text is
  // not used as a format.
  const unsigned char saved = EnablePrintfOntoScreen;
  EnablePrintfOntoScreen = 0;
  ::testing::internal::CaptureStdout();
  OutputDebugStringW(L"100%s done %d \u00e9");
  OutputDebugStringA("50%d \xc3\xa9");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EnablePrintfOntoScreen = saved;
  EXPECT_EQ(log_.Count(L"100%s done %d \u00e9", 1149), 1u);
  EXPECT_EQ(log_.Count(L"50%d \u00e9", 1155), 1u);
}

TEST_F(LogTest, ErrorTypeTexts) {
  EXPECT_EQ(PalLogErrorTypeToString(PAL_LOG_WARNING), "Warning");
  EXPECT_EQ(PalLogErrorTypeToString(PAL_LOG_ERROR), "Error");
  EXPECT_EQ(PalLogErrorTypeToString(PAL_LOG_FATAL), "Fatal");
  // Value 3 is none of the three named types and must raise an error instead of giving a text.
  EXPECT_EQ(testsupport::InternalErrorText([&] { PalLogErrorTypeToString(static_cast<tagPAL_LogError>(3)); }),
            "abort() called.");
  EXPECT_EQ(log_.Count(L"abort() called.", 611), 1u);
}

TEST_F(LogTest, HooksReachTheObserver) {
  PAL_PutLogError(1, L"Error: Invalid File Type", L"/src/file.cpp", 5);
  PAL_PutLogInfo(2, L"codec", L"/src/codec.cpp", 6);
  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].isError);
  EXPECT_EQ(entries[0].kind, 1);
  EXPECT_FALSE(entries[1].isError);
  EXPECT_EQ(entries[1].sourceFile, L"/src/codec.cpp");
}

}  // namespace
