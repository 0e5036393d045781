#pragma once
// Writes Zyl documents byte by byte for tests: an in-memory tag tree of
// volumes and data fields, written behind an 8-byte TIFF header, with TIFF
// directories after the tree where a test asks for them.
//
//   zylw::Document doc;
//   zylw::Volume coll;
//   coll.Add(zylw::UInt32s(2035, {4, 123}))
//       .Add(zylw::Vol(2001, stack).WithSecondTag(7));
//   doc.root.Add(zylw::Vol(2000, coll));
//   doc.Write(path);
//
// Layout, as the format stores it: every number little endian; a volume is a
// 24-byte header followed by its fields, written depth first and contiguous;
// the offset of first child and every field's offset of next child are
// relative to the position of the enclosing volume's header (0: last child).
// A nested volume's header directly follows its field header.
//
// Each part of a header can be overridden, so damaged documents are written
// with the same code as sound ones.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zylw {

// --- Little-endian bytes ---
void PutU16(std::string& out, uint16_t value);
void PutU32(std::string& out, uint32_t value);
void PutU64(std::string& out, uint64_t value);
std::string U16(uint16_t value);
std::string U32(uint32_t value);
std::string U64(uint64_t value);
std::string F32(float value);
std::string F64(double value);
// Wide text as UTF-16 code units; characters above U+FFFF become pairs.
std::u16string Utf16(const std::wstring& text);
std::string Utf16Bytes(const std::u16string& units);

// --- Type-word bits ---
constexpr uint32_t kSecondTagBit = 0x08000000;  // a second tag follows the size word
constexpr uint32_t kExtendedBit = 0x10000000;   // a structure rather than a value
constexpr uint32_t kBit29 = 0x20000000;
constexpr uint32_t kInlineBit = 0x40000000;  // no size word; the value is the 4-byte word
constexpr uint32_t kBit31 = 0x80000000;

// Extended field types.
constexpr uint32_t kExtVolume = 1;
constexpr uint32_t kExtTiffIfd = 10;
constexpr uint32_t kExtVectorGraphics = 11;

constexpr uint32_t kBlobTag = 2024;

struct Volume;

// One data field: the header words and what follows the header.
struct Field {
  uint32_t typeWord = 0;  // field type (bits 0-23) and flag bits; bit 27 is added for a second tag
  uint32_t tag = 0;
  std::optional<uint32_t> secondTag;
  // The value bytes, a blob's header and body, or for an inline field the
  // value word (padded or cut to 4 bytes).
  std::string data;
  std::vector<Volume> nested;          // an extended volume field's volume (0 or 1)
  std::optional<uint32_t> sizeWord;    // default: the bytes behind the header
  std::optional<uint32_t> nextOffset;  // default: as laid out
  std::string label;                   // names the field's offset in the layout

  Field& WithSecondTag(uint32_t value) {
    secondTag = value;
    return *this;
  }
  Field& WithSize(uint32_t value) {
    sizeWord = value;
    return *this;
  }
  Field& WithNext(uint32_t value) {
    nextOffset = value;
    return *this;
  }
  Field& WithTypeBits(uint32_t bits) {
    typeWord |= bits;
    return *this;
  }
  Field& Labelled(std::string name) {
    label = std::move(name);
    return *this;
  }
};

struct Volume {
  std::vector<Field> children;
  uint16_t headerSize = 24;
  uint16_t fixedNum = 21321;
  std::optional<uint32_t> numOfChildren;       // default: the number of children
  uint32_t childrenWordBits = 0;               // ORed into the children word (bits 28-31)
  std::optional<uint64_t> offsetOfFirstChild;  // default: 24, or 0 without children

  Volume& Add(Field field) {
    children.push_back(std::move(field));
    return *this;
  }
};

