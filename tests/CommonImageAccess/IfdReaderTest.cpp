/*
 * Checks CIfdEntry and CTiffIfd against directories built byte by byte in little-endian order. The
 * Put helpers append to a string, Directory combines them, and the fixture's Open writes the
 * result to a temporary file and hands back a reader on it. The files have no TIFF header, so a
 * test can place a directory at whatever offset it passes to CTiffIfd. Later directories are
 * reached through NextIfd, and the tests cover its caching, its ownership of the chain and its
 * refusal of cycles.
 */
#include "IfdEntry.h"
#include "TiffIfd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "CommonUtil/Logging.h"
#include "TestSupport.h"

namespace {

// Low byte first: 256 is stored as 00 01.
void PutU16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Twelve bytes: 2 for the tag, 2 for the type, 4 for the count and 4 for the value.
void PutEntry(std::string& s, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  PutU16(s, tag);
  PutU16(s, type);
  PutU32(s, count);
  PutU32(s, value);
}
// A directory of n entries (tags 256, 257, ...) followed by the next offset.
std::string Directory(uint16_t n, uint32_t next) {
  // The result has 2 + 12 * n + 4 bytes, so 6 for no entries and 18 for one. The offsets written
  // out in the tests below rest on these sizes.
  std::string s;
  PutU16(s, n);
  for (uint16_t i = 0; i < n; ++i)
    PutEntry(s, static_cast<uint16_t>(256 + i), 3, 1, i);
  PutU32(s, next);
  return s;
}

class IfdReader : public testing::Test {
protected:
  // Every call overwrites the same file and replaces the reader, so the returned reference is good
  // only until the next call.
  CommonUtil::CBinaryFileReader& Open(const std::string& bytes) {
    testsupport::WriteFile(dir_.File("f.tif"), bytes);
    reader_.reset(new CommonUtil::CBinaryFileReader(ToWide(dir_.File("f.tif")), false));
    return *reader_;
  }
  // Widens char by char, which is right for ASCII paths but not for multi-byte characters.
  static std::wstring ToWide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

  // Declared before reader_, so the reader is destroyed first and the folder after it.
  testsupport::TempDir dir_;
  std::unique_ptr<CommonUtil::CBinaryFileReader> reader_;
};

TEST_F(IfdReader, EntryReadsTwelveBytesAndPrintsThreeLines) {
  // The explicit length is needed because the literal holds zero bytes. It spells tag 0x0100 =
  // 256, type 3, count 1 and value 0x40 = 64.
  std::string bytes("\x00\x01\x03\x00\x01\x00\x00\x00\x40\x00\x00\x00", 12);
  PutEntry(bytes, 7, 0, 2, 0);
  PutEntry(bytes, 7, 13, 0xFFFFFFFFu, 0);
  auto& reader = Open(bytes);
  CIfdEntry entry(reader);
  EXPECT_EQ(entry.Tag(), 256);
  EXPECT_EQ(entry.FieldType(), TiffFieldType::TIFF_FIELD_SHORT);
  EXPECT_EQ(entry.NumOfValues(), 1u);
  EXPECT_EQ(entry.ValueOrOffset(), 64u);
  EXPECT_EQ(reader.GetCurrentOffset(), 12u);
  EXPECT_EQ(entry.ToString(), "Tag: 256\nFieldType: 3 (TIFF_FIELD_SHORT)\nNumOfValues: 1\n");
  // Each temporary entry reads the next twelve bytes, so the order of these checks must follow the
  // order of the PutEntry calls. Unknown types are printed, not refused.
  EXPECT_EQ(CIfdEntry(reader).ToString(), "Tag: 7\nFieldType: 0 ((unknown TIFF field type 0))\nNumOfValues: 2\n");
  EXPECT_EQ(CIfdEntry(reader).ToString(),
            "Tag: 7\nFieldType: 13 ((unknown TIFF field type 13))\nNumOfValues: 4294967295\n");
}

TEST_F(IfdReader, EntryPastTheEndRaises) {
  // One byte short of an entry.
  auto& reader = Open(std::string(11, '\0'));
  EXPECT_THROW(CIfdEntry entry(reader), CInternalError);
}

TEST_F(IfdReader, DirectoryWithoutEntries) {
  // The directory starts at 8 and takes 6 bytes, which leaves the reader at 14.
  auto& reader = Open(std::string(8, 'x') + Directory(0, 0));
  CTiffIfd ifd(8, reader);
  EXPECT_TRUE(ifd.Entries().empty());
  EXPECT_EQ(reader.GetCurrentOffset(), 14u);
  EXPECT_EQ(ifd.ToString(), "Number of entries: 0\nOffsetOfNextIfdOr0IfNone = 0");
  EXPECT_EQ(ifd.NextIfd(reader), nullptr);
  EXPECT_EQ(ifd.NextIfd(reader), nullptr);
}

TEST_F(IfdReader, TextListsAtMostTenEntries) {
  // The counts lie around the limit. At exactly 10 the "first 10" line already appears although
  // nothing is left out.
  for (uint16_t n : {9, 10, 11}) {
    // Offset 1234 lies outside the file, at most 138 bytes long, and does no harm because the
    // constructor does not follow it.
    auto& reader = Open(Directory(n, 1234));
    CTiffIfd ifd(0, reader);
    ASSERT_EQ(ifd.Entries().size(), n);
    EXPECT_EQ(ifd.Entries().back()->Tag(), 256 + n - 1);
    std::string want = "Number of entries: " + std::to_string(n) + "\n";
    if (n >= 10)
      want += "Printing only the first 10 entries:\n";
    for (int i = 0; i < n && i < 10; ++i)
      want += "Entry idx " + std::to_string(i) + ":\nTag: " + std::to_string(256 + i) +
              "\nFieldType: 3 (TIFF_FIELD_SHORT)\nNumOfValues: 1\n";
    want += "OffsetOfNextIfdOr0IfNone = 1234";
    EXPECT_EQ(ifd.ToString(), want) << n;
  }
}

TEST_F(IfdReader, ChainIsReadOnceAndOwnedByItsFirstDirectory) {
  // Directories at 0, 30 and 10, in that chain order.
  std::string bytes = Directory(0, 30) + std::string(4, '\0');
  // The first directory and its padding fill 0 to 9, this one fills 10 to 27, and two zero bytes
  // lead up to 30. The link from 30 back to 10 shows that a backward offset alone is no cycle.
  bytes += Directory(1, 0);
  bytes += std::string(30 - bytes.size(), '\0') + Directory(0, 10);
  auto& reader = Open(bytes);
  CTiffIfd first(0, reader);
  CTiffIfd* second = first.NextIfd(reader);
  ASSERT_NE(second, nullptr);
  // Asking again gives the same object, not a second reading.
  EXPECT_EQ(second, first.NextIfd(reader));
  CTiffIfd* third = second->NextIfd(reader);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->Entries().size(), 1u);
  EXPECT_EQ(third->NextIfd(reader), nullptr);
  // The sanitizer run checks that destroying first deletes the chain once.
}

