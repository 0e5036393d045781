/*
 * Serializes a tree of volumes and fields, followed by TIFF directories, into little-endian bytes.
 * The field functions only build values; Document::Lay writes the file header, the root volume and
 * then the directories. Sizes and links that are not known yet are written as zero and patched
 * once the position is reached. Optional members of the plan replace computed numbers, so a test
 * can state a wrong size, count or offset while the remaining bytes stay in place.
 */
#include "ZylWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zylw {

// Writes the low byte first on any host, so 0x1234 becomes 34 12. The wider writers build on this
// one.
void PutU16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void PutU32(std::string& out, uint32_t value) {
  PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(value >> 16));
}
void PutU64(std::string& out, uint64_t value) {
  PutU32(out, static_cast<uint32_t>(value & 0xFFFFFFFF));
  PutU32(out, static_cast<uint32_t>(value >> 32));
}
std::string U16(uint16_t value) {
  std::string s;
  PutU16(s, value);
  return s;
}
std::string U32(uint32_t value) {
  std::string s;
  PutU32(s, value);
  return s;
}
std::string U64(uint64_t value) {
  std::string s;
  PutU64(s, value);
  return s;
}
std::string F32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return U32(bits);
}
std::string F64(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return U64(bits);
}

// Handles both widths of wchar_t. Where it has 16 bits, surrogates are already in the text and
// pass through unchanged. Where it has 32, a code point above 0xFFFF is split: 0x1F600 leaves
// 0xF600, which gives 0xD83D and 0xDE00.
std::u16string Utf16(const std::wstring& text) {
  std::u16string units;
  for (wchar_t c : text) {
    const auto code = static_cast<uint32_t>(c);
    if (code < 0x10000) {
      units.push_back(static_cast<char16_t>(code));
    } else {
      const uint32_t v = code - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return units;
}

std::string Utf16Bytes(const std::u16string& units) {
  std::string bytes;
  for (char16_t u : units)
    PutU16(bytes, static_cast<uint16_t>(u));
  return bytes;
}

Field Simple(uint32_t tag, uint32_t code, std::string bytes) {
  Field f;
  f.typeWord = code;
  f.tag = tag;
  f.data = std::move(bytes);
  return f;
}
Field Inline(uint32_t tag, uint32_t code, uint32_t word) {
  Field f = Simple(tag, code, U32(word));
  // The bit makes WriteField leave out the size word and store these four bytes as the body.
  f.typeWord |= kInlineBit;
  return f;
}
Field Int8(uint32_t tag, int8_t value) { return Simple(tag, 2, std::string(1, static_cast<char>(value))); }
Field Bool(uint32_t tag, bool value) { return Simple(tag, 2, std::string(1, value ? '\1' : '\0')); }
Field Int16(uint32_t tag, int16_t value) { return Simple(tag, 3, U16(static_cast<uint16_t>(value))); }
Field Int32(uint32_t tag, int32_t value) { return Simple(tag, 5, U32(static_cast<uint32_t>(value))); }
Field UInt32(uint32_t tag, uint32_t value) { return Simple(tag, 14, U32(value)); }
Field Int64(uint32_t tag, int64_t value) { return Simple(tag, 7, U64(static_cast<uint64_t>(value))); }
Field Float(uint32_t tag, float value) { return Simple(tag, 9, F32(value)); }
Field Double(uint32_t tag, double value) { return Simple(tag, 10, F64(value)); }
Field Text(uint32_t tag, const std::wstring& text, uint32_t code) { return TextUnits(tag, Utf16(text), code); }
Field TextUnits(uint32_t tag, const std::u16string& units, uint32_t code) {
  // No terminator is added; the field's size word alone tells where the text ends.
  return Simple(tag, code, Utf16Bytes(units));
}
Field Doubles(uint32_t tag, const std::vector<double>& values, uint32_t code) {
  std::string bytes;
  for (double v : values)
    bytes += F64(v);
  return Simple(tag, code, bytes);
}
Field Int32s(uint32_t tag, const std::vector<int32_t>& values, uint32_t code) {
  std::string bytes;
  for (int32_t v : values)
    PutU32(bytes, static_cast<uint32_t>(v));
  return Simple(tag, code, bytes);
}
Field UInt32s(uint32_t tag, const std::vector<uint32_t>& values, uint32_t code) {
  std::string bytes;
  for (uint32_t v : values)
    PutU32(bytes, v);
  return Simple(tag, code, bytes);
}
Field Bytes(uint32_t tag, const std::string& bytes, uint32_t code) { return Simple(tag, code, bytes); }

Field Vol(uint32_t tag, Volume volume, uint32_t extendedType) {
  Field f;
  f.typeWord = kExtendedBit | extendedType;
  f.tag = tag;
  f.nested.push_back(std::move(volume));
  return f;
}
Field Extended(uint32_t tag, uint32_t extendedType, std::string bytes) {
  Field f = Simple(tag, kExtendedBit | extendedType, std::move(bytes));
  return f;
}
Field TiffIfd(uint32_t tag, uint32_t index) { return Extended(tag, kExtTiffIfd).WithSecondTag(index); }

// The body follows three words: ID, size and version. The stated size covers the body only, so a
// body of 5 bytes states 5 while the field around it has a size of 17.
Field BlobField(const Blob& blob, uint32_t tag) {
  std::string data;
  PutU32(data, blob.id);
  PutU32(data, blob.sizeOfBlob.value_or(static_cast<uint32_t>(blob.body.size())));
  PutU32(data, blob.version);
  data += blob.body;
  // The field type of a blob field is not consulted; 2 is what writers use.
  return Simple(tag, 2, data);
}

namespace {

// Labels stay null when only the bytes are wanted; then labelled fields are written without
// recording their positions.
struct Out {
  std::string bytes;
  std::map<std::string, uint64_t>* labels = nullptr;
};

// Overwrites four bytes that already exist, so no position noted earlier moves.
void PatchU32(std::string& bytes, size_t at, uint32_t value) {
  const std::string le = U32(value);
  bytes.replace(at, 4, le);
}

uint32_t Relative(uint64_t position, uint64_t volume) {
  const uint64_t rel = position - volume;
  if (rel > 0xFFFFFFFFu)
    throw std::length_error("a field lies more than 4 GiB behind its volume");
  return static_cast<uint32_t>(rel);
}

void WriteVolume(Out& out, const Volume& volume);

// Writes the field at the end; returns the position of its next-child word.
size_t WriteField(Out& out, const Field& field) {
  // The buffer may be reallocated while nested volumes are written, so places to patch are kept as
  // indexes, not pointers.
  std::string& b = out.bytes;
  if (!field.label.empty() && out.labels != nullptr)
    (*out.labels)[field.label] = b.size();
  // The bit follows from a second tag being present. A type word may also carry the bit by itself,
  // and then a zero is written as the second tag.
  const uint32_t typeWord = field.typeWord | (field.secondTag ? kSecondTagBit : 0);
  PutU32(b, typeWord);
  PutU32(b, field.tag);
  const size_t nextAt = b.size();
  PutU32(b, 0);
  const bool isInline = (typeWord & kInlineBit) != 0;
  size_t sizeAt = 0;
  if (!isInline) {
    sizeAt = b.size();
    PutU32(b, 0);
  }
  if ((typeWord & kSecondTagBit) != 0)
    PutU32(b, field.secondTag.value_or(0));
  // The size counts from here and so leaves out the second tag.
  const size_t bodyStart = b.size();
  if (isInline) {
    std::string word = field.data;
    // An inline body is exactly four bytes: shorter data is padded with zeros and longer data is
    // cut.
    word.resize(4, '\0');
    b += word;
  } else {
    b += field.data;
    for (const Volume& nested : field.nested)
      WriteVolume(out, nested);
    PatchU32(b, sizeAt, field.sizeWord.value_or(static_cast<uint32_t>(b.size() - bodyStart)));
  }
  return nextAt;
}

// The header takes 24 bytes, so the first child starts at offset 24 from the volume. If that child
// is an Int32 without a second tag, it takes 16 bytes of header and 4 of value, and its next word
// becomes 44, the offset of the second child.
void WriteVolume(Out& out, const Volume& volume) {
  std::string& b = out.bytes;
  const uint64_t position = b.size();
  PutU16(b, volume.headerSize);
  PutU16(b, volume.fixedNum);
  PutU32(b, 0);
  PutU64(b, volume.offsetOfFirstChild.value_or(volume.children.empty() ? 0 : 24));
  const uint32_t count = volume.numOfChildren.value_or(static_cast<uint32_t>(volume.children.size()));
  // The count is limited to the low 28 bits, which leaves the top four to childrenWordBits.
  PutU32(b, (count & 0x0FFFFFFF) | volume.childrenWordBits);
  PutU32(b, 0);
  std::vector<size_t> nextAt;
  std::vector<uint64_t> fieldAt;
  for (const Field& field : volume.children) {
    fieldAt.push_back(b.size());
    nextAt.push_back(WriteField(out, field));
  }
  // Links need a second pass, since a field's successor has no position until the field and
  // everything nested in it are written. Zero ends the chain.
  for (size_t i = 0; i < volume.children.size(); ++i) {
    const bool last = i + 1 == volume.children.size();
    const uint32_t next = last ? 0 : Relative(fieldAt[i + 1], position);
    PatchU32(b, nextAt[i], volume.children[i].nextOffset.value_or(next));
  }
}

// Whether reading the volume ends at its last byte: its last field in chain
// order must be a stored simple value (or a nested volume ending so).
bool ReadingEndsAtLastByte(const Volume& volume) {
  // An empty volume has no value to end on, so it is refused as well.
  if (volume.children.empty())
    return false;
  const Field& last = volume.children.back();
  if (!last.nested.empty())
    return ReadingEndsAtLastByte(last.nested.front());
  const uint32_t typeWord = last.typeWord | (last.secondTag ? kSecondTagBit : 0);
  // A second tag does not matter here, but inline, extended and blob fields are refused.
  return (typeWord & (kInlineBit | kExtendedBit)) == 0 && last.tag != kBlobTag;
}

// TIFF wants directories and out-of-line values on even offsets; the padding byte belongs to
// neither neighbour.
void Align2(std::string& b) {
  if (b.size() % 2 != 0)
    b.push_back('\0');
}

// The count is the number of values, not of bytes. Type 3 stores 16 bits per value, and other
// types are stored here as 32 bits.
void AddEntry(std::vector<TiffEntry>& entries, uint16_t tag, uint16_t type, const std::vector<uint32_t>& values) {
  TiffEntry e;
  e.tag = tag;
  e.type = type;
  e.count = static_cast<uint32_t>(values.size());
  for (uint32_t v : values) {
    if (type == 3)
      PutU16(e.value, static_cast<uint16_t>(v));
    else
      PutU32(e.value, v);
  }
  entries.push_back(e);
}

// Writes the directory's blocks, its out-of-line values and the directory
// itself; returns the position of its next-directory word.
size_t WriteDirectory(std::string& b, const TiffDirectory& dir, uint64_t& dirOffset) {
  std::vector<std::string> blocks = dir.blocks;
  if (blocks.empty()) {
    // Rounds each row up to whole bytes: 10 pixels of one 1-bit sample need 2 bytes. The product
    // is formed in 64 bits so that large sizes do not wrap.
    const uint64_t rowBytes = (static_cast<uint64_t>(dir.width) * dir.samplesPerPixel * dir.bitsPerSample + 7) / 8;
    blocks.push_back(std::string(rowBytes * dir.height, '\0'));
  }
  std::vector<uint32_t> offsets, counts;
  for (const std::string& block : blocks) {
    Align2(b);
    offsets.push_back(static_cast<uint32_t>(b.size()));
    counts.push_back(static_cast<uint32_t>(block.size()));
    b += block;
  }
  // Replaces only the stated counts; the blocks and their offsets stay as written.
  if (!dir.statedByteCounts.empty())
    counts = dir.statedByteCounts;
  std::vector<TiffEntry> entries;
  AddEntry(entries, 256, 4, {dir.width});
  AddEntry(entries, 257, 4, {dir.height});
  AddEntry(entries, 258, 3, std::vector<uint32_t>(dir.samplesPerPixel, dir.bitsPerSample));
  AddEntry(entries, 259, 3, {dir.compression});
  AddEntry(entries, 262, 3, {dir.photometric});
  AddEntry(entries, 277, 3, {dir.samplesPerPixel});
  AddEntry(entries, 284, 3, {1});
  // A nonzero tile width selects tiles. The same offsets and counts are then listed under the tile
  // tags instead of the strip tags.
  if (dir.tileWidth != 0) {
    AddEntry(entries, 322, 4, {dir.tileWidth});
    AddEntry(entries, 323, 4, {dir.tileLength});
    AddEntry(entries, 324, 4, offsets);
    AddEntry(entries, 325, 4, counts);
  } else {
    AddEntry(entries, 273, 4, offsets);
    if (dir.withRowsPerStrip)
      AddEntry(entries, 278, 4, {dir.rowsPerStrip != 0 ? dir.rowsPerStrip : dir.height});
    AddEntry(entries, 279, 4, counts);
  }
  entries.insert(entries.end(), dir.extraEntries.begin(), dir.extraEntries.end());
  // TIFF requires entries in ascending tag order. The sort is stable, so an extra entry that
  // repeats a standard tag comes after the standard one.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TiffEntry& a, const TiffEntry& c) { return a.tag < c.tag; });
  std::vector<uint32_t> valueAt(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Values of up to four bytes sit in the entry itself. Bits per sample for two samples take 4
    // bytes and stay there; for three samples they take 6 and are written ahead of the directory.
    if (entries[i].value.size() <= 4)
      continue;
    Align2(b);
    valueAt[i] = static_cast<uint32_t>(b.size());
    b += entries[i].value;
  }
  Align2(b);
  dirOffset = b.size();
  PutU16(b, static_cast<uint16_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    PutU16(b, entries[i].tag);
    PutU16(b, entries[i].type);
    PutU32(b, entries[i].count);
    if (entries[i].value.size() <= 4) {
      std::string word = entries[i].value;
      word.resize(4, '\0');
      b += word;
    } else {
      PutU32(b, valueAt[i]);
    }
  }
  const size_t nextAt = b.size();
  // Zero marks the end of the directory chain unless Lay patches in a following directory.
  PutU32(b, 0);
  return nextAt;
}

}  // namespace

std::string MeasurementBodyV3(const std::vector<MeasObject>& objects, uint32_t secondWord,
                              std::optional<uint32_t> count, uint32_t firstWord) {
  std::string body;
  PutU32(body, firstWord);
  PutU32(body, secondWord);
  PutU32(body, count.value_or(static_cast<uint32_t>(objects.size())));
  for (const MeasObject& object : objects) {
    // Nothing in the body states the size of an object's volume, so the next object can be found
    // only where reading this one ends.
    if (!ReadingEndsAtLastByte(object.volume))
      throw std::logic_error("a measurement object's volume must end with a stored simple value");
    // Covers the 16-bit word and the XML but not what follows: 4 bytes of XML state 6.
    PutU32(body, object.length.value_or(static_cast<uint32_t>(object.xml.size() + 2)));
    PutU16(body, object.firstWord);
    body += object.xml;
    PutU16(body, object.word1);
    PutU16(body, object.word2);
    body += VolumeBytes(object.volume);
  }
  return body;
}

std::string MeasurementBodyV4(const std::wstring& xml) {
  const std::string text = Utf16Bytes(Utf16(xml));
  std::string body;
  PutU32(body, 4);
  // The length is in bytes and includes the byte order mark, so three characters of 2 bytes each
  // state 8.
  PutU32(body, static_cast<uint32_t>(text.size() + 2));
  PutU16(body, 0xFEFF);
  return body + text;
}

std::string VolumeBytes(const Volume& volume) {
  Out out;
  WriteVolume(out, volume);
  return out.bytes;
}

Layout Document::Lay() const {
  Layout layout;
  Out out;
  out.labels = &layout.fields;
  std::string& b = out.bytes;
  // Cut or padded to two bytes so that the header keeps its 8 bytes and the root volume starts at
  // 8. The choice of mark does not change the byte order of the numbers.
  b += byteOrder.substr(0, 2);
  b.resize(2, '\0');
  PutU16(b, static_cast<uint16_t>(fixedNumber));
  PutU32(b, 0);
  WriteVolume(out, root);
  size_t previousNext = 0;
  for (const TiffDirectory& dir : directories) {
    uint64_t at = 0;
    const size_t nextAt = WriteDirectory(b, dir, at);
    // The first directory is linked from the header word at 4, each later one from the next word
    // of its predecessor. Zero can stand for no predecessor because a next word never lies at the
    // start of the file.
    PatchU32(b, previousNext == 0 ? 4 : previousNext, static_cast<uint32_t>(at));
    previousNext = nextAt;
    layout.directories.push_back(at);
  }
  // Comes after the loop so that the override wins over the computed link.
  if (firstIfdOffset)
    PatchU32(b, 4, *firstIfdOffset);
  layout.bytes = std::move(b);
  return layout;
}

void Document::Write(const std::string& path) const {
  const std::string bytes = Bytes();
  // Binary mode keeps bytes equal to a line feed from being translated on Windows.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened is caught here too, since the stream stays failed through the
  // write.
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

}  // namespace zylw
