/*
 * Exercises CTiffDeepZoomTile::PixelBuf on small TIFF files made for each case. Uncompressed reads
 * are compared with the pixel function that filled the file, and compressed ones with the raw
 * bytes libtiff returns for the same tile. The other tests feed it layouts, grids, sizes or stored
 * counts it must refuse, and expect a raised assertion or error. Some of these give the fake
 * document a plan that disagrees with the file.
 */
#include "TiffDeepZoomTile.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "TestSupport.h"
#include "TiffTestFiles.h"
#include "ZylWriter.h"

namespace {

using tifftest::Layout;
using tifftest::PlanFor;
using tifftest::TileSource;
constexpr auto RAW = PixelFrameCompressionType::RAW;

class TiffTile : public testing::Test {
protected:
  std::string Path() const { return dir_.File("t.tif"); }
  // Writing truncates the one file the fixture uses, so a source from an earlier call must be gone
  // before the next. The tests ensure this by scoping each source to a block or loop pass.
  std::unique_ptr<TileSource> Make(const Layout& l, PixelFrameCompressionType::E type) {
    tifftest::Write(Path(), {l});
    return std::make_unique<TileSource>(Path(), PlanFor(l, type));
  }
  testsupport::TempDir dir_;
};

Layout Stripped() {
  Layout l;
  l.width = 20;
  l.height = 30;
  l.rowsPerStrip = 8;  // 4 strips, the last one of 6 rows
  return l;
}

Layout Tiled() {
  Layout l;
  l.width = 40;
  l.height = 40;
  // The last column and row of tiles hold 8 real pixels and 8 of padding, as 40 = 16 + 16 + 8.
  l.tileWidth = l.tileHeight = 16;  // 3 x 3 tiles
  return l;
}

// Gives a strip or tile as stored, without decoding, to serve as the reference for compressed
// reads. The index is not checked, so it must lie within the directory.
std::vector<uint8_t> RawChunk(TIFF* tif, bool tiled, uint32_t index) {
  // Will point at libtiff's own array, which must not be freed here.
  uint64_t* counts = nullptr;
  TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts);
  std::vector<uint8_t> bytes(counts[index]);
  if (tiled)
    TIFFReadRawTile(tif, index, bytes.data(), static_cast<tmsize_t>(bytes.size()));
  else
    TIFFReadRawStrip(tif, index, bytes.data(), static_cast<tmsize_t>(bytes.size()));
  return bytes;
}

TEST_F(TiffTile, WholeUncompressedStripIsItsStoredBytes) {
  const Layout l = Stripped();
  auto s = Make(l, RAW);
  for (uint32_t strip = 0; strip < 4; ++strip) {
    // Strip 3 starts at row 24, leaving 30 - 24 = 6 rows.
    const uint32_t rows = strip == 3 ? 6 : 8;
    EXPECT_EQ(tifftest::ReadAll(s->At(0, strip)), tifftest::Pixels(l, 0, strip * 8, 20, rows)) << strip;
  }
}

TEST_F(TiffTile, SmallOrMissingBufferOnlyGetsTheCount) {
  auto s = Make(Stripped(), RAW);
  tifftest::Tile& tile = s->At(0, 1);
  const uint32_t stored = 20 * 8 * 3;
  // One byte short of the 480 needed, and filled with a marker that shows any partial copy.
  std::vector<uint8_t> bytes(stored - 1, 0xAB);
  CArrayStartAndSize<unsigned char> small(bytes.data(), stored - 1);
  EXPECT_TRUE(tile.PixelBuf(small));
  EXPECT_EQ(small.size, stored);
  EXPECT_EQ(bytes, std::vector<uint8_t>(stored - 1, 0xAB));
  // Here the size would be enough, so the null pointer alone must prevent the copy.
  CArrayStartAndSize<unsigned char> none(nullptr, 100000);
  EXPECT_TRUE(tile.PixelBuf(none));
  EXPECT_EQ(none.size, stored);
  // Also shows that building the tile does not ask for the handle.
  EXPECT_EQ(tile.handleCalls, 4);  // two per read
}

TEST_F(TiffTile, WholeUncompressedTileIsItsPixels) {
  const Layout l = Tiled();
  auto s = Make(l, RAW);
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t col = 0; col < 3; ++col)
      EXPECT_EQ(tifftest::ReadAll(s->At(col, row)), tifftest::Pixels(l, col * 16, row * 16, 16, 16))
          << col << "," << row;
}

