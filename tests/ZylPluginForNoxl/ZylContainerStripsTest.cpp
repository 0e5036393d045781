// A stack whose container is a TIFF file of one directory, opened through the
// shipped plug-in: a stripped directory's strips are RowsPerStrip rows high
// whatever their number, and each strip or tile is handed out whole.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylImageWriter.h"

namespace {

using kbtwriter::Directory;

Directory Stripped(uint32_t width, uint32_t height, uint32_t rowsPerStrip) {
  Directory d{width, height, false};
  d.rowsPerStrip = rowsPerStrip;
  return d;
}

Directory Tiled(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileLength) {
  return Directory{width, height, true, tileWidth, tileLength};
}

Directory Jpeg(Directory d, std::function<uint8_t(uint32_t, uint32_t)> pixel) {
  d.compression = COMPRESSION_JPEG;
  d.pixel = std::move(pixel);
  return d;
}

// A grey value per pixel that differs from its neighbours on both axes.
uint8_t Ramp(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 3 + y * 11 + 1); }
// Noise wherever `noisy` holds and flat grey elsewhere: a JPEG coder takes
// many more bytes for a block of noise.
std::function<uint8_t(uint32_t, uint32_t)> Noise(std::function<bool(uint32_t, uint32_t)> noisy) {
  return [=](uint32_t x, uint32_t y) -> uint8_t {
    if (!noisy(x, y))
      return 128;
    const uint32_t h = (x * 2654435761u) ^ (y * 40503u + 0x9E37u);
    return static_cast<uint8_t>(h ^ (h >> 13));
  };
}

// The stored bytes of every tile or strip of the file's first directory, as
// libtiff reads them from the file ("c": a large single strip is not cut into
// pieces).
std::vector<std::string> StoredBlocks(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "rc");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr)
    return {};
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t* sizes = nullptr;
  TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes);
  std::vector<std::string> blocks;
  for (uint32_t i = 0; i < count; ++i) {
    std::string bytes(static_cast<size_t>(sizes[i]), '\0');
    const tmsize_t read = tiled ? TIFFReadRawTile(tif, i, &bytes[0], static_cast<tmsize_t>(bytes.size()))
                                : TIFFReadRawStrip(tif, i, &bytes[0], static_cast<tmsize_t>(bytes.size()));
    EXPECT_EQ(read, static_cast<tmsize_t>(bytes.size()));
    blocks.push_back(bytes);
  }
  TIFFClose(tif);
  return blocks;
}

std::string Describe(const tagAC_RECT& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class ZylContainerStrips : public ::testing::Test {
protected:
  void TearDown() override { Close(); }
  void Close() {
    if (doc != nullptr) {
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
    doc = group = nullptr;
  }
  // A document of one stack the size of the directory, whose container
  // "frame_t.tif" holds that one directory, changed by patch when given. A
  // new call replaces both.
  void Open(const Directory& directory, const std::function<void(const std::string&)>& patch = nullptr) {
    Close();
    zylimg::StackPlan stack;
    stack.id = zylsample::kStackId;
    stack.frames[0].boundary = {0, 0, static_cast<int32_t>(directory.width), static_cast<int32_t>(directory.height)};
    stack.dimensions = {zylimg::Dimension({zylimg::DimChannel(4, std::wstring(L"Grey"))})};
    stack.pointsPerDim = {1};
    zylw::TiffDirectory small;  // the document is a TIFF file as well
    small.width = 4;
    small.height = 2;
    small.blocks = {"abcdefgh"};
    const std::string path = dir.File("strips.zyl");
    zylimg::DocumentWith({zylimg::StackField(stack)}, {small}).Write(path);
    const std::filesystem::path folder =
        std::filesystem::path(zylsample::ContainerPath(path, zylsample::kStackId)).parent_path();
    std::filesystem::create_directories(folder);
    container = (folder / "frame_t.tif").string();
    kbtwriter::WriteOmeTiff(container, {directory}, "");
    if (patch)
      patch(container);
    const std::wstring wide = ToWide(path);
    ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  }
  void* Tile(uint64_t areaId) { return Level0Tile(p, group, areaId); }
  // The bytes of a rectangle (all zero: the whole tile), asked for their
  // count first and then read into a buffer of other bytes, so that every
  // byte handed out is one the plug-in wrote.
  int32_t Body(void* tile, tagAC_RECT rect, std::string& bytes) {
    uint64_t needed = 0;
    const int32_t asked = p.GetImageBody(tile, &rect, nullptr, 0, &needed);
    if (asked != AcResult::Success)

      return asked;
    bytes.assign(needed, '\x77');
    uint64_t filled = 0;
    const int32_t read = p.GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&bytes[0]), needed, &filled);
    EXPECT_EQ(filled, needed);
    return read;
  }

  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  std::string container;
  void* doc = nullptr;
  void* group = nullptr;
};

