/*
 * Serves a tile's pixel bytes and works out its place in the image. A byte request for part of a
 * tile is checked against the RAW rule and the tile size, then goes through PixelBuf_rPlanned to
 * the format's reader, which fills the buffer or leaves row reads for CDeferredTileRead::Run. A
 * rectangle of all zeros stands for the whole tile and skips those checks. Coordinates start as a
 * copy of the frame's, take P from the level and get X and Y moved to the tile's origin.
 */
#include "DeepZoomTile.h"

#include <cerrno>
#include <cmath>
#include <tuple>

#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "Coordinate.h"
#include "DeepZoomPyramidLevel.h"
#include "Dimension.h"
#include "Frame.h"
#include "MultiDimImage.h"
#include "PixelFrameFormat.h"

// Column decides first, then row, then level: column 1, row 9 sorts before column 2, row 0,
// whatever their levels.
bool CDeepZoomTileIdx::operator<(const CDeepZoomTileIdx& other) const {
  return std::tie(col_, row_, level_) < std::tie(other.col_, other.row_, other.level_);
}

bool CDeepZoomTileIdx::operator==(const CDeepZoomTileIdx& other) const {
  return col_ == other.col_ && row_ == other.row_ && level_ == other.level_;
}

CDeepZoomTile::~CDeepZoomTile() {}

CHandleParts<CDeepZoomTile>& CDeepZoomTile::Parts() { return ParentLevel().PartsOf(*this); }

bool CDeepZoomTile::PixelBuf(CArrayStartAndSize<unsigned char>& buf) {
  CPixelRect whole;
  return PixelBuf(buf, whole);
}

bool CDeferredTileRead::Run() const {
  // A whole tile, as almost every request asks, is one read.
  if (rows == 1)
    return file->ReadAt(into, rowBytes, offset) || RecordFailure(FailureKind::ReadFailed);
  // Rows lie fileStride apart in the file but are packed in memory. With rowBytes 300 and
  // fileStride 1024, row 2 is read at offset + 2048 into byte 600. The first failing row ends the
  // loop, leaving the earlier rows already written.
  for (uint64_t r = 0; r < rows; ++r)
    if (!file->ReadAt(into + r * rowBytes, rowBytes, offset + r * fileStride))
      return RecordFailure(FailureKind::ReadFailed);
  return true;
}

// For callers that do not split off the reading: whatever the reader left in `later` is run here
// at once. A null file means the buffer was already dealt with.
bool CDeepZoomTile::PixelBuf(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) {
  CDeferredTileRead later;
  if (!PixelBuf(buf, rect, later))
    return false;
  return later.file == nullptr || later.Run();
}

// Leaves the plan untouched, so its file stays null and the caller finds nothing to run.
bool CDeepZoomTile::PixelBuf_rPlanned(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, CDeferredTileRead&) {
  return PixelBuf_rValidated(buf, rect);
}

bool CDeepZoomTile::CheckedPixelBuf(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect,
                                    CDeferredTileRead& later) {
  if (PartialTileNeedsToBeRead(rect) && !IsInRawFormat()) {
    pw_flf(false, "DeepZoomTile.h", "PixelBuf", L"Error: partial tile cannot be read for non-RAW formats!", 58);
    return RecordFailure(FailureKind::InvalidParameter);
  }
  // Without a known tile size no rectangle can be checked against it.
  if (PixelWidth() == kUnset || PixelHeight() == kUnset)
    return RecordFailure(FailureKind::MetadataMissing);
  // Widened to 64 bits before adding, so that a large position plus a width cannot wrap and pass
  // the check. In a tile 256 wide, x 200 with width 56 fits, while width 57 fails.
  const uint64_t x = rect.X();
  const uint64_t width = rect.Width();
  ZYL_ASSERT(x + width <= PixelWidth(), "DeepZoomTile", 62);
  const uint64_t y = rect.Y();
  const uint64_t height = rect.Height();
  ZYL_ASSERT(y + height <= PixelHeight(), "DeepZoomTile", 63);
  return PixelBuf_rPlanned(buf, rect, later);
}

// A rectangle at 0, 0 with the tile's full size is not partial, so non-RAW formats accept it. If
// either side is zero, all four values must be; a rectangle with only one zero side fails the
// check.
bool CDeepZoomTile::PartialTileNeedsToBeRead(CPixelRect& rect) {
  if (rect.Height() != 0 && rect.Width() != 0)
    return rect.Height() != PixelHeight() || rect.Width() != PixelWidth() || rect.X() != 0 || rect.Y() != 0;
  ZYL_ASSERT(rect.IsAllZero(), "DeepZoomTile", 69);
  return false;
}

