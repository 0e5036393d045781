#pragma once
// Every log line of the process, while an object of this class lives, handed
// to a function on the thread that logs it: a test learns that a thread has
// come as far as a line it logs. The lines of a plug-in the test loads come
// too where the test answers the plug-in's log hook (its executable exports
// PAL_PutLogInfo).
#include <functional>
#include <string>
#include <utility>

#include "PlatformAbstractionLayer/PAL_Log.h"

namespace testsupport {

class CLogLines {
public:
  explicit CLogLines(std::function<void(const std::wstring&)> onLine) : onLine_(std::move(onLine)) {
    PAL_SetLogObserver(&CLogLines::Line, this);
  }
  ~CLogLines() { PAL_SetLogObserver(nullptr, nullptr); }
  CLogLines(const CLogLines&) = delete;
  CLogLines& operator=(const CLogLines&) = delete;

  // Runs then() on the logging thread for each line that holds the text.
  static std::function<void(const std::wstring&)> On(const wchar_t* text, std::function<void()> then) {
    return [text, then = std::move(then)](const std::wstring& line) {
      if (line.find(text) != std::wstring::npos)
        then();
    };
  }

private:
  static void Line(void* context, bool, int, const wchar_t* message, const wchar_t*, int) {
    static_cast<CLogLines*>(context)->onLine_(message != nullptr ? message : L"");
  }
  std::function<void(const std::wstring&)> onLine_;
};

}  // namespace testsupport