// The level is the tile grid: a stripped directory is one column of strips
// RowsPerStrip rows high (at most the image's rows), however the strip count
// would divide the image.
TEST_F(ZylContainerStrips, AStripIsRowsPerStripRowsHigh) {
  const struct {
    const char* what;
    Directory directory;
    uint32_t cols, rows, tileWidth, tileHeight;
  } cases[] = {
      {"8 rows a strip, 20 rows: 8, 8 and 4", Stripped(32, 20, 8), 1, 3, 32, 8},
      {"6 rows a strip, 20 rows: 6, 6, 6 and 2", Stripped(32, 20, 6), 1, 4, 32, 6},
      {"7 rows a strip, 21 rows: 7, 7 and 7", Stripped(32, 21, 7), 1, 3, 32, 7},
      {"one strip of all 20 rows", Stripped(32, 20, 20), 1, 1, 32, 20},
      {"more rows a strip than the image has", Stripped(32, 20, 64), 1, 1, 32, 20},
      {"no RowsPerStrip: one strip", Stripped(32, 20, 0), 1, 1, 32, 20},
      {"one strip of 16 KiB, stored as one", Stripped(64, 256, 256), 1, 1, 64, 256},
      {"tiled, 2 x 2 tiles of 16", Tiled(32, 32, 16, 16), 2, 2, 16, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.directory);
    int32_t areas = -1;
    ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
    ASSERT_EQ(areas, static_cast<int32_t>(c.cols * c.rows));
    tagAC_RECT level = {};
    ASSERT_EQ(p.GetLevelImageSize(group, 0, &level), AcResult::Success);
    EXPECT_EQ(Describe(level), Describe({0, 0, c.cols * c.tileWidth, uint64_t{c.rows} * c.tileHeight}));
    for (uint32_t a = 0; a < c.cols * c.rows; ++a) {
      SCOPED_TRACE(a);
      const tagAC_RECT expected = {a % c.cols * c.tileWidth, a / c.cols * uint64_t{c.tileHeight}, c.tileWidth,
                                   c.tileHeight};
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, 0, a, &area), AcResult::Success);
      tagAC_RECT position = {};
      ASSERT_EQ(p.GetAreaPosition(area, &position), AcResult::Success);
      EXPECT_EQ(Describe(position), Describe(expected));
      void* sizeSet = nullptr;
      ASSERT_EQ(p.GetAreaProperty(area, L"ImageSize", nullptr, &sizeSet), AcResult::Success);
      tagAC_VALUE size = {};
      int32_t count = 0;
      ASSERT_EQ(p.GetPropertyValue(sizeSet, L"size", &size, 1, &count), AcResult::Success);
      ASSERT_EQ(count, 1);
      EXPECT_EQ(size.value.point.x, static_cast<int32_t>(c.tileWidth));
      EXPECT_EQ(size.value.point.y, static_cast<int32_t>(c.tileHeight));
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
      ASSERT_NE(tile, nullptr);
      tagAC_RECT rect = {};
      ASSERT_EQ(p.GetImageSize(tile, &rect), AcResult::Success);
      EXPECT_EQ(Describe(rect), Describe(expected));
    }
  }
}

// Every tile or strip is handed out with its stored bytes. The last of
// several strips, when shorter than the one before it, follows with zero
// bytes up to that one's size; longer, it keeps all its bytes. A tiled
// directory, and a directory of one strip, hand out what they store.
TEST_F(ZylContainerStrips, EachBlockIsHandedOutWhole) {
  enum Last { Shorter, Equal, Longer, Only };
  const struct {
    const char* what;
    Directory directory;
    Last last;  // the last block's stored size against the one before it
  } cases[] = {
      {"uncompressed, 8, 8 and 4 rows", Stripped(32, 20, 8), Shorter},
      {"uncompressed, three strips of 8 rows", Stripped(32, 24, 8), Equal},
      {"JPEG, the last strip noise, the others flat",
       Jpeg(Stripped(32, 20, 8), Noise([](uint32_t, uint32_t y) { return y >= 16; })), Longer},
      {"JPEG, the last strip flat, the others noise",
       Jpeg(Stripped(32, 20, 8), Noise([](uint32_t, uint32_t y) { return y < 16; })), Shorter},
      {"uncompressed, one strip", Stripped(32, 20, 20), Only},
      {"uncompressed, one strip of fewer rows than RowsPerStrip", Stripped(32, 20, 64), Only},
      {"uncompressed, one strip of 16 KiB", Stripped(64, 256, 0), Only},
      {"JPEG tiles, the last one flat",
       Jpeg(Tiled(32, 32, 16, 16), Noise([](uint32_t x, uint32_t y) { return x < 16 || y < 16; })), Shorter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.directory);
    const std::vector<std::string> stored = StoredBlocks(container);
    ASSERT_FALSE(stored.empty());
    const size_t last = stored.size() - 1;
    switch (c.last) {
      case Shorter: ASSERT_LT(stored[last].size(), stored[last - 1].size()); break;
      case Equal: ASSERT_EQ(stored[last].size(), stored[last - 1].size()); break;
      case Longer: ASSERT_GT(stored[last].size(), stored[last - 1].size()); break;
      case Only: ASSERT_EQ(stored.size(), 1u); break;
    }
    const bool padded = !c.directory.tiled && c.last == Shorter;
    for (size_t i = 0; i < stored.size(); ++i) {
      SCOPED_TRACE(i);
      void* tile = Tile(i);
      ASSERT_NE(tile, nullptr);
      std::string expected = stored[i];
      if (padded && i == last)
        expected.resize(stored[last - 1].size(), '\0');
      std::string bytes;
      ASSERT_EQ(Body(tile, {0, 0, 0, 0}, bytes), AcResult::Success);
      EXPECT_EQ(bytes.size(), expected.size());
      EXPECT_EQ(bytes, expected);
    }
  }
}

