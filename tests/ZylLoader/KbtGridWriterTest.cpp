// The container writer that streams a grid of equal tiles to the file writes
// the same bytes as the in-memory writer given the same records, and says
// where each tile's bytes lie.
#include <gtest/gtest.h>

#include "KbtWriter.h"
#include "TestSupport.h"

namespace {

// Bytes that tell the tile and the position inside it apart.
void Fill(uint64_t index, char* out, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((index * 53 + i * 7 + 1) & 0xFF);
}

kbtwriter::Native AsNative(const kbtwriter::Grid& grid) {
  kbtwriter::Native kbt;
  kbt.header = grid.header;
  for (uint32_t row = 0; row < grid.rows; ++row)
    for (uint32_t column = 0; column < grid.columns; ++column) {
      std::vector<int32_t> values = {static_cast<int32_t>(column), static_cast<int32_t>(row)};
      values.insert(values.end(), grid.between.begin(), grid.between.end());
      values.push_back(grid.level);
      std::string bytes(grid.tileBytes, '\0');
      Fill(kbt.records.size(), &bytes[0], grid.tileBytes);
      kbt.records.push_back({values, bytes});
    }
  return kbt;
}

TEST(KbtGridWriter, WritesWhatTheInMemoryWriterWritesForTheSameRecords) {
  const struct {
    const char* name;
    uint32_t columns, rows, tileBytes;
    std::vector<int32_t> between;
    int32_t level;
  } cases[] = {
      {"one tile", 1, 1, 16, {}, 0},
      {"more columns than rows, a point-count entry", 5, 3, 256, {0}, 0},
      {"odd tile size, several entries, a level", 3, 4, 7, {2, -1, 9}, 3},
      // Over a megabyte of table and of tiles: both go out in several chunks.
      {"many records", 250, 130, 40, {0}, 0},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kbtwriter::Grid grid;
    grid.header.tileWidth = 16;
    grid.header.tileHeight = 8;
    grid.header.compression = 2;
    grid.columns = c.columns;
    grid.rows = c.rows;
    grid.tileBytes = c.tileBytes;
    grid.between = c.between;
    grid.level = c.level;
    const std::string path = dir.File("grid.kbt");
    kbtwriter::WriteNativeGrid(path, grid, [&](uint64_t index, char* out) { Fill(index, out, c.tileBytes); });
    const std::string written = testsupport::ReadFile(path);
    const std::string expected = kbtwriter::NativeBytes(AsNative(grid));
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(kbtwriter::GridRecords(grid), uint64_t{c.columns} * c.rows);
    // Each tile where the offset says, the last one ending the file.
    const uint64_t last = kbtwriter::GridRecords(grid) - 1;
    for (uint64_t index : {uint64_t{0}, last / 2, last}) {
      std::string tile(c.tileBytes, '\0');
      Fill(index, &tile[0], c.tileBytes);
      EXPECT_EQ(written.substr(kbtwriter::GridTileOffset(grid, index), c.tileBytes), tile) << index;
    }
    EXPECT_EQ(kbtwriter::GridTileOffset(grid, last) + c.tileBytes, written.size());
  }
}

}  // namespace
