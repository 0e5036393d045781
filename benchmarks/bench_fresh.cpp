// One measurement in a fresh process, as a host that has just started sees
// it (no memory of an earlier open to reuse):
//   bench_fresh first PLUGIN DOCUMENT   open + first tile of level 0
//   bench_fresh all PLUGIN DOCUMENT     open + every tile of level 0 once
//   bench_fresh libtiff TIFF            libtiff's open + first raw tile
// prints "SECONDS DELTA TILES PROCESS": the wall-clock time of the measured
// steps, the resident bytes they added to the process (after the plug-in or
// libtiff was loaded and the tile buffer made), the tiles of level 0, and
// the process's whole resident bytes.
#include <tiffio.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// Large enough for any tile of the benchmark files.
constexpr size_t kBuffer = size_t{1} << 20;

int Report(Clock::time_point start, uint64_t baseline, uint64_t tiles) {
  const std::chrono::duration<double> took = Clock::now() - start;
  const uint64_t now = bench::ResidentBytes();
  std::printf("%.9f %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", took.count(), now > baseline ? now - baseline : 0, tiles,
              now);
  return 0;
}

int ThroughPlugin(const std::string& plugin, const std::string& document, bool everyTile) {
  Plugin& loaded = bench::LoadedPlugin(plugin);
  std::vector<uint8_t> buffer(kBuffer, 1);
  const uint64_t baseline = bench::ResidentBytes();
  const Clock::time_point start = Clock::now();
  bench::Slide slide(loaded, document);
  if (slide.Read(0, buffer.data(), buffer.size()) == 0)
    throw std::runtime_error("the first tile did not arrive");
  // Asked after the first tile: a host knows the grid from the level's size.
  const uint64_t tiles = slide.Tiles();
  for (uint64_t i = 1; everyTile && i < tiles; ++i)
    if (slide.Read(i, buffer.data(), buffer.size()) == 0)
      throw std::runtime_error("tile " + std::to_string(i) + " did not arrive");
  return Report(start, baseline, tiles);
}

int ThroughLibtiff(const std::string& path) {
  std::vector<uint8_t> buffer(kBuffer, 1);
  const uint64_t baseline = bench::ResidentBytes();
  const Clock::time_point start = Clock::now();
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr || TIFFReadRawTile(tif, 0, buffer.data(), static_cast<tmsize_t>(buffer.size())) <= 0)
    throw std::runtime_error("libtiff does not read the first tile of " + path);
  const int result = Report(start, baseline, TIFFNumberOfTiles(tif));
  TIFFClose(tif);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if ((mode == "first" || mode == "all") && argc == 4)
      return ThroughPlugin(argv[2], argv[3], mode == "all");
    if (mode == "libtiff" && argc == 3)
      return ThroughLibtiff(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fresh: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s first|all PLUGIN DOCUMENT | %s libtiff TIFF\n", argv[0], argv[0]);
  return 2;
}