// A rectangle of an uncompressed strip lies in the strip's own rows: its
// rows start RowsPerStrip rows apart, and rows past the short last strip's
// stored ones are zeros.
TEST_F(ZylContainerStrips, RectanglesReadTheStripsOwnRows) {
  Directory strips = Stripped(32, 20, 8);
  strips.pixel = Ramp;
  Directory single = Stripped(64, 256, 256);
  single.pixel = Ramp;
  const struct {
    const char* what;
    const Directory& directory;
    uint64_t strip;
    tagAC_RECT rect;
  } cases[] = {
      {"the last two rows of strip 1", strips, 1, {4, 6, 5, 2}},
      {"the last row of strip 0", strips, 0, {0, 7, 32, 1}},
      {"one pixel at the bottom right of strip 1", strips, 1, {31, 7, 1, 1}},
      {"the 4 stored rows of strip 2 and 2 beyond them", strips, 2, {3, 2, 7, 4}},
      {"rows of strip 2 beyond its stored ones", strips, 2, {0, 6, 32, 2}},
      {"the top left of a 16 KiB strip", single, 0, {0, 0, 3, 2}},
      {"the bottom right of a 16 KiB strip", single, 0, {60, 250, 4, 6}},
  };
  const Directory* opened = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (opened != &c.directory)
      Open(c.directory);
    opened = &c.directory;
    void* tile = Tile(c.strip);
    ASSERT_NE(tile, nullptr);
    std::string expected;
    for (uint64_t y = c.rect.y; y < c.rect.y + c.rect.height; ++y)
      for (uint64_t x = c.rect.x; x < c.rect.x + c.rect.width; ++x) {
        const uint64_t row = c.strip * c.directory.rowsPerStrip + y;
        expected.push_back(row < c.directory.height
                               ? static_cast<char>(Ramp(static_cast<uint32_t>(x), static_cast<uint32_t>(row)))
                               : '\0');
      }
    std::string bytes;
    ASSERT_EQ(Body(tile, c.rect, bytes), AcResult::Success);
    EXPECT_EQ(bytes, expected);
  }
  // A strip has no ninth row.
  Open(strips);
  std::string bytes;
  EXPECT_EQ(Body(Tile(0), {0, 7, 1, 2}, bytes), AcResult::InvalidParameter);
}

// A directory whose width claims far more than its strips store: no
// rectangle is answered with a size the strip's bytes cannot fill, whether
// its rows would lie in the stored bytes or not. The whole strip is still
// handed out as stored.
TEST_F(ZylContainerStrips, ARectangleOfAStripWiderThanItsBytesIsRefused) {
  const uint32_t claimed = 704643096;
  Directory strips = Stripped(32, 20, 8);
  strips.pixel = Ramp;
  Open(strips);
  const std::vector<std::string> stored = StoredBlocks(container);
  ASSERT_EQ(stored.size(), 3u);
  Close();
  const struct {
    const char* what;
    tagAC_RECT rect;
  } cases[] = {
      {"a rectangle in the first row's stored bytes", {0, 0, 4, 1}},
      {"two rows, the second past the stored bytes", {0, 0, 4, 2}},
      {"a row as wide as the claim", {0, 0, claimed, 1}},
      {"the strip's last rows as wide as the claim", {0, 6, claimed, 2}},
  };
  for (bool first : {true, false}) {
    Open(strips, [&](const std::string& path) { kbtwriter::ClaimTiffTag(path, TIFFTAG_IMAGEWIDTH, claimed); });
    void* tile = Tile(first ? 0 : 2);
    ASSERT_NE(tile, nullptr);
    for (int round = 0; round < 2; ++round)
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (first ? ", strip 0" : ", strip 2") + " round " + std::to_string(round));
        uint64_t needed = 77;
        tagAC_RECT rect = c.rect;
        EXPECT_EQ(p.GetImageBody(tile, &rect, nullptr, 0, &needed), AcResult::MetadataMissing);
        EXPECT_EQ(needed, 0u);
      }
    std::string bytes;
    ASSERT_EQ(Body(tile, {0, 0, 0, 0}, bytes), AcResult::Success);
    EXPECT_EQ(bytes.substr(0, stored[first ? 0 : 2].size()), stored[first ? 0 : 2]);
  }
}

}  // namespace
