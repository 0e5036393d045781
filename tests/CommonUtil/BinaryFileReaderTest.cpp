#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/FailureKind.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "TestSupport.h"

using CommonUtil::CBinaryFileReader;
namespace Dir = CommonUtil::BfrSeekDirection;

namespace {

std::string AssertionText(int line) { return "Assertion failed: file BinaryFileReader, line " + std::to_string(line); }

#define EXPECT_ASSERTION(line, stmt) EXPECT_EQ(testsupport::InternalErrorText([&] { stmt; }), AssertionText(line))

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

class BinaryFileReaderTest : public ::testing::Test {
protected:
  // A reader on a file holding bytes; errno after construction is kept.
  CBinaryFileReader& Open(const std::string& bytes, const std::string& name = "f.bin") {
    path_ = dir_.File(name);
    testsupport::WriteFile(path_, bytes);
    reader_ = std::make_unique<CBinaryFileReader>(ToWide(path_), false);
    openErrno_ = errno;
    return *reader_;
  }
  testsupport::TempDir dir_;
  std::string path_;
  std::unique_ptr<CBinaryFileReader> reader_;
  int openErrno_ = -1;
};

// Eight bytes 00 01 .. 07.
const std::string kEight = Bytes({0, 1, 2, 3, 4, 5, 6, 7});

}  // namespace

TEST_F(BinaryFileReaderTest, OpensWithSizeAndClearedErrno) {
  errno = EIO;
  CBinaryFileReader& r = Open(kEight);
  EXPECT_EQ(openErrno_, 0);
  EXPECT_EQ(r.FileSize(), 8u);
  EXPECT_EQ(r.GetCurrentOffset(), 0u);
  EXPECT_EQ(r.FileName(), ToWide(path_));
}

TEST_F(BinaryFileReaderTest, BackslashesBecomeSlashes) {
  testsupport::WriteFile(dir_.File("a.bin"), "xyz");
  std::wstring backslashed = ToWide(dir_.Path());
  for (auto& c : backslashed)
    if (c == L'/')
      c = L'\\';
  CBinaryFileReader r(backslashed + L"\\a.bin", false);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(r.FileName(), ToWide(dir_.File("a.bin")));
  EXPECT_EQ(r.FileSize(), 3u);
}

// Log lines handed to the platform's log hook while it is alive.
class LogRecorder {
public:
  LogRecorder() { PAL_SetLogObserver(&LogRecorder::Record, this); }
  ~LogRecorder() { PAL_SetLogObserver(nullptr, nullptr); }
  std::vector<std::pair<int, std::wstring>> lines;
private:
  static void Record(void* self, bool, int, const wchar_t* message, const wchar_t*, int line) {
    static_cast<LogRecorder*>(self)->lines.emplace_back(line, message ? message : L"");
  }
};

TEST_F(BinaryFileReaderTest, MissingFileLogsAndLeavesReaderClosed) {
  const std::wstring missing = ToWide(dir_.File("missing.bin"));
  LogRecorder log;
  const unsigned long before = EnvironmentFailureCount();
  std::string error = testsupport::InternalErrorText([&] {
    CBinaryFileReader r(missing, false);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(EnvironmentFailureCount(), before + 1) << "the system's reason, which may pass";
    unsigned char b[1];
    EXPECT_FALSE(r.ReadData(b, 1, 0));
    EXPECT_FALSE(r.ReadAt(b, 1, 0));
    EXPECT_TRUE(r.CloseFile());
    EXPECT_EQ(r.FileSize(), 0u);
  });
  EXPECT_EQ(error, "");
  // Other lines (the first conversion's own note) may come between.
  std::vector<std::pair<int, std::wstring>> reader;
  for (const auto& l : log.lines)
    if (l.first == 37 || l.first == 38)
      reader.push_back(l);
  const std::vector<std::pair<int, std::wstring>> expected = {{37, L"Error in Opening file:"},
                                                              {38, L"File=" + missing + L"\n"}};
  EXPECT_EQ(reader, expected);
}

TEST_F(BinaryFileReaderTest, TrueModeIsRefusedBeforeOpening) {
  testsupport::WriteFile(dir_.File("a.bin"), "x");
  EXPECT_ASSERTION(31, CBinaryFileReader(ToWide(dir_.File("a.bin")), true));
}

