#pragma once
// Logging and internal errors: every part of the plug-in reports through
// pw_flf (one log line) and BreakOrThrow (an internal error that ends the
// current interface call).
#include <exception>
#include <string>

#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Export.h"

// Exported process-wide switches, 0 at load; a host sets them before its
// first call.
ZYL_EXPORT_C unsigned char EnablePrintfOntoScreen;
ZYL_EXPORT_C unsigned char Log4CxxIsLoggingToStdout;
ZYL_EXPORT_C unsigned char IsCommonUtilV2;

// Text of the most recent internal error (UTF-8). Written only by
// BreakOrThrow, under a lock of its own.
extern ZYL_EXPORT std::string ErrMsg;

// The locale lock: held during every conversion between wide text and UTF-8.
// Set up as a constant, so it is usable from the first to the last moment of
// the process.
extern ZYL_EXPORT CMyMutex g_LocaleMutex;

// The exception BreakOrThrow throws; it owns its copy of the text.
class CInternalError : public std::exception {
public:
  explicit CInternalError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& Text() const noexcept { return text_; }
private:
  std::string text_;
};

// One log line. wideArgs: the format's %s conversions take wide texts
// (otherwise UTF-8 texts). Never throws; keeps errno. Lines are logged on
// the ways a request fails, so both are cold: the compiler keeps the code
// that leads to a call out of the way of the code that succeeds. A format
// given as a literal takes the first, which makes no text object in the
// caller's frame: the frames of the requests a host makes for every tile
// stay small.
[[gnu::cold]] void pw_flf(bool wideArgs, const char* file, const char* func, const wchar_t* fmt, int line,
                          ...) noexcept;
[[gnu::cold]] void pw_flf(bool wideArgs, const char* file, const char* func, std::wstring fmt, int line, ...) noexcept;

// Logs the text, stores it in ErrMsg and throws CInternalError.
[[noreturn]] void BreakOrThrow(std::string text);

// "Assertion failed: file <name without folders>, line <line>" through
// BreakOrThrow. The file and line are the asserting source's own constants.
[[noreturn]] void AssertionFailed(const char* file, int line);

// Ends a case that the code does not support: "abort() called." through
// BreakOrThrow.
[[noreturn]] void oldAbortCommonUtil();

// Logs "Returning error from %s, line %d..." and returns result unchanged.
bool returnErrV2(bool result, const char* file, int line);
void StopOnUnexpectedErrorsV2();

std::string FileNameWithoutPath(std::string path);

// Log with narrow (UTF-8) %s arguments, or with wide ones.
#define LOG_A(fmt, ...) pw_flf(false, __FILE__, __func__, fmt, __LINE__, ##__VA_ARGS__)
#define LOG_W(fmt, ...) pw_flf(true, __FILE__, __func__, fmt, __LINE__, ##__VA_ARGS__)

// A precondition check. file and line are constants naming the assertion's
// place as the system reports it, e.g. ZYL_ASSERT(n != 0, "Frame", 103).
#define ZYL_ASSERT(cond, file, line) \
  do {                               \
    if (!(cond))                     \
      AssertionFailed(file, line);   \
  } while (0)

// A case that the code does not support: logs "abort() called." and raises.
#define ZYL_ABORT()            \
  do {                         \
    LOG_A(L"abort() called."); \
    oldAbortCommonUtil();      \
  } while (0)
