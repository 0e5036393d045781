#include "CommonUtil/FailureKind.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <string>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

// Each helper fails the way a refusing check does, and says on which line.
int g_line = 0;

bool RefuseTheCount() {
  const unsigned count = 7;
  g_line = __LINE__ + 1;
  return ZYL_FAIL(FailureKind::MetadataMissing, L"Error: %u is no count!", count);
}

bool RefuseForTheExport() {
  const char* acName = "_AC_GetThing";
  g_line = __LINE__ + 1;
  return ZYL_FAIL_AS(acName, FailureKind::InvalidParameter, L"Error: param '%s' is NULL!", "pThing");
}

bool RecordOnly() {
  g_line = 0;
  return RecordFailure(FailureKind::NoCurrentTile);
}

// A failure answers false, leaves exactly its kind (whatever an earlier call
// left), and logs one line under the name the caller stands for, at the
// line of the failing check.
TEST(FailureKind, EachWayToFailRecordsItsKindAndLogsAtMostOneLineAtTheCheck) {
  InitLocaleIfNeeded();  // its one-time line is not part of the test
  struct Case {
    bool (*fail)();
    int kind;
    std::wstring message;  // empty: nothing is logged
    std::string prefixName;
  };
  const Case cases[] = {
      {RefuseTheCount, ENOEXEC, L"Error: 7 is no count!", "RefuseTheCount"},
      {RefuseForTheExport, EINVAL, L"Error: param 'pThing' is NULL!", "_AC_GetThing"},
      {RecordOnly, ENOLCK, L"", ""},
  };
  const unsigned char printf = EnablePrintfOntoScreen;
  const unsigned char log4cxx = Log4CxxIsLoggingToStdout;
  EnablePrintfOntoScreen = 1;
  Log4CxxIsLoggingToStdout = 0;
  for (const Case& c : cases) {
    PAL_LogCapture log;
    errno = EDOM;
    ::testing::internal::CaptureStdout();
    const bool result = c.fail();
    const int kind = errno;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result) << c.prefixName;
    EXPECT_EQ(kind, c.kind) << c.prefixName;
    const auto entries = log.Entries();
    if (c.message.empty()) {
      EXPECT_TRUE(entries.empty());
      EXPECT_EQ(out, "");
      continue;
    }
    ASSERT_EQ(entries.size(), 1u) << c.prefixName;
    EXPECT_EQ(entries[0].message, c.message);
    EXPECT_EQ(entries[0].sourceFile, L"FailureKindTest.cpp");
    EXPECT_EQ(entries[0].line, g_line);
    EXPECT_EQ(out.rfind("L" + std::to_string(g_line) + ":" + c.prefixName + ": ", 0), 0u) << out;
  }
  EnablePrintfOntoScreen = printf;
  Log4CxxIsLoggingToStdout = log4cxx;
}

}  // namespace
