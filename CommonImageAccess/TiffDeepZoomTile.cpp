#include "TiffDeepZoomTile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "DeepZoomPyramidLevel.h"
#include "Frame.h"
#include "MultiDimImage.h"
#include "PixelFrameFormat.h"
#include "TiffStrile.h"
#include "tiffio_ZozDebug.h"

namespace {

const char kSource[] = "TiffDeepZoomTile";
constexpr uint64_t kMaxBufferBytes = UINT32_MAX;  // buffer views count in 32 bits

CDeepZoomPyramidLevel& OnlyLevel(CFrame& frame) {
  std::vector<CDeepZoomPyramidLevel*>& levels = frame.ParentMultiDimImg().DeepZoomPyramidLevels();
  ZYL_ASSERT(levels.size() == 1 && levels[0] != nullptr, kSource, 21);
  return *levels[0];
}

int CellIndex(unsigned int value) {
  ZYL_ASSERT(value <= static_cast<unsigned int>(INT_MAX), kSource, 22);
  return static_cast<int>(value);
}

std::vector<uint8_t> WorkingBuffer(uint64_t size) {
  ZYL_ASSERT(size <= kMaxBufferBytes, kSource, 30);
  try {
    return std::vector<uint8_t>(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    AssertionFailed(kSource, 31);
  }
}

// The stored byte count of a tile or strip, checked against the directory
// and against the bytes the file holds, so that no buffer is sized past them.
uint32_t StoredSize(TIFF* tif, bool tiled, uint64_t index) {
  // The source line of each refusal, in the order of ZOZ::StrileCheck.
  static constexpr int kLines[] = {0, 40, 41, 42, 43};
  uint32_t size = 0;
  const ZOZ::StrileCheck check = ZOZ::StoredStrileSize(tif, tiled, index, size);
  ZYL_ASSERT(check == ZOZ::StrileCheck::Ok, kSource, kLines[static_cast<int>(check)]);
  return size;
}

// a x b, which must fit a buffer view.
uint64_t BufferBytes(uint64_t a, uint64_t b, int line) {
  ZYL_ASSERT(b == 0 || a <= kMaxBufferBytes / b, kSource, line);
  return a * b;
}

}  // namespace

CTiffDeepZoomTile::CTiffDeepZoomTile(CFrame& frame, unsigned int col, unsigned int row)
    : CDeepZoomTileAtCell(CellIndex(col), CellIndex(row), OnlyLevel(frame), frame) {}

TIFF* CTiffDeepZoomTile::Handle() {
  TIFF* tif = TiffFilePtr();
  ZYL_ASSERT(tif != nullptr, kSource, 50);
  return tif;
}

// An image without a channel for the tile counts as not type 5; the reader
// leaves errno as it found it.
PixelFrameCompressionType::E CTiffDeepZoomTile::ChannelCompression() {
  CErrnoKeeper keeper;
  CPixelFrameFormat* channel = Channel();
  return channel ? channel->CompressionType() : PixelFrameCompressionType::Unset;
}

uint64_t CTiffDeepZoomTile::TileNumber() {
  const unsigned int cols = ParentLevel().NumOfCols();
  ZYL_ASSERT(cols != kUnset, kSource, 55);
  return static_cast<uint64_t>(RowIdx()) * cols + static_cast<uint64_t>(ColIdx());
}

bool CTiffDeepZoomTile::PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) {
  const uint32_t capacity = buf.size;
  // Working out the channel's compression may select every frame's
  // directory of the same handle: it is had before the tile's own directory
  // is selected, so that a size query reads the directory the read reads.
  const PixelFrameCompressionType::E compression = ChannelCompression();
  uint16_t planar = 0;
  ZOZ::TIFFGetField(Handle(), TIFFTAG_PLANARCONFIG, &planar);
  ZYL_ASSERT(planar == PLANARCONFIG_CONTIG, kSource, 60);
  if (PartialTileNeedsToBeRead(rect))
    return ReadPart(buf, rect, capacity);
  TIFF* tif = Handle();
  if (ZOZ::TIFFIsTiled(tif))
    return ReadWholeTile(tif, buf, capacity, compression);
  return ReadWholeStrip(tif, buf, capacity, compression);
}

