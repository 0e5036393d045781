#pragma once
// The files of a benchmark run, in one folder: for each tile size a Zyl
// document with its native Kbt container beside it, and a tiled,
// uncompressed TIFF holding the same tiles in the same order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KbtWriter.h"

namespace bench {

// Small: 16 x 16 grey bytes a tile (256 bytes); large: 256 x 256 (64 KiB).
enum class TileSize { Small, Large };

struct Files {
  std::string name;  // "small" or "large"
  std::string zyl;
  std::string container;
  std::string tiff;
  kbtwriter::Grid grid;  // side x side tiles, level 0
  uint64_t Tiles() const { return kbtwriter::GridRecords(grid); }
};

Files FilesIn(const std::string& folder, TileSize size, uint32_t side);

// The bytes of tile `index`: its index in the first 8 bytes, then one byte
// value that differs from the neighbours', so a read shows which tile it got.
void FillTile(uint64_t index, char* out, size_t size);
bool IsTile(uint64_t index, const uint8_t* bytes, size_t size);

}  // namespace bench