// --- Simple fields ---
Field Simple(uint32_t tag, uint32_t code, std::string bytes);
// The 4-byte value word of an inline field.
Field Inline(uint32_t tag, uint32_t code, uint32_t word);
Field Int8(uint32_t tag, int8_t value);      // code 2
Field Bool(uint32_t tag, bool value);        // code 2, one byte 0 or 1
Field Int16(uint32_t tag, int16_t value);    // code 3
Field Int32(uint32_t tag, int32_t value);    // code 5
Field UInt32(uint32_t tag, uint32_t value);  // code 14
Field Int64(uint32_t tag, int64_t value);    // code 7
Field Float(uint32_t tag, float value);      // code 9
Field Double(uint32_t tag, double value);    // code 10
Field Text(uint32_t tag, const std::wstring& text, uint32_t code = 13);
Field TextUnits(uint32_t tag, const std::u16string& units, uint32_t code = 13);
Field Doubles(uint32_t tag, const std::vector<double>& values, uint32_t code = 0x104);
Field Int32s(uint32_t tag, const std::vector<int32_t>& values, uint32_t code = 0x2003);
Field UInt32s(uint32_t tag, const std::vector<uint32_t>& values, uint32_t code = 0x2003);
Field Bytes(uint32_t tag, const std::string& bytes, uint32_t code = 0x10D);

// --- Structures ---
Field Vol(uint32_t tag, Volume volume, uint32_t extendedType = kExtVolume);
// An extended field of any type with the given bytes behind its header.
Field Extended(uint32_t tag, uint32_t extendedType, std::string bytes = {});
// A directory of the document's TIFF chain by its index.
Field TiffIfd(uint32_t tag, uint32_t index);

// --- Blobs ---
struct Blob {
  uint32_t id = 0;
  uint32_t version = 0;
  std::string body;
  std::optional<uint32_t> sizeOfBlob;  // default: the body's size
};
// A tag-2024 field holding the 12-byte blob header and the body.
Field BlobField(const Blob& blob, uint32_t tag = kBlobTag);

// One object of a version-3 measurement body. Its volume must end (in chain
// order, and so in the file) with a stored simple value: the body records no
// object lengths, so the next object starts where reading that value ends.
struct MeasObject {
  std::string xml;  // the XML text, as bytes
  uint16_t firstWord = 0;
  uint16_t word1 = 0;
  uint16_t word2 = 0;
  Volume volume;
  std::optional<uint32_t> length;  // default: 2 + the XML's size
};
std::string MeasurementBodyV3(const std::vector<MeasObject>& objects, uint32_t secondWord = 0,
                              std::optional<uint32_t> count = std::nullopt, uint32_t firstWord = 3);
// Version 4: the XML text in UTF-16 little endian behind a byte-order mark.
std::string MeasurementBodyV4(const std::wstring& xml);

// --- TIFF directories ---
struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;  // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 7 UNDEFINED, ...
  uint32_t count = 0;
  std::string value;  // count values as stored; out of line when longer than 4 bytes
};

// An uncompressed image held in strips (or, with a tile size, in tiles).
struct TiffDirectory {
  uint32_t width = 1;
  uint32_t height = 1;
  uint16_t samplesPerPixel = 1;
  uint16_t bitsPerSample = 8;
  uint16_t compression = 1;
  uint16_t photometric = 1;
  uint32_t rowsPerStrip = 0;     // 0: the height
  bool withRowsPerStrip = true;  // false: no tag 278, whatever rowsPerStrip says
  // Stored bytes of each strip or tile; empty: one block of zero pixels.
  std::vector<std::string> blocks;
  // The byte counts the directory states; empty: each block's size.
  std::vector<uint32_t> statedByteCounts;
  uint32_t tileWidth = 0;  // non-zero: the blocks are tiles
  uint32_t tileLength = 0;
  std::vector<TiffEntry> extraEntries;
};

struct Layout {
  std::string bytes;
  std::map<std::string, uint64_t> fields;  // label -> field offset
  std::vector<uint64_t> directories;       // offset of each TIFF directory
};

struct Document {
  Volume root;
  std::vector<TiffDirectory> directories;
  std::string byteOrder = "II";
  int16_t fixedNumber = 42;
  std::optional<uint32_t> firstIfdOffset;  // default: the first directory, or 0

  Layout Lay() const;
  std::string Bytes() const { return Lay().bytes; }
  void Write(const std::string& path) const;
};

// The volume alone, laid out from offset 0 (its offsets are relative, so the
// bytes may be placed anywhere).
std::string VolumeBytes(const Volume& volume);

}  // namespace zylw
