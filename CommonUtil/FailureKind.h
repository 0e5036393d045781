#pragma once
// The failure kinds that the model records in errno, by what they mean. The
// values are the C library's own; the interface maps each to its result code
// (AcResult), and a kind not listed here answers 8 there.
#include <cerrno>

#include "CommonUtil/EnvironmentFailures.h"
#include "CommonUtil/Logging.h"

namespace FailureKind {
constexpr int None = 0;
constexpr int InvalidParameter = EINVAL;           // 1: a parameter, key or file type
constexpr int FileNotOpened = ENOENT;              // 2
constexpr int NoData = ENODATA;                    // 3: a requested level has no data
constexpr int NotImplemented = ENOSYS;             // 6
constexpr int MetadataMissing = ENOEXEC;           // 25: missing, contradictory or damaged
constexpr int NoCurrentTile = ENOLCK;              // 27
constexpr int ThumbnailCompressed = EHOSTUNREACH;  // 29
constexpr int ReadFailed = EIO;                    // 8: the file would not give its bytes
constexpr int NoMemory = ENOMEM;                   // 8: a table the file asks for cannot be had
constexpr int TooLarge = EFBIG;                    // 8: bytes beyond what a 32-bit count carries
constexpr int CountTooLarge = EOVERFLOW;           // 8: a number of items beyond 32 bits
}  // namespace FailureKind

// Records kind as the calling thread's failure and answers false, so that a
// check reads `return RecordFailure(FailureKind::MetadataMissing);`.
inline bool RecordFailure(int kind) {
  errno = kind;
  return false;
}

// Records kind as a failure the environment caused, and answers false.
inline bool RecordEnvironmentFailure(int kind) {
  NoteEnvironmentFailure();
  return RecordFailure(kind);
}

// The same after logging why; the line names the calling function, as LOG_A
// does. Logging leaves errno alone, so the kind is what the caller sees.
#define ZYL_FAIL(kind, fmt, ...) ZYL_FAIL_AS(__func__, kind, fmt, ##__VA_ARGS__)
// The same under the name given, for a helper that speaks for the export or
// producer that called it (the interface's code keeps that name in acName).
#define ZYL_FAIL_AS(func, kind, fmt, ...) \
  (pw_flf(false, __FILE__, func, fmt, __LINE__, ##__VA_ARGS__), RecordFailure(kind))
