/*
 * Installs itself as the process-wide log observer on construction and clears that observer on
 * destruction. Messages may arrive on any thread, so recording and reading share one mutex. Use
 * one capture at a time: a second replaces the first, and destroying either clears the observer.
 */
#pragma once
// For tests: records every message handed to the log hooks while alive.
#include <mutex>
#include <string>
#include <vector>

#include "PlatformAbstractionLayer/PAL_Log.h"

class PAL_LogCapture {
public:
  struct Entry {
    bool isError;
    int kind;
    std::wstring message;
    std::wstring sourceFile;
    int line;
  };

  PAL_LogCapture() { PAL_SetLogObserver(&PAL_LogCapture::Record, this); }
  ~PAL_LogCapture() { PAL_SetLogObserver(nullptr, nullptr); }
  // The observer holds this object's address, which a copy would not share.
  PAL_LogCapture(const PAL_LogCapture&) = delete;
  PAL_LogCapture& operator=(const PAL_LogCapture&) = delete;

  // Returns a copy, so the caller can walk it while other threads go on logging.
  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  // Number of entries whose message equals `message` (and, when given, whose
  // line equals `line`).
  size_t Count(const std::wstring& message, int line = -1) const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Entry& e : entries_)
      if (e.message == message && (line < 0 || e.line == line))
        ++n;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

private:
  static void Record(void* context, bool isError, int kind, const wchar_t* message, const wchar_t* sourceFile,
                     int line) {
    auto* self = static_cast<PAL_LogCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    // The texts are copied because the pointers may not outlive the call; null becomes empty,
    // since a wstring cannot be built from null.
    self->entries_.push_back(Entry{isError, kind, message ? message : L"", sourceFile ? sourceFile : L"", line});
  }

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};
