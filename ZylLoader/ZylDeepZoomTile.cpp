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
#include "CommonImageAccess/TiffStrile.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "KbtDeepZoomPyramidLevel.h"
#include "KbtFile.h"
#include "KbtTile.h"
#include "ZylFrame.h"
#include "ZylMultiDimImage.h"

namespace {

const char kSource[] = "ZylDeepZoomTile";

bool HasStoredSize(TIFF* tif, bool tiled, uint64_t index, uint32_t& size) {
  return ZOZ::StoredStrileSize(tif, tiled, index, size) == ZOZ::StrileCheck::Ok;
}

// The last of several strips is handed out no shorter than the strip before
// it, its missing rows as zero bytes, so that a host sees whole strips; a
// longer one (compressed) keeps every byte. A strip before it whose stored
// bytes are not in the file sets no size.
uint64_t HandedOutStripSize(TIFF* tif, uint64_t index, uint32_t stored) {
  uint32_t before = 0;
  if (index == 0 || index + 1 != TIFFNumberOfStrips(tif) || !HasStoredSize(tif, false, index - 1, before))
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

}  // namespace

CZylDeepZoomTile::CZylDeepZoomTile(CKbtDeepZoomPyramidLevel& level, CFrame& frame, uint32_t record)
    : CDeepZoomTile(frame), m_Record(record), m_Level(level.Level()) {}

// A tile is made only by a level of its frame's image, which keeps its
// levels until it goes.
CKbtDeepZoomPyramidLevel& CZylDeepZoomTile::KbtLevel() const {
  return *static_cast<CZylFrame&>(ParentFrame()).ZylImage().KbtLevel(m_Level);
}

CDeepZoomPyramidLevel& CZylDeepZoomTile::ParentLevel() const { return KbtLevel(); }

int CZylDeepZoomTile::ColIdx() const {
  const CKbtCellIndex& index = KbtLevel().CellIndex();
  return index.ColOf(index.PositionOf(m_Record));
}

int CZylDeepZoomTile::RowIdx() const {
  const CKbtCellIndex& index = KbtLevel().CellIndex();
  return index.RowOf(index.PositionOf(m_Record));
}

// The pixel size of the tile's channel; the format must know it.
bool CZylDeepZoomTile::BytesPerPixel(uint64_t& bpp) {
  CPixelFrameFormat* channel = Channel();
  CPixelFormat* format = channel ? channel->PixelFormat() : nullptr;
  const unsigned int bytes = format ? format->NumOfBytes() : kUnset;
  if (bytes == 0 || bytes == kUnset)
    return RecordFailure(FailureKind::MetadataMissing);
  bpp = bytes;
  return true;
}

// A tile is made only by the level of a run of an open container's records,
// which names the container as the file of its tiles.
CKbtFile& CZylDeepZoomTile::Container() {
  CKbtFile* kbt = static_cast<CKbtFile*>(KbtLevel().TileFile());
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
  CKbtFile& kbt = Container();
  if (kbt.Records().IsOme(m_Record))
    return ReadOme(kbt, buf, rect, partial, capacity);
  return ReadNative(kbt, buf, rect, partial, capacity, later);
}

// A whole tile is one read of the record's bytes straight into the caller's
// buffer. A rectangle of an uncompressed tile is read row by row from the
// record (PlanNativeRows). Either read is left to the caller.
bool CZylDeepZoomTile::ReadNative(CKbtFile& container, CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect,
                                  bool partial, uint32_t capacity, CDeferredTileRead& later) {
  CKbtFile* kbt = &container;
  const uint64_t recordOffset = kbt->Records().Offset(m_Record);
  const uint32_t recordSize = kbt->Records().ByteCount(m_Record);
  // A record whose bytes run past the end of the container fails as its
  // read would, before the host is told to allocate its stated size.
  const uint64_t fileSize = kbt->FileSize();
  if (recordOffset > fileSize || recordSize > fileSize - recordOffset)
    return RecordFailure(FailureKind::ReadFailed);
  if (partial)
    return PlanNativeRows(container, buf, rect, recordOffset, recordSize, capacity, later);
  buf.size = recordSize;
  if (capacity < recordSize || buf.start == nullptr)
    return true;
  later = CDeferredTileRead{kbt, buf.start, recordOffset, recordSize, recordSize, 1};
  return true;
}

// The record's bytes must hold the whole tile of W x H pixels. Apart from
// the whole tile's read, which a host asks for every tile: its frame stays
// small.
bool CZylDeepZoomTile::PlanNativeRows(CKbtFile& container, CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect,
                                      uint64_t recordOffset, uint32_t recordSize, uint32_t capacity,
                                      CDeferredTileRead& later) {
  uint64_t bpp = 0;
  if (!BytesPerPixel(bpp))
    return false;
  const uint64_t tileWidth = PixelWidth(), tileHeight = PixelHeight();
  if (tileWidth == kUnset || tileHeight == kUnset || tileWidth * tileHeight > recordSize / bpp)
    return RecordFailure(FailureKind::MetadataMissing);
  const uint64_t rowBytes = static_cast<uint64_t>(rect.Width()) * bpp;
  const uint64_t needed = rowBytes * rect.Height();  // within the record's size, so within 32 bits
  buf.size = static_cast<uint32_t>(needed);
  if (capacity < needed || buf.start == nullptr)
    return true;
  later = CDeferredTileRead{&container, buf.start,       recordOffset + (rect.Y() * tileWidth + rect.X()) * bpp,
                            rowBytes,   tileWidth * bpp, rect.Height()};
  return true;
}

// Tiles and strips are handed out with their stored byte counts, a short last
// strip padded; a read that does not deliver the stored bytes is a failure,
// not a short tile.
bool CZylDeepZoomTile::ReadOme(CKbtFile& container, CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect,
                               bool partial, uint32_t capacity) {
  CKbtFile* kbt = &container;
  const uint16_t directory = kbt->Records().TiffIfd(m_Record);
  TIFF* tif = kbt->TiffFilePtr();
  if (tif == nullptr)
    return RecordFailure(FailureKind::MetadataMissing);
  uint64_t bpp = 0;
  uint64_t tileWidth = 0, tileHeight = 0;
  if (partial) {
    // Working these out may select another directory of the same handle.
    if (!BytesPerPixel(bpp))
      return false;
    tileWidth = PixelWidth();
    tileHeight = PixelHeight();
    if (tileWidth == kUnset || tileHeight == kUnset)
      return RecordFailure(FailureKind::MetadataMissing);
  }
  ZOZ::TIFFSetDirectory(tif, directory);
  const bool tiled = ZOZ::TIFFIsTiled(tif) != 0;
  uint64_t index = 0;
  if (tiled) {
    const unsigned int cols = ParentLevel().NumOfCols();
    ZYL_ASSERT(cols != kUnset, kSource, 41);
    // Counting the columns may have read another directory; a directory
    // already current is not read again.
    ZOZ::TIFFSetDirectory(tif, directory);
    index = static_cast<uint64_t>(RowIdx()) * cols + static_cast<uint64_t>(ColIdx());
  } else {
    const uint32_t strips = ZOZ::TIFFNumberOfStrips(tif);
    ZYL_ASSERT(strips != 0 && ColIdx() == 0 && static_cast<uint32_t>(RowIdx()) < strips, kSource, 42);
    index = static_cast<uint64_t>(RowIdx());
  }
  uint32_t stored = 0;
  if (!HasStoredSize(tif, tiled, index, stored))
    return RecordFailure(FailureKind::MetadataMissing);
  const uint64_t size = tiled ? stored : HandedOutStripSize(tif, index, stored);
  if (!partial) {
    buf.size = static_cast<uint32_t>(size);
    if (capacity < size || buf.start == nullptr)
      return true;
    std::memset(buf.start + stored, 0, size - stored);
    return ZOZ::ReadRawStrile(tif, tiled, index, buf.start, stored) == static_cast<tmsize_t>(stored) ||
           RecordFailure(FailureKind::ReadFailed);
  }
  // The tile's rows lie in what the whole tile hands out, as a record's do
  // in the native form, or its geometry claims bytes the file does not hold.
  if (tileWidth * tileHeight > size / bpp)
    return RecordFailure(FailureKind::MetadataMissing);
  const uint64_t rowBytes = static_cast<uint64_t>(rect.Width()) * bpp;
  const uint64_t needed = rowBytes * rect.Height();  // within the handed-out size, so within 32 bits
  buf.size = static_cast<uint32_t>(needed);
  if (capacity < needed || buf.start == nullptr)
    return true;
  // Only the stored bytes up to the rectangle's last pixel are read, so a
  // rectangle at the top of one large strip reads little of it; a short last
  // strip holds fewer bytes, and pixels beyond them are zeros.
  const uint64_t readSize = std::min<uint64_t>(stored, PrefixEnd(rect, tileWidth, bpp));
  std::vector<unsigned char> tile;
  try {
    tile.resize(static_cast<size_t>(readSize));
  } catch (const std::bad_alloc&) {
    return RecordFailure(FailureKind::NoMemory);
  }
  const tmsize_t read = ZOZ::ReadRawStrile(tif, tiled, index, tile.data(), readSize);
  ZYL_ASSERT(read >= 0 && static_cast<uint64_t>(read) == readSize, kSource, 43);
  const uint64_t first = (static_cast<uint64_t>(rect.Y()) * tileWidth + rect.X()) * bpp;
  ZOZ::CopyStoredRows(tile.data(), readSize, {first, tileWidth * bpp, rowBytes, rect.Height()}, buf.start);
  return true;
}

// Records are walked in the order the container made them, across frames and
// levels; the tile of a record whose frame has not been asked yet is made on
// the way.
CDeepZoomTile* CZylDeepZoomTile::NextTileOnDisk() {
  const size_t next = size_t{m_Record} + 1;
  if (next >= Container().Records().Size())
    return nullptr;
  return TileOfRecord(next);
}

// The tile of a record, with its frame's tiles ready.
CDeepZoomTile* CZylDeepZoomTile::TileOfRecord(size_t record) {
  CZylMultiDimImage& image = static_cast<CZylFrame&>(ParentFrame()).ZylImage();
  const CKbtRecords& records = Container().Records();
  CZylFrame* frame = image.FrameOfKbtRecord(record);
  ZYL_ASSERT(frame != nullptr, kSource, 50);
  ZYL_ASSERT(frame->DeepZoomTilesReady(), kSource, 51);
  CKbtDeepZoomPyramidLevel* level = image.KbtLevel(records.RunOf(record).level);
  ZYL_ASSERT(level != nullptr, kSource, 51);
  CDeepZoomTile* tile = level->TileOfRecord(level->CellIndex().PositionOf(record), *frame);
  ZYL_ASSERT(tile->RowIdx() < static_cast<int>(tile->ParentLevel().NumOfRows()), kSource, 52);
  return tile;
}

// The checks of the model's walk, in its order, on each record: a negative
// row is passed over, a row beyond its level's rows ends the walk, and so
// does a record of another level (a level's records lie together); then the
// record's frame must be wanted. Only the answer's tile is made.
CDeepZoomTile* CZylDeepZoomTile::NextWantedTileOnDisk(CKbtDeepZoomPyramidLevel& asked, const CAxisIndices& wanted,
                                                      const CChannelList& channels) {
  CZylMultiDimImage& image = static_cast<CZylFrame&>(ParentFrame()).ZylImage();
  const CKbtRecords& records = Container().Records();
  for (size_t next = size_t{m_Record} + 1; next < records.Size(); ++next) {
    const uint32_t levelNumber = records.RunOf(next).level;
    CKbtDeepZoomPyramidLevel* level = image.KbtLevel(levelNumber);
    ZYL_ASSERT(level != nullptr, kSource, 51);
    const int32_t row = records.Row(next);
    if (row < 0)
      continue;
    const unsigned int rows = level->NumOfRows();
    if (rows == kUnset || static_cast<unsigned int>(row) >= rows || levelNumber != asked.Level())
      return nullptr;
    if (asked.IsWantedFrame(image.FrameIdxOfKbtRecord(next), wanted, channels))
      return TileOfRecord(next);
  }
  return nullptr;
}
