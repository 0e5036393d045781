#include "TiffImageDoc.h"
#include "tiffio_ZozDebug.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "TestSupport.h"
#include "TiffTestFiles.h"

namespace {

class TiffAccess : public testing::Test {
protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  testsupport::TempDir dir_;
};

struct OpenTiff {
  explicit OpenTiff(const std::string& path) : tif(ZOZ::TIFFOpenW(tifftest::Wide(path), "r")) {}
  ~OpenTiff() {
    if (tif) ZOZ::TIFFClose(tif);
  }
  TIFF* tif;
};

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
    tifftest::WriteRawStrip(File("c.tif"), c.tiff, std::string(16, 'x'));
    OpenTiff f(File("c.tif"));
    ASSERT_NE(f.tif, nullptr);
    EXPECT_EQ(GetPixelFrameCompressionTypeOfCurrentTiffIfd(f.tif), c.model) << c.tiff;
  }
}

TEST_F(TiffAccess, UnsupportedCompressionsRaiseAfterNamingTheirLine) {
  const struct {
    uint16_t tiff;
    int line;
  } cases[] = {{5, 113}, {8, 155}, {32773, 128}, {32946, 152}, {34677, 167}, {99, 183}};
  for (const auto& c : cases) {
    tifftest::WriteRawStrip(File("c.tif"), c.tiff, std::string(16, 'x'));
    OpenTiff f(File("c.tif"));
    ASSERT_NE(f.tif, nullptr);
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
  errno = 77;
  EXPECT_EQ(ZOZ::TIFFGetField(f.tif, TIFFTAG_IMAGEWIDTH, &width), 1);
  EXPECT_EQ(width, 64u);
  EXPECT_EQ(errno, 77);
  uint32_t count = 0;
  void* tables = nullptr;
  EXPECT_EQ(ZOZ::TIFFGetField_mayFail(f.tif, TIFFTAG_JPEGTABLES, &count, &tables), 0);
  EXPECT_EQ(RaisedText([&] { ZOZ::TIFFGetField(f.tif, TIFFTAG_JPEGTABLES, &count, &tables); }),
            "Assertion failed: file tiffio_ZozDebug, line 52");
  EXPECT_EQ(ZOZ::TIFFIsTiled(f.tif), 0);
  EXPECT_EQ(ZOZ::TIFFNumberOfStrips(f.tif), 3u);
}

TEST_F(TiffAccess, DirectorySelectionKeepsTheCallersErrno) {
  tifftest::Layout a, b;
  b.width = 32;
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
  EXPECT_EQ(RaisedText([&] { ZOZ::TIFFSetDirectory(f.tif, 2); }),
            "Assertion failed: file tiffio_ZozDebug, line 183");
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
  const std::string folder = File("d\xC3\xAF" "r");  // "dïr"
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
  StderrCapture() {
    std::fflush(stderr);
    saved_ = dup(2);
    file_ = std::tmpfile();
    dup2(fileno(file_), 2);
  }
  std::string Finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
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
  EXPECT_EQ(ZOZ::TIFFOpenW(tifftest::Wide(File("bad.tif")), "r"), nullptr);
  EXPECT_EQ(ZOZ::TIFFOpenW(tifftest::Wide(File("text.tif")), "r"), nullptr);
  EXPECT_EQ(ZOZ::TIFFOpenW(tifftest::Wide(File("missing.tif")), "r"), nullptr);
  EXPECT_EQ(err.Finish(), "");
  size_t libtiffLines = 0;
  for (const auto& e : log.Entries())
    if (e.message.rfind(L"libtiff ", 0) == 0) ++libtiffLines;
  EXPECT_GE(libtiffLines, 3u);
}

TEST_F(TiffAccess, FileHandleOpensOnFirstSuccessfulUse) {
  std::vector<std::wstring> extensions{L"tif"};
  {
    CTiffImageDoc never(tifftest::Wide(File("x.tif")), extensions, false, true);
  }  // never opened: nothing to close
  CTiffImageDoc doc(tifftest::Wide(File("late.tif")), extensions, false, true);
  EXPECT_EQ(doc.TiffFilePtr(), nullptr);
  EXPECT_EQ(doc.TiffFilePtr(), nullptr);
  tifftest::Write(File("late.tif"), {tifftest::Layout()});
  TIFF* tif = doc.TiffFilePtr();
  ASSERT_NE(tif, nullptr);
  EXPECT_EQ(doc.TiffFilePtr(), tif);
  EXPECT_EQ(ZOZ::TIFFNumberOfDirectories(tif), 1);
}

}  // namespace
