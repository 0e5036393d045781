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

// A stack of 256 channels whose every cell of side x side tiles (4 x 4
// grey bytes) holds one record of each channel, stored cell by cell in
// channel order: channel 255 is the last record stored at a cell, channel
// 0 the first.
struct PlaneFiles {
  static constexpr unsigned kChannels = 256;
  std::string zyl;
  uint32_t side = 16;
  uint64_t Cells() const { return uint64_t{side} * side; }
};
PlaneFiles PlanesIn(const std::string& folder);
void WritePlanes(const PlaneFiles& files);

// The bytes of tile `index`: its index in the first 8 bytes, then one byte
// value that differs from the neighbours', so a read shows which tile it got.
void FillTile(uint64_t index, char* out, size_t size);
bool IsTile(uint64_t index, const uint8_t* bytes, size_t size);

}  // namespace bench