// The channel is RAW, so the stored bytes are the pixels row after row; only
// the prefix that ends with the last wanted pixel is read. The size is
// answered only once the stored tile or strip is known to hold that prefix,
// so a size query refuses what the read would refuse, as the whole tile's
// query does.
bool CTiffDeepZoomTile::ReadPart(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, uint32_t capacity) {
  uint64_t bpp = 0;
  {
    CErrnoKeeper keeper;
    CPixelFrameFormat* channel = Channel();
    CPixelFormat* format = channel ? channel->PixelFormat() : nullptr;
    bpp = format ? format->NumOfBytes() : 0;
  }
  ZYL_ASSERT(bpp != 0 && bpp != kUnset, kSource, 70);
  const uint64_t x = rect.X(), y = rect.Y(), w = rect.Width(), h = rect.Height();
  const uint64_t rowBytes = BufferBytes(w, bpp, 71);
  const uint64_t needed = BufferBytes(h, rowBytes, 71);
  const uint64_t tileWidth = PixelWidth();
  ZYL_ASSERT(tileWidth != kUnset, kSource, 72);
  // Below 2^64: the tile's width and the rectangle's bottom fit 32 bits.
  const uint64_t prefix = BufferBytes(w + x + tileWidth * (y + h - 1), bpp, 77);
  // Working out the pixel size and the tile width may select another frame's
  // directory of the same handle: the tile's own is selected after them.
  TIFF* tif = Handle();
  const bool tiled = ZOZ::TIFFIsTiled(tif) != 0;
  uint64_t index;
  if (tiled) {
    index = TileNumber();
  } else {
    const uint32_t strips = ZOZ::TIFFNumberOfStrips(tif);
    ZYL_ASSERT(strips != 0 && ColIdx() == 0 && static_cast<uint32_t>(RowIdx()) < strips, kSource, 74);
    index = static_cast<uint64_t>(RowIdx());
  }
  const uint32_t stored = StoredSize(tif, tiled, index);
  if (tiled) {
    const tmsize_t tileSize = TIFFTileSize(tif);
    ZYL_ASSERT(tileSize >= 0 && static_cast<uint64_t>(tileSize) >= prefix, kSource, 73);
  }
  ZYL_ASSERT(stored >= prefix, kSource, 75);
  buf.size = static_cast<uint32_t>(needed);
  if (capacity < needed || buf.start == nullptr)
    return true;
  std::vector<uint8_t> bytes = WorkingBuffer(prefix);
  ZYL_ASSERT(ZOZ::ReadRawStrile(tif, tiled, index, bytes.data(), prefix) == static_cast<tmsize_t>(prefix), kSource, 76);
  ZOZ::CopyStoredRows(bytes.data(), prefix, {(y * tileWidth + x) * bpp, tileWidth * bpp, rowBytes, h}, buf.start);
  return true;
}

// What a whole tile needs is its stored byte count: for a compressed tile
// the decoded size would hand out trailing junk or cut the stream.
bool CTiffDeepZoomTile::ReadWholeTile(TIFF* tif, CArrayStartAndSize<unsigned char>& buf, uint32_t capacity,
                                      PixelFrameCompressionType::E compression) {
  if (compression == PixelFrameCompressionType::JPEG7) {
    pw_flf(false, kSource, "PixelBuf_rValidated", L"TODO!!!", 80);
    pw_flf(false, kSource, "PixelBuf_rValidated", L"abort() called.", 80);
    oldAbortCommonUtil();
  }
  const uint64_t index = TileNumber();
  const uint32_t count = StoredSize(tif, true, index);
  buf.size = count;
  if (capacity >= count && buf.start != nullptr)
    ZYL_ASSERT(ZOZ::ReadRawStrile(tif, true, index, buf.start, count) == static_cast<tmsize_t>(count), kSource, 81);
  return true;
}

bool CTiffDeepZoomTile::ReadWholeStrip(TIFF* tif, CArrayStartAndSize<unsigned char>& buf, uint32_t capacity,
                                       PixelFrameCompressionType::E compression) {
  const uint32_t strips = ZOZ::TIFFNumberOfStrips(tif);
  ZYL_ASSERT(strips != 0, kSource, 90);
  if (compression == PixelFrameCompressionType::JPEG7)
    return AssembleJpeg(tif, buf, capacity);
  ZYL_ASSERT(ColIdx() == 0 && static_cast<uint32_t>(RowIdx()) < strips, kSource, 91);
  const uint32_t strip = static_cast<uint32_t>(RowIdx());
  const uint32_t count = StoredSize(tif, false, strip);
  buf.size = count;
  if (capacity < count || buf.start == nullptr)
    return true;
  ZYL_ASSERT(ZOZ::ReadRawStrile(tif, false, strip, buf.start, count) == static_cast<tmsize_t>(count), kSource, 92);
  return true;
}

