#include "MultiDimTile.h"

#include <cerrno>
#include <cmath>

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "Coordinate.h"
#include "DeepZoomPyramidLevel.h"
#include "DeepZoomTile.h"
#include "Dimension.h"
#include "Frame.h"
#include "MultiDimImage.h"

namespace {
bool IsPositionAxis(DimensionType::E type) {
  return type == DimensionType::X || type == DimensionType::Y || type == DimensionType::P;
}

// The level checks the grid before it makes an area; this is the last line
// against a division by an unknown or empty column count.
unsigned int CheckedCols(CDeepZoomPyramidLevel& level) {
  const unsigned int cols = level.NumOfCols();
  ZYL_ASSERT(cols != 0 && cols != kUnset, "MultiDimTile", 20);
  return cols;
}
}  // namespace

CMultiDimTile::CMultiDimTile(CDeepZoomPyramidLevel& level, int tileIdx)
    : level_(&level),
      row_(static_cast<unsigned int>(tileIdx) / CheckedCols(level)),
      col_(static_cast<unsigned int>(tileIdx) % CheckedCols(level)),
      currentIsFound_(false) {}

CHandleParts<CMultiDimTile>& CMultiDimTile::Parts() { return level_->PartsOf(*this); }

namespace {
// The refusals of a request, out of the way of the requests that pass: a
// host asks for a tile thousands of times a second.
[[gnu::cold, gnu::noinline]] bool RefuseAxisTheImageLacks() {
  return ZYL_FAIL_AS("CheckRequest", FailureKind::InvalidParameter,
                     L"Error: Coordinate for non-existent dimension specified with non-zero index value! Only 0 index "
                     L"value will be tolerated for non-existent dimension!");
}

[[gnu::cold, gnu::noinline]] bool RefuseMissingAxis(DimensionType::E type) {
  return ZYL_FAIL_AS("RequestedFrame", FailureKind::InvalidParameter, L"Missing '%s' coordinate!",
                     DimensionTypeToString(type));
}
}  // namespace

// Both are asked on every tile request; inline, they add no frame.
inline bool CMultiDimTile::CheckRequest(const CAxisIndices& wanted, int otherAxisLine) {
  for (unsigned int given = wanted.GivenTypes(); given != 0; given &= given - 1) {
    const auto type = static_cast<DimensionType::E>(__builtin_ctz(given));
    ZYL_ASSERT(!IsPositionAxis(type), "MultiDimTile", otherAxisLine);
    if (!level_->HasImageAxis(type) && wanted.Index(type) != 0)
      return RefuseAxisTheImageLacks();
  }
  return true;
}

// The frame index of the request: each plane axis of the image at its given
// index, or at 0 when it has one point and the request leaves it out (no
// coordinate is made for that); an axis of several points must be named.
// The axes are taken in type order, as the image's map holds them, and the
// dummy axis, the last type, is none a frame is on.
inline bool CMultiDimTile::RequestedFrame(const CAxisIndices& wanted, CFrameIdx& frame) {
  const unsigned int planeAxes = level_->PlaneAxes();
  for (unsigned int missing = planeAxes & ~wanted.GivenTypes(); missing != 0; missing &= missing - 1) {
    const auto type = static_cast<DimensionType::E>(__builtin_ctz(missing));
    if (level_->ImageDimension(type)->NumOfPoints() != 1)
      return RefuseMissingAxis(type);
  }
  ZYL_ASSERT((planeAxes >> DimensionType::Dummy & 1u) == 0, "FrameIdx", 66);
  const unsigned int named = planeAxes & wanted.GivenTypes();
  const auto at = [&](DimensionType::E type) { return (named >> type & 1u) != 0 ? wanted.Index(type) : 0u; };
  frame = CFrameIdx(at(DimensionType::Z), at(DimensionType::C), at(DimensionType::L), at(DimensionType::T));
  return true;
}

namespace {
// A map entry on a position axis raises even when it names no coordinate.
void CheckNoPositionAxis(CCoordMap& coords, int otherAxisLine) {
  for (auto& entry : coords)
    ZYL_ASSERT(!IsPositionAxis(entry.first), "MultiDimTile", otherAxisLine);
}
}  // namespace

CDeepZoomTile* CMultiDimTile::DeepZoomTile(CCoordMap& coords) {
  CheckNoPositionAxis(coords, 103);
  return DeepZoomTile(CAxisIndices(coords));
}

CDeepZoomTile* CMultiDimTile::DeepZoomTile(const CAxisIndices& wanted) {
  if (!CheckRequest(wanted, 103))
    return nullptr;
  CFrameIdx frameIdx(0, 0, 0, 0);
  if (!RequestedFrame(wanted, frameIdx))
    return nullptr;
  // A request for the frame whose tile this area found last has the same
  // answer: a frame's tile at a position, once made, stays. It succeeds as
  // every step that succeeds does, leaving errno alone.
  if (currentIsFound_) {
    const CFrameIdx* found = currentTile_->ParentFrame().FrameIdx();
    if (found != nullptr && *found == frameIdx)
      return currentTile_;
  }
  return FrameTile(frameIdx);
}

