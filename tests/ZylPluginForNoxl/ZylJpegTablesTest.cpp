// The JPEG tables of a stack stored as JPEG with its tables apart, read
// through the shipped plug-in as a host reads them: bytes behind a value of
// the text kind. A generic reader of text values measures them as text, so
// the bytes are followed by zeros that end any such reading inside them.
// Each tile gets the tables of the directory that holds it, and decodes
// with them as stored.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "JpegDecoding.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "TestSupport.h"
#include "ZylFixtures.h"
#include "ZylStackDocument.h"

namespace {

// Bytes without a zero among them, so only what follows them can end a text.
std::string NonzeroBytes(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>(0xC0 + i % 61);
  return bytes;
}

TEST(ZylJpegTables, TheTablesAreTheirBytesAndATextReaderStopsInsideThem) {
  Plugin& p = ShippedPlugin();
  // Every remainder modulo the width of a wide character, and a long table.
  for (size_t length : {5u, 6u, 7u, 8u, 9u, 13u, 574u}) {
    SCOPED_TRACE(length);
    const std::string tables = NonzeroBytes(length);
    testsupport::TempDir dir;
    zylw::fixtures::JpegTablesApart(tables).Write(dir.File("jpeg.zyl"));
    const std::wstring path = ToWide(dir.File("jpeg.zyl"));
    void* doc = nullptr;
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    const void* first = nullptr;
    for (uint64_t strip = 0; strip < 3; ++strip) {
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, 0, strip, &area), AcResult::Success);
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
      ASSERT_NE(tile, nullptr);
      void* set = nullptr;
      ASSERT_EQ(p.GetFrameProperty(tile, L"JpegTables", nullptr, &set), AcResult::Success);
      const std::vector<tagAC_VALUE> start = Values(set, L"bufPtr", p);
      const std::vector<tagAC_VALUE> size = Values(set, L"bufSize", p);
      ASSERT_EQ(start.size(), 1u);
      ASSERT_EQ(size.size(), 1u);
      EXPECT_EQ(start[0].type, AC_VT_STRING);
      EXPECT_EQ(size[0].type, AC_VT_INTEGER);
      EXPECT_EQ(size[0].value.integer, static_cast<int32_t>(length)) << "the count is the tables' own";
      EXPECT_EQ(std::memcmp(start[0].value.text, tables.data(), length), 0);
      // Whole wide characters of table bytes, then one that the zeros complete.
      EXPECT_EQ(std::wcslen(start[0].value.text), (length + sizeof(wchar_t) - 1) / sizeof(wchar_t));
      if (first == nullptr)
        first = start[0].value.text;
      EXPECT_EQ(start[0].value.text, first) << "one frame, one copy of its tables";
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

}  // namespace

// ---- tables of the directory that holds the tile ----

namespace {

using Bytes = std::vector<uint8_t>;

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Grey pixels with some texture, so that tables of another quality decode
// them to other values.
uint8_t Texture(uint32_t x, uint32_t y) { return static_cast<uint8_t>((x * 37 + y * 11 + (x * y) / 3) & 0xFF); }

// Tag 347 and the pixels libtiff decodes of one directory of a TIFF file.
struct DirectoryTruth {
  Bytes tables;
  std::vector<Bytes> decoded;  // per tile or strip
};

DirectoryTruth ReadTruth(const std::string& path, uint16_t directory) {
  DirectoryTruth truth;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  EXPECT_NE(tif, nullptr) << path;
  if (tif == nullptr)
    return truth;
  EXPECT_EQ(TIFFSetDirectory(tif, directory), 1);
  uint32_t count = 0;
  void* tables = nullptr;
  if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables) == 1)
    truth.tables.assign(static_cast<uint8_t*>(tables), static_cast<uint8_t*>(tables) + count);
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (uint32_t i = 0; i < n; ++i) {
    Bytes pixels(static_cast<size_t>(tiled ? TIFFTileSize(tif) : TIFFStripSize(tif)));
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, pixels.data(), static_cast<tmsize_t>(pixels.size()))
                               : TIFFReadEncodedStrip(tif, i, pixels.data(), static_cast<tmsize_t>(pixels.size()));
    pixels.resize(got > 0 ? static_cast<size_t>(got) : 0);
    truth.decoded.push_back(pixels);
  }
  TIFFClose(tif);
  return truth;
}

