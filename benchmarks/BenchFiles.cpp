#include "BenchFiles.h"

#include <algorithm>
#include <cstring>

#include "SampleDocument.h"

namespace bench {

namespace {
constexpr size_t kStamp = 8;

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
  return std::all_of(bytes + stamped, bytes + size,
                     [fill = static_cast<uint8_t>(FillByte(index))](uint8_t b) { return b == fill; });
}

}  // namespace bench