// Apart from the request that finds the tile it found before, as a host's
// requests mostly do: its frame holds nothing of this lookup.
CDeepZoomTile* CMultiDimTile::FrameTile(CFrameIdx frameIdx) {
  std::map<CFrameIdx, CFrame*>& frames = level_->ParentMultiDimImg().Frames();
  auto frame = frames.find(frameIdx);
  if (frame == frames.end() || frame->second == nullptr) {
    LOG_A(L"Error: Invalid frame index!");
    errno = FailureKind::InvalidParameter;
    return nullptr;
  }
  // Null with errno 0 when the frame stores no tile here; null with the
  // frame's kind when its tiles cannot be had.
  CDeepZoomTile* tile = frame->second->DeepZoomTile(CDeepZoomTileIdx(col_, row_, level_->Level()));
  if (tile == nullptr)
    return nullptr;
  currentTile_ = tile;
  currentIsFound_ = 1;
  return currentTile_;
}

CDeepZoomTile* CMultiDimTile::NextDeepZoomTile(CCoordMap& coords, std::vector<unsigned int>& channels) {
  CheckNoPositionAxis(coords, 48);
  return NextDeepZoomTile(CAxisIndices(coords), CChannelList{channels.data(), channels.size()});
}

CDeepZoomTile* CMultiDimTile::NextDeepZoomTile(const CAxisIndices& wanted, const CChannelList& channels) {
  if (!CheckRequest(wanted, 48))
    return nullptr;
  ZYL_ASSERT(channels.count != 0, "MultiDimTile", 60);
  if (currentTile_ == nullptr) {
    errno = FailureKind::NoCurrentTile;
    return nullptr;
  }
  currentTile_ = level_->NextDeepZoomTileOnDisk(*currentTile_, wanted, channels);
  currentIsFound_ = 0;
  if (currentTile_ == nullptr)
    errno = 0;
  return currentTile_;
}

namespace {
// Position of a tile origin along one axis, refused (ENOEXEC) when the tile
// size is unknown or the position leaves the 32-bit pixel space. The first
// cell is refused alike: its place is 0 whatever the size, but an area
// placed without one would be handed out with the unknown size as its own.
bool TileOrigin(unsigned int tileSize, unsigned int cell, unsigned int& out) {
  if (tileSize == kUnset)
    return RecordFailure(FailureKind::MetadataMissing);
  const uint64_t origin = static_cast<uint64_t>(tileSize) * cell;
  if (origin >= UINT32_MAX)
    return RecordFailure(FailureKind::MetadataMissing);
  out = static_cast<unsigned int>(origin);
  return true;
}
}  // namespace

bool CMultiDimTile::Coords_init(CCoordMap& coords, ObjThatHasCoords& creator) {
  ZYL_ASSERT(coords.empty(), "MultiDimTile", 169);
  CCoordMap& levelCoords = level_->Coords();
  auto x = levelCoords.find(DimensionType::X);
  auto y = levelCoords.find(DimensionType::Y);
  if (x == levelCoords.end() || y == levelCoords.end())
    return false;
  CMultiDimImage& image = level_->ParentMultiDimImg();
  unsigned int xIdx = 0;
  unsigned int yIdx = 0;
  if (!TileOrigin(image.DeepZoomTilePixelWidth(0), col_, xIdx) ||
      !TileOrigin(image.DeepZoomTilePixelHeight(0), row_, yIdx))
    return false;
  coords = levelCoords;
  coords[DimensionType::X] = new CCoordinate(xIdx, x->second->Dimension(), &creator);
  coords[DimensionType::Y] = new CCoordinate(yIdx, y->second->Dimension(), &creator);
  return true;
}

namespace {
// An unknown tile size is no size: the accessor then answers its unset value.
bool KnownSize(unsigned int size, double& out) {
  if (size == kUnset)
    return false;
  out = size;
  return true;
}
}  // namespace

bool CMultiDimTile::PixelOrRealWorldWidth_init(double& width) {
  return KnownSize(level_->ParentMultiDimImg().DeepZoomTilePixelWidth(0), width);
}

bool CMultiDimTile::PixelOrRealWorldHeight_init(double& height) {
  return KnownSize(level_->ParentMultiDimImg().DeepZoomTilePixelHeight(0), height);
}

bool CMultiDimTile::ZoomoutFactor_init(double& factor) {
  factor = level_->ZoomoutFactor();
  ZYL_ASSERT(std::isnan(factor) || factor >= 1.0 || level_->Level() == 0, "MultiDimTile", 209);
  return !std::isnan(factor);
}