TEST_F(BinaryFileReaderTest, ReadDataBoundsAndPositions) {
  CBinaryFileReader& r = Open(kEight);
  unsigned char buf[16] = {};

  // Refused calls read nothing and leave the position.
  EXPECT_FALSE(r.ReadData(nullptr, 1, 0));
  EXPECT_FALSE(r.ReadData(buf, 0, 0));
  EXPECT_FALSE(r.ReadData(buf, 1, 9));
  EXPECT_FALSE(r.ReadData(buf, 1, UINT64_MAX));
  EXPECT_EQ(r.GetCurrentOffset(), 0u);

  // Offset 0 is the current position, not the start.
  ASSERT_TRUE(r.ReadData(buf, 2, 0));
  ASSERT_TRUE(r.ReadData(buf, 2, 0));
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[1], 3);

  // An absolute offset moves there first.
  ASSERT_TRUE(r.ReadData(buf, 3, 5));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), Bytes({5, 6, 7}));
  EXPECT_EQ(r.GetCurrentOffset(), 8u);

  // The last bytes read; one more is past the end, also far past it.
  ASSERT_TRUE(r.Seek(0, Dir::FromStart));
  EXPECT_TRUE(r.ReadData(buf, 8, 0));
  EXPECT_ASSERTION(117, r.ReadData(buf, 8, 1));
  EXPECT_ASSERTION(117, r.ReadData(buf, 1, 8));
  EXPECT_ASSERTION(117, r.ReadData(buf, UINT32_MAX, 7));
  for (size_t i = 8; i < sizeof buf; ++i)
    EXPECT_EQ(buf[i], 0) << "wrote past the asked size";
}

TEST_F(BinaryFileReaderTest, SeekBounds) {
  CBinaryFileReader& r = Open(kEight);
  EXPECT_TRUE(r.Seek(7, Dir::FromStart));
  EXPECT_EQ(r.GetCurrentOffset(), 7u);
  EXPECT_ASSERTION(135, r.Seek(8, Dir::FromStart));
  EXPECT_ASSERTION(135, r.Seek(UINT64_MAX, Dir::FromCurrent));
  EXPECT_ASSERTION(157, r.Seek(0, Dir::FromEnd));

  // From the current position: landing on the end is allowed, passing it
  // is refused without moving.
  ASSERT_TRUE(r.Seek(3, Dir::FromStart));
  EXPECT_FALSE(r.Seek(6, Dir::FromCurrent));
  EXPECT_EQ(r.GetCurrentOffset(), 3u);
  EXPECT_TRUE(r.Seek(5, Dir::FromCurrent));
  EXPECT_EQ(r.GetCurrentOffset(), 8u);

  // A direction outside the enumeration moves nothing and says so.
  ASSERT_TRUE(r.Seek(2, Dir::FromStart));
  EXPECT_FALSE(r.Seek(1, static_cast<Dir::E1>(3)));
  EXPECT_EQ(r.GetCurrentOffset(), 2u);
}

TEST_F(BinaryFileReaderTest, EmptyFileRefusesEverySeekAndRead) {
  CBinaryFileReader& r = Open("");
  EXPECT_EQ(openErrno_, 0);
  EXPECT_ASSERTION(135, r.Seek(0, Dir::FromStart));
  EXPECT_ASSERTION(135, r.Seek(0, Dir::FromCurrent));
  unsigned char b[1];
  EXPECT_ASSERTION(117, r.ReadData(b, 1, 0));
  EXPECT_FALSE(r.ReadAt(b, 1, 1));
  EXPECT_ASSERTION(117, r.ReadAt(b, 1, 0));
  EXPECT_ASSERTION(224, r.ReadUInt32());
}

