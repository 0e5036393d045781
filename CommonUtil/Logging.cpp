/*
 * Turns a format and its arguments into one log line, and an internal error into a logged, stored
 * and thrown text. Both pw_flf overloads pass their arguments through LogKeepingErrno, which
 * shields the caller from exceptions and errno changes, to LogLine, which formats once and feeds
 * the log and, if the switches allow, stdout. BreakOrThrow logs first, then sets ErrMsg under its
 * mutex, then throws.
 */
#include "CommonUtil/Logging.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "PlatformAbstractionLayer/PAL_Format.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

unsigned char EnablePrintfOntoScreen = 0;
unsigned char Log4CxxIsLoggingToStdout = 0;
unsigned char IsCommonUtilV2 = 0;

CMyMutex g_LocaleMutex{CMyMutex::StaticInit{}};

namespace {
// Declared before ErrMsg so that it outlives it.
CMyMutex s_ErrMsgMutex{CMyMutex::StaticInit{}};

constexpr size_t kBufferElements = 10000;
const wchar_t kTruncationNote[] = L"(OUTPUT WAS TRUNCATED)";
}  // namespace

std::string ErrMsg;

namespace {

struct Message {
  std::wstring text;
  bool truncated = false;
};

Message FormatWideArgs(const std::wstring& format, va_list args) {
  std::wstring rewritten;
  PAL_fmt_return_scstr(format, rewritten);
  std::unique_ptr<wchar_t[]> buffer(new wchar_t[kBufferElements]);
  const int result = _vsnwprintf_s(buffer.get(), kBufferElements, PAL_TRUNCATE, rewritten.c_str(), args);
  return Message{buffer.get(), result == -1};
}

Message FormatNarrowArgs(const std::wstring& format, va_list args) {
  const std::string narrowFormat = Utf16ToUtf8(format);
  std::unique_ptr<char[]> buffer(new char[kBufferElements]);
  const int result = vsnprintf_s(buffer.get(), kBufferElements, PAL_TRUNCATE, narrowFormat.c_str(), args);
  // A cut text gives -1 instead of a length, so the length is measured. The limit of 9999 bytes
  // can fall inside a UTF-8 character, and half a character must not reach the conversion below.
  size_t length = std::strlen(buffer.get());
  // A cut message keeps every whole character it has.
  if (result == -1)
    length = PAL_Utf8CompletePrefix(buffer.get(), length);
  return Message{Utf8ToUtf16(std::string(buffer.get(), length)), result == -1};
}

void PrintLine(const std::wstring& prefix, const Message& message) {
  std::string line;
  PAL_EncodeUtf8(prefix.data(), prefix.size(), line, true);
  PAL_EncodeUtf8(message.text.data(), message.text.size(), line, true);
  if (message.truncated)
    PAL_EncodeUtf8(kTruncationNote, std::wcslen(kTruncationNote), line, true);
  line += '\n';
  // The line goes out in one fwrite because stdio locks the stream per call: separate writes could
  // mix with other threads' output.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void LogLine(bool wideArgs, const char* file, const char* func, const std::wstring& format, int line, va_list args) {
  const std::wstring wideFunc = Utf8ToUtf16(func == nullptr ? "" : func);
  std::wstring prefix = L"L" + std::to_wstring(line) + L":" + wideFunc + L": ";
  if (prefix.size() >= kBufferElements)
    prefix.resize(kBufferElements - 1);
  // args can be walked only once, so one formatted text serves both outputs.
  const Message message = wideArgs ? FormatWideArgs(format, args) : FormatNarrowArgs(format, args);
  if (EnablePrintfOntoScreen != 0 && Log4CxxIsLoggingToStdout == 0)
    PrintLine(prefix, message);
  const std::wstring source = Utf8ToUtf16(FileNameWithoutPath(file == nullptr ? "" : file));
  // The log gets the bare message; the prefix and the truncation note are only printed.
  PAL_PutLogInfo(0, message.text.c_str(), source.c_str(), line);
}

}  // namespace

namespace {
// A log line that cannot be written is dropped: logging must never turn
// into a failure of its caller (destructors and error paths log). A format
// given as a pointer becomes text here, where a failure to allocate it is
// caught too.
template <typename Format>
void LogKeepingErrno(bool wideArgs, const char* file, const char* func, const Format& fmt, int line,
                     va_list args) noexcept {
  const int savedErrno = errno;
  try {
    LogLine(wideArgs, file, func, fmt, line, args);
  } catch (...) {
  }
  errno = savedErrno;
}
}  // namespace

void pw_flf(bool wideArgs, const char* file, const char* func, const wchar_t* fmt, int line, ...) noexcept {
  va_list args;
  va_start(args, line);
  // A std::wstring must not be built from a null pointer, so a null format becomes an empty one.
  LogKeepingErrno(wideArgs, file, func, fmt == nullptr ? L"" : fmt, line, args);
  va_end(args);
}

void pw_flf(bool wideArgs, const char* file, const char* func, std::wstring fmt, int line, ...) noexcept {
  va_list args;
  va_start(args, line);
  LogKeepingErrno(wideArgs, file, func, fmt, line, args);
  va_end(args);
}

void BreakOrThrow(std::string text) {
  // The text is an argument, not the format, so a percent sign in it is not read as a conversion.
  pw_flf(false, "CommonUtil", "BreakOrThrow", L"%s", 96, text.c_str());
  {
    // The lock ends before the throw, and text is copied here because the exception takes it over
    // afterwards.
    CLock lock(s_ErrMsgMutex);
    ErrMsg = text;
  }
  throw CInternalError(std::move(text));
}

void AssertionFailed(const char* file, int line) {
  BreakOrThrow("Assertion failed: file " + FileNameWithoutPath(file == nullptr ? "" : file) + ", line " +
               std::to_string(line));
}

void oldAbortCommonUtil() { BreakOrThrow("abort() called."); }

bool returnErrV2(bool result, const char* file, int line) {
  // The prefix names this function, so the failing place appears only in the message.
  LOG_A(L"Returning error from %s, line %d...", file == nullptr ? "" : file, line);
  return result;
}

void StopOnUnexpectedErrorsV2() {}

// Works on its own copy, so folding backslashes leaves the caller's path alone: "src\a/Frame.cpp"
// gives "Frame.cpp", a name without a slash comes back whole, and a path ending in a slash gives
// an empty text.
std::string FileNameWithoutPath(std::string path) {
  for (char& c : path)
    if (c == '\\')
      c = '/';
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