// The strip is an abbreviated stream that no decoder reads alone: it is
// joined with the directory's tables into one baseline stream. The join is
// first only counted, so a size query builds nothing; a buffer that holds
// the stream gets it written straight in.
bool CTiffDeepZoomTile::AssembleJpeg(TIFF* tif, CArrayStartAndSize<unsigned char>& buf, uint32_t capacity) {
  const uint32_t strips = ZOZ::TIFFNumberOfStrips(tif);
  ZYL_ASSERT(strips == 1 && ColIdx() == 0 && RowIdx() == 0, kSource, 100);
  const uint32_t strip = 0;
  uint32_t tablesCount = 0;
  void* tablesField = nullptr;
  ZOZ::TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesCount, &tablesField);
  const uint8_t* tables = static_cast<const uint8_t*>(tablesField);
  // A table stream: SOI, tables, EOI; the EOI is dropped when joining.
  ZYL_ASSERT(tablesCount > 4 && tables != nullptr, kSource, 101);
  ZYL_ASSERT(tables[tablesCount - 2] == 0xFF && tables[tablesCount - 1] == 0xD9, kSource, 102);
  const uint32_t stripSize = StoredSize(tif, false, strip);
  std::vector<uint8_t> stripBytes = WorkingBuffer(stripSize);
  ZYL_ASSERT(ZOZ::ReadRawStrile(tif, false, strip, stripBytes.data(), stripSize) == static_cast<tmsize_t>(stripSize),
             kSource, 103);
  uint16_t photometric = 0;
  ZOZ::TIFFGetField_mayFail(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  // Without this a decoder takes three components as RGB and skips the
  // YCbCr conversion.
  const uint8_t colourTransform = photometric == PHOTOMETRIC_YCBCR ? 1 : 0;
  uint32_t imageLength = 0;
  ZOZ::TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &imageLength);
  // Tables, the strip, and what is added: APP14 (16), DRI (6), a restart
  // marker (2) and EOI (2).
  const uint64_t outCapacity = uint64_t{tablesCount} + stripSize + 16 + 6 + 2 + 2;
  ZYL_ASSERT(outCapacity <= kMaxBufferBytes, kSource, 30);
  uint32_t outLen = tablesCount - 2;
  Apply_Huffman_On_JPEG(stripBytes.data(), &stripSize, nullptr, &outLen, strip, imageLength,
                        static_cast<uint32_t>(outCapacity), colourTransform);
  ZYL_ASSERT(uint64_t{outLen} + 2 <= outCapacity, kSource, 104);
  buf.size = outLen + 2;
  if (buf.start == nullptr || buf.size > capacity)
    return true;
  std::memcpy(buf.start, tables, tablesCount - 2);
  outLen = tablesCount - 2;
  Apply_Huffman_On_JPEG(stripBytes.data(), &stripSize, buf.start, &outLen, strip, imageLength, buf.size,
                        colourTransform);
  buf.start[outLen++] = 0xFF;
  buf.start[outLen++] = 0xD9;
  return true;
}

