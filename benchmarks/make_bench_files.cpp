// Writes the files of a benchmark run into a folder: for 16 x 16 and for
// 256 x 256 tiles a Zyl document with its native Kbt container (through the
// fixture writer, which streams the container) and a TIFF of the same tiles
// (through libtiff, tiled, uncompressed), and a document of 256 channels
// whose cells each hold a record of every channel.
//   make_bench_files FOLDER SIDE LARGE_SIDE
// SIDE x SIDE tiles of 256 bytes, LARGE_SIDE x LARGE_SIDE tiles of 64 KiB.
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "BenchFiles.h"
#include "SampleDocument.h"

namespace {

void WriteTiff(const bench::Files& files) {
  const kbtwriter::Grid& grid = files.grid;
  TIFF* tif = TIFFOpen(files.tiff.c_str(), "w");
  if (tif == nullptr)
    throw std::runtime_error("cannot write " + files.tiff);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, grid.columns * grid.header.tileWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, grid.rows * grid.header.tileHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, grid.header.tileWidth);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, grid.header.tileHeight);
  std::string tile(grid.tileBytes, '\0');
  bool written = TIFFNumberOfTiles(tif) == files.Tiles();
  for (uint64_t t = 0; written && t < files.Tiles(); ++t) {
    bench::FillTile(t, &tile[0], tile.size());
    written = TIFFWriteRawTile(tif, static_cast<uint32_t>(t), &tile[0], static_cast<tmsize_t>(tile.size())) ==
              static_cast<tmsize_t>(tile.size());
  }
  written = written && TIFFWriteDirectory(tif) != 0;
  TIFFClose(tif);
  if (!written)
    throw std::runtime_error("cannot write the tiles of " + files.tiff);
}

template <typename F>
void Timed(const std::string& what, F write) {
  const auto start = std::chrono::steady_clock::now();
  write();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("wrote %s in %.2f s\n", what.c_str(), took.count());
}

void Write(const bench::Files& files) {
  const std::string what =
      std::to_string(files.Tiles()) + " tiles of " + std::to_string(files.grid.tileBytes) + " bytes";
  Timed(files.zyl + " (" + what + ")", [&] {
    zylsample::WriteTiled(files.zyl, files.grid,
                          [&](uint64_t index, char* out) { bench::FillTile(index, out, files.grid.tileBytes); });
  });
  Timed(files.tiff, [&] { WriteTiff(files); });
}

uint32_t Side(const char* text) {
  const unsigned long side = std::stoul(text);
  if (side == 0 || side > 46340)
    throw std::invalid_argument(std::string("a side of 1 to 46340 tiles, not ") + text);
  return static_cast<uint32_t>(side);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER SIDE LARGE_SIDE\n", argv[0]);
    return 2;
  }
  try {
    Write(bench::FilesIn(argv[1], bench::TileSize::Small, Side(argv[2])));
    Write(bench::FilesIn(argv[1], bench::TileSize::Large, Side(argv[3])));
    const bench::PlaneFiles planes = bench::PlanesIn(argv[1]);
    Timed(planes.zyl + " (" + std::to_string(planes.Cells()) + " cells of " +
              std::to_string(bench::PlaneFiles::kChannels) + " channels)",
          [&] { bench::WritePlanes(planes); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_bench_files: %s\n", e.what());
    return 1;
  }
  return 0;
}
