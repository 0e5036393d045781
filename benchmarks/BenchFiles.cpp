/*
 * Names the benchmark files, describes their tile grid, and makes and checks the bytes of a tile.
 * FilesIn and PlanesIn only work out paths and layout; WritePlanes puts a stack document and its
 * container on disk. FillTile and IsTile both build on Stamp and FillByte, so a change to either
 * helper changes what is written and what is accepted together.
 */
#include "BenchFiles.h"

#include <algorithm>
#include <cstring>

#include "SampleDocument.h"
#include "ZylStackDocument.h"

namespace bench {

namespace {
constexpr size_t kStamp = 8;

// As 37 is odd, 256 consecutive indices give 256 different bytes: tile 0 gets 11, tile 1 gets 48,
// tile 7 gets 270 & 0xFF = 14.
char FillByte(uint64_t index) { return static_cast<char>((index * 37 + 11) & 0xFF); }

void Stamp(uint64_t index, char* out, size_t size) {
  for (size_t i = 0; i < std::min(size, kStamp); ++i)
    out[i] = static_cast<char>(index >> (8 * i) & 0xFF);
}
}  // namespace

Files FilesIn(const std::string& folder, TileSize size, uint32_t side) {
  Files files;
  files.name = size == TileSize::Small ? "small" : "large";
  const uint32_t pixels = size == TileSize::Small ? 16 : 256;
  files.zyl = folder + "/" + files.name + ".zyl";
  files.container = zylsample::ContainerPath(files.zyl, zylsample::kStackId);
  files.tiff = folder + "/" + files.name + ".tif";
  files.grid = zylsample::TiledContainer(side, side, pixels, pixels);
  return files;
}

PlaneFiles PlanesIn(const std::string& folder) {
  PlaneFiles files;
  files.zyl = folder + "/planes.zyl";
  return files;
}

void WritePlanes(const PlaneFiles& files) {
  constexpr uint32_t kPixels = 4;
  zylframes::Stack stack;
  stack.dimensions = {zylframes::CAxis(PlaneFiles::kChannels)};
  stack.counts = {PlaneFiles::kChannels};
  for (unsigned c = 0; c < PlaneFiles::kChannels; ++c)
    stack.frames.push_back(zylframes::KbtFrame(files.side * kPixels, files.side * kPixels));
  zylframes::StackDocument(stack, {}).Write(files.zyl);
  kbtwriter::Native kbt;
  kbt.header.tileWidth = kbt.header.tileHeight = kPixels;
  kbt.records.reserve(files.Cells() * PlaneFiles::kChannels);
  for (uint64_t cell = 0; cell < files.Cells(); ++cell)
    for (int32_t c = 0; c < static_cast<int32_t>(PlaneFiles::kChannels); ++c) {
      std::string bytes(kPixels * kPixels, '\0');
      // Filled by cell, not by channel: the 256 records of a cell hold the same bytes.
      FillTile(cell, &bytes[0], bytes.size());
      kbt.records.push_back(
          {{static_cast<int32_t>(cell % files.side), static_cast<int32_t>(cell / files.side), c, 0}, std::move(bytes)});
    }
  zylsample::WriteContainer(files.zyl, zylframes::kStackId, kbt);
}

void FillTile(uint64_t index, char* out, size_t size) {
  std::memset(out, FillByte(index), size);
  Stamp(index, out, size);
}

bool IsTile(uint64_t index, const uint8_t* bytes, size_t size) {
  char stamp[kStamp];
  Stamp(index, stamp, sizeof stamp);
  const size_t stamped = std::min(size, kStamp);
  if (std::memcmp(bytes, stamp, stamped) != 0)
    return false;
  // FillByte gives a char, which may be signed: for tile 6 the byte 233 would be -23 and equal no
  // uint8_t without the cast.
  return std::all_of(bytes + stamped, bytes + size,
                     [fill = static_cast<uint8_t>(FillByte(index))](uint8_t b) { return b == fill; });
}

}  // namespace bench
