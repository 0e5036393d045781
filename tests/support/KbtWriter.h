#pragma once
// Writes Kbt containers for tests: native containers byte by byte, with any
// field and the place of every structure under the test's control, and
// containers in OME-TIFF form through libtiff with a crafted XML text.
//
//   kbtwriter::Native kbt;                        // one 256 x 256 RAW tile
//   kbt.records.push_back({{0, 0, 0, 0}, std::string(65536, 'x')});
//   testsupport::WriteFile(path, kbtwriter::NativeBytes(kbt));
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kbtwriter {

// The 172-byte additional header.
struct AdditionalHeader {
  uint32_t pixelType = 2;
  uint32_t components = 1;
  uint32_t colorSpace = 1;
  uint32_t compression = 0;
  uint32_t quality = 0;
  uint32_t tileWidth = 256;
  uint32_t tileHeight = 256;
  int32_t componentOrder = 0;
};

// One record of the tile table.
struct Record {
  Record(std::vector<int32_t> v, std::string b = std::string()) : values(std::move(v)), bytes(std::move(b)) {}
  std::vector<int32_t> values;          // the index values, in record order
  std::string bytes;                    // stored after the table; offset and size name them
  std::optional<uint32_t> numOfValues;  // written N; default values.size()
  std::optional<uint64_t> offset;       // default: where bytes were placed
  std::optional<uint32_t> size;         // default: bytes.size()
};

struct Native {
  AdditionalHeader header;
  std::vector<Record> records;
  // Goes into every byte of the fields a reader keeps or drops without use.
  unsigned char filler = 0;
  // The tile table before the additional header instead of after it.
  bool tableFirst = false;
  // Header fields written instead of the layout's own values.
  std::optional<uint64_t> additionalHeaderOffset;
  std::optional<int64_t> tableOffset;
  std::optional<uint32_t> numOfRecords;
};

// The file header at 0, then the additional header and the table (or the
// other way round), then every record's bytes in record order.
std::string NativeBytes(const Native& kbt);

// Offset of the first record's bytes field, etc., in NativeBytes' layout.
constexpr uint64_t kFileHeaderSize = 64;
constexpr uint64_t kAdditionalHeaderSize = 172;

// A container of one level whose tiles all have one size, written to the
// file as it is made (in NativeBytes' layout) rather than built in memory, so
// that a million records take seconds. Records come in row order, column
// fastest, with the index values {column, row, between..., level}.
struct Grid {
  AdditionalHeader header;
  uint32_t columns = 1;
  uint32_t rows = 1;
  uint32_t tileBytes = 65536;
  std::vector<int32_t> between;
  int32_t level = 0;
};
uint64_t GridRecords(const Grid& grid);
// Where the bytes of tile `index` (row x columns + column) lie in the file.
uint64_t GridTileOffset(const Grid& grid, uint64_t index);
// Writes the tile's tileBytes bytes to out.
using TileFill = std::function<void(uint64_t index, char* out)>;
void WriteNativeGrid(const std::string& path, const Grid& grid, const TileFill& fill);

// One TIFF directory of 8-bit grey pixels.
struct Directory {
  uint32_t width = 64;
  uint32_t height = 32;
  bool tiled = true;
  uint32_t tileWidth = 16;  // libtiff wants multiples of 16
  uint32_t tileLength = 16;
  uint32_t rowsPerStrip = 8;  // 0: no RowsPerStrip tag, one strip
  uint16_t compression = 1;   // the TIFF Compression code libtiff encodes with
  int jpegQuality = 0;        // with compression 7: the quality (0: libtiff's own)
  // The pixel at (x, y); without it tile or strip n of directory d holds
  // the byte d x 16 + n throughout.
  std::function<uint8_t(uint32_t x, uint32_t y)> pixel = nullptr;
};

// A plane's attributes ("TheZ" -> "2", ...).
using Plane = std::map<std::string, std::string>;

struct OmeImage {
  std::vector<Plane> planes;
  std::string samplesPerPixel = "1";  // of the first channel; "" leaves it out
  bool withChannel = true;
};

// <OME> with one <OME:Image> per image, each with one <OME:Pixels> holding
// its <OME:Channel> and <OME:Plane> elements.
std::string OmeXml(const std::vector<OmeImage>& images);

// Writes the directories in order; description (when not empty) goes into
// the first directory's ImageDescription.
void WriteOmeTiff(const std::string& path, const std::vector<Directory>& directories, const std::string& description);

// The entry of tag in directory `directory` (from 0) of a little-endian TIFF
// file made one LONG of the given value, in place: a value libtiff would not
// write. Throws when the directory has no such entry.
void ClaimTiffTag(const std::string& path, uint16_t tag, uint32_t value, unsigned directory = 0);

}  // namespace kbtwriter
