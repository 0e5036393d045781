// A document sized for a grid of tiles, written tile by tile as the
// benchmarks write theirs, read through the shipped plug-in: one level of
// the grid, each area handing out the bytes stored at its tile's offset.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"

namespace {

// Byte i of tile index is (index * 29 + i + 3) mod 256, so tile 0 starts at 3 and tile 1 at 32. As
// 29 is odd, up to 256 tiles all start differently, and a tile served in another's place shows.
void Fill(uint64_t index, char* out, size_t size) {
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((index * 29 + i + 3) & 0xFF);
}

TEST(ZylTiledDocument, EachAreaHandsOutTheBytesAtItsTilesOffset) {
  // A single tile, a grid wider than tall, and one taller than wide with oblong tiles, so that
  // swapped columns and rows or a swapped width and height change the expected numbers.
  const struct {
    uint32_t columns, rows, tileWidth, tileHeight;
  } cases[] = {{1, 1, 16, 16}, {5, 3, 16, 16}, {2, 7, 32, 16}};
  Plugin& p = ShippedPlugin();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    testsupport::TempDir dir;
    const std::string path = dir.File("tiled.zyl");
    const kbtwriter::Grid grid = zylsample::TiledContainer(c.columns, c.rows, c.tileWidth, c.tileHeight);
    // One byte per pixel: the fill, the expected bytes and the slice of the container all take
    // this length.
    ASSERT_EQ(grid.tileBytes, c.tileWidth * c.tileHeight);
    zylsample::WriteTiled(path, grid, [&](uint64_t index, char* out) { Fill(index, out, grid.tileBytes); });
    const std::string container = testsupport::ReadFile(zylsample::ContainerPath(path, zylsample::kStackId));

    void* doc = nullptr;
    ASSERT_EQ(p.Open(ToWide(path).c_str(), 0, &doc), AcResult::Success);
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    int32_t levels = -1;
    EXPECT_EQ(p.GetNumOfLevels(group, &levels), AcResult::Success);
    EXPECT_EQ(levels, 1);
    tagAC_RECT size = {};
    EXPECT_EQ(p.GetLevelImageSize(group, 0, &size), AcResult::Success);
    EXPECT_EQ(size.width, uint64_t{c.columns} * c.tileWidth);
    EXPECT_EQ(size.height, uint64_t{c.rows} * c.tileHeight);
    int32_t areas = -1;
    EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
    // Fatal on a mismatch, since the count bounds the loop below: a leftover -1 would become a
    // huge unsigned number.
    ASSERT_EQ(areas, static_cast<int32_t>(c.columns * c.rows));
    for (uint64_t index = 0; index < static_cast<uint64_t>(areas); ++index) {
      SCOPED_TRACE(index);
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, 0, index, &area), AcResult::Success);
      tagAC_RECT position = {};
      EXPECT_EQ(p.GetAreaPosition(area, &position), AcResult::Success);
      // Tiles are numbered row by row: in the 5 x 3 grid, index 7 is column 2, row 1, hence x 32
      // and y 16.
      EXPECT_EQ(position.x, index % c.columns * c.tileWidth);
      EXPECT_EQ(position.y, index / c.columns * c.tileHeight);
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
      ASSERT_NE(tile, nullptr);
      std::string expected(grid.tileBytes, '\0');
      Fill(index, &expected[0], expected.size());
      const std::string bytes = WholeTileBytes(p, tile);
      EXPECT_EQ(bytes, expected);
      // Ties the area to its place in the file, which the pattern alone would not.
      EXPECT_EQ(container.substr(kbtwriter::GridTileOffset(grid, index), grid.tileBytes), bytes);
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

}  // namespace
