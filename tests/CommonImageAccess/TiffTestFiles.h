/*
 * Turns a Layout into a TIFF on disk and into the bytes a read of it should give, so a test needs
 * no stored files. Write and Pixels call the same pixel function, one to fill the file and one for
 * the expected data. PlanFor describes the same geometry to a fake document, and TileSource joins
 * that document to the open file and hands out tiles for ReadAll. The file must be written before
 * a TileSource opens it.
 */
#pragma once
// TIFF fixtures written with libtiff by the tests themselves.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeFormat.h"
#include "TiffDeepZoomTile.h"
#include "tiffio_ZozDebug.h"

namespace tifftest {

// A nonzero tileWidth selects tiles, and tileHeight must then be nonzero too, because Write steps
// by it and PlanFor divides by it. The same holds for rowsPerStrip when stripped.
struct Layout {
  uint32_t width = 64;
  uint32_t height = 48;
  uint16_t samples = 3;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t compression = COMPRESSION_NONE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint32_t tileWidth = 0;  // 0: stripped
  uint32_t tileHeight = 0;
  uint32_t rowsPerStrip = 16;
  int jpegQuality = 90;
  // Value of sample s at (x, y).
  std::function<uint8_t(uint32_t x, uint32_t y, uint16_t s)> pixel = [](uint32_t x, uint32_t y, uint16_t s) {
    // The cast keeps the sum modulo 256: x = 63, y = 47, s = 2 gives 564, stored as 52.
    return static_cast<uint8_t>(x * 3 + y * 5 + s * 70);
  };
};

// With sample left at 0xFFFF the samples are interleaved; any other value picks one plane, at one
// byte per pixel. Positions outside the image stay 0, so a 16-wide block at x0 = 32 of a 40-wide
// image has 8 real columns and 8 of zeros.
inline std::vector<uint8_t> Pixels(const Layout& l, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h,
                                   uint16_t sample = 0xFFFF) {
  const uint16_t spp = sample == 0xFFFF ? l.samples : 1;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * spp, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint16_t s = 0; s < spp; ++s) {
        const uint32_t px = x0 + x, py = y0 + y;
        if (px < l.width && py < l.height)
          out[(static_cast<size_t>(y) * w + x) * spp + s] = l.pixel(px, py, sample == 0xFFFF ? s : sample);
      }
  return out;
}

// One directory per layout, in order.
inline void Write(const std::string& path, const std::vector<Layout>& dirs) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t)
    throw std::runtime_error("cannot create " + path);
  for (const Layout& l : dirs) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    // The JPEG tags belong to the codec, which libtiff sets up when Compression is set, so they
    // must come after it.
    if (l.compression == COMPRESSION_JPEG) {
      TIFFSetField(t, TIFFTAG_JPEGQUALITY, l.jpegQuality);
      // Lets libtiff take the RGB samples from Pixels and convert them to YCbCr itself.
      if (l.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    const bool planes = l.planar == PLANARCONFIG_SEPARATE;
    const uint16_t planeCount = planes ? l.samples : 1;
    if (l.tileWidth != 0) {
      TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tileWidth);
      TIFFSetField(t, TIFFTAG_TILELENGTH, l.tileHeight);
      for (uint16_t p = 0; p < planeCount; ++p)
        for (uint32_t y = 0; y < l.height; y += l.tileHeight)
          for (uint32_t x = 0; x < l.width; x += l.tileWidth) {
            // libtiff takes a full tile even at the right and bottom edges, hence the padded
            // block.
            std::vector<uint8_t> px = Pixels(l, x, y, l.tileWidth, l.tileHeight, planes ? p : 0xFFFF);
            TIFFWriteTile(t, px.data(), x, y, 0, p);
          }
    } else {
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
      for (uint16_t p = 0; p < planeCount; ++p)
        for (uint32_t y = 0, strip = 0; y < l.height; y += l.rowsPerStrip, ++strip) {
          const uint32_t rows = std::min(l.rowsPerStrip, l.height - y);
          std::vector<uint8_t> px = Pixels(l, 0, y, l.width, rows, planes ? p : 0xFFFF);
          // With separate planes TIFFNumberOfStrips counts the strips of all planes. For 30 rows,
          // 8 per strip and 3 samples it is 12, so plane 1 starts at strip 1 * 12 / 3 = 4.
          TIFFWriteEncodedStrip(t, strip + p * TIFFNumberOfStrips(t) / planeCount, px.data(),
                                static_cast<tmsize_t>(px.size()));
        }
    }
    // Ends this directory and starts an empty one, which is why the tags are set again for each
    // layout.
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

// A one-strip directory whose Compression tag holds any value and whose
// strip holds the given bytes as stored.
inline void WriteRawStrip(const std::string& path, uint16_t compression, const std::string& strip) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t)
    throw std::runtime_error("cannot create " + path);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  // The raw call bypasses the codec, so the bytes need not be valid for the compression named in
  // the tag.
  TIFFWriteRawStrip(t, 0, const_cast<char*>(strip.data()), static_cast<tmsize_t>(strip.size()));
  TIFFWriteDirectory(t);
  TIFFClose(t);
}

