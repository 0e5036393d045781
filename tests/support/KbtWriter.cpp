/*
 * Builds test containers in two ways: as native bytes laid out by hand, and as TIFF files that
 * libtiff writes around a generated XML text. The native path puts file header, additional header,
 * record table and tile data together from shared helpers, either in one string or streamed to a
 * file for large grids. Offsets are computed from structure sizes before anything is written, so
 * the size constants, RecordSize and the helpers that emit the fields must agree. ClaimTiffTag
 * then patches a finished TIFF in place.
 */
#include "KbtWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <tiffio.h>

#include "TestSupport.h"

namespace kbtwriter {
namespace {

// Appends integers least significant byte first, whatever the host's byte order, and fills ignored
// fields with the filler so that a test can tell whether a reader depends on them.
class Bytes {
public:
  explicit Bytes(unsigned char filler) : filler_(filler) {}
  void U32(uint32_t v) { Unsigned(v, 4); }
  void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Unsigned(v, 8); }
  void Fill(size_t count) { out.append(count, static_cast<char>(filler_)); }
  std::string out;

private:
  // Shifts out the low byte first: 0x0102 at width 4 gives 02 01 00 00.
  void Unsigned(uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
      out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
  }
  unsigned char filler_;
};

// The w x h pixels of a tile or strip at (x0, y0); pixels outside the
// image are 0.
std::string Block(const Directory& dir, size_t fill, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  // The fill is cut to one byte, so 256 becomes 0 again. It remains only when the directory has no
  // pixel function; otherwise the loop overwrites each byte.
  std::string out(size_t(w) * h, static_cast<char>(fill));
  if (!dir.pixel)
    return out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      out[size_t(y) * w + x] =
          x0 + x < dir.width && y0 + y < dir.height ? static_cast<char>(dir.pixel(x0 + x, y0 + y)) : '\0';
  return out;
}

// 4 bytes of N, 8 of offset, 4 of size and 4 reserved make the 20; four index values give 36. A
// change in PutRecord must be matched here, or every later offset is wrong.
uint64_t RecordSize(size_t numOfValues) { return 20 + 4 * uint64_t{numOfValues}; }

// The pieces add up to kAdditionalHeaderSize: 8 filler, 28 for seven fields, 112 filler, 4 for the
// component order and 20 filler make 172.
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

// One record of the table: N, the index values, offset, size and the
// reserved word.
void PutRecord(Bytes& b, uint32_t numOfValues, const int32_t* values, size_t count, uint64_t offset, uint32_t size) {
  // N is written as given while count decides how many values follow, so a test can make the two
  // disagree.
  b.U32(numOfValues);
  for (size_t i = 0; i < count; ++i)
    b.I32(values[i]);
  b.U64(offset);
  b.U32(size);
  b.Fill(4);
}

std::string TableBytes(const Native& kbt, uint64_t dataOffset, unsigned char filler) {
  Bytes b(filler);
  uint64_t at = dataOffset;
  for (const Record& r : kbt.records) {
    PutRecord(b, r.numOfValues.value_or(static_cast<uint32_t>(r.values.size())), r.values.data(), r.values.size(),
              r.offset.value_or(at), r.size.value_or(static_cast<uint32_t>(r.bytes.size())));
    // Advances by the bytes really stored, even when the record claims another offset or size, so
    // one false record leaves the defaults of those after it correct.
    at += r.bytes.size();
  }
  return b.out;
}

// 16 filler, 8 header offset, 8 filler, 8 table offset, 4 record count and 20 filler make
// kFileHeaderSize, 64.
std::string FileHeaderBytes(uint64_t headerAt, uint64_t tableAt, uint32_t numOfRecords, unsigned char filler) {
  Bytes file(filler);
  file.Fill(4 + 12);
  file.U64(headerAt);
  file.Fill(4 + 4);
  file.U64(tableAt);
  file.U32(numOfRecords);
  file.Fill(4 + 8 + 4 + 4);
  return file.out;
}

}  // namespace