TEST_F(BinaryFileReaderTest, TypedReadsAreLittleEndianAndSigned) {
  double d = -2.5;
  float f = 1.25f;
  std::string bytes = Bytes({0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF});
  bytes.append(reinterpret_cast<const char*>(&d), 8);
  bytes.append(reinterpret_cast<const char*>(&f), 4);
  bytes += Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  CBinaryFileReader& r = Open(bytes);
  EXPECT_EQ(r.ReadUInt32(), 0x04030201u);
  EXPECT_EQ(r.ReadChar(), -1);
  ASSERT_TRUE(r.Seek(4, Dir::FromStart));
  EXPECT_EQ(r.ReadUInt16(), 65535);
  ASSERT_TRUE(r.Seek(4, Dir::FromStart));
  EXPECT_EQ(r.ReadInt16(), -1);
  ASSERT_TRUE(r.Seek(4, Dir::FromStart));
  EXPECT_EQ(r.ReadShort(), -1);
  ASSERT_TRUE(r.Seek(7, Dir::FromStart));
  EXPECT_EQ(r.ReadDouble(), -2.5);
  EXPECT_EQ(r.ReadFloat(), 1.25f);
  const uint64_t at = r.GetCurrentOffset();
  EXPECT_EQ(r.ReadInt64(), -2);
  ASSERT_TRUE(r.Seek(at, Dir::FromStart));
  EXPECT_EQ(r.ReadUInt64(), 0xFFFFFFFFFFFFFFFEull);
  ASSERT_TRUE(r.Seek(at, Dir::FromStart));
  EXPECT_EQ(r.ReadInt32(), -2);
  EXPECT_EQ(r.ReadDword(), 0xFFFFFFFFu);
  EXPECT_EQ(r.GetCurrentOffset(), bytes.size());
}

// Every typed read: its width and its lines for a closed reader and for a
// read past the end. Exactly the width left answers; one byte less raises.
TEST_F(BinaryFileReaderTest, TypedReadsCheckOpenAndEnd) {
  struct Case {
    const char* name;
    unsigned width;
    int closedLine, pastEndLine;
    std::function<void(CBinaryFileReader&)> read;
  };
  const std::vector<Case> cases = {
      {"ReadChar", 1, 169, 170, [](CBinaryFileReader& r) { r.ReadChar(); }},
      {"ReadShort", 2, 178, 179, [](CBinaryFileReader& r) { r.ReadShort(); }},
      {"ReadInt16", 2, 187, 188, [](CBinaryFileReader& r) { r.ReadInt16(); }},
      {"ReadInt32", 4, 196, 197, [](CBinaryFileReader& r) { r.ReadInt32(); }},
      {"ReadInt64", 8, 205, 206, [](CBinaryFileReader& r) { r.ReadInt64(); }},
      {"ReadUInt16", 2, 214, 215, [](CBinaryFileReader& r) { r.ReadUInt16(); }},
      {"ReadUInt32", 4, 223, 224, [](CBinaryFileReader& r) { r.ReadUInt32(); }},
      {"ReadUInt64", 8, 232, 233, [](CBinaryFileReader& r) { r.ReadUInt64(); }},
      {"ReadFloat", 4, 241, 242, [](CBinaryFileReader& r) { r.ReadFloat(); }},
      {"ReadDouble", 8, 250, 251, [](CBinaryFileReader& r) { r.ReadDouble(); }},
      {"ReadDword", 4, 259, 260, [](CBinaryFileReader& r) { r.ReadDword(); }},
  };
  const std::string bytes(9, '\x5A');
  CBinaryFileReader& r = Open(bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(r.Seek(9 - c.width, Dir::FromStart));
    EXPECT_EQ(testsupport::InternalErrorText([&] { c.read(r); }), "");
    EXPECT_EQ(r.GetCurrentOffset(), 9u);
    ASSERT_TRUE(r.Seek(9 - c.width, Dir::FromStart));
    ASSERT_TRUE(r.Seek(1, Dir::FromCurrent));
    EXPECT_EQ(testsupport::InternalErrorText([&] { c.read(r); }), AssertionText(c.pastEndLine));
  }
  EXPECT_TRUE(r.CloseFile());
  EXPECT_TRUE(r.CloseFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testsupport::InternalErrorText([&] { c.read(r); }), AssertionText(c.closedLine));
  }
  unsigned char b[1];
  EXPECT_FALSE(r.ReadData(b, 1, 0));
  EXPECT_FALSE(r.Seek(0, Dir::FromStart));
  EXPECT_ASSERTION(268, r.GetCurrentOffset());
}

