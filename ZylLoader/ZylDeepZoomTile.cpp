#include "ZylDeepZoomTile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <tiffio.h>

#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/PixelFormat.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/Logging.h"
#include "KbtDeepZoomPyramidLevel.h"
#include "KbtFile.h"
#include "KbtTile.h"
#include "ZylFrame.h"
#include "ZylMultiDimImage.h"

namespace {

const char kSource[] = "ZylDeepZoomTile";
constexpr uint64_t kMaxBufferBytes = 0xFFFFFFFFull;  // buffer views count in 32 bits

// The stored byte count of a tile or strip of the current directory, which
// must lie within the file, so that nothing is sized or read past it.
bool StoredSize(TIFF* tif, bool tiled, uint64_t index, uint64_t& size) {
  const uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (index >= count)
    return false;
  uint64_t* offsets = nullptr;
  uint64_t* byteCounts = nullptr;
  ZOZ::TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets);
  ZOZ::TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &byteCounts);
  if (offsets == nullptr || byteCounts == nullptr)
    return false;
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  size = byteCounts[index];
  return size > 0 && size <= kMaxBufferBytes && offsets[index] <= fileSize && size <= fileSize - offsets[index];
}

tmsize_t ReadRaw(TIFF* tif, bool tiled, uint64_t index, void* into, uint64_t size) {
  const int savedErrno = errno;
  const tmsize_t read = tiled ? TIFFReadRawTile(tif, static_cast<uint32_t>(index), into, static_cast<tmsize_t>(size))
                              : TIFFReadRawStrip(tif, static_cast<uint32_t>(index), into, static_cast<tmsize_t>(size));
  errno = savedErrno;
  return read;
}

// The last of several strips is handed out no shorter than the strip before
// it, its missing rows as zero bytes, so that a host sees whole strips; a
// longer one (compressed) keeps every byte. A strip before it whose stored
// bytes are not in the file sets no size.
uint64_t HandedOutStripSize(TIFF* tif, uint64_t index, uint64_t stored) {
  uint64_t before = 0;
  if (index == 0 || index + 1 != TIFFNumberOfStrips(tif) || !StoredSize(tif, false, index - 1, before))
    return stored;
  return std::max(stored, before);
}

// The bytes of a stored tile of W pixels a row, from its start to the end of
// the rectangle's last pixel; UINT64_MAX when that does not fit 64 bits.
uint64_t PrefixEnd(CPixelRect& rect, uint64_t tileWidth, uint64_t bpp) {
  const uint64_t tileRow = tileWidth * bpp;  // both below 2^32
  const uint64_t lastRow = rect.Y() + rect.Height() - 1;
  const uint64_t within = (rect.X() + rect.Width()) * bpp;
  if (lastRow != 0 && tileRow > (UINT64_MAX - within) / lastRow)
    return UINT64_MAX;
  return lastRow * tileRow + within;
}

bool Fail(int kind) {
  errno = kind;
  return false;
}

}  // namespace

// The pixel size of the tile's channel; the format must know it.
bool CZylDeepZoomTile::BytesPerPixel(uint64_t& bpp) {
  CPixelFrameFormat* channel = Channel();
  CPixelFormat* format = channel ? channel->PixelFormat() : nullptr;
  const unsigned int bytes = format ? format->NumOfBytes() : 0xFFFFFFFFu;
  if (bytes == 0 || bytes == 0xFFFFFFFFu)
    return Fail(ENOEXEC);
  bpp = bytes;
  return true;
}

// A tile is made only by the level of a run of an open container's records.
CKbtFile& CZylDeepZoomTile::Container() {
  CKbtFile* kbt = static_cast<CKbtDeepZoomPyramidLevel&>(ParentLevel()).Container();
  ZYL_ASSERT(kbt != nullptr, kSource, 30);
  return *kbt;
}

CKbtTile CZylDeepZoomTile::KbtTile() { return Container().Records().Get(m_Record); }

bool CZylDeepZoomTile::PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) {
  CDeferredTileRead later;
  return PixelBuf_rPlanned(buf, rect, later) && (later.file == nullptr || later.Run());
}

bool CZylDeepZoomTile::PixelBuf_rPlanned(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect,
                                         CDeferredTileRead& later) {
  const uint32_t capacity = buf.size;
  const bool partial = !rect.IsAllZero() && PartialTileNeedsToBeRead(rect);
  if (Container().Records().IsOme(m_Record))
    return ReadOme(buf, rect, partial, capacity);
  return ReadNative(buf, rect, partial, capacity, later);
}

// A whole tile is one read of the record's bytes straight into the caller's
// buffer. A rectangle of an uncompressed tile is read row by row from the
// record, whose bytes must hold the whole tile of W x H pixels. Either read
// is left to the caller.
bool CZylDeepZoomTile::ReadNative(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, bool partial,
                                  uint32_t capacity, CDeferredTileRead& later) {
  CKbtFile* kbt = &Container();
  const uint64_t recordOffset = kbt->Records().Offset(m_Record);
  const uint32_t recordSize = kbt->Records().ByteCount(m_Record);
  // A record whose bytes run past the end of the container fails as its
  // read would, before the host is told to allocate its stated size.
  const uint64_t fileSize = kbt->FileSize();
  if (recordOffset > fileSize || recordSize > fileSize - recordOffset)
    return Fail(EIO);
  if (!partial) {
    buf.size = recordSize;
    if (capacity < recordSize || buf.start == nullptr)
      return true;
    later = CDeferredTileRead{kbt, buf.start, recordOffset, recordSize, recordSize, 1};
    return true;
  }
  uint64_t bpp = 0;
  if (!BytesPerPixel(bpp))
    return false;
  const uint64_t tileWidth = PixelWidth(), tileHeight = PixelHeight();
  if (tileWidth == 0xFFFFFFFFu || tileHeight == 0xFFFFFFFFu || tileWidth * tileHeight > recordSize / bpp)
    return Fail(ENOEXEC);
  const uint64_t rowBytes = static_cast<uint64_t>(rect.Width()) * bpp;
  const uint64_t needed = rowBytes * rect.Height();  // within the record's size, so within 32 bits
  buf.size = static_cast<uint32_t>(needed);
  if (capacity < needed || buf.start == nullptr)
    return true;
  later = CDeferredTileRead{kbt, buf.start, recordOffset + (rect.Y() * tileWidth + rect.X()) * bpp, rowBytes,
                            tileWidth * bpp, rect.Height()};
  return true;
}

