/*
 * Edits and resolves wide path text. The editing functions work on the caller's terminated text,
 * looking from its end for a separator or dot and cutting there in place, so they never need more
 * room than the text already has. The resolving functions go through UTF-8 to realpath and back,
 * which means the path must exist on disk.
 */
#include "PlatformAbstractionLayer/PAL_Path.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

constexpr size_t kMaxPathChars = 1000;

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Index of the last separator, or npos.
size_t LastSeparator(const wchar_t* path, size_t length) {
  // Counting from length with i - 1 as the index keeps the unsigned counter from wrapping and lets
  // empty text fall through to npos.
  for (size_t i = length; i > 0; --i)
    if (IsSeparator(path[i - 1]))
      return i - 1;
  return std::wstring::npos;
}

// Keeps the first `keep` characters with every backslash turned into a slash.
void CutWithSlashes(wchar_t* path, size_t keep) {
  for (size_t i = 0; i < keep; ++i)
    if (path[i] == L'\\')
      path[i] = L'/';
  path[keep] = L'\0';
}

bool FullPath(const wchar_t* path, std::wstring& full) {
  std::string resolved;
  if (!ResolvePath(Utf16ToUtf8(path), resolved))
    return false;
  // Utf8ToUtf16 reports a failed conversion as empty text, and a resolved path has at least its
  // root slash, so empty can only mean failure.
  full = Utf8ToUtf16(resolved);
  return !full.empty();
}

}  // namespace

bool ResolvePath(const std::string& path, std::string& resolved) {
  // The C library sizes the result itself, so no path is too long for it.
  // On success errno stays as the caller had it (the walk sets it inside).
  const int savedErrno = errno;
  // realpath allocates the result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  if (!real)
    return false;
  errno = savedErrno;
  resolved = real.get();
  return true;
}

int PathIsUNC(const wchar_t* path) { return path[0] == L'\\' && path[1] == L'\\' ? 1 : 0; }

const wchar_t* PathFindFileName(const wchar_t* path) {
  const size_t length = wcslen(path);
  const size_t sep = LastSeparator(path, length);
  // A separator at the very end has no name after it, so "a/b/" comes back whole while "a/b" gives
  // "b".
  if (sep == std::wstring::npos || sep + 1 == length)
    return path;
  return path + sep + 1;
}

wchar_t* PathFindFileName(wchar_t* path) {
  return const_cast<wchar_t*>(PathFindFileName(static_cast<const wchar_t*>(path)));
}

void PathRemoveExtension(wchar_t* path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  if (dot)
    CutWithSlashes(path, static_cast<size_t>(dot - path));
}

int PathRemoveFileSpec(wchar_t* path) {
  const size_t sep = LastSeparator(path, wcslen(path));
  if (sep == std::wstring::npos)
    return 0;
  // For a\b\c the last separator is at index 3, which leaves a/b.
  CutWithSlashes(path, sep);
  return 1;
}

wchar_t* PathRemoveBackslashW(wchar_t* path) {
  const size_t length = wcslen(path);
  // The empty text has no last character: its terminator stands in.
  if (length == 0)
    return path;
  if (IsSeparator(path[length - 1]))
    path[length - 1] = L'\0';
  // For "ab/" this points at the new terminator at index 2, for "ab" at the "b".
  return path + length - 1;
}

wchar_t* _wfullpath(wchar_t* out, const wchar_t* path, int capacity) {
  if (capacity <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  if (wcslen(path) >= kMaxPathChars) {
    PAL_InternalError("PAL", "_wfullpath", 1541);
    return nullptr;
  }
  std::wstring full;
  if (!FullPath(path, full))
    return nullptr;
  if (full.size() + 1 > static_cast<size_t>(capacity))
    return nullptr;
  wmemcpy(out, full.c_str(), full.size() + 1);
  return out;
}

uint32_t GetFullPathName(const wchar_t* path, uint32_t capacity, wchar_t* out, wchar_t** /*filePart*/) {
  std::wstring full;
  if (wcslen(path) >= kMaxPathChars) {
    PAL_InternalError("PAL", "_wfullpath", 1541);
  } else if (!FullPath(path, full)) {
    // An empty result makes the code below write a lone terminator and return 0 when there is
    // room.
    full.clear();
  }
  // "/tmp" with capacity 4 returns 5 and leaves out untouched; with capacity 5 it is copied and
  // returns 4.
  if (full.size() + 1 > capacity)
    return static_cast<uint32_t>(full.size() + 1);
  wmemcpy(out, full.c_str(), full.size() + 1);
  return static_cast<uint32_t>(full.size());
}
