#include "CommonUtil/BinaryFileReader.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_File.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the reader hands out stored little-endian values as they are");

namespace CommonUtil {

namespace {
constexpr const char* kSource = "BinaryFileReader";

// The most one read(2) call transfers on Linux.
constexpr size_t kMaxSingleRead = 0x7ffff000;

// True when size bytes starting at position stay within fileSize; no sum
// that could wrap is formed.
bool FitsWithin(uint64_t position, uint64_t size, uint64_t fileSize) {
  return position <= fileSize && size <= fileSize - position;
}
}  // namespace

CBinaryFileReader::CBinaryFileReader(std::wstring path, bool mode) {
  errno = 0;
  std::replace(path.begin(), path.end(), L'\\', L'/');
  m_Path = std::move(path);
  m_Mode = mode;
  ZYL_ASSERT(!mode, kSource, 31);
  if (OpenFile()) {
    // The size of the file that was opened, whatever the path names by now.
    struct stat64 status;
    if (fstat64(m_Fd, &status) == 0) {
      m_FileSize = static_cast<uint64_t>(status.st_size);
      // Creators judge the reader by errno alone; what the library calls
      // left behind on the way to a good open is no failure.
      errno = 0;
    } else {
      // A file whose size is unknown cannot be bound-checked: give it up,
      // keeping the reason in errno for the creator.
      const int reason = errno;
      CloseFile();
      RecordEnvironmentFailure(reason);
    }
    return;
  }
  pw_flf(false, __FILE__, "CBinaryFileReader", L"Error in Opening file:", 37);
  pw_flf(false, __FILE__, "CBinaryFileReader", L"File=%S\n", 38, m_Path.c_str());
  if (errno == 0)
    errno = FailureKind::FileNotOpened;
  // What is at the path is no regular file: the file system's verdict on
  // the file itself. Any other reason (no descriptor, no permission, no
  // file any more) is the system's, and may be gone on the next try.
  if (errno != FailureKind::InvalidParameter)
    NoteEnvironmentFailure();
  StopOnUnexpectedErrorsV2();
}

CBinaryFileReader::~CBinaryFileReader() {
  PAL_CloseFile(m_Stream);
  m_Stream = nullptr;
}

bool CBinaryFileReader::OpenFile() {
  ZYL_ASSERT(m_Stream == nullptr, kSource, 80);
  m_Stream = PAL_OpenRegularFile(m_Path.c_str());
  if (m_Stream) {
    m_Fd = fileno(m_Stream);
    return true;
  }
  ZYL_ASSERT(errno != 0, kSource, 83);
  if (IsCommonUtilV2)
    return returnErrV2(false, __FILE__, 92);
  return false;
}

bool CBinaryFileReader::CloseFile() {
  if (m_Stream) {
    PAL_CloseFile(m_Stream);
    m_Stream = nullptr;
    m_Fd = -1;
  }
  return true;
}

bool CBinaryFileReader::FileSize_init(uint64_t& size) const {
  struct stat64 status;
  if (_wstat64(m_Path.c_str(), &status) != 0)
    return false;
  size = static_cast<uint64_t>(status.st_size);
  return true;
}

bool CBinaryFileReader::StreamIsGood() const { return !ferror(m_Stream) && !feof(m_Stream); }

bool CBinaryFileReader::ReadData(unsigned char* buffer, uint32_t size, uint64_t offset) {
  if (!buffer || size == 0 || !m_Stream)
    return false;
  if (offset != 0) {
    if (offset > m_FileSize)
      return false;
    ZYL_ASSERT(fseeko(m_Stream, static_cast<off_t>(offset), SEEK_SET) == 0, kSource, 115);
  }
  ZYL_ASSERT(FitsWithin(GetCurrentOffset(), size, m_FileSize), kSource, 117);
  const size_t arrived = fread(buffer, 1, size, m_Stream);
  if (arrived != size)
    FailedRead(119);
  return StreamIsGood();
}

bool CBinaryFileReader::ReadAt(unsigned char* buffer, size_t size, uint64_t offset) const {
  if (!buffer || size == 0 || !m_Stream)
    return false;
  if (offset > m_FileSize)
    return false;
  ZYL_ASSERT(FitsWithin(offset, size, m_FileSize), kSource, 117);
  // Fewer bytes: the file shrank or could not be read since it was opened.
  // That is no broken precondition of the caller but a failed read.
  return ReadUpTo(buffer, size, offset) == size;
}

size_t CBinaryFileReader::ReadUpTo(unsigned char* buffer, size_t size, uint64_t offset) const noexcept {
  if (!buffer || m_Fd < 0 || offset >= m_FileSize)
    return 0;
  size = static_cast<size_t>(std::min<uint64_t>(size, m_FileSize - offset));
  size_t done = 0;
  while (done < size) {
    const size_t chunk = std::min(size - done, kMaxSingleRead);
    const ssize_t got = pread(m_Fd, buffer + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      // Bytes within the size recorded at the open that do not arrive: the
      // file shrank, or the system could not read it.
      NoteEnvironmentFailure();
      break;
    }
    done += static_cast<size_t>(got);
  }
  return done;
}

// Bytes within the recorded size did not arrive: not the file's verdict,
// but the system's (the file shrank, or its read failed).
void CBinaryFileReader::FailedRead(int line) {
  NoteEnvironmentFailure();
  AssertionFailed(kSource, line);
}

uint64_t CBinaryFileReader::GetCurrentOffset() {
  ZYL_ASSERT(m_Stream != nullptr, kSource, 268);
  const off_t position = ftello(m_Stream);
  ZYL_ASSERT(position >= 0, kSource, 270);
  return static_cast<uint64_t>(position);
}

bool CBinaryFileReader::Seek(uint64_t offset, BfrSeekDirection::E1 direction) {
  ZYL_ASSERT(offset < m_FileSize, kSource, 135);
  if (!m_Stream)
    return false;
  switch (direction) {
    case BfrSeekDirection::FromStart:
      ZYL_ASSERT(fseeko(m_Stream, static_cast<off_t>(offset), SEEK_SET) == 0, kSource, 153);
      break;
    case BfrSeekDirection::FromCurrent: {
      const off_t position = ftello(m_Stream);
      ZYL_ASSERT(position >= 0, kSource, 142);
      if (!FitsWithin(static_cast<uint64_t>(position), offset, m_FileSize))
        return false;
      ZYL_ASSERT(fseeko(m_Stream, static_cast<off_t>(offset), SEEK_CUR) == 0, kSource, 145);
      break;
    }
    case BfrSeekDirection::FromEnd: AssertionFailed(kSource, 157);
    default: return false;
  }
  return StreamIsGood();
}

template <typename T>
T CBinaryFileReader::ReadValue(int closedLine, int pastEndLine, int notReadLine) {
  ZYL_ASSERT(m_Stream != nullptr, kSource, closedLine);
  ZYL_ASSERT(FitsWithin(GetCurrentOffset(), sizeof(T), m_FileSize), kSource, pastEndLine);
  unsigned char bytes[sizeof(T)];
  if (fread(bytes, sizeof(T), 1, m_Stream) != 1)
    FailedRead(notReadLine);
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

char CBinaryFileReader::ReadChar() { return static_cast<char>(ReadValue<int8_t>(169, 170, 172)); }
short CBinaryFileReader::ReadShort() { return ReadValue<int16_t>(178, 179, 181); }
int16_t CBinaryFileReader::ReadInt16() { return ReadValue<int16_t>(187, 188, 190); }
int32_t CBinaryFileReader::ReadInt32() { return ReadValue<int32_t>(196, 197, 199); }
int64_t CBinaryFileReader::ReadInt64() { return ReadValue<int64_t>(205, 206, 208); }
uint16_t CBinaryFileReader::ReadUInt16() { return ReadValue<uint16_t>(214, 215, 217); }
uint32_t CBinaryFileReader::ReadUInt32() { return ReadValue<uint32_t>(223, 224, 226); }
uint64_t CBinaryFileReader::ReadUInt64() { return ReadValue<uint64_t>(232, 233, 235); }
float CBinaryFileReader::ReadFloat() { return ReadValue<float>(241, 242, 244); }
double CBinaryFileReader::ReadDouble() { return ReadValue<double>(250, 251, 253); }
uint32_t CBinaryFileReader::ReadDword() { return ReadValue<uint32_t>(259, 260, 262); }

}  // namespace CommonUtil