// Tiles and strips are handed out with their stored byte counts, a short last
// strip padded; a read that does not deliver the stored bytes is a failure,
// not a short tile.
bool CZylDeepZoomTile::ReadOme(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, bool partial,
                               uint32_t capacity) {
  CKbtFile* kbt = &Container();
  const uint16_t directory = kbt->Records().TiffIfd(m_Record);
  TIFF* tif = kbt->TiffFilePtr();
  if (tif == nullptr)
    return Fail(ENOEXEC);
  uint64_t bpp = 0;
  uint64_t tileWidth = 0, tileHeight = 0;
  if (partial) {
    // Working these out may select another directory of the same handle.
    if (!BytesPerPixel(bpp))
      return false;
    tileWidth = PixelWidth();
    tileHeight = PixelHeight();
    if (tileWidth == 0xFFFFFFFFu || tileHeight == 0xFFFFFFFFu)
      return Fail(ENOEXEC);
  }
  ZOZ::TIFFSetDirectory(tif, directory);
  const bool tiled = ZOZ::TIFFIsTiled(tif) != 0;
  uint64_t index = 0;
  if (tiled) {
    const unsigned int cols = ParentLevel().NumOfCols();
    ZYL_ASSERT(cols != 0xFFFFFFFFu, kSource, 41);
    ZOZ::TIFFSetDirectory(tif, directory);
    index = static_cast<uint64_t>(RowIdx()) * cols + static_cast<uint64_t>(ColIdx());
  } else {
    const uint32_t strips = ZOZ::TIFFNumberOfStrips(tif);
    ZYL_ASSERT(strips != 0 && ColIdx() == 0 && static_cast<uint32_t>(RowIdx()) < strips, kSource, 42);
    index = static_cast<uint64_t>(RowIdx());
  }
  uint64_t stored = 0;
  if (!StoredSize(tif, tiled, index, stored))
    return Fail(ENOEXEC);
  if (!partial) {
    const uint64_t size = tiled ? stored : HandedOutStripSize(tif, index, stored);
    buf.size = static_cast<uint32_t>(size);
    if (capacity < size || buf.start == nullptr)
      return true;
    std::memset(buf.start + stored, 0, size - stored);
    return ReadRaw(tif, tiled, index, buf.start, stored) == static_cast<tmsize_t>(stored) || Fail(EIO);
  }
  const uint64_t rowBytes = static_cast<uint64_t>(rect.Width()) * bpp;
  const uint64_t needed = rowBytes * rect.Height();
  if (needed > kMaxBufferBytes)
    return Fail(EINVAL);
  buf.size = static_cast<uint32_t>(needed);
  if (capacity < needed || buf.start == nullptr)
    return true;
  // Only the stored bytes up to the rectangle's last pixel are read, so a
  // rectangle at the top of one large strip reads little of it; a short last
  // strip holds fewer bytes, and pixels beyond them are zeros.
  const uint64_t readSize = std::min(stored, PrefixEnd(rect, tileWidth, bpp));
  std::vector<unsigned char> tile;
  try {
    tile.resize(static_cast<size_t>(readSize));
  } catch (const std::bad_alloc&) {
    return Fail(ENOMEM);
  }
  const tmsize_t read = ReadRaw(tif, tiled, index, tile.data(), readSize);
  ZYL_ASSERT(read >= 0 && static_cast<uint64_t>(read) == readSize, kSource, 43);
  for (uint64_t r = 0; r < rect.Height(); ++r) {
    unsigned char* to = buf.start + r * rowBytes;
    const uint64_t from = ((rect.Y() + r) * tileWidth + rect.X()) * bpp;
    const uint64_t available = from >= readSize ? 0 : std::min(rowBytes, readSize - from);
    if (available != 0)
      std::memcpy(to, tile.data() + from, available);
    std::memset(to + available, 0, rowBytes - available);
  }
  return true;
}

// Records are walked in the order the container made them, across frames and
// levels; the tile of a record whose frame has not been asked yet is made on
// the way.
CDeepZoomTile* CZylDeepZoomTile::NextTileOnDisk() {
  CZylMultiDimImage& image = static_cast<CZylFrame&>(ParentFrame()).ZylImage();
  const CKbtRecords& records = Container().Records();
  const size_t next = size_t{m_Record} + 1;
  if (next >= records.Size())
    return nullptr;
  CZylFrame* frame = image.FrameOfKbtRecord(next);
  ZYL_ASSERT(frame != nullptr, kSource, 50);
  ZYL_ASSERT(frame->DeepZoomTilesReady(), kSource, 51);
  CKbtDeepZoomPyramidLevel* level = image.KbtLevel(records.RunOf(next).level);
  ZYL_ASSERT(level != nullptr, kSource, 51);
  CDeepZoomTile* tile = level->TileOfRecord(level->PositionOf(next), *frame);
  ZYL_ASSERT(tile->RowIdx() < static_cast<int>(tile->ParentLevel().NumOfRows()), kSource, 52);
  return tile;
}