// The recorded size promises bytes that a file cut short after the open no
// longer holds: every kind of read says so instead of handing out less. The
// stream's reads raise; a read by position answers false, a failed read
// rather than a broken precondition, and still reads what the file holds.
// Bytes within the recorded size that no longer arrive are the
// environment's failure, counted as such; a read past the recorded size is
// the caller's (the file's claim), and is not.
TEST_F(BinaryFileReaderTest, FileCutShortAfterOpenRaisesNotRead) {
  CBinaryFileReader& r = Open(kEight);
  ASSERT_EQ(truncate(path_.c_str(), 2), 0);
  unsigned char buf[8];
  const unsigned long before = EnvironmentFailureCount();
  EXPECT_ASSERTION(119, r.ReadData(buf, 8, 0));
  EXPECT_FALSE(r.ReadAt(buf, 4, 1));
  EXPECT_FALSE(r.ReadAt(buf, 1, 2));
  EXPECT_EQ(EnvironmentFailureCount(), before + 3);
  EXPECT_TRUE(r.ReadAt(buf, 2, 0));
  EXPECT_ASSERTION(117, r.ReadAt(buf, 2, 7));
  EXPECT_EQ(EnvironmentFailureCount(), before + 3);
  ASSERT_TRUE(r.Seek(4, Dir::FromStart));
  EXPECT_ASSERTION(226, r.ReadUInt32());
  EXPECT_EQ(EnvironmentFailureCount(), before + 4);
}

TEST_F(BinaryFileReaderTest, FileSizeInitAsksAgainWithoutChangingRecordedSize) {
  CBinaryFileReader& r = Open(kEight);
  testsupport::WriteFile(path_, kEight + kEight);
  uint64_t size = 0;
  EXPECT_TRUE(r.FileSize_init(size));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(r.FileSize(), 8u);
  ASSERT_EQ(unlink(path_.c_str()), 0);
  size = 99;
  EXPECT_FALSE(r.FileSize_init(size));
  EXPECT_EQ(size, 99u);
}

TEST_F(BinaryFileReaderTest, ReadAtIsAbsoluteAndKeepsThePosition) {
  CBinaryFileReader& r = Open(kEight);
  unsigned char buf[8] = {};
  ASSERT_TRUE(r.Seek(6, Dir::FromStart));
  ASSERT_TRUE(r.ReadAt(buf, 3, 0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), Bytes({0, 1, 2}));
  ASSERT_TRUE(r.ReadAt(buf, 8, 0));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), kEight);
  EXPECT_EQ(r.GetCurrentOffset(), 6u);
  EXPECT_EQ(r.ReadUInt16(), 0x0706);

  EXPECT_FALSE(r.ReadAt(nullptr, 1, 0));
  EXPECT_FALSE(r.ReadAt(buf, 0, 0));
  EXPECT_FALSE(r.ReadAt(buf, 1, 9));
  EXPECT_ASSERTION(117, r.ReadAt(buf, 1, 8));
  EXPECT_ASSERTION(117, r.ReadAt(buf, 2, 7));
  EXPECT_ASSERTION(117, r.ReadAt(buf, SIZE_MAX, 1));
}

// Large reads land whole in the caller's buffer while other threads read
// other files, and while several threads share one reader's ReadAt.
TEST_F(BinaryFileReaderTest, ParallelReadersReadTheirOwnBytes) {
  constexpr size_t kSize = 3 * 1024 * 1024 + 17;
  std::vector<std::unique_ptr<CBinaryFileReader>> readers;
  std::vector<std::string> contents;
  for (int i = 0; i < 4; ++i) {
    std::string bytes(kSize, '\0');
    for (size_t k = 0; k < kSize; ++k)
      bytes[k] = static_cast<char>((k * 31 + i * 7) & 0xFF);
    const std::string path = dir_.File("p" + std::to_string(i));
    testsupport::WriteFile(path, bytes);
    readers.push_back(std::make_unique<CBinaryFileReader>(ToWide(path), false));
    contents.push_back(std::move(bytes));
  }
  std::vector<int> good(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      CBinaryFileReader& r = *readers[t % 4];
      const std::string& expect = contents[t % 4];
      std::vector<unsigned char> buf(kSize);
      int ok = 1;
      for (int round = 0; round < 5; ++round) {
        const uint64_t off = 1 + (round * 4099u + t) % 1000;
        const size_t len = kSize - off;
        if (t < 4) {
          // The only user of its reader's position.
          ok &= r.ReadData(buf.data(), static_cast<uint32_t>(len), off);
          ok &= std::memcmp(buf.data(), expect.data() + off, len) == 0;
        } else {
          ok &= r.ReadAt(buf.data(), len, off);
          ok &= std::memcmp(buf.data(), expect.data() + off, len) == 0;
        }
      }
      good[t] = ok;
    });
  }
  for (auto& th : threads)
    th.join();
  for (int t = 0; t < 8; ++t)
    EXPECT_EQ(good[t], 1) << "thread " << t;
}