namespace {

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBigEndian16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

// Appends to the output without ever passing its capacity; without an
// output it only counts.
class JpegWriter {
public:
  JpegWriter(uint8_t* out, uint32_t* len, uint32_t capacity) : out_(out), len_(len), capacity_(capacity) {}
  uint32_t Append(const uint8_t* bytes, uint32_t count) {
    ZYL_ASSERT(*len_ <= capacity_ && count <= capacity_ - *len_, kSource, 120);
    const uint32_t at = *len_;
    if (out_ != nullptr)
      std::memcpy(out_ + at, bytes, count);
    *len_ += count;
    return at;
  }
  void PutBigEndian16At(uint32_t position, uint32_t value) {
    if (out_ != nullptr)
      PutBigEndian16(out_ + position, value);
  }

private:
  uint8_t* out_;
  uint32_t* len_;
  uint32_t capacity_;
};

bool IsHandledFrameHeader(uint8_t code) {
  return code == 0xC0 || code == 0xC1 || code == 0xC3 || code == 0xC9 || code == 0xCA;
}

// Copies the frame header of strip 0, gives it the image's height and
// follows it with a restart interval of the whole strip.
void WriteFrameHeader(JpegWriter& writer, const uint8_t* segment, uint32_t length, uint32_t imageLength) {
  // FF Cn, length, precision, lines (2), samples per line (2), Nf, then Nf
  // component specifications of three bytes.
  ZYL_ASSERT(length >= 8, kSource, 130);
  const uint32_t components = segment[9];
  ZYL_ASSERT(length >= 8 + 3 * components, kSource, 131);
  const uint32_t at = writer.Append(segment, length + 2);
  uint32_t hmax = 1, vmax = 1;
  for (uint32_t i = 0; i < components; ++i) {
    const uint8_t sampling = segment[10 + 3 * i + 1];
    const uint32_t h = sampling >> 4, v = sampling & 0x0F;
    ZYL_ASSERT(h != 0 && v != 0, kSource, 132);
    hmax = h > hmax ? h : hmax;
    vmax = v > vmax ? v : vmax;
  }
  const uint64_t lines = BigEndian16(segment + 5);
  const uint64_t samples = BigEndian16(segment + 7);
  const uint64_t mcus = ((lines + 8 * vmax - 1) / (8 * vmax)) * ((samples + 8 * hmax - 1) / (8 * hmax));
  writer.PutBigEndian16At(at + 5, imageLength);
  uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04, 0, 0};
  PutBigEndian16(dri + 4, static_cast<uint32_t>(mcus & 0xFFFF));
  writer.Append(dri, sizeof dri);
}

}  // namespace

bool CTiffDeepZoomTile::Apply_Huffman_On_JPEG(const uint8_t* strip, const uint32_t* stripLen, uint8_t* out,
                                              uint32_t* outLen, uint32_t stripNo, uint32_t imageLength,
                                              uint32_t outCapacity, uint8_t colourTransform) {
  const uint32_t len = *stripLen;
  ZYL_ASSERT(len == 0 || strip[0] == 0xFF, kSource, 140);
  if (len < 2)
    return false;
  JpegWriter writer(out, outLen, outCapacity);
  // The walk expects segments to follow each other without fill bytes.
  for (uint32_t pos = 1; pos < len;) {
    const uint32_t segment = pos - 1;
    ZYL_ASSERT(strip[segment] == 0xFF, kSource, 141);
    const uint8_t code = strip[pos];
    if (code == 0xD8) {
      if (stripNo == 0) {
        const uint8_t app14[16] = {0xFF, 0xEE, 0x00, 0x0E, 'A',  'd',  'o',  'b',
                                   'e',  0x00, 0x64, 0x00, 0x00, 0x00, 0x00, colourTransform};
        writer.Append(app14, sizeof app14);
      }
      pos += 2;
      continue;
    }
    // EOI ends the strip's image; TEM and RSTn stand alone, without a length.
    if (code == 0xD9)
      return false;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
      pos += 2;
      continue;
    }
    // Every other segment carries a length that counts itself and must end
    // within the strip.
    ZYL_ASSERT(uint64_t{segment} + 4 <= len, kSource, 142);
    const uint32_t length = BigEndian16(strip + segment + 2);
    ZYL_ASSERT(length >= 2 && uint64_t{segment} + length + 2 <= len, kSource, 143);
    const uint8_t* bytes = strip + segment;
    if (code == 0xDB || code == 0xC4) {
      writer.Append(bytes, length + 2);
    } else if (IsHandledFrameHeader(code)) {
      if (stripNo == 0)
        WriteFrameHeader(writer, bytes, length, imageLength);
    } else if (code == 0xDA) {
      if (stripNo == 0) {
        writer.Append(bytes, length + 2);
      } else {
        const uint8_t restart[2] = {0xFF, static_cast<uint8_t>(0xD0 + (stripNo - 1) % 8)};
        writer.Append(restart, sizeof restart);
      }
      const uint32_t data = segment + length + 2;
      uint32_t end = len;
      // The strip's own EOI is left out; a strip without one loses no data.
      if (end - data >= 2 && strip[end - 2] == 0xFF && strip[end - 1] == 0xD9)
        end -= 2;
      writer.Append(strip + data, end - data);
      return true;
    }
    pos = segment + length + 2 + 1;
  }
  return false;
}