TEST_F(IfdReader, CycleInTheChainIsRefused) {
  const std::string pad(4, '\0');  // offset 0 means "no next directory", so chains start at 4
  struct Case {
    const char* name;
    std::string bytes;
    int steps;  // directories read before the refusal
  } cases[] = {
      {"to itself", pad + Directory(1, 4), 1},
      {"back to the first", pad + Directory(0, 10) + Directory(0, 4), 2},
      {"back to the middle", pad + Directory(0, 10) + Directory(0, 16) + Directory(0, 10), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& reader = Open(c.bytes);
    CTiffIfd first(4, reader);
    CTiffIfd* ifd = &first;
    // Starts at 1 because the constructor has already read the first directory.
    for (int i = 1; i < c.steps; ++i) {
      ifd = ifd->NextIfd(reader);
      ASSERT_NE(ifd, nullptr);
    }
    // Null also means the normal end of the chain, so errno is what tells a refusal apart. It is
    // cleared to rule out an older value.
    errno = 0;
    EXPECT_EQ(ifd->NextIfd(reader), nullptr);
    EXPECT_EQ(errno, ENOEXEC);
  }
}

TEST_F(IfdReader, DirectoryOutsideTheFileRaisesBeforeReadingEntries) {
  // In "count beyond the file" two entries need 30 bytes and 20 are there. In "next offset cut"
  // the entry ends at 14, so 2 of the 4 offset bytes remain.
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t offset;
  } cases[] = {
      {"offset at the end", Directory(0, 0), 6},
      {"offset far beyond", Directory(0, 0), 0xFFFFFFF0u},
      {"count beyond the file", Directory(2, 0).substr(0, 20), 0},
      {"huge count", std::string("\xFF\xFF", 2) + std::string(40, '\0'), 0},
      {"next offset cut", Directory(1, 0).substr(0, 16), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& reader = Open(c.bytes);
    EXPECT_THROW(CTiffIfd ifd(c.offset, reader), CInternalError);
  }
}

TEST_F(IfdReader, LongChainIsWalkedAndDestroyedWithoutDeepRecursion) {
  const uint32_t n = 100000;
  std::string bytes;
  bytes.reserve(6 * n);
  for (uint32_t i = 0; i < n; ++i) {
    PutU16(bytes, 0);
    // Directory i starts at 6 * i and points to the one right behind it; the last holds 0.
    PutU32(bytes, i + 1 < n ? 6 * (i + 1) : 0);
  }
  auto& reader = Open(bytes);
  auto first = std::make_unique<CTiffIfd>(0, reader);
  uint32_t count = 1;
  for (CTiffIfd* ifd = first->NextIfd(reader); ifd != nullptr; ifd = ifd->NextIfd(reader))
    ++count;
  EXPECT_EQ(count, n);
  // Destroys the whole chain here. One nested destructor call per directory would go 100000 levels
  // deep.
  first.reset();
}

}  // namespace