bool CDeepZoomTile::IsInRawFormat() {
  CPixelFrameFormat* channel = Channel();
  // A tile whose channel cannot be found counts as not RAW, so a partial read of it is refused.
  return channel != nullptr && channel->CompressionType() == PixelFrameCompressionType::RAW;
}

// The tile's C coordinate is its frame's, so the frame answers without the
// tile's own coordinates being made.
CPixelFrameFormat* CDeepZoomTile::Channel() { return frame_->Channel(); }

// Moves the frame's X (Y) coordinate to this tile's origin: cell x step
// pixels further, in 64 bits; an unknown step (for the first cell too, as
// for an area) or a position past the 32-bit pixel space fails (ENOEXEC)
// instead of wrapping.
bool CDeepZoomTile::ReplaceByTileOrigin(CCoordMap& coords, DimensionType::E type, unsigned int step, int cell,
                                        int notBelowCountLine, ObjThatHasCoords& creator) {
  auto it = coords.find(type);
  ZYL_ASSERT(it != coords.end() && it->second != nullptr, "DeepZoomTile", notBelowCountLine);
  CDimension& dim = it->second->Dimension();
  const unsigned int base = it->second->Index();
  ZYL_ASSERT(base < dim.NumOfPoints(), "DeepZoomTile", notBelowCountLine);
  if (step == kUnset || cell < 0)
    return RecordFailure(FailureKind::MetadataMissing);
  // With a frame origin of 100, a step of 256 and cell 3 the index is 868. The negative cell had
  // to be turned away first, since the cast would make it a huge number.
  const uint64_t index = base + static_cast<uint64_t>(step) * static_cast<uint64_t>(cell);
  if (index >= UINT32_MAX)
    return RecordFailure(FailureKind::MetadataMissing);
  // The entry is pointed at a new coordinate instead of changing the old one, which the frame's
  // own map still refers to.
  it->second = new CCoordinate(static_cast<unsigned int>(index), dim, &creator);
  return true;
}

// Needs the frame's and the level's coordinates and the level's row count first. The frame must
// not carry a P coordinate, because P comes from the level. On any level, column 3 with a level-0
// tile width of 256 lies 768 points past the frame's X index.
bool CDeepZoomTile::Coords_init(CCoordMap& coords, ObjThatHasCoords& creator) {
  ZYL_ASSERT(coords.empty(), "DeepZoomTile", 5);
  CDeepZoomPyramidLevel& level = ParentLevel();
  const int row = RowIdx();
  const unsigned int rows = level.NumOfRows();
  ZYL_ASSERT(rows != kUnset && row >= 0 && static_cast<unsigned int>(row) < rows, "DeepZoomTile", 6);
  CCoordMap& frameCoords = frame_->Coords();
  if (frameCoords.empty())
    return false;
  coords = frameCoords;
  ZYL_ASSERT(coords.count(DimensionType::P) == 0, "DeepZoomTile", 13);
  CCoordMap& levelCoords = level.Coords();
  auto p = levelCoords.find(DimensionType::P);
  ZYL_ASSERT(p != levelCoords.end() && p->second != nullptr, "DeepZoomTile", 14);
  coords[DimensionType::P] = p->second;
  CMultiDimImage& image = level.ParentMultiDimImg();
  // Positions count in level-0 tile steps on every level.
  if (!ReplaceByTileOrigin(coords, DimensionType::X, image.DeepZoomTilePixelWidth(0), ColIdx(), 17, creator))
    return false;
  return ReplaceByTileOrigin(coords, DimensionType::Y, image.DeepZoomTilePixelHeight(0), row, 29, creator);
}

bool CDeepZoomTile::PixelOrRealWorldWidth_init(double& width) {
  CDeepZoomPyramidLevel& level = ParentLevel();
  // The size comes from the directory that describes this level, unlike the origin in Coords_init,
  // which uses directory 0. An unknown size fails and leaves the output untouched.
  const unsigned int size = level.ParentMultiDimImg().DeepZoomTilePixelWidth(level.getTiffIfd());
  if (size == kUnset)
    return false;
  width = size;
  return true;
}

bool CDeepZoomTile::PixelOrRealWorldHeight_init(double& height) {
  CDeepZoomPyramidLevel& level = ParentLevel();
  const unsigned int size = level.ParentMultiDimImg().DeepZoomTilePixelHeight(level.getTiffIfd());
  if (size == kUnset)
    return false;
  height = size;
  return true;
}

bool CDeepZoomTile::ZoomoutFactor_init(double& factor) {
  factor = ParentLevel().ZoomoutFactor();
  // NaN is the level's answer for an unknown factor, so it is passed on as a failure.
  return !std::isnan(factor);
}
