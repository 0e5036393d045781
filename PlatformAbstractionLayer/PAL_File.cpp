#include "PlatformAbstractionLayer/PAL_File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <string>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

// Source lines that this layer reports under its source name "PAL".
constexpr int kLineFopenSNullStream = 2012;
constexpr int kLineSopenLockWithoutErrno = 2270;

// A null text becomes the empty text, which the system refuses as a missing path.
std::string ToSystemText(const wchar_t* text) { return text ? Utf16ToUtf8(std::wstring(text)) : std::string(); }

// The flock operation of a share flag, or -1 when the value is not one.
int LockOperationOf(int shareFlag) {
  switch (shareFlag) {
    case _SH_DENYRW:
    case _SH_DENYWR:
    case _SH_DENYRD: return LOCK_EX | LOCK_NB;
    case _SH_DENYNO: return LOCK_UN | LOCK_NB;
    case _SH_SECURE: return LOCK_SH | LOCK_NB;
    default: return -1;
  }
}

// Closes a descriptor without letting close(2) replace the errno that
// explains why it is being given up.
void CloseKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

// open(2) flags of an fopen mode; the truncation of "w" is left out so that
// it can follow the lock. false for a mode that fopen would refuse.
bool OpenFlagsOfMode(const std::string& mode, int& flags, bool& truncate) {
  if (mode.empty())
    return false;
  bool update = false;
  int extra = 0;
  for (size_t i = 1; i < mode.size() && mode[i] != ','; ++i) {
    if (mode[i] == '+')
      update = true;
    else if (mode[i] == 'x')
      extra |= O_EXCL;
    else if (mode[i] == 'e')
      extra |= O_CLOEXEC;
  }
  const int access = update ? O_RDWR : 0;
  truncate = false;
  switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w':
      flags = (update ? access : O_WRONLY) | O_CREAT;
      truncate = true;
      break;
    case 'a': flags = (update ? access : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return false;
  }
  flags |= extra;
  return true;
}

// Takes the share flag's lock on an open descriptor; on failure the
// descriptor is closed and errno tells why. An unknown flag is an
// unsupported case of the calling function: the descriptor is closed
// before it is raised.
bool LockOrClose(int fd, int shareFlag, const char* caller) {
  const int operation = LockOperationOf(shareFlag);
  if (operation < 0) {
    close(fd);
    pw_flf(false, __FILE__, caller, L"abort() called.", __LINE__);
    oldAbortCommonUtil();
  }
  if (flock(fd, operation) == 0)
    return true;
  CloseKeepingErrno(fd);
  return false;
}

}  // namespace

FILE* PAL_OpenFile(const wchar_t* path, const wchar_t* mode) {
  if (!path || !mode)
    return nullptr;
  return _wfopen(path, mode);
}

bool PAL_FileExists(const wchar_t* path) {
  if (!path)
    return false;
  const int saved = errno;
  struct stat status;
  const bool exists = stat(ToSystemText(path).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
  errno = saved;
  return exists;
}

FILE* PAL_OpenRegularFile(const wchar_t* path) {
  if (!path)
    return nullptr;
  const std::string systemPath = ToSystemText(path);
  const int fd = open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // What cannot be opened at all (a socket, a device without its driver)
    // is as much no regular file as what opens.
    struct stat status;
    if (stat(systemPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
      errno = EINVAL;
    return nullptr;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  FILE* stream = fdopen(fd, "rb");
  if (!stream)
    CloseKeepingErrno(fd);
  return stream;
}

int PAL_CloseFile(FILE* stream) {
  if (!stream)
    return 1;
  // A write stream's last bytes reach the file only here: a failed flush
  // is a failure, not a close.
  return fclose(stream) == 0 ? 0 : 1;
}

int _wstat64(const wchar_t* path, struct stat64* status) { return stat64(ToSystemText(path).c_str(), status); }

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  const std::string systemPath = ToSystemText(path);
  const std::string systemMode = ToSystemText(mode);
  return fopen(systemPath.c_str(), systemMode.c_str());
}

int _wfopen_s(FILE** stream, const wchar_t* path, const wchar_t* mode) {
  if (!stream)
    return EINVAL;
  *stream = _wfopen(path, mode);
  return *stream ? 0 : errno;
}

int fopen_s(FILE** stream, const char* path, const char* mode) {
  if (!stream) {
    PAL_InternalError("PAL", "fopen_s", kLineFopenSNullStream);
    return EINVAL;
  }
  *stream = fopen(path, mode);
  return *stream ? 0 : errno;
}

FILE* _wfsopen(const wchar_t* path, const wchar_t* mode, int shareFlag) {
  const std::string systemPath = ToSystemText(path);
  const std::string systemMode = ToSystemText(mode);
  int flags = 0;
  bool truncate = false;
  if (!OpenFlagsOfMode(systemMode, flags, truncate)) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = open(systemPath.c_str(), flags, 0666);
  if (fd < 0)
    return nullptr;
  if (!LockOrClose(fd, shareFlag, __func__))
    return nullptr;
  if (truncate && ftruncate(fd, 0) != 0) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  FILE* stream = fdopen(fd, systemMode.c_str());
  if (!stream)
    CloseKeepingErrno(fd);
  return stream;
}

int _wsopen_s(int* fd, const wchar_t* path, int openFlags, int shareFlag, int permissionMode) {
  if (!fd)
    return EINVAL;
  const std::string systemPath = ToSystemText(path);
  // Truncation waits for the lock, so a refused lock leaves the file whole.
  // A read-only O_TRUNC keeps the system's own meaning.
  const bool truncate = (openFlags & O_TRUNC) && (openFlags & O_ACCMODE) != O_RDONLY;
  if (truncate)
    openFlags &= ~O_TRUNC;
  errno = 0;
  *fd = open(systemPath.c_str(), openFlags, permissionMode);
  if (*fd < 0) {
    *fd = -1;
    return errno;
  }
  const int opened = *fd;
  *fd = -1;
  if (!LockOrClose(opened, shareFlag, __func__)) {
    ZYL_ASSERT(errno != 0, "PAL", kLineSopenLockWithoutErrno);
    return errno;
  }
  if (truncate && ftruncate(opened, 0) != 0) {
    CloseKeepingErrno(opened);
    return errno;
  }
  *fd = opened;
  return 0;
}

int _chsize_s(int fd, int64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno; }

uint32_t GetFileAttributes(const wchar_t* path) {
  struct stat status;
  if (stat(ToSystemText(path).c_str(), &status) != 0)
    return INVALID_FILE_ATTRIBUTES;
  return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

int _waccess(const wchar_t* path, int accessMode) { return access(ToSystemText(path).c_str(), accessMode); }

int DeleteFile(const wchar_t* path) { return remove(ToSystemText(path).c_str()) == 0 ? 0 : 1; }

int _wremove(const wchar_t* path) { return remove(ToSystemText(path).c_str()); }