// Widens byte by byte without decoding, so it suits ASCII paths.
inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace tifftest

// A tile of a TIFF-held image: one frame of a fake image whose only level
// has the directory's tile grid, reading from an open handle.

namespace tifftest {

class Tile : public CTiffDeepZoomTile {
public:
  Tile(CFrame& frame, unsigned int col, unsigned int row, TIFF* tif) : CTiffDeepZoomTile(frame, col, row), tif_(tif) {}
  TIFF* TiffFilePtr() override {
    ++handleCalls;
    return tif_;
  }
  CDeepZoomTile* NextTileOnDisk() override { return nullptr; }
  int handleCalls = 0;

private:
  // Borrowed from TileSource, which closes it.
  TIFF* tif_;
};

// The model side of one TIFF directory: a fake document with one image of
// one frame, sized like the directory, and the open file.
class TileSource {
public:
  TileSource(const std::string& path, fake::ImagePlan plan) : doc_({std::move(plan)}) {
    tif_ = ZOZ::TIFFOpenW(Wide(path), "r");
    if (!tif_)
      throw std::runtime_error("cannot open " + path);
  }
  ~TileSource() {
    // The tiles go before the handle is closed, since they hold it as a plain pointer.
    tiles_.clear();
    if (tif_)
      ZOZ::TIFFClose(tif_);
  }
  TileSource(const TileSource&) = delete;
  TileSource& operator=(const TileSource&) = delete;

  CFrame& Frame() { return *doc_.FakeImage(0).Frames().begin()->second; }
  Tile& At(unsigned int col, unsigned int row) {
    // Each call makes a new tile with its own handleCalls. The tile lives on the heap, so earlier
    // references stay valid when the vector grows.
    tiles_.emplace_back(new Tile(Frame(), col, row, tif_));
    return *tiles_.back();
  }
  TIFF* Tif() const { return tif_; }

private:
  fake::Document doc_;
  TIFF* tif_ = nullptr;
  std::vector<std::unique_ptr<Tile>> tiles_;
};

// The fake image that matches a layout written by Write.
inline fake::ImagePlan PlanFor(const Layout& l, PixelFrameCompressionType::E compression) {
  fake::ImagePlan plan;
  plan.width = l.width;
  plan.height = l.height;
  plan.compression = compression;
  plan.bytesPerPixel = l.samples;
  // A strip is modelled as a tile as wide as the image.
  plan.tileWidth = l.tileWidth != 0 ? l.tileWidth : l.width;
  plan.tileHeight = l.tileWidth != 0 ? l.tileHeight : l.rowsPerStrip;
  // Rounds up so a partial edge tile counts: (40 + 15) / 16 = 3.
  const uint32_t cols = (l.width + plan.tileWidth - 1) / plan.tileWidth;
  const uint32_t rows = (l.height + plan.tileHeight - 1) / plan.tileHeight;
  plan.levels = {fake::LevelPlan{cols, rows, true}};
  return plan;
}

// The bytes a read through the tile gives, after a size query.
inline std::vector<uint8_t> ReadAll(CDeepZoomTile& tile, CPixelRect rect = CPixelRect()) {
  // With no buffer, PixelBuf succeeds and only sets size to the count needed.
  CArrayStartAndSize<unsigned char> query(nullptr, 0);
  if (!tile.PixelBuf(query, rect))
    throw std::runtime_error("size query failed");
  std::vector<uint8_t> bytes(query.size);
  CArrayStartAndSize<unsigned char> buf(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (!tile.PixelBuf(buf, rect))
    throw std::runtime_error("read failed");
  // A buffer found too small also returns true with just the count, so success alone does not
  // prove a copy.
  if (buf.size != bytes.size())
    throw std::runtime_error("read gave another size");
  return bytes;
}

}  // namespace tifftest
