// One measurement in a fresh process, as a host that has just started sees
// it (no memory of an earlier open to reuse):
//   bench_fresh first PLUGIN DOCUMENT   open + first tile of level 0
//   bench_fresh all PLUGIN DOCUMENT     open + every tile of level 0 once
//   bench_fresh libtiff TIFF            libtiff's open + first raw tile
//   bench_fresh bits PLUGIN DOCUMENT    the bits in use of channel "0" of an
//                                       open document ("ChannelInfo"),
//                                       measured from every tile of level 0
//   bench_fresh floor FOLDER SIDE       the floor of that: the container's
//                                       tile bytes read with 1 MiB preads and
//                                       scanned for their largest byte
// prints "SECONDS DELTA TILES PROCESS": the wall-clock time of the measured
// steps, the resident bytes they added to the process (after the plug-in or
// libtiff was loaded and the tile buffer made), the tiles of level 0, and
// the process's whole resident bytes.
//   bench_fresh wait PLUGIN DOCUMENT    the bits in use asked as above while
//                                       another thread reads tiles
// prints "WAIT SECONDS REQUESTS PROCESS": the longest tile request of the
// other thread (area, tile, bytes) that overlapped the measurement, the
// measurement's time, the requests that overlapped it, and the process's
// resident bytes.
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchFiles.h"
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

// The bench documents are 8-bit grey with bytes up to 255: 8 bits in use.
constexpr int32_t kBitsInUse = 8;

// What a host has done before it asks a channel's format: the document
// open, its first group and the areas of level 0 counted.
uint64_t Prepared(const bench::Slide& slide) {
  const uint64_t tiles = slide.Tiles();
  if (tiles == 0 || slide.Area(0) == nullptr)
    throw std::runtime_error("the document has no areas");
  return tiles;
}

int BitsInUse(const std::string& plugin, const std::string& document) {
  bench::Slide slide(bench::LoadedPlugin(plugin), document);
  const uint64_t tiles = Prepared(slide);
  const uint64_t baseline = bench::ResidentBytes();
  const Clock::time_point start = Clock::now();
  const int32_t bits = slide.BitsInUse(L"0");
  if (bits != kBitsInUse)
    throw std::runtime_error("bits in use " + std::to_string(bits) + ", not " + std::to_string(kBitsInUse));
  return Report(start, baseline, tiles);
}

// A plain scan, as any reader of the bytes would write it: the compiler
// vectorises the fixed inner loop (kept out of line, where it does).
__attribute__((noinline)) uint8_t LargestByte(const uint8_t* bytes, size_t size) {
  uint8_t lanes[64] = {};
  size_t i = 0;
  for (; size - i >= sizeof lanes; i += sizeof lanes)
    for (size_t k = 0; k < sizeof lanes; ++k)
      lanes[k] = bytes[i + k] > lanes[k] ? bytes[i + k] : lanes[k];
  uint8_t best = 0;
  for (; i < size; ++i)
    best = bytes[i] > best ? bytes[i] : best;
  for (uint8_t lane : lanes)
    best = lane > best ? lane : best;
  return best;
}

int Floor(const std::string& folder, uint32_t side) {
  const bench::Files files = bench::FilesIn(folder, bench::TileSize::Small, side);
  std::vector<uint8_t> buffer(kBuffer);
  const int fd = open(files.container.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot open " + files.container);
  const uint64_t first = kbtwriter::GridTileOffset(files.grid, 0);
  const uint64_t end = first + files.Tiles() * files.grid.tileBytes;
  const uint64_t baseline = bench::ResidentBytes();
  const Clock::time_point start = Clock::now();
  uint8_t largest = 0;
  for (uint64_t at = first; at < end;) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
    if (pread(fd, buffer.data(), size, static_cast<off_t>(at)) != static_cast<ssize_t>(size))
      throw std::runtime_error("cannot read " + files.container);
    largest = std::max(largest, LargestByte(buffer.data(), size));
    at += size;
  }
  const int result = Report(start, baseline, files.Tiles());
  close(fd);
  if (largest < 128)
    throw std::runtime_error("the tiles hold no byte of 8 bits");
  return result;
}

// The other thread reads every tile in turn until the measurement is over;
// a request counts when it overlapped the measurement (begun before its end
// and ended after its start).
int Wait(const std::string& plugin, const std::string& document) {
  bench::Slide slide(bench::LoadedPlugin(plugin), document);
  const uint64_t tiles = Prepared(slide);
  std::vector<uint8_t> buffer(kBuffer), own(kBuffer);
  // The reader's tiles are ready, as a host's are once it reads.
  if (slide.Read(0, buffer.data(), buffer.size()) == 0)
    throw std::runtime_error("the first tile did not arrive");
  std::atomic<int> phase{0};  // 1: measuring, 2: done
  Clock::time_point began, ended;
  Clock::duration longest{};
  uint64_t overlapping = 0;
  bool failed = false;
  std::thread reader([&] {
    for (uint64_t i = 1; phase.load() != 2; i = i + 1 < tiles ? i + 1 : 0) {
      const int before = phase.load();
      const Clock::time_point t0 = Clock::now();
      failed = failed || slide.Read(i, own.data(), own.size()) == 0;
      const Clock::time_point t1 = Clock::now();
      if (before != 2 && phase.load() != 0) {
        longest = std::max(longest, t1 - t0);
        ++overlapping;
      }
    }
  });
  // Gives the reader time to start.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  began = Clock::now();
  phase = 1;
  const int32_t bits = slide.BitsInUse(L"0");
  ended = Clock::now();
  phase = 2;
  reader.join();
  if (bits != kBitsInUse || failed)
    throw std::runtime_error("wrong bits in use or a tile that did not arrive");
  const std::chrono::duration<double> wait = longest, took = ended - began;
  std::printf("%.9f %.9f %" PRIu64 " %" PRIu64 "\n", wait.count(), took.count(), overlapping, bench::ResidentBytes());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if ((mode == "first" || mode == "all") && argc == 4)
      return ThroughPlugin(argv[2], argv[3], mode == "all");
    if (mode == "libtiff" && argc == 3)
      return ThroughLibtiff(argv[2]);
    if (mode == "bits" && argc == 4)
      return BitsInUse(argv[2], argv[3]);
    if (mode == "floor" && argc == 4)
      return Floor(argv[2], static_cast<uint32_t>(std::stoul(argv[3])));
    if (mode == "wait" && argc == 4)
      return Wait(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_fresh: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: %s first|all|bits|wait PLUGIN DOCUMENT | %s libtiff TIFF | %s floor FOLDER SIDE\n",
               argv[0], argv[0], argv[0]);
  return 2;
}