TEST_F(TiffTile, WholeCompressedTileReportsAndCopiesItsStoredBytes) {
  Layout l = Tiled();
  l.compression = COMPRESSION_ADOBE_DEFLATE;
  auto s = Make(l, PixelFrameCompressionType::PNG);  // any type but RAW and 5
  ASSERT_GT(TIFFTileSize(s->Tif()), 0);
  for (uint32_t index : {0u, 4u, 8u}) {
    const std::vector<uint8_t> stored = RawChunk(s->Tif(), true, index);
    // If the stored size equalled the decoded 16 * 16 * 3 = 768 bytes, the check below could not
    // tell a reported stored size from a decoded one.
    ASSERT_NE(stored.size(), static_cast<size_t>(TIFFTileSize(s->Tif())));
    // Tiles are numbered row by row, so index 4 is column 1, row 1 of the 3 x 3 grid.
    EXPECT_EQ(tifftest::ReadAll(s->At(index % 3, index / 3)), stored) << index;
  }
}

TEST_F(TiffTile, RectanglesOfUncompressedTilesAndStrips) {
  struct Case {
    const char* name;
    Layout layout;
    unsigned int col, row;
    // Relative to the tile's own corner, not to the image. In the first case the tile starts at
    // (32, 16), so the rectangle starts at x = 42, past the 40-pixel width, and the expected bytes
    // are the zeros of the padding.
    CPixelRect rect;
  } cases[] = {
      {"tile, bottom-right corner", Tiled(), 2, 1, CPixelRect(10, 12, 6, 4)},
      {"tile, top-left pixel", Tiled(), 0, 0, CPixelRect(0, 0, 1, 1)},
      {"tile, one column", Tiled(), 1, 2, CPixelRect(7, 0, 1, 16)},
      {"tile, full rows", Tiled(), 1, 1, CPixelRect(0, 3, 16, 5)},
      {"strip, inner rectangle", Stripped(), 0, 2, CPixelRect(3, 2, 9, 5)},
      {"strip, last row", Stripped(), 0, 0, CPixelRect(0, 7, 20, 1)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Make(c.layout, RAW);
    const bool tiled = c.layout.tileWidth != 0;
    // Strips span the full width, so only the row moves their origin: strip 2 starts at y = 16.
    const uint32_t x0 = tiled ? c.col * 16 : 0, y0 = tiled ? c.row * 16 : c.row * 8;
    const auto want =
        tifftest::Pixels(c.layout, x0 + static_cast<uint32_t>(c.rect.x), y0 + static_cast<uint32_t>(c.rect.y),
                         static_cast<uint32_t>(c.rect.width), static_cast<uint32_t>(c.rect.height));
    EXPECT_EQ(tifftest::ReadAll(s->At(c.col, c.row), c.rect), want);
  }
}

TEST_F(TiffTile, RectangleOfTheWholeTileIsReadAsTheTile) {
  const Layout l = Tiled();
  auto s = Make(l, RAW);
  EXPECT_EQ(tifftest::ReadAll(s->At(1, 0), CPixelRect(0, 0, 16, 16)), tifftest::Pixels(l, 16, 0, 16, 16));
}

TEST_F(TiffTile, RectangleBeyondA32BitBufferIsRefusedNotWrapped) {
  tifftest::Write(Path(), {Tiled()});
  fake::ImagePlan plan = PlanFor(Tiled(), RAW);
  // Makes the rectangle below fit inside the claimed tile, though the tiles in the file are 16 x
  // 16.
  plan.tileWidth = plan.tileHeight = 100000;  // as a damaged document may claim
  plan.bytesPerPixel = 3;
  TileSource s(Path(), plan);
  std::vector<uint8_t> bytes(16);
  CArrayStartAndSize<unsigned char> buf(bytes.data(), 16);
  // Cut to 32 bits, the size would be 1815098112, which looks plausible.
  CPixelRect rect(0, 0, 70000, 70000);  // 14.7e9 bytes
  EXPECT_RAISES_ASSERTION(s.At(0, 0).PixelBuf(buf, rect), "TiffDeepZoomTile", 71);
}

TEST_F(TiffTile, UnsupportedLayoutsRaise) {
  {
    Layout l = Stripped();
    l.planar = PLANARCONFIG_SEPARATE;
    auto s = Make(l, RAW);
    EXPECT_RAISES_ASSERTION(tifftest::ReadAll(s->At(0, 0)), "TiffDeepZoomTile", 60);
  }
  {
    Layout l = Tiled();
    l.compression = COMPRESSION_JPEG;
    auto s = Make(l, PixelFrameCompressionType::JPEG7);
    // Must exist before the read, so that it sees the message logged there.
    PAL_LogCapture log;
    EXPECT_EQ(fake::InternalErrorOf([&] { tifftest::ReadAll(s->At(0, 0)); }), "abort() called.");
    EXPECT_EQ(log.Count(L"TODO!!!"), 1u);
  }
  {
    // A grid larger than the directory: cells with no strip behind them.
    tifftest::Write(Path(), {Stripped()});
    fake::ImagePlan plan = PlanFor(Stripped(), RAW);
    // The file has 1 column of 4 strips, so column 1 and row 4 exist only in the plan.
    plan.levels = {fake::LevelPlan{2, 5, true}};
    auto s = std::make_unique<TileSource>(Path(), plan);
    EXPECT_RAISES_ASSERTION(tifftest::ReadAll(s->At(0, 4)), "TiffDeepZoomTile", 91);  // no strip 4
    EXPECT_RAISES_ASSERTION(tifftest::ReadAll(s->At(1, 0)), "TiffDeepZoomTile", 91);
  }
}

TEST_F(TiffTile, ImageWithOtherThanOneLevelIsRefused) {
  tifftest::Write(Path(), {Tiled()});
  fake::ImagePlan plan = PlanFor(Tiled(), RAW);
  plan.levels.push_back(fake::LevelPlan{2, 2, true});
  TileSource s(Path(), plan);
  // Raised while At builds the tile, before any read.
  EXPECT_RAISES_ASSERTION(s.At(0, 0), "TiffDeepZoomTile", 21);
}

// A little-endian TIFF of one 4 x 4 grey strip whose offset and byte count
// are given, whatever the file holds.
std::string CraftedStrip(uint16_t compression, uint32_t offset, uint32_t count, bool tiled) {
  // The explicit length keeps the embedded zero bytes. The header ends with offset 8, so the
  // directory follows at once.
  std::string s("II*\0\x08\0\0\0", 8);
  auto u16 = [&](uint32_t v) { zylw::PutU16(s, static_cast<uint16_t>(v)); };
  auto u32 = [&](uint32_t v) { zylw::PutU32(s, v); };
  // Writes a 12-byte entry with one value. Type 3 is 16 bits wide, but in little-endian order its
  // low bytes come first, so writing 32 bits serves both types. TIFF wants entries in ascending
  // tag order.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    u16(tag);
    u16(type);
    u32(1);
    u32(value);
  };
  // Must equal the number of entries written below: five shared, then five for a tile or four for
  // a strip.
  u16(tiled ? 10 : 9);
  entry(256, 3, 4);
  entry(257, 3, 4);
  entry(258, 3, 8);
  entry(259, 3, compression);
  entry(262, 3, 1);
  if (tiled) {
    entry(277, 3, 1);
    entry(322, 3, 16);
    entry(323, 3, 16);
    entry(324, 4, offset);
    entry(325, 4, count);
  } else {
    entry(273, 4, offset);
    entry(277, 3, 1);
    entry(278, 3, 4);
    entry(279, 4, count);
  }
  // Zero means no further directory.
  u32(0);
  s += std::string(64, '\x5A');
  return s;
}