std::string NativeBytes(const Native& kbt) {
  uint64_t tableSize = 0;
  for (const Record& r : kbt.records)
    tableSize += RecordSize(r.values.size());
  // Two records of four values make a 72-byte table. By default the additional header is at 64,
  // the table at 236 and the data at 308; with tableFirst the table is at 64, the header at 136
  // and the data still at 308.
  const uint64_t headerAt = kbt.tableFirst ? kFileHeaderSize + tableSize : kFileHeaderSize;
  const uint64_t tableAt = kbt.tableFirst ? kFileHeaderSize : kFileHeaderSize + kAdditionalHeaderSize;
  const uint64_t dataAt = kFileHeaderSize + kAdditionalHeaderSize + tableSize;

  // The overrides change only what the header says, not where the structures go. A negative
  // tableOffset is written as its two's complement bit pattern.
  const std::string file =
      FileHeaderBytes(kbt.additionalHeaderOffset.value_or(headerAt),
                      static_cast<uint64_t>(kbt.tableOffset.value_or(static_cast<int64_t>(tableAt))),
                      kbt.numOfRecords.value_or(static_cast<uint32_t>(kbt.records.size())), kbt.filler);
  const std::string header = AdditionalHeaderBytes(kbt.header, kbt.filler);
  const std::string table = TableBytes(kbt, dataAt, kbt.filler);
  std::string out = file + (kbt.tableFirst ? table + header : header + table);
  for (const Record& r : kbt.records)
    out += r.bytes;
  return out;
}

namespace {
// The index values of a grid's records: column, row, the values between, level.
size_t GridValues(const Grid& grid) { return 3 + grid.between.size(); }

void Append(std::ofstream& file, const std::string& bytes) {
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

uint64_t GridRecords(const Grid& grid) { return uint64_t{grid.columns} * grid.rows; }

// A grid of one record with nothing between has a 32-byte record, so its tile starts at 64 + 172 +
// 32 = 268. The result does not depend on the tiles before it having been written.
uint64_t GridTileOffset(const Grid& grid, uint64_t index) {
  return kFileHeaderSize + kAdditionalHeaderSize + GridRecords(grid) * RecordSize(GridValues(grid)) +
         index * grid.tileBytes;
}

void WriteNativeGrid(const std::string& path, const Grid& grid, const TileFill& fill) {
  // The product is taken in 64 bits and checked before the file is opened, because the file header
  // has only 32 bits for the count.
  const uint64_t records = GridRecords(grid);
  if (records > UINT32_MAX)
    throw std::length_error("a container holds at most 2^32 - 1 records");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  Append(file,
         FileHeaderBytes(kFileHeaderSize, kFileHeaderSize + kAdditionalHeaderSize, static_cast<uint32_t>(records), 0));
  Append(file, AdditionalHeaderBytes(grid.header, 0));
  // The table and the tiles go out in chunks of about a megabyte.
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<int32_t> values(GridValues(grid), 0);
  // Slots 0 and 1 are left for column and row, which change with each record; the values between
  // and the level are set once.
  std::copy(grid.between.begin(), grid.between.end(), values.begin() + 2);
  values.back() = grid.level;
  Bytes table(0);
  for (uint64_t i = 0; i < records; ++i) {
    // With 3 columns, index 7 is column 1, row 2.
    values[0] = static_cast<int32_t>(i % grid.columns);
    values[1] = static_cast<int32_t>(i / grid.columns);
    PutRecord(table, static_cast<uint32_t>(values.size()), values.data(), values.size(), GridTileOffset(grid, i),
              grid.tileBytes);
    if (table.out.size() >= kChunk) {
      Append(file, table.out);
      table.out.clear();
    }
  }
  Append(file, table.out);
  // Tiles of 65536 bytes go 16 to a chunk, and a tile above a megabyte goes alone. The inner max
  // keeps a tile size of 0 from dividing by zero.
  const uint64_t perChunk = std::max<uint64_t>(1, kChunk / std::max<uint32_t>(grid.tileBytes, 1));
  std::string tiles;
  for (uint64_t first = 0; first < records; first += perChunk) {
    const uint64_t count = std::min(perChunk, records - first);
    // The buffer keeps the previous chunk's bytes, so fill must write the whole tile, zeros
    // included.
    tiles.resize(count * grid.tileBytes);
    for (uint64_t t = 0; t < count; ++t)
      fill(first + t, &tiles[t * grid.tileBytes]);
    Append(file, tiles);
  }
  // Closing first flushes the buffer, so a failure of the last write is seen by the check below.
  file.close();
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

// Names and values go in without escaping, so a caller must pass text that is already valid inside
// an XML attribute. Attributes come in name order, as Plane is a sorted map.
std::string OmeXml(const std::vector<OmeImage>& images) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OME>\n";
  for (size_t i = 0; i < images.size(); ++i) {
    const OmeImage& image = images[i];
    xml += "  <OME:Image ID=\"Image:" + std::to_string(i) + "\">\n    <OME:Pixels>\n";
    if (image.withChannel) {
      xml += "      <OME:Channel";
      if (!image.samplesPerPixel.empty())
        xml += " SamplesPerPixel=\"" + image.samplesPerPixel + "\"";
      xml += "/>\n";
    }
    for (const Plane& plane : image.planes) {
      xml += "      <OME:Plane";
      for (const auto& [name, value] : plane)
        xml += " " + name + "=\"" + value + "\"";
      xml += "/>\n";
    }
    xml += "    </OME:Pixels>\n  </OME:Image>\n";
  }
  return xml + "</OME>\n";
}

void WriteOmeTiff(const std::string& path, const std::vector<Directory>& directories, const std::string& description) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr)
    throw std::runtime_error("cannot write " + path);
  for (size_t d = 0; d < directories.size(); ++d) {
    const Directory& dir = directories[d];
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, dir.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, dir.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, dir.compression);
    // The quality is a setting of the JPEG codec, known to libtiff only once the compression has
    // been set.
    if (dir.compression == COMPRESSION_JPEG && dir.jpegQuality != 0)
      TIFFSetField(tif, TIFFTAG_JPEGQUALITY, dir.jpegQuality);
    if (d == 0 && !description.empty())
      TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
    if (dir.tiled) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, dir.tileWidth);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, dir.tileLength);
      // Rounded up, so a width of 65 with 16-pixel tiles has 5 columns. With 4 columns, tile 5
      // starts at x 16, y 16.
      const uint32_t cols = (dir.width + dir.tileWidth - 1) / dir.tileWidth;
      for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t) {
        const std::string tile =
            Block(dir, d * 16 + t, t % cols * dir.tileWidth, t / cols * dir.tileLength, dir.tileWidth, dir.tileLength);
        TIFFWriteEncodedTile(tif, t, const_cast<char*>(tile.data()), static_cast<tmsize_t>(tile.size()));
      }
    } else {
      const uint32_t rowsPerStrip = dir.rowsPerStrip != 0 ? dir.rowsPerStrip : dir.height;
      if (dir.rowsPerStrip != 0)
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, dir.rowsPerStrip);
      for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        // The last strip may be shorter: at height 30 with 8 rows each, strip 3 has min(8, 30 -
        // 24) = 6 rows.
        const uint32_t rows = std::min(rowsPerStrip, dir.height - s * rowsPerStrip);
        const std::string strip = Block(dir, d * 16 + s, 0, s * rowsPerStrip, dir.width, rows);
        TIFFWriteEncodedStrip(tif, s, const_cast<char*>(strip.data()), static_cast<tmsize_t>(strip.size()));
      }
    }
    // Ends this directory and begins an empty one, which is why the tags are set anew on every
    // pass.
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

