/*
 * Passes log messages to one process-wide observer and reports internal errors of the platform
 * layer. Both log hooks go through Notify, which runs the observer on the calling thread.
 * PAL_InternalError logs first and then looks for a marker in the home folder, which decides
 * whether an assertion follows.
 */
#include "PlatformAbstractionLayer/PAL_Log.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "CommonUtil/Logging.h"

namespace {

struct Observer {
  PAL_LogObserver function = nullptr;
  void* context = nullptr;
};
std::mutex& ObserverMutex() {
  static std::mutex mutex;
  return mutex;
}
Observer s_observer;

void Notify(bool isError, int kind, const wchar_t* message, const wchar_t* sourceFile, int line) {
  Observer observer;
  {
    // Only the copy is made under the lock. The mutex is not recursive, so an observer that logs
    // or sets another observer would deadlock if it were called with the lock held.
    std::lock_guard<std::mutex> lock(ObserverMutex());
    observer = s_observer;
  }
  if (observer.function != nullptr)
    observer.function(observer.context, isError, kind, message, sourceFile, line);
}

bool HaltMarkerPresent() {
  const char* home = std::getenv("HOME");
  if (home == nullptr)
    return false;
  // Looked up on each call, so the marker takes effect while the program runs. With HOME set to
  // /home/u it is /home/u/HaltOnInternalErrors.
  const std::string marker = std::string(home) + "/HaltOnInternalErrors";
  struct stat status {};
  return stat(marker.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

}  // namespace

void PAL_PutLogInfo(int kind, const wchar_t* message, const wchar_t* sourceFile, int line) {
  Notify(false, kind, message, sourceFile, line);
}

void PAL_PutLogError(int kind, const wchar_t* message, const wchar_t* sourceFile, int line) {
  Notify(true, kind, message, sourceFile, line);
}

// Does not wait for a call already under way on another thread, so the old context must stay valid
// until that call returns.
void PAL_SetLogObserver(PAL_LogObserver observer, void* context) {
  std::lock_guard<std::mutex> lock(ObserverMutex());
  s_observer = Observer{observer, context};
}

std::string PalLogErrorTypeToString(tagPAL_LogError type) {
  switch (type) {
    case PAL_LOG_WARNING: return "Warning";
    case PAL_LOG_ERROR: return "Error";
    case PAL_LOG_FATAL: return "Fatal";
  }
  pw_flf(false, "PAL_mac", "PalLogErrorTypeToString", L"abort() called.", 611);
  oldAbortCommonUtil();
}

void OutputDebugStringW(const wchar_t* text) {
  pw_flf(true, "PAL", "OutputDebugStringW", L"%s", 1149, text == nullptr ? L"" : text);
}

void OutputDebugStringA(const char* text) {
  pw_flf(false, "PAL", "OutputDebugStringA", L"%s", 1155, text == nullptr ? "" : text);
}

void IfNeededHaltOnInternalError() {
  // The failure being reported already set errno; the marker's status query
  // must not replace it.
  const int savedErrno = errno;
  const bool halt = HaltMarkerPresent();
  errno = savedErrno;
  if (!halt)
    return;
  pw_flf(false, "PAL", "IfNeededHaltOnInternalError",
         L"Internal error, halting as '~/HaltOnInternalErrors...' is present.", 39);
  // Logging may change errno as well, so it is put back again before the assertion.
  errno = savedErrno;
  AssertionFailed("PAL", 40);
}

void PAL_InternalError(const char* source, const char* function, int line) {
  pw_flf(false, source, function, L"Internal error", line);
  IfNeededHaltOnInternalError();
}