// One strip of width x height textured grey pixels as libtiff stores it as
// JPEG at that quality: the directory's tables and the abbreviated strip.
std::pair<std::string, std::string> JpegStrip(const std::string& scratch, uint32_t width, uint32_t height,
                                              int quality) {
  kbtwriter::Directory d;
  d.width = width;
  d.height = height;
  d.tiled = false;
  d.rowsPerStrip = 0;
  d.compression = COMPRESSION_JPEG;
  d.jpegQuality = quality;
  d.pixel = Texture;
  kbtwriter::WriteOmeTiff(scratch, {d}, "");
  TIFF* tif = TIFFOpen(scratch.c_str(), "r");
  uint32_t count = 0;
  void* tables = nullptr;
  TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables);
  const std::string kept(static_cast<char*>(tables), count);
  std::string strip(static_cast<size_t>(TIFFRawStripSize(tif, 0)), '\0');
  TIFFReadRawStrip(tif, 0, &strip[0], static_cast<tmsize_t>(strip.size()));
  TIFFClose(tif);
  return {kept, strip};
}

struct TileAnswer {
  int32_t tablesResult = -1;
  Bytes tables;
  Bytes body;
};

// What a host gets for the tile of a channel at an area: its "JpegTables"
// and its bytes.
TileAnswer AskTile(Plugin& p, void* group, int32_t level, uint64_t area, const wchar_t* channel) {
  TileAnswer answer;
  void* a = nullptr;
  EXPECT_EQ(p.GetArea(group, level, area, &a), AcResult::Success);
  void* tile = nullptr;
  EXPECT_EQ(p.GetImage(a, channel, nullptr, 0, &tile), AcResult::Success);
  if (tile == nullptr)
    return answer;
  void* set = nullptr;
  answer.tablesResult = p.GetFrameProperty(tile, L"JpegTables", nullptr, &set);
  if (answer.tablesResult == AcResult::Success) {
    const std::vector<tagAC_VALUE> start = Values(set, L"bufPtr", p);
    const std::vector<tagAC_VALUE> size = Values(set, L"bufSize", p);
    if (start.size() == 1 && size.size() == 1 && size[0].value.integer > 0) {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(start[0].value.text);
      answer.tables.assign(bytes, bytes + size[0].value.integer);
    }
  }
  answer.body = AsBytes(WholeTileBytes(p, tile));
  return answer;
}

// A host's request for a tile and what it must get: the tables and pixels
// of the directory that holds that tile.
struct TileRequest {
  int32_t level;
  uint64_t area;
  const wchar_t* channel;
  uint16_t directory;
  uint32_t tileInDirectory;
};

void CheckTile(Plugin& p, void* group, const std::string& file, const TileRequest& r, bool assembled) {
  SCOPED_TRACE(testing::Message() << "level " << r.level << " area " << r.area << " directory " << r.directory);
  const DirectoryTruth truth = ReadTruth(file, r.directory);
  ASSERT_GT(truth.tables.size(), 4u);
  const TileAnswer got = AskTile(p, group, r.level, r.area, r.channel);
  ASSERT_EQ(got.tablesResult, AcResult::Success);
  EXPECT_EQ(got.tables, truth.tables) << "the tables of the tile's own directory";
  const Bytes stream = assembled ? got.body : testsupport::JoinTablesAndTile(got.tables, got.body);
  testsupport::DecodedJpeg decoded;
  ASSERT_TRUE(testsupport::DecodeJpeg(stream, decoded));
  ASSERT_LT(r.tileInDirectory, truth.decoded.size());
  EXPECT_TRUE(decoded.pixels == truth.decoded[r.tileInDirectory]) << "decodes as stored";
}

