#pragma once
// The one reader through which every byte of a document or container file
// is read. Every read and seek is checked against the size the file had
// when it was opened, so no read is ever short: one that would pass the end
// raises an internal error. Numbers are taken little-endian, as stored.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace CommonUtil {

// A number as stored at `at` in bytes already read: little-endian, which is
// the host's order (the reader hands numbers out as stored).
template <typename T>
T LoadLittleEndian(const unsigned char* at) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "stored little-endian numbers are taken as they are");
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

namespace BfrSeekDirection {
enum E1 : int { FromStart = 0, FromCurrent = 1, FromEnd = 2 };
}

// The reads by absolute offset (ReadAt, ReadUpTo) move no position and
// touch nothing that changes after the open: several threads read one
// reader through them at once (a tile's rows and a measurement of the bits
// in use, both with the document's lock given up). Everything else (Seek,
// ReadData, the typed reads, the current offset) uses the stream's one
// position, so its callers run it under the document's lock. Readers of
// different files share nothing.
class CBinaryFileReader {
public:
  // mode must be false. Only a regular file is opened, and the open never
  // waits (a FIFO or a directory is refused with EINVAL). A failed open is
  // reported through errno alone (ENOENT when the system gave no reason)
  // and leaves the reader closed; one for a reason of the system's is
  // counted as a failure of the environment (FailureKind.h), and so is
  // every read of bytes within the recorded size that do not arrive.
  CBinaryFileReader(std::wstring path, bool mode);
  virtual ~CBinaryFileReader();
  CBinaryFileReader(const CBinaryFileReader&) = delete;
  CBinaryFileReader& operator=(const CBinaryFileReader&) = delete;

  bool OpenFile();
  // Always true; closing a closed reader closes nothing.
  bool CloseFile();
  // The path as given, with every backslash turned into a slash.
  std::wstring FileName() const { return m_Path; }
  // The size the path has now; the recorded size does not change.
  bool FileSize_init(uint64_t& size) const;
  // The size recorded at open (0 when it could not be learnt).
  uint64_t FileSize() const { return m_FileSize; }

  // Reads exactly size bytes at the current position (offset 0) or at the
  // absolute offset. false for a null buffer, a size of 0, a closed reader
  // or an offset past the end of the file.
  bool ReadData(unsigned char* buffer, uint32_t size, uint64_t offset);
  // Reads exactly size bytes at the absolute offset (0 is the start of the
  // file) straight into the buffer, in one system call for any size up to
  // the system's single-read limit. The position does not move, so calls
  // on one reader may run in parallel. Checks as ReadData; a file that no
  // longer holds the bytes (cut short since the open) or whose read fails
  // answers false instead of raising.
  bool ReadAt(unsigned char* buffer, size_t size, uint64_t offset) const;
  // Up to size bytes at the absolute offset, never past the recorded size:
  // fewer where the recorded size ends, where the file no longer holds them
  // or where a read fails (errno then says why); 0 on a closed reader. It
  // never raises and moves no position, so C code may call it, from any
  // thread.
  size_t ReadUpTo(unsigned char* buffer, size_t size, uint64_t offset) const noexcept;

  uint64_t GetCurrentOffset();
  // offset must lie below the file size; FromEnd is not supported.
  bool Seek(uint64_t offset, BfrSeekDirection::E1 direction);

  char ReadChar();
  short ReadShort();
  int16_t ReadInt16();
  int32_t ReadInt32();
  int64_t ReadInt64();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  uint64_t ReadUInt64();
  float ReadFloat();
  double ReadDouble();
  uint32_t ReadDword();

protected:
  // Size in bytes recorded right after the open; every bound check uses it.
  uint64_t m_FileSize = 0;
  bool m_Mode = false;

private:
  template <typename T>
  T ReadValue(int closedLine, int pastEndLine, int notReadLine);
  [[noreturn]] static void FailedRead(int line);
  bool StreamIsGood() const;

  // Beside the size: a read by position checks all three, a tile read of a
  // host every time, and they share the reader's first cache line.
  FILE* m_Stream = nullptr;
  // The stream's descriptor, for reads that bypass the stream's position.
  int m_Fd = -1;
  std::wstring m_Path;
};

}  // namespace CommonUtil
