// The steady state of a host's tile reads, for counting instructions rather
// than timing them: every tile of level 0 of a document read once to make
// its area and tile objects, then every tile read again through the three
// calls a host makes for one (_AC_GetArea, _AC_GetImage of channel "0",
// _AC_GetImageBody of the whole tile), inside one function that
// scripts/count-tile-calls.sh has callgrind count alone.
//   count_tile_calls PLUGIN DOCUMENT   (a document of 256-byte tiles)
// prints "TILES" (the tiles of the counted pass); exits 1 when a tile does
// not arrive with the bytes make_bench_files wrote for it.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchHost.h"

// The counted pass; callgrind finds it by this name (--toggle-collect), so
// it keeps C linkage and is never inlined. Answers the tiles that arrived
// whole.
extern "C" __attribute__((noinline)) uint64_t zyl_count_tile_calls(const bench::Slide& slide, uint64_t tiles,
                                                                   uint8_t* buffer, uint64_t size) {
  uint64_t whole = 0;
  for (uint64_t i = 0; i < tiles; ++i)
    whole += slide.Read(i, buffer, size) == size ? 1 : 0;
  return whole;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PLUGIN DOCUMENT\n", argv[0]);
    return 2;
  }
  try {
    bench::Slide slide(bench::LoadedPlugin(argv[1]), argv[2]);
    const uint64_t tiles = slide.Tiles();
    std::vector<uint8_t> buffer(256);
    // The warm-up: each area and tile is made on its first request.
    for (uint64_t i = 0; i < tiles; ++i)
      if (slide.Read(i, buffer.data(), buffer.size()) != buffer.size() ||
          !bench::IsTile(i, buffer.data(), buffer.size())) {
        std::fprintf(stderr, "count_tile_calls: tile %" PRIu64 " of %s did not arrive\n", i, argv[2]);
        return 1;
      }
    if (tiles == 0 || zyl_count_tile_calls(slide, tiles, buffer.data(), buffer.size()) != tiles) {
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
