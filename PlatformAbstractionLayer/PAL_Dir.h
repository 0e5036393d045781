#pragma once
// Folders by wide path: find-file, the temporary folder and temporary files,
// creating, entering and deleting folders.
#include <cstdint>
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"
#include "PlatformAbstractionLayer/PAL_File.h"

#ifndef ZYL_HANDLE_DEFINED
#define ZYL_HANDLE_DEFINED
typedef void* HANDLE;
#endif
#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#endif

// Room of the find record's text fields, terminator included.
constexpr size_t kFindDataTextSize = 1000;

// What the find calls fill; other fields would not be written.
struct _WIN32_FIND_DATA {
  uint32_t dwFileAttributes;               // 16 folder, 128 anything else
  wchar_t cFileName[kFindDataTextSize];    // entry name without its folder
  char cSearchPattern[kFindDataTextSize];  // UTF-8 pattern of FindFirstFile
};
typedef _WIN32_FIND_DATA WIN32_FIND_DATA;

constexpr uint32_t FO_DELETE = 3;
struct _SHFILEOPSTRUCTW {
  uint32_t wFunc;        // only FO_DELETE is supported
  const wchar_t* pFrom;  // folder to work on
};
typedef _SHFILEOPSTRUCTW SHFILEOPSTRUCTW;

// pattern: folder + "/" + name pattern. Returns INVALID_HANDLE_VALUE when the
// folder is missing or nothing matches.
HANDLE FindFirstFile(const wchar_t* pattern, WIN32_FIND_DATA* data);
int FindNextFile(HANDLE handle, WIN32_FIND_DATA* data);
int FindClose(HANDLE handle);

// The caller's private temporary folder, created when missing. 1 / 0.
int GetTempPath(uint32_t capacity, wchar_t* buffer);
// folder + "/" + a new upper-case UUID; 0, or 4 with path unchanged.
int GetTempFilePath(std::wstring& path);
// Creates folder/prefixXXXXXX.tmp; out must hold 1000 characters. 1 / 0.
int GetTempFileName(const wchar_t* folder, const wchar_t* prefix, uint32_t unique, wchar_t* out);

int CreateDirectory(const wchar_t* path, void* securityAttributes);  // 1 / 0
int _wmkdir(const wchar_t* path);                                    // 0 / -1, errno
int SetCurrentDirectory(const wchar_t* path);                        // 1 / 0
// One level: files and empty subfolders, then the folder. 0 removed, -1 not.
int delete_dir_recursive(const wchar_t* path);
int DeleteDirectoryWithFiles(const wchar_t* path);
int SHFileOperationW(SHFILEOPSTRUCTW* request);

// Makes sure path is a folder of this user's alone (mode 0700, owned by the
// effective user, not a symbolic link), creating it when missing. A folder
// that another process created meanwhile is accepted when it passes the same
// checks.
bool EnsurePrivateFolder(const std::string& path);
