// The steady state of a host's tile reads, for counting instructions (and,
// cold, cache misses) rather than timing them: every tile of level 0 of a
// document read once to make its area and tile objects, then every tile read
// again through the three calls a host makes for one (_AC_GetArea,
// _AC_GetImage of channel "0", _AC_GetImageBody of the whole tile), inside
// one function that scripts/count-tile-calls.sh has callgrind count alone.
//   count_tile_calls PLUGIN DOCUMENT          (a document of 256-byte tiles)
//   count_tile_calls PLUGIN DOCUMENT --cold   (a document of 64 KiB tiles)
// Cold, each tile's read is followed by a 64 KiB copy into the host's buffer:
// the kernel's copy of a large tile evicts the level 1 data cache between
// two tiles, but valgrind does not see it, so the copy is made where it does.
// Prints "TILES" (the tiles of the counted pass); exits 1 when a tile does
// not arrive with the bytes make_bench_files wrote for it.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchHost.h"

namespace {
constexpr size_t kWarmTileBytes = 256;
constexpr size_t kColdTileBytes = 64 * 1024;
// Copies come from several buffers in turn, as the kernel's come from
// different pages of the file, so that no source stays in the cache.
constexpr size_t kCopySources = 4;

// Not inlined, and its writes kept: the copy must happen, between the calls.
__attribute__((noinline)) void CopyAsTheKernelDoes(uint8_t* into, const uint8_t* from, size_t size) {
  std::memcpy(into, from, size);
  asm volatile("" : : "r"(into) : "memory");
}
}  // namespace

// The counted pass; callgrind finds it by this name (--toggle-collect), so
// it keeps C linkage and is never inlined. copyFrom, when not null, holds
// kCopySources tiles' worth of bytes to copy over the buffer after each
// tile. Answers the tiles that arrived whole.
extern "C" __attribute__((noinline)) uint64_t zyl_count_tile_calls(const bench::Slide& slide, uint64_t tiles,
                                                                   uint8_t* buffer, uint64_t size,
                                                                   const uint8_t* copyFrom) {
  uint64_t whole = 0;
  for (uint64_t i = 0; i < tiles; ++i) {
    whole += slide.Read(i, buffer, size) == size ? 1 : 0;
    if (copyFrom != nullptr)
      CopyAsTheKernelDoes(buffer, copyFrom + (i % kCopySources) * size, size);
  }
  return whole;
}

int main(int argc, char** argv) {
  const bool cold = argc == 4 && std::string(argv[3]) == "--cold";
  if (argc != 3 && !cold) {
    std::fprintf(stderr, "usage: %s PLUGIN DOCUMENT [--cold]\n", argv[0]);
    return 2;
  }
  try {
    bench::Slide slide(bench::LoadedPlugin(argv[1]), argv[2]);
    const uint64_t tiles = slide.Tiles();
    std::vector<uint8_t> buffer(cold ? kColdTileBytes : kWarmTileBytes);
    std::vector<uint8_t> copyFrom(cold ? kCopySources * buffer.size() : 0, 0x5A);
    // The warm-up: each area and tile is made on its first request.
    for (uint64_t i = 0; i < tiles; ++i)
      if (slide.Read(i, buffer.data(), buffer.size()) != buffer.size() ||
          !bench::IsTile(i, buffer.data(), buffer.size())) {
        std::fprintf(stderr, "count_tile_calls: tile %" PRIu64 " of %s did not arrive\n", i, argv[2]);
        return 1;
      }
    if (tiles == 0 ||
        zyl_count_tile_calls(slide, tiles, buffer.data(), buffer.size(), cold ? copyFrom.data() : nullptr) != tiles) {
      std::fprintf(stderr, "count_tile_calls: the counted pass over %s did not read every tile\n", argv[2]);
      return 1;
    }
    std::printf("%" PRIu64 "\n", tiles);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "count_tile_calls: %s\n", e.what());
    return 1;
  }
  return 0;
}