void ClaimTiffTag(const std::string& path, uint16_t tag, uint32_t value, unsigned directory) {
  std::string bytes = testsupport::ReadFile(path);
  // Both readers go through at(), so an offset beyond the end of the file throws instead of
  // reading outside the string.
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes.at(at))) | uint32_t(uint8_t(bytes.at(at + 1))) << 8; };
  auto u32 = [&](size_t at) { return size_t{u16(at)} | size_t{u16(at + 2)} << 16; };
  size_t first = u32(4);
  // A directory is a 2-byte count, 12 bytes per entry, then the offset of the next: with 10
  // entries that offset lies 122 bytes in.
  for (unsigned d = 0; d < directory; ++d)
    first = u32(first + 2 + 12 * size_t{u16(first)});
  bool claimed = false;
  for (size_t entry = first + 2; entry < first + 2 + 12 * size_t{u16(first)}; entry += 12)
    if (u16(entry) == tag) {
      // Type and count follow the 2-byte tag. A single LONG fits in the entry's own last four
      // bytes, so the value is stored there and the file keeps its length.
      const char entryType[6] = {TIFF_LONG, 0, 1, 0, 0, 0};  // one LONG
      bytes.replace(entry + 2, 6, entryType, 6);
      for (int i = 0; i < 4; ++i)
        bytes[entry + 8 + i] = static_cast<char>(value >> (8 * i));
      claimed = true;
    }
  if (!claimed)
    throw std::runtime_error("no tag " + std::to_string(tag) + " in directory " + std::to_string(directory));
  testsupport::WriteFile(path, bytes);
}

}  // namespace kbtwriter
