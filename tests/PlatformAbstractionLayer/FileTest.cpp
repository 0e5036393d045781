#include "PlatformAbstractionLayer/PAL_File.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "ScopedHome.h"
#include "TestSupport.h"

namespace {

// Open descriptors of this process; a call that leaks one changes it.
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d))
      ++count;
    closedir(d);
  }
  return count;
}

// A descriptor on path holding a lock of the given kind, released at the end.
class HeldLock {
public:
  HeldLock(const std::string& path, int kind) : fd_(open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, kind | LOCK_NB), 0);
  }
  ~HeldLock() { close(fd_); }
private:
  int fd_;
};

class FileTest : public ::testing::Test {
protected:
  std::string Make(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    testsupport::WriteFile(path, bytes);
    return path;
  }
  testsupport::TempDir dir_;
};

}  // namespace

TEST_F(FileTest, OpenAndCloseByWidePath) {
  const std::string path = Make("a.bin", "hello");
  errno = 1234;
  EXPECT_EQ(PAL_OpenFile(nullptr, L"rb"), nullptr);
  EXPECT_EQ(PAL_OpenFile(ToWide(path).c_str(), nullptr), nullptr);
  EXPECT_EQ(errno, 1234);

  errno = 0;
  EXPECT_EQ(PAL_OpenFile(ToWide(dir_.File("missing")).c_str(), L"rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);

  FILE* f = PAL_OpenFile(ToWide(path).c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ftello(f), 0);
  char buf[5];
  EXPECT_EQ(fread(buf, 1, 5, f), 5u);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(PAL_CloseFile(f), 0);
  EXPECT_EQ(PAL_CloseFile(nullptr), 1);

  // Bytes that cannot be written when the stream is closed make it fail.
  FILE* full = PAL_OpenFile(L"/dev/full", L"w");
  ASSERT_NE(full, nullptr);
  fputs("lost", full);
  errno = 0;
  EXPECT_EQ(PAL_CloseFile(full), 1);
  EXPECT_EQ(errno, ENOSPC);
}

// Only a regular file gives a stream; nothing else is waited for, and no
// descriptor is left behind. The stream itself reads blocking.
TEST_F(FileTest, RegularFileOpenRefusesOtherFilesWithoutWaiting) {
  const std::string path = Make("r.bin", "bytes");
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  testsupport::MakeSocketFile(dir_.File("socket"));
  const struct {
    std::string path;
    int errnoAfter;
  } cases[] = {
      {path, 0},
      {dir_.File("missing"), ENOENT},
      {dir_.File("fifo"), EINVAL},
      {dir_.Path(), EINVAL},
      {"/dev/zero", EINVAL},
      {dir_.File("socket"), EINVAL},  // the system opens no socket at all
  };
  const int descriptors = OpenDescriptorCount();
  for (const auto& c : cases) {
    errno = 0;
    FILE* f = PAL_OpenRegularFile(ToWide(c.path).c_str());
    EXPECT_EQ(errno, c.errnoAfter) << c.path;
    EXPECT_EQ(f != nullptr, c.errnoAfter == 0) << c.path;
    if (f == nullptr)
      continue;
    EXPECT_EQ(fcntl(fileno(f), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
    EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    char buf[5];
    EXPECT_EQ(fread(buf, 1, 5, f), 5u);
    EXPECT_EQ(std::string(buf, 5), "bytes");
    EXPECT_EQ(PAL_CloseFile(f), 0);
  }
  EXPECT_EQ(PAL_OpenRegularFile(nullptr), nullptr);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// What a lookup of a file by name finds: anything but a folder, whether it
// can then be opened or not. The caller's errno survives the look.
TEST_F(FileTest, AFileExistsUnlessItIsMissingOrAFolder) {
  const std::string path = Make("e.bin", "bytes");
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  testsupport::MakeSocketFile(dir_.File("socket"));
  ASSERT_EQ(symlink(path.c_str(), dir_.File("link").c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("missing").c_str(), dir_.File("dangling").c_str()), 0);
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {path, true},        {dir_.File("link"), true},     {dir_.File("fifo"), true}, {dir_.File("socket"), true},
      {"/dev/null", true}, {dir_.File("missing"), false}, {dir_.Path(), false},      {dir_.File("dangling"), false},
      {"", false},
  };
  for (const auto& c : cases) {
    errno = EDOM;
    EXPECT_EQ(PAL_FileExists(ToWide(c.path).c_str()), c.exists) << c.path;
    EXPECT_EQ(errno, EDOM) << c.path;
  }
  EXPECT_FALSE(PAL_FileExists(nullptr));
}

// Wide paths reach the system as UTF-8.
TEST_F(FileTest, NonAsciiPathIsUtf8OnDisk) {
  const std::wstring wide = ToWide(dir_.Path()) + L"/\u00e9t\u00e9-\u65e5\u672c-\U0001F600.bin";
  FILE* f = _wfopen(wide.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fputs("abc", f);
  EXPECT_EQ(PAL_CloseFile(f), 0);
  EXPECT_EQ(testsupport::ReadFile(dir_.Path() + "/\xC3\xA9t\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.bin"),
            "abc");
  struct stat64 st;
  ASSERT_EQ(_wstat64(wide.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3);
  EXPECT_EQ(_waccess(wide.c_str(), R_OK), 0);

  // A path with no UTF-8 form (a lone surrogate) names no file.
  ScopedHome home;  // no halt marker: soft failures only log
  const std::wstring unconvertible = ToWide(dir_.Path()) + L"/\xD800";
  errno = 0;
  EXPECT_EQ(PAL_OpenFile(unconvertible.c_str(), L"rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(GetFileAttributes(unconvertible.c_str()), 0xFFFFFFFFu);
}

TEST_F(FileTest, StatAccessAndAttributes) {
  const std::string file = Make("f", "12345");
  const std::wstring missing = ToWide(dir_.File("missing"));
  struct stat64 st;
  ASSERT_EQ(_wstat64(ToWide(file).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5);
  errno = 0;
  EXPECT_EQ(_wstat64(missing.c_str(), &st), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(_waccess(missing.c_str(), F_OK), -1);
  EXPECT_EQ(errno, ENOENT);

  EXPECT_EQ(GetFileAttributes(ToWide(file).c_str()), 128u);
  EXPECT_EQ(GetFileAttributes(ToWide(dir_.Path()).c_str()), 16u);
  EXPECT_EQ(GetFileAttributes(missing.c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(GetFileAttributes(nullptr), 0xFFFFFFFFu);
}

TEST_F(FileTest, DeleteFileAndRemove) {
  const std::string file = Make("f", "x");
  EXPECT_EQ(DeleteFile(ToWide(file).c_str()), 0);
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_EQ(DeleteFile(ToWide(file).c_str()), 1);

  const std::string empty = dir_.File("empty");
  const std::string full = dir_.File("full");
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
  testsupport::WriteFile(full + "/inside", "y");
  EXPECT_EQ(_wremove(ToWide(empty).c_str()), 0);
  EXPECT_NE(access(empty.c_str(), F_OK), 0);
  EXPECT_EQ(_wremove(ToWide(full).c_str()), -1);
  EXPECT_EQ(access(full.c_str(), F_OK), 0);
  EXPECT_EQ(DeleteFile(ToWide(full).c_str()), 1);
}

TEST_F(FileTest, OpenVariantsReportThroughResults) {
  const std::string file = Make("f", "abc");
  FILE* f = reinterpret_cast<FILE*>(1);
  EXPECT_EQ(_wfopen_s(&f, ToWide(dir_.File("missing")).c_str(), L"rb"), ENOENT);
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(_wfopen_s(&f, ToWide(file).c_str(), L"rb"), 0);
  EXPECT_EQ(PAL_CloseFile(f), 0);

  ASSERT_EQ(fopen_s(&f, file.c_str(), "rb"), 0);
  EXPECT_EQ(PAL_CloseFile(f), 0);
  EXPECT_EQ(fopen_s(&f, dir_.File("missing").c_str(), "rb"), ENOENT);

  ScopedHome home;  // no halt marker: soft failures only log
  const int before = OpenDescriptorCount();
  EXPECT_EQ(fopen_s(nullptr, file.c_str(), "rb"), 22);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// A refused lock leaves the file as it was: "w" must not empty a file that
// another holder has locked, and no descriptor stays behind.
TEST_F(FileTest, ShareOpenLocksBeforeTruncating) {
  const std::string file = Make("locked", "precious bytes");
  const std::wstring wide = ToWide(file);
  {
    HeldLock other(file, LOCK_EX);
    const int before = OpenDescriptorCount();
    for (int flag : {_SH_DENYRW, _SH_DENYWR, _SH_DENYRD, _SH_SECURE}) {
      SCOPED_TRACE(flag);
      errno = 0;
      EXPECT_EQ(_wfsopen(wide.c_str(), L"w", flag), nullptr);
      EXPECT_EQ(errno, EWOULDBLOCK);
      int fd = 7;
      EXPECT_EQ(_wsopen_s(&fd, wide.c_str(), O_WRONLY | O_TRUNC, flag, 0600), EWOULDBLOCK);
      EXPECT_EQ(fd, -1);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(testsupport::ReadFile(file), "precious bytes");

    // Deny-none asks for no lock and so opens.
    FILE* f = _wfsopen(wide.c_str(), L"rb", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PAL_CloseFile(f), 0);
  }
  // Unlocked, "w" empties the file once its own lock is held.
  FILE* f = _wfsopen(wide.c_str(), L"w", _SH_DENYRW);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(testsupport::ReadFile(file), "");
  fputs("new", f);
  EXPECT_EQ(PAL_CloseFile(f), 0);
  EXPECT_EQ(testsupport::ReadFile(file), "new");
}

TEST_F(FileTest, ShareOpenModesAndLocksHeld) {
  const std::string file = Make("f", "abc");
  const std::wstring wide = ToWide(file);
  FILE* appending = _wfsopen(wide.c_str(), L"a", _SH_DENYWR);
  ASSERT_NE(appending, nullptr);
  // The stream's exclusive lock excludes a second opener, also in-process.
  EXPECT_EQ(_wfsopen(wide.c_str(), L"rb", _SH_DENYWR), nullptr);
  fputs("def", appending);
  EXPECT_EQ(PAL_CloseFile(appending), 0);
  EXPECT_EQ(testsupport::ReadFile(file), "abcdef");

  // Shared locks admit each other.
  FILE* first = _wfsopen(wide.c_str(), L"r+", _SH_SECURE);
  ASSERT_NE(first, nullptr);
  FILE* second = _wfsopen(wide.c_str(), L"rb", _SH_SECURE);
  ASSERT_NE(second, nullptr);
  char buf[3];
  EXPECT_EQ(fread(buf, 1, 3, first), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(PAL_CloseFile(second), 0);
  EXPECT_EQ(PAL_CloseFile(first), 0);

  errno = 0;
  EXPECT_EQ(_wfsopen(ToWide(dir_.File("missing")).c_str(), L"rb", _SH_DENYNO), nullptr);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(_wfsopen(wide.c_str(), L"q", _SH_DENYNO), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(FileTest, UnknownShareFlagRaisesWithoutLeaking) {
  const std::string file = Make("f", "keep");
  const std::wstring wide = ToWide(file);
  const int before = OpenDescriptorCount();
  for (int flag : {0, 0x05, 0x50, 0x60, 0x70, 0x11, 0x90}) {
    SCOPED_TRACE(flag);
    EXPECT_THROW(_wfsopen(wide.c_str(), L"w", flag), CInternalError);
    int fd = 7;
    EXPECT_THROW(_wsopen_s(&fd, wide.c_str(), O_RDWR | O_TRUNC, flag, 0600), CInternalError);
    EXPECT_EQ(fd, -1);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_EQ(testsupport::ReadFile(file), "keep");
}

TEST_F(FileTest, DescriptorOpenAndResize) {
  int fd = 7;
  EXPECT_EQ(_wsopen_s(&fd, ToWide(dir_.File("missing")).c_str(), O_RDONLY, _SH_DENYNO, 0), ENOENT);
  EXPECT_EQ(fd, -1);

  const std::string file = Make("f", "abcdef");
  ASSERT_EQ(_wsopen_s(&fd, ToWide(file).c_str(), O_RDWR, _SH_DENYRW, 0), 0);
  ASSERT_GE(fd, 0);
  // The descriptor holds its exclusive lock.
  const int probe = open(file.c_str(), O_RDONLY);
  EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0);
  close(probe);

  EXPECT_EQ(_chsize_s(fd, 0), 0);
  EXPECT_EQ(testsupport::ReadFile(file), "");
  EXPECT_EQ(_chsize_s(fd, 4), 0);
  EXPECT_EQ(testsupport::ReadFile(file), std::string(4, '\0'));
  EXPECT_EQ(_chsize_s(fd, -1), EINVAL);
  close(fd);

  // With the lock held by nobody else, O_TRUNC empties the file.
  testsupport::WriteFile(file, "xyz");
  ASSERT_EQ(_wsopen_s(&fd, ToWide(file).c_str(), O_WRONLY | O_TRUNC, _SH_DENYWR, 0), 0);
  EXPECT_EQ(testsupport::ReadFile(file), "");
  close(fd);
}
