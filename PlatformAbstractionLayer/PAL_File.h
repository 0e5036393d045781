#pragma once
// Files named by wide paths, under the C runtime's and the Windows API's
// names. Every wide path and mode reaches the system as UTF-8; the path is
// passed on as given (no separator or case rewriting). Results follow each
// call's own convention, not its name: see the comment at each declaration.
#include <sys/stat.h>
#include <cstdint>
#include <cstdio>

#include "PlatformAbstractionLayer/PAL_Export.h"

// Share flags of _wfsopen and _wsopen_s; each maps to a non-blocking
// advisory whole-file lock.
constexpr int _SH_DENYRW = 0x10;  // exclusive
constexpr int _SH_DENYWR = 0x20;  // exclusive
constexpr int _SH_DENYRD = 0x30;  // exclusive
constexpr int _SH_DENYNO = 0x40;  // unlock
constexpr int _SH_SECURE = 0x80;  // shared

// Attribute values of GetFileAttributes.
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 128;
constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// fopen of the path; null for a null path or mode, with errno untouched.
FILE* PAL_OpenFile(const wchar_t* path, const wchar_t* mode);
// A regular file opened read-only as a binary stream, or null with errno.
// The open never waits: a FIFO or a device would hold an ordinary open until
// a writer or the device answers, so the path is opened without blocking and
// refused with EINVAL unless it names a regular file (a socket, which the
// system does not open at all, is refused the same way). Reads through the
// stream then block as usual.
FILE* PAL_OpenRegularFile(const wchar_t* path);
// Whether the path names something other than a folder: a file of any type
// (a FIFO or a device too), which opening may still refuse. False for a null
// path and for anything the system cannot see; errno is left as it was.
bool PAL_FileExists(const wchar_t* path);
// 1 for a null stream; else closes it and answers 0, or 1 with errno when
// the close failed (buffered bytes that could not be written).
int PAL_CloseFile(FILE* stream);

// stat64 of the path: 0, or -1 with errno.
int _wstat64(const wchar_t* path, struct stat64* status);

FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
// 0 when a stream was opened, else errno; the stream (or null) goes to *stream.
int _wfopen_s(FILE** stream, const wchar_t* path, const wchar_t* mode);
// UTF-8 path and mode. 22 for a null out stream; else 0 or errno.
int fopen_s(FILE** stream, const char* path, const char* mode);

// Opens and locks the file with the share flag's lock; null when either
// fails (no stream is left open). The lock is taken before a "w" mode
// empties the file, so a file that another holder has locked keeps its bytes.
FILE* _wfsopen(const wchar_t* path, const wchar_t* mode, int shareFlag);
// open(2) with the share flag's lock. 0 with the descriptor in *fd, or the
// failure's errno with *fd = -1 (no descriptor is left open).
int _wsopen_s(int* fd, const wchar_t* path, int openFlags, int shareFlag, int permissionMode);

// ftruncate: 0 or errno.
int _chsize_s(int fd, int64_t size);
// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL or INVALID_FILE_ATTRIBUTES.
uint32_t GetFileAttributes(const wchar_t* path);
// access(2): 0, or -1 with errno.
int _waccess(const wchar_t* path, int accessMode);
// remove(3) of a file or an empty folder: 0 when removed, 1 when not.
int DeleteFile(const wchar_t* path);
// remove(3): 0, or -1 with errno.
int _wremove(const wchar_t* path);
