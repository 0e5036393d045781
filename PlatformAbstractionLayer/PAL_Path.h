#pragma once
// Path text of the Windows shell and C runtime on wide paths. Slash and
// backslash both separate; texts written back use slashes.
#include <cstdint>
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"

int PathIsUNC(const wchar_t* path);
const wchar_t* PathFindFileName(const wchar_t* path);
wchar_t* PathFindFileName(wchar_t* path);
void PathRemoveExtension(wchar_t* path);
int PathRemoveFileSpec(wchar_t* path);
wchar_t* PathRemoveBackslashW(wchar_t* path);
// Absolute path with links, "." and ".." resolved; out, or null.
wchar_t* _wfullpath(wchar_t* out, const wchar_t* path, int capacity);
// Length written, or length needed with terminator when capacity is short.
uint32_t GetFullPathName(const wchar_t* path, uint32_t capacity, wchar_t* out, wchar_t** filePart);

// The resolved absolute form of a UTF-8 path, or false.
bool ResolvePath(const std::string& path, std::string& resolved);
