/*
 * Tests the ZOZ wrappers around libtiff, the mapping of compression tags and the file handle of
 * CTiffImageDoc against small files written to a temporary directory. Handles are opened either by
 * path or on a CBinaryFileReader that the caller keeps alive. The wrappers turn many libtiff
 * failures into raised internal errors, which the tests compare by text, while a file that cannot
 * be opened gives a null handle. Damaged, truncated and hand-assembled files check that bad input
 * ends in such a result, and markers placed in errno show which calls leave it untouched.
 */
#include "TiffImageDoc.h"
#include "TiffStrile.h"
#include "tiffio_ZozDebug.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "TestSupport.h"
#include "TiffTestFiles.h"

namespace {

// Each test gets its own temporary directory, so that fixed names such as "a.tif" do not collide
// between tests.
class TiffAccess : public testing::Test {
protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  testsupport::TempDir dir_;
};

// Closes the handle at the end of the scope, also when an ASSERT leaves the test early. A null
// handle is allowed, so a test can wrap the result first and check it afterwards. After closing by
// hand, set tif to null, or the destructor closes it a second time.
struct OpenTiff {
  explicit OpenTiff(const std::string& path) : tif(ZOZ::TIFFOpenW(tifftest::Wide(path), "r")) {}
  explicit OpenTiff(TIFF* handle) : tif(handle) {}
  ~OpenTiff() {
    if (tif)
      ZOZ::TIFFClose(tif);
  }
  TIFF* tif;
};

// Gives the text of the internal error that f raises. The fallback text matches no expected
// message, so a call that fails to raise shows up as a readable mismatch. Exceptions of other
// types pass through and fail the test.
std::string RaisedText(const std::function<void()>& f) {
  try {
    f();
  } catch (const CInternalError& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST_F(TiffAccess, SupportedCompressionsMapToTheModelsTypes) {
  const struct {
    uint16_t tiff;
    PixelFrameCompressionType::E model;
  } cases[] = {{1, PixelFrameCompressionType::RAW},
               {6, PixelFrameCompressionType::JPEG},
               {7, PixelFrameCompressionType::JPEG7},
               {34712, PixelFrameCompressionType::J2K}};
  for (const auto& c : cases) {
    // The payload is filler and is not decoded; just the Compression tag matters here. The handle
    // is closed at the end of each round, before the next round overwrites the same file.
    tifftest::WriteRawStrip(File("c.tif"), c.tiff, std::string(16, 'x'));
    OpenTiff f(File("c.tif"));
    ASSERT_NE(f.tif, nullptr);
    EXPECT_EQ(GetPixelFrameCompressionTypeOfCurrentTiffIfd(f.tif), c.model) << c.tiff;
  }
}

// The raised text is the same for each of these schemes, so the log entry is what tells them
// apart: its line number identifies the branch that was taken. Values without a branch of their
// own, such as 0, 99 and 34925, share 183.
TEST_F(TiffAccess, UnsupportedCompressionsRaiseAfterNamingTheirLine) {
  const struct {
    uint16_t tiff;
    int line;
  } cases[] = {{5, 113},     {8, 155},     {32773, 128}, {32946, 152}, {34677, 167}, {99, 183},
               {2, 104},     {3, 107},     {4, 110},     {32766, 122}, {32771, 125}, {32809, 131},
               {32895, 134}, {32896, 137}, {32897, 140}, {32898, 143}, {32908, 146}, {32909, 149},
               {32947, 158}, {34661, 161}, {34676, 164}, {0, 183},     {34925, 183}};
  for (const auto& c : cases) {
    tifftest::WriteRawStrip(File("c.tif"), c.tiff, std::string(16, 'x'));
    OpenTiff f(File("c.tif"));
    ASSERT_NE(f.tif, nullptr);
    // Created after the file is opened, so that it records what the mapping logs and not what
    // opening the file logged.
    PAL_LogCapture log;
    EXPECT_EQ(RaisedText([&] { GetPixelFrameCompressionTypeOfCurrentTiffIfd(f.tif); }), "abort() called.");
    EXPECT_EQ(log.Count(L"abort() called.", c.line), 1u) << c.tiff;
  }
}

TEST_F(TiffAccess, FieldQueries) {
  tifftest::Layout l;
  tifftest::Write(File("a.tif"), {l});
  OpenTiff f(File("a.tif"));
  ASSERT_NE(f.tif, nullptr);
  uint32_t width = 0;
  // An arbitrary marker: a successful query must leave the caller's errno as it was.
  errno = 77;
  EXPECT_EQ(ZOZ::TIFFGetField(f.tif, TIFFTAG_IMAGEWIDTH, &width), 1);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(errno, 77);
  uint32_t count = 0;
  void* tables = nullptr;
  // The file is written without JPEG tables. The mayFail variant reports the missing tag as 0,
  // while the plain one treats it as an error and raises, so use the latter just for tags that
  // must be present.
  EXPECT_EQ(ZOZ::TIFFGetField_mayFail(f.tif, TIFFTAG_JPEGTABLES, &count, &tables), 0);
  EXPECT_EQ(RaisedText([&] { ZOZ::TIFFGetField(f.tif, TIFFTAG_JPEGTABLES, &count, &tables); }),
            "Assertion failed: file tiffio_ZozDebug, line 52");
  EXPECT_EQ(ZOZ::TIFFIsTiled(f.tif), 0);
  EXPECT_EQ(ZOZ::TIFFNumberOfStrips(f.tif), 3u);
}

TEST_F(TiffAccess, DirectorySelectionKeepsTheCallersErrno) {
  tifftest::Layout a, b;
  b.width = 32;
  // Makes the second directory tiled and leaves the first in strips, so that TIFFIsTiled() tells
  // which of the two is current.
  b.tileWidth = b.tileHeight = 16;
  tifftest::Write(File("two.tif"), {a, b});
  OpenTiff f(File("two.tif"));
  ASSERT_NE(f.tif, nullptr);
  errno = 1234;
  EXPECT_EQ(ZOZ::TIFFNumberOfDirectories(f.tif), 2);
  EXPECT_EQ(errno, 1234);
  EXPECT_EQ(ZOZ::TIFFSetDirectory(f.tif, 1), 1);
  EXPECT_EQ(errno, 1234);
  EXPECT_NE(ZOZ::TIFFIsTiled(f.tif), 0);
  EXPECT_EQ(ZOZ::TIFFSetDirectory(f.tif, 0), 1);
  EXPECT_EQ(ZOZ::TIFFIsTiled(f.tif), 0);
  // Indexes start at 0, so 2 is one past the last of two directories. The wrapper raises where
  // libtiff itself would return 0.
  EXPECT_EQ(RaisedText([&] { ZOZ::TIFFSetDirectory(f.tif, 2); }), "Assertion failed: file tiffio_ZozDebug, line 183");
}

TEST_F(TiffAccess, RgbaReadFillsTheRasterOrRaises) {
  tifftest::Layout l;
  l.width = 8;
  l.height = 4;
  tifftest::Write(File("a.tif"), {l});
  OpenTiff f(File("a.tif"));
  ASSERT_NE(f.tif, nullptr);
  std::vector<uint32_t> raster(8 * 4);
  EXPECT_EQ(ZOZ::TIFFReadRGBAImageOriented(f.tif, 8, 4, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
  // With the top-left orientation, row 1 starts at index 8, the width, so 8 + 2 is the pixel at x
  // = 2, y = 1. Libtiff's default puts the bottom row first and would not match here.
  EXPECT_EQ(TIFFGetR(raster[8 + 2]), l.pixel(2, 1, 0));
  EXPECT_EQ(TIFFGetB(raster[8 + 2]), l.pixel(2, 1, 2));

  tifftest::WriteRawStrip(File("j2k.tif"), 34712, std::string(16, 'x'));  // no codec for it
  OpenTiff g(File("j2k.tif"));
  ASSERT_NE(g.tif, nullptr);
  std::vector<uint32_t> small(16);
  EXPECT_EQ(RaisedText([&] { ZOZ::TIFFReadRGBAImageOriented(g.tif, 4, 4, small.data(), ORIENTATION_TOPLEFT, 1); }),
            "Assertion failed: file tiffio_ZozDebug, line 249");
}

TEST_F(TiffAccess, PathsWithBackslashesAndNonAsciiNamesOpen) {
  // The file is created under its UTF-8 name and opened by a wide path with backslashes. The bytes
  // C3 AF are U+00EF and E6 97 A5 are U+65E5, so both paths meet at one file only if separators
  // and encoding are both converted.
  const std::string folder = File("d\xC3\xAF"
                                  "r");  // "dïr"
  std::filesystem::create_directory(folder);
  tifftest::Write(folder + "/\xE6\x97\xA5.tif", {tifftest::Layout()});
  const std::wstring wideFolder = dir_.Path().empty() ? L"" : tifftest::Wide(dir_.Path()) + L"\\d\u00EFr";
  TIFF* tif = ZOZ::TIFFOpenW(wideFolder + L"\\\u65E5.tif", "r");
  ASSERT_NE(tif, nullptr);
  ZOZ::TIFFClose(tif);
  // A text without a UTF-8 form names no file.
  EXPECT_EQ(ZOZ::TIFFOpenW(std::wstring(1, static_cast<wchar_t>(0xD800)), "r"), nullptr);
}

// Reads what the calls wrote to this process's stderr.
class StderrCapture {
public:
  // Redirects descriptor 2 instead of the stream object, so that output written straight to the
  // descriptor is caught as well. Flushing first sends text that was already buffered to the real
  // stderr.
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    dup2(fileno(file_), 2);
  }
  // Call it once: it restores descriptor 2 and closes the saved copy and the temporary file. The
  // flush has to precede the switch back, or buffered output would miss the capture.
  std::string Finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    // The duplicated descriptor shares its file position with file_, which therefore stands behind
    // the last byte written.
    std::rewind(file_);
    // An int, because a char could not tell the byte 0xFF from EOF.
    for (int c; (c = std::fgetc(file_)) != EOF;)
      text += static_cast<char>(c);
    std::fclose(file_);
    return text;
  }

private:
  int saved_;
  FILE* file_;
};

TEST_F(TiffAccess, LibtiffComplaintsGoToTheLogNotToStderr) {
  testsupport::WriteFile(File("bad.tif"), "II*\0\x08\0\0\0garbage-after-header");
  testsupport::WriteFile(File("text.tif"), "this is not a TIFF file at all");
  PAL_LogCapture log;
  StderrCapture err;
  // Lines starting with `prefix` that opening the file logs.
  const auto linesOf = [&](const std::string& name, const wchar_t* prefix) {
    // The capture spans several openings, so only entries added from here on belong to this file.
    const size_t before = log.Entries().size();
    EXPECT_EQ(ZOZ::TIFFOpenW(tifftest::Wide(File(name)), "r"), nullptr) << name;
    size_t lines = 0;
    const auto entries = log.Entries();
    for (size_t i = before; i < entries.size(); ++i)
      if (entries[i].message.rfind(prefix, 0) == 0)
        ++lines;
    return lines;
  };
  EXPECT_GE(linesOf("bad.tif", L"libtiff "), 1u);
  EXPECT_GE(linesOf("text.tif", L"libtiff "), 1u);
  // A file that cannot be opened never reaches libtiff: the reader says so.
  EXPECT_EQ(linesOf("missing.tif", L"Error in Opening file:"), 1u);
  // Checked last, after the three failed openings, since Finish() ends the capture.
  EXPECT_EQ(err.Finish(), "");
}

TEST_F(TiffAccess, FileHandleOpensOnFirstSuccessfulUse) {
  std::vector<std::wstring> extensions{L"tif"};
  { CTiffImageDoc never(tifftest::Wide(File("x.tif")), extensions, false, true); }  // never opened: nothing to close
  CTiffImageDoc doc(tifftest::Wide(File("late.tif")), extensions, false, true);
  // A failed opening is not kept: both requests return null, and once the file exists the next one
  // succeeds. From then on the same handle is returned.
  EXPECT_EQ(doc.TiffFilePtr(), nullptr);
  EXPECT_EQ(doc.TiffFilePtr(), nullptr);
  tifftest::Write(File("late.tif"), {tifftest::Layout()});
  TIFF* tif = doc.TiffFilePtr();
  ASSERT_NE(tif, nullptr);
  EXPECT_EQ(doc.TiffFilePtr(), tif);
  EXPECT_EQ(ZOZ::TIFFNumberOfDirectories(tif), 1);
}

// A file unit's reader is what its handle reads: the path is not opened again.
TEST_F(TiffAccess, FileHandleReadsThroughTheUnitsReader) {
  tifftest::Write(File("unit.tif"), {tifftest::Layout()});
  CommonUtil::CBinaryFileReader reader(tifftest::Wide(File("unit.tif")), false);
  ASSERT_EQ(errno, 0);
  std::vector<std::wstring> extensions{L"tif"};
  // The path names no file, so a handle can only have come from the reader. The reader is declared
  // before the document and thus outlives the handle that reads through it.
  CTiffImageDoc doc(tifftest::Wide(File("no-such-file.tif")), extensions, false, true, &reader);
  TIFF* tif = doc.TiffFilePtr();
  ASSERT_NE(tif, nullptr);
  EXPECT_EQ(ZOZ::TIFFNumberOfDirectories(tif), 1);
}

// A classic little-endian TIFF of one directory with the given entries (tag,
// type, count, value or offset), followed by 16 zero bytes that the
// entries' offsets may point at.
std::string HandWrittenTiff(std::vector<std::array<uint32_t, 4>> entries) {
  // TIFF wants the entries of a directory in ascending tag order. Arrays compare element by
  // element, so the tag in front decides.
  std::sort(entries.begin(), entries.end());
  // The explicit length keeps the zero bytes, at which a plain literal would end. The header holds
  // the byte order "II", the number 42 ('*') and the offset 8, where the directory starts.
  std::string bytes("II*\0\x08\0\0\0", 8);
  // Appends the lowest width bytes, least significant first: 258 with width 2 becomes 02 01.
  const auto put = [&bytes](uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
      bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(static_cast<uint32_t>(entries.size()), 2);
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
    put(e[3], 4);
  }
  // An offset of 0 ends the chain: no further directory follows.
  put(0, 4);
  return bytes + std::string(16, '\0');
}

// A directory that claims more values than its file holds is refused by a
// result (no handle, or no tag) without libtiff allocating what it claims;
// valid files whose tables pass the small floor of the allocation bound
// still open and read to their last strip.
TEST_F(TiffAccess, ClaimsBeyondTheFileAreRefusedAndLargeValidTablesStillRead) {
  constexpr uint32_t kHuge = 0x10000000;
  // Works out to 146: 8 bytes of header, 2 for the entry count, 11 entries of 12 bytes and 4 for
  // the next offset. It holds just for 11 entries, which is why the helper below pads the
  // directory to that number.
  const uint32_t data = 8 + 2 + 12 * 11 + 4;  // where the 16 zero bytes start, for 11 entries
  const std::vector<std::array<uint32_t, 4>> base = {{256, 4, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                                                     {277, 3, 1, 1}, {278, 4, 1, 1}, {284, 3, 1, 1}};
  const auto with = [&](std::vector<std::array<uint32_t, 4>> more) {
    std::vector<std::array<uint32_t, 4>> all = base;
    all.insert(all.end(), more.begin(), more.end());
    // Filler entries of one byte under tags from 65000 up. The cases that add three entries reach
    // 10 and get one filler, tag 65010; those that add four need none.
    while (all.size() < 11)
      all.push_back({65000 + static_cast<uint32_t>(all.size()), 1, 1, 0});
    return HandWrittenTiff(all);
  };
  // Strip tables are needed to use a directory at all, so impossible ones cost the handle. JPEG
  // tables and the description are optional: the file opens and just the oversized tag is missing.
  const struct {
    const char* what;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"strip tables of 2^28 entries", with({{257, 4, 1, kHuge}, {273, 4, kHuge, data}, {279, 4, kHuge, data}}), false},
      {"2^31 strips with one offset", with({{257, 4, 1, 0x7FFFFFFF}, {273, 4, 1, data}, {279, 4, 1, 1}}), false},
      {"a GiB of JPEG tables", with({{257, 4, 1, 1}, {273, 4, 1, data}, {279, 4, 1, 1}, {347, 7, 0x40000000, data}}),
       true},
      {"a GiB of description", with({{257, 4, 1, 1}, {273, 4, 1, data}, {279, 4, 1, 1}, {270, 2, 0x40000000, data}}),
       true},
  };
  for (const auto& c : cases) {
    testsupport::WriteFile(File("claims.tif"), c.bytes);
    CommonUtil::CBinaryFileReader reader(tifftest::Wide(File("claims.tif")), false);
    ASSERT_EQ(errno, 0) << c.what;
    PAL_LogCapture log;
    OpenTiff handle(ZOZ::TIFFClientOpen(reader, "r"));
    ASSERT_EQ(handle.tif != nullptr, c.opens) << c.what;
    if (handle.tif == nullptr)
      continue;
    void* values = nullptr;
    uint32_t count = 0;
    const char* text = nullptr;
    // Both tags are absent in either case that opens: one was dropped for its size and the other
    // was never in the file.
    EXPECT_EQ(ZOZ::TIFFGetField_mayFail(handle.tif, TIFFTAG_JPEGTABLES, &count, &values), 0) << c.what;
    EXPECT_EQ(ZOZ::TIFFGetField_mayFail(handle.tif, TIFFTAG_IMAGEDESCRIPTION, &text), 0) << c.what;
  }

  // One row a strip: offset and byte-count tables of 8 bytes an entry in
  // memory, together above the bound's floor.
  tifftest::Layout tall;
  tall.width = 1;
  tall.samples = 1;
  tall.photometric = PHOTOMETRIC_MINISBLACK;
  // With one row per strip this gives 300000 strips, so the two tables take 300000 * 8 * 2 =
  // 4800000 bytes in memory.
  tall.height = 300000;
  tall.rowsPerStrip = 1;
  tall.pixel = [](uint32_t, uint32_t y, uint16_t) { return static_cast<uint8_t>(y * 7); };
  // Two equal directories, so that the large tables are also read through TIFFSetDirectory() and
  // not just while opening.
  tifftest::Write(File("tall.tif"), {tall, tall});
  CommonUtil::CBinaryFileReader reader(tifftest::Wide(File("tall.tif")), false);
  ASSERT_EQ(errno, 0);
  // Guards the premise: the file must be smaller than the tables it legitimately needs, so a bound
  // set at the plain file size would refuse it.
  ASSERT_LT(reader.FileSize(), uint64_t{300000} * 8 * 2);
  OpenTiff handle(ZOZ::TIFFClientOpen(reader, "r"));
  ASSERT_NE(handle.tif, nullptr);
  ZOZ::TIFFSetDirectory(handle.tif, 1);
  uint32_t size = 0;
  // The last strip is number 299999 and holds one pixel of one byte.
  ASSERT_EQ(ZOZ::StoredStrileSize(handle.tif, false, tall.height - 1, size), ZOZ::StrileCheck::Ok);
  ASSERT_EQ(size, 1u);
  uint8_t last = 0;
  EXPECT_EQ(ZOZ::ReadRawStrile(handle.tif, false, tall.height - 1, &last, 1), 1);
  // 299999 * 7 cut to 8 bits is 25, which differs from the initial 0, so a read that stored
  // nothing would be noticed.
  EXPECT_EQ(last, static_cast<uint8_t>((tall.height - 1) * 7));
}

// Two directories whose single strips hold different bytes.
class TiffClient : public TiffAccess {
protected:
  void SetUp() override { Write(); }
  // Separate from SetUp() because a test that cuts the file short needs to restore it.
  void Write() {
    // As many rows per strip as the image is high puts each image into a single strip, number 0.
    first.height = second.height = first.rowsPerStrip = second.rowsPerStrip = 16;
    second.pixel = [](uint32_t x, uint32_t y, uint16_t s) { return static_cast<uint8_t>(200 - x - y * 7 - s); };
    tifftest::Write(File("two.tif"), {first, second});
  }
  static std::string Strip(const tifftest::Layout& l) {
    const std::vector<uint8_t> px = tifftest::Pixels(l, 0, 0, l.width, l.rowsPerStrip);
    return std::string(px.begin(), px.end());
  }
  // Strip 0 of the handle's current directory; "" when the read fails.
  static std::string ReadStrip(TIFF* tif, const tifftest::Layout& l) {
    // The buffer has the size of the expected strip, so a failed or short read gives "" and cannot
    // pass for a match.
    std::string bytes(Strip(l).size(), '\0');
    const tmsize_t got = TIFFReadRawStrip(tif, 0, &bytes[0], static_cast<tmsize_t>(bytes.size()));
    return got == static_cast<tmsize_t>(bytes.size()) ? bytes : std::string();
  }
  std::unique_ptr<CommonUtil::CBinaryFileReader> Reader() {
    auto reader = std::make_unique<CommonUtil::CBinaryFileReader>(tifftest::Wide(File("two.tif")), false);
    EXPECT_EQ(errno, 0);
    return reader;
  }
  tifftest::Layout first, second;
};

// Handles on one reader each keep their own directory and place in the
// file, and leave the reader's own position alone.
TEST_F(TiffClient, HandlesOnOneReaderKeepTheirOwnPlace) {
  auto reader = Reader();
  // Parks the reader at an arbitrary offset, which the check after the reads expects to find
  // unchanged.
  ASSERT_TRUE(reader->Seek(5, CommonUtil::BfrSeekDirection::FromStart));
  OpenTiff a(ZOZ::TIFFClientOpen(*reader, "r")), b(ZOZ::TIFFClientOpen(*reader, "r"));
  ASSERT_NE(a.tif, nullptr);
  ASSERT_NE(b.tif, nullptr);
  EXPECT_EQ(ZOZ::TIFFNumberOfDirectories(a.tif), 2);
  ZOZ::TIFFSetDirectory(a.tif, 1);
  ZOZ::TIFFSetDirectory(b.tif, 0);
  // The reads alternate between the handles, so a file position or current directory shared by
  // them would give one handle the other's strip by the second round at the latest.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ReadStrip(a.tif, second), Strip(second));
    EXPECT_EQ(ReadStrip(b.tif, first), Strip(first));
  }
  EXPECT_EQ(reader->GetCurrentOffset(), 5u);
  // Closing one handle must not close the reader under the other. The null keeps the destructor of
  // a from closing it again.
  ZOZ::TIFFClose(a.tif);
  a.tif = nullptr;
  EXPECT_EQ(ReadStrip(b.tif, first), Strip(first));
}

// Whether opened by path or on a reader, libtiff maps nothing, so a file cut
// short under an open handle fails its reads instead of faulting: this
// process would not survive a fault.
TEST_F(TiffClient, AFileCutShortUnderAnOpenHandleFailsItsReadsAndNothingIsMapped) {
  for (const bool byPath : {true, false}) {
    // The previous round left the file empty, so it is written anew before either kind of handle
    // is opened.
    Write();
    auto reader = Reader();
    OpenTiff handle(byPath ? ZOZ::TIFFOpenW(tifftest::Wide(File("two.tif")), "r") : ZOZ::TIFFClientOpen(*reader, "r"));
    ASSERT_NE(handle.tif, nullptr) << byPath;
    // Proves that the handle worked before the cut, so the failure further down comes from the cut
    // alone.
    ASSERT_EQ(ReadStrip(handle.tif, first), Strip(first)) << byPath;
    EXPECT_FALSE(testsupport::IsMappedInThisProcess(File("two.tif"))) << byPath;
    // Shortens the same file in place, which the open handle sees. Deleting and rewriting it would
    // leave the handle reading the old contents.
    ASSERT_EQ(truncate(File("two.tif").c_str(), 0), 0);
    PAL_LogCapture log;
    EXPECT_EQ(ReadStrip(handle.tif, first), "") << byPath;
    // Directory 1 is not the current one, so selecting it has to read from the emptied file and
    // raises.
    EXPECT_EQ(RaisedText([&] { ZOZ::TIFFSetDirectory(handle.tif, 1); }),
              "Assertion failed: file tiffio_ZozDebug, line 183")
        << byPath;
    EXPECT_GE(log.Entries().size(), 1u) << byPath;
  }
}

// Selecting the current directory reads nothing: it still answers once the
// file is gone. A directory that failed to read is read again, and fails
// again, however often it is asked for.
TEST_F(TiffClient, OnlyADirectoryNotCurrentIsReadAndAFailedOneIsNeverTakenAsCurrent) {
  tifftest::Write(File("three.tif"), {first, second, first});
  std::string bytes = testsupport::ReadFile(File("three.tif"));
  // Directory 1 loses its StripOffsets entry, which libtiff requires.
  const auto at = [&bytes](size_t offset) { return reinterpret_cast<const unsigned char*>(bytes.data()) + offset; };
  const auto u32 = [&at](size_t offset) { return CommonUtil::LoadLittleEndian<uint32_t>(at(offset)); };
  const auto u16 = [&at](size_t offset) { return CommonUtil::LoadLittleEndian<uint16_t>(at(offset)); };
  // Bytes 4 to 7 of the header locate the first directory. Its 2-byte count and 12-byte entries
  // are followed by the offset of the next one, which is how ifd1 is found.
  const uint32_t ifd0 = u32(4);
  const uint32_t ifd1 = u32(ifd0 + 2 + 12 * u16(ifd0));
  // Changes the high byte of the tag: 273 is stored as 11 01 and becomes 11 70, which is 28689.
  // The entry keeps its place and size, so no offset in the file moves.
  for (uint32_t i = 0; i < u16(ifd1); ++i)
    if (u16(ifd1 + 2 + 12 * i) == TIFFTAG_STRIPOFFSETS)
      bytes[ifd1 + 2 + 12 * i + 1] = '\x70';
  testsupport::WriteFile(File("three.tif"), bytes);
  CommonUtil::CBinaryFileReader reader(tifftest::Wide(File("three.tif")), false);
  ASSERT_EQ(errno, 0);
  OpenTiff handle(ZOZ::TIFFClientOpen(reader, "r"));
  ASSERT_NE(handle.tif, nullptr);
  PAL_LogCapture log;
  const std::string refused = "Assertion failed: file tiffio_ZozDebug, line 183";
  // The second request follows the failed one directly: if the failure had left directory 1 marked
  // as current, it would answer 1 without reading. Selecting directory 2 then shows that the
  // handle still works, and the next round starts from a good directory.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(RaisedText([&] { ZOZ::TIFFSetDirectory(handle.tif, 1); }), refused) << round;
    EXPECT_EQ(RaisedText([&] { ZOZ::TIFFSetDirectory(handle.tif, 1); }), refused) << round;
    EXPECT_EQ(ZOZ::TIFFSetDirectory(handle.tif, 2), 1) << round;
  }
  EXPECT_EQ(ReadStrip(handle.tif, first), Strip(first));
  // From here on the file holds no bytes, so a call that succeeds cannot have read anything:
  // directory 2 is still current and answers, while directory 0 needs a read and raises.
  ASSERT_EQ(truncate(File("three.tif").c_str(), 0), 0);
  errno = EDOM;
  EXPECT_EQ(ZOZ::TIFFSetDirectory(handle.tif, 2), 1);
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(RaisedText([&] { ZOZ::TIFFSetDirectory(handle.tif, 0); }), refused);
}

TEST_F(TiffClient, OnlyRegularFilesAndReadModesOpen) {
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
  // refusal must not hang in the open call.
  ASSERT_EQ(mkfifo(File("fifo.tif").c_str(), 0600), 0);
  errno = 0;
  EXPECT_EQ(ZOZ::TIFFOpenW(tifftest::Wide(File("fifo.tif")), "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(ZOZ::TIFFOpenW(tifftest::Wide(dir_.Path()), "r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  auto reader = Reader();
  // Only modes that read are accepted: "r+" would also allow writing. The M in "rM" is libtiff's
  // flag for doing without memory mapping.
  const struct {
    const char* mode;
    bool opens;
  } modes[] = {{"r", true}, {"rM", true}, {"w", false}, {"a", false}, {"", false}, {"r+", false}};
  for (const auto& m : modes) {
    OpenTiff handle(ZOZ::TIFFClientOpen(*reader, m.mode));
    EXPECT_EQ(handle.tif != nullptr, m.opens) << m.mode;
  }
  // A reader on bytes that are no TIFF file gives no handle (and leaks none).
  testsupport::WriteFile(File("text.tif"), "II*\0 not a directory in sight");
  CommonUtil::CBinaryFileReader text(tifftest::Wide(File("text.tif")), false);
  EXPECT_EQ(ZOZ::TIFFClientOpen(text, "r"), nullptr);
  // A null mode also has to end in a null handle and not in a raised error; the empty text stands
  // for nothing raised.
  EXPECT_EQ(testsupport::InternalErrorText([&] { EXPECT_EQ(ZOZ::TIFFClientOpen(text, nullptr), nullptr); }), "");
}

}  // namespace