TEST_F(TiffTile, StoredCountsBeyondTheFileAreRefusedBeforeAnyRead) {
  struct Case {
    const char* name;
    // The stripped file is 186 bytes and the tiled one 198, so offset 130 lies inside both and
    // only the count is too big. In the tile case offset plus count wraps to 114 in 32 bits, which
    // would seem to fit.
    uint32_t offset, count;
    bool tiled;
  } cases[] = {
      {"strip count past the end", 130, 0x7FFFFFF0u, false},
      {"strip offset past the end", 0x10000000u, 16, false},
      {"tile count past the end", 130, 0xFFFFFFF0u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(Path(), CraftedStrip(COMPRESSION_LZW, c.offset, c.count, c.tiled));
    fake::ImagePlan plan;
    plan.width = plan.height = 4;
    plan.tileWidth = c.tiled ? 16 : 4;
    plan.tileHeight = c.tiled ? 16 : 4;
    plan.compression = PixelFrameCompressionType::JPEG;
    plan.levels = {fake::LevelPlan{1, 1, true}};
    TileSource s(Path(), plan);
    // Even a size query must be refused, since the count it would report comes from the file.
    CArrayStartAndSize<unsigned char> query(nullptr, 0);
    EXPECT_RAISES_ASSERTION(s.At(0, 0).PixelBuf(query), "TiffDeepZoomTile", 43);
  }
}

}  // namespace