// Only regular files are opened, and the open never waits: a FIFO without
// a writer would otherwise hold the caller for good.
TEST_F(BinaryFileReaderTest, OnlyRegularFilesOpenAndNoneIsWaitedFor) {
  testsupport::WriteFile(dir_.File("target.bin"), kEight);
  ASSERT_EQ(symlink(dir_.File("target.bin").c_str(), dir_.File("link.bin").c_str()), 0);
  ASSERT_EQ(mkfifo(dir_.File("fifo.bin").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir_.File("folder.bin").c_str(), 0700), 0);
  testsupport::MakeSocketFile(dir_.File("socket.bin"));
  const struct {
    std::string path;
    int errnoAfter;
    uint64_t size;
  } cases[] = {
      {dir_.File("link.bin"), 0, 8},  // a link to a regular file is that file
      {dir_.File("fifo.bin"), EINVAL, 0}, {dir_.File("folder.bin"), EINVAL, 0},
      {"/dev/null", EINVAL, 0},           {dir_.File("socket.bin"), EINVAL, 0},
  };
  for (const auto& c : cases) {
    LogRecorder log;
    const unsigned long before = EnvironmentFailureCount();
    CBinaryFileReader r(ToWide(c.path), false);
    EXPECT_EQ(errno, c.errnoAfter) << c.path;
    EXPECT_EQ(EnvironmentFailureCount(), before) << c.path << ": what is there is the file's own verdict";
    EXPECT_EQ(r.FileSize(), c.size) << c.path;
    unsigned char b[8] = {};
    EXPECT_EQ(r.ReadAt(b, 8, 0), c.errnoAfter == 0) << c.path;
    EXPECT_EQ(r.ReadData(b, 8, 0), c.errnoAfter == 0) << c.path;
    const bool logged = std::find(log.lines.begin(), log.lines.end(),
                                  std::make_pair(37, std::wstring(L"Error in Opening file:"))) != log.lines.end();
    EXPECT_EQ(logged, c.errnoAfter != 0) << c.path;
  }
}

// ReadUpTo hands out what the recorded size and the file still hold and
// never raises: it is what C code reads through.
TEST_F(BinaryFileReaderTest, ReadUpToStopsAtTheRecordedSizeAndWhereTheFileEnds) {
  CBinaryFileReader& r = Open(kEight);
  const struct {
    size_t size;
    uint64_t offset;
    std::string bytes;
  } cases[] = {
      {8, 0, kEight}, {3, 2, Bytes({2, 3, 4})}, {100, 5, Bytes({5, 6, 7})},  // cut at the recorded size
      {1, 8, ""},     {1, UINT64_MAX, ""},      {SIZE_MAX, 7, Bytes({7})},  {0, 0, ""},
  };
  for (const auto& c : cases) {
    std::string buf(8, '\x55');
    const size_t got = r.ReadUpTo(reinterpret_cast<unsigned char*>(&buf[0]), c.size, c.offset);
    EXPECT_EQ(buf.substr(0, got), c.bytes) << c.size << " at " << c.offset;
  }
  EXPECT_EQ(r.ReadUpTo(nullptr, 4, 0), 0u);
  EXPECT_EQ(r.GetCurrentOffset(), 0u);

  unsigned char buf[16] = {};
  testsupport::WriteFile(path_, kEight + kEight);  // grown: still the recorded 8
  EXPECT_EQ(r.ReadUpTo(buf, 16, 4), 4u);
  ASSERT_EQ(truncate(path_.c_str(), 6), 0);  // shrunk below the recorded size
  EXPECT_EQ(r.ReadUpTo(buf, 8, 0), 6u);
  EXPECT_EQ(r.ReadUpTo(buf, 2, 6), 0u);

  r.CloseFile();
  EXPECT_EQ(r.ReadUpTo(buf, 4, 0), 0u);
}
