#include "KbtWriter.h"

#include <algorithm>
#include <stdexcept>

#include <tiffio.h>

namespace kbtwriter {
namespace {

class Bytes {
public:
  explicit Bytes(unsigned char filler) : filler_(filler) {}
  void U32(uint32_t v) { Unsigned(v, 4); }
  void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Unsigned(v, 8); }
  void Fill(size_t count) { out.append(count, static_cast<char>(filler_)); }
  std::string out;

private:
  void Unsigned(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  }
  unsigned char filler_;
};

// The w x h pixels of a tile or strip at (x0, y0); pixels outside the
// image are 0.
std::string Block(const Directory& dir, size_t fill, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  std::string out(size_t(w) * h, static_cast<char>(fill));
  if (!dir.pixel) return out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      out[size_t(y) * w + x] =
          x0 + x < dir.width && y0 + y < dir.height ? static_cast<char>(dir.pixel(x0 + x, y0 + y)) : '\0';
  return out;
}

uint64_t RecordSize(const Record& r) { return 20 + 4 * r.values.size(); }

std::string AdditionalHeaderBytes(const AdditionalHeader& h, unsigned char filler) {
  Bytes b(filler);
  b.Fill(4 + 4);
  b.U32(h.pixelType);
  b.U32(h.components);
  b.U32(h.colorSpace);
  b.U32(h.compression);
  b.U32(h.quality);
  b.U32(h.tileWidth);
  b.U32(h.tileHeight);
  b.Fill(4 + 68 + 40);
  b.I32(h.componentOrder);
  b.Fill(4 + 16);
  return b.out;
}

std::string TableBytes(const Native& kbt, uint64_t dataOffset, unsigned char filler) {
  Bytes b(filler);
  uint64_t at = dataOffset;
  for (const Record& r : kbt.records) {
    b.U32(r.numOfValues.value_or(static_cast<uint32_t>(r.values.size())));
    for (int32_t v : r.values) b.I32(v);
    b.U64(r.offset.value_or(at));
    b.U32(r.size.value_or(static_cast<uint32_t>(r.bytes.size())));
    b.Fill(4);
    at += r.bytes.size();
  }
  return b.out;
}

}  // namespace

std::string NativeBytes(const Native& kbt) {
  uint64_t tableSize = 0;
  for (const Record& r : kbt.records) tableSize += RecordSize(r);
  const uint64_t headerAt = kbt.tableFirst ? kFileHeaderSize + tableSize : kFileHeaderSize;
  const uint64_t tableAt = kbt.tableFirst ? kFileHeaderSize : kFileHeaderSize + kAdditionalHeaderSize;
  const uint64_t dataAt = kFileHeaderSize + kAdditionalHeaderSize + tableSize;

  Bytes file(kbt.filler);
  file.Fill(4 + 12);
  file.U64(kbt.additionalHeaderOffset.value_or(headerAt));
  file.Fill(4 + 4);
  file.U64(static_cast<uint64_t>(kbt.tableOffset.value_or(static_cast<int64_t>(tableAt))));
  file.U32(kbt.numOfRecords.value_or(static_cast<uint32_t>(kbt.records.size())));
  file.Fill(4 + 8 + 4 + 4);
  const std::string header = AdditionalHeaderBytes(kbt.header, kbt.filler);
  const std::string table = TableBytes(kbt, dataAt, kbt.filler);
  std::string out = file.out + (kbt.tableFirst ? table + header : header + table);
  for (const Record& r : kbt.records) out += r.bytes;
  return out;
}

std::string OmeXml(const std::vector<OmeImage>& images) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OME>\n";
  for (size_t i = 0; i < images.size(); ++i) {
    const OmeImage& image = images[i];
    xml += "  <OME:Image ID=\"Image:" + std::to_string(i) + "\">\n    <OME:Pixels>\n";
    if (image.withChannel) {
      xml += "      <OME:Channel";
      if (!image.samplesPerPixel.empty()) xml += " SamplesPerPixel=\"" + image.samplesPerPixel + "\"";
      xml += "/>\n";
    }
    for (const Plane& plane : image.planes) {
      xml += "      <OME:Plane";
      for (const auto& [name, value] : plane) xml += " " + name + "=\"" + value + "\"";
      xml += "/>\n";
    }
    xml += "    </OME:Pixels>\n  </OME:Image>\n";
  }
  return xml + "</OME>\n";
}

void WriteOmeTiff(const std::string& path, const std::vector<Directory>& directories,
                  const std::string& description) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) throw std::runtime_error("cannot write " + path);
  for (size_t d = 0; d < directories.size(); ++d) {
    const Directory& dir = directories[d];
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, dir.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, dir.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, dir.compression);
    if (d == 0 && !description.empty()) TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
    if (dir.tiled) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, dir.tileWidth);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, dir.tileLength);
      const uint32_t cols = (dir.width + dir.tileWidth - 1) / dir.tileWidth;
      for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t) {
        const std::string tile = Block(dir, d * 16 + t, t % cols * dir.tileWidth, t / cols * dir.tileLength,
                                       dir.tileWidth, dir.tileLength);
        TIFFWriteEncodedTile(tif, t, const_cast<char*>(tile.data()), static_cast<tmsize_t>(tile.size()));
      }
    } else {
      const uint32_t rowsPerStrip = dir.rowsPerStrip != 0 ? dir.rowsPerStrip : dir.height;
      if (dir.rowsPerStrip != 0) TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, dir.rowsPerStrip);
      for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const uint32_t rows = std::min(rowsPerStrip, dir.height - s * rowsPerStrip);
        const std::string strip = Block(dir, d * 16 + s, 0, s * rowsPerStrip, dir.width, rows);
        TIFFWriteEncodedStrip(tif, s, const_cast<char*>(strip.data()), static_cast<tmsize_t>(strip.size()));
      }
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

}  // namespace kbtwriter