// Opens the document as a host does and asks for the tiles in this order;
// `truth` is the TIFF file that holds them. With `assembled` the plug-in
// hands out whole streams, else the host joins the tables and the tile.
void CheckTiles(const std::string& document, const std::string& truth, const std::vector<TileRequest>& requests,
                bool assembled) {
  Plugin& p = ShippedPlugin();
  const std::wstring path = ToWide(document);
  void* doc = nullptr;
  ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
  void* group = nullptr;
  EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  for (const TileRequest& r : requests)
    CheckTile(p, group, truth, r, assembled);
  EXPECT_EQ(p.Close(doc), AcResult::Success);
}

}  // namespace

// A container in TIFF form written at another quality per level: level 0's
// tiles (16 x 16, four columns) in directory 0, level 1's in directory 1.
// The requests alternate between the levels, so that each finds the handle
// on the other level's directory.
TEST(ZylJpegTables, EachContainerTileHasItsOwnDirectorysTables) {
  testsupport::TempDir dir;
  zylframes::Stack stack;
  stack.dimensions = {zylframes::CAxis(1)};
  stack.counts = {1};
  stack.frames = {zylframes::KbtFrame(64, 32)};
  zylframes::StackDocument(stack, {}).Write(dir.File("slide.zyl"));
  const std::string folder = dir.File("_slide_/stack" + std::to_string(zylframes::kStackId));
  std::filesystem::create_directories(folder);
  kbtwriter::Directory level0{64, 32, true, 16, 16, 0, COMPRESSION_JPEG, 95, Texture};
  kbtwriter::Directory level1{32, 16, true, 16, 16, 0, COMPRESSION_JPEG, 20, Texture};
  const std::string container = folder + "/frame_t.tif";
  kbtwriter::WriteOmeTiff(container, {level0, level1}, kbtwriter::OmeXml({{{{}}}, {{{}}}}));
  ASSERT_NE(ReadTruth(container, 0).tables, ReadTruth(container, 1).tables);
  CheckTiles(dir.File("slide.zyl"), container,
             {{1, 1, L"0", 1, 1}, {0, 5, L"0", 0, 5}, {1, 0, L"0", 1, 0}, {0, 0, L"0", 0, 0}, {1, 1, L"0", 1, 1}},
             false);
}

// A stack held in the document, one channel per directory, each strip
// written at another quality: the plug-in joins each strip with its own
// directory's tables.
TEST(ZylJpegTables, EachDocumentStripIsJoinedWithItsOwnDirectorysTables) {
  testsupport::TempDir dir;
  zylframes::Stack stack;
  stack.dimensions = {zylframes::CAxis(2)};
  stack.counts = {2};
  stack.frames = {zylframes::DocumentFrame(1, 24, 16), zylframes::DocumentFrame(2, 24, 16)};
  std::vector<zylw::TiffDirectory> directories(3);
  directories[0].width = 4;
  directories[0].height = 2;
  directories[0].blocks = {"abcdefgh"};
  const int quality[] = {0, 95, 20};
  for (unsigned d = 1; d < 3; ++d) {
    const auto [tables, strip] = JpegStrip(dir.File("scratch.tif"), 24, 16, quality[d]);
    directories[d].width = 24;
    directories[d].height = 16;
    directories[d].compression = 7;
    directories[d].blocks = {strip};
    directories[d].extraEntries.push_back({347, 7, static_cast<uint32_t>(tables.size()), tables});
  }
  const std::string file = dir.File("held.zyl");
  zylframes::StackDocument(stack, directories).Write(file);
  ASSERT_NE(ReadTruth(file, 1).tables, ReadTruth(file, 2).tables);
  CheckTiles(file, file, {{0, 0, L"1", 2, 0}, {0, 0, L"0", 1, 0}, {0, 0, L"1", 2, 0}}, true);
}
