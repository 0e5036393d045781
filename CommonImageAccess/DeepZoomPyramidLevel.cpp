#include "DeepZoomPyramidLevel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "Coordinate.h"
#include "DeepZoomTile.h"
#include "Dimension.h"
#include "Frame.h"
#include "MultiDimImage.h"
#include "MultiDimTile.h"

CDeepZoomPyramidLevel::CDeepZoomPyramidLevel(unsigned short level, CMultiDimImage& image)
    : ObjThatHasCoords(false), image_(&image), level_(level) {
  ZYL_ASSERT(level < 100, "DeepZoomPyramidLevel", 37);
}

CDeepZoomPyramidLevel::~CDeepZoomPyramidLevel() {}

// A count whose checks raised after the hook wrote it stays unknown.
unsigned int CDeepZoomPyramidLevel::Count(unsigned int& cell, bool rows) {
  return Lazily(cell, kUnset, [&](unsigned int& out) {
    return TileSizesKnown() && (rows ? NumOfRows_init(out) : NumOfCols_init(out));
  });
}

// A grid is laid in tiles of the level's size and placed in level 0's tile
// steps: while either cannot be had the level has no grid, so that no area
// of it is handed out with a place or a size the file cannot give, and every
// request that needs the grid fails with the kind the size recorded.
bool CDeepZoomPyramidLevel::TileSizesKnown() {
  const auto known = [this](unsigned short ifd) {
    return image_->DeepZoomTilePixelWidth(ifd) != kUnset && image_->DeepZoomTilePixelHeight(ifd) != kUnset;
  };
  const unsigned short own = getTiffIfd();
  if (known(own) && (own == 0 || known(0)))
    return true;
  if (errno == FailureKind::None)
    errno = FailureKind::MetadataMissing;
  return false;
}

bool CDeepZoomPyramidLevel::KnowDimensions() {
  CDimensionMap& dims = image_->Dimensions();
  if (dims.empty())
    return false;
  for (auto& entry : dims) {
    const DimensionType::E type = entry.first;
    if (type >= DimensionType::Count)
      continue;
    dimensions_[type] = entry.second;
    if (entry.second != nullptr)
      axes_ |= static_cast<uint8_t>(1u << type);
    if (type != DimensionType::X && type != DimensionType::Y && type != DimensionType::P)
      planeAxes_ |= static_cast<uint8_t>(1u << type);
  }
  dimensionsKnown_ = true;
  return true;
}

void CDeepZoomPyramidLevel::KnowChannels() {
  CDimension* c = ImageDimension(DimensionType::C);
  if (c == nullptr)
    return;
  const double first = c->FirstPoint();
  const double last = c->LastPoint();
  const unsigned int count = c->NumOfPoints();
  const double low = std::min(first, last);
  const double high = std::max(first, last);
  // Numbers from 0 on only: an axis whose points begin above 0 is asked
  // every time.
  if (std::isnan(first) || std::isnan(last) || count == kUnset || low > 0 || high < 0)
    return;
  numOfKnownChannels_ = static_cast<unsigned int>(std::min(static_cast<double>(count), std::floor(high) + 1));
}

unsigned int CDeepZoomPyramidLevel::NumOfCols() { return Count(numOfCols_, false); }
unsigned int CDeepZoomPyramidLevel::NumOfRows() { return Count(numOfRows_, true); }

uint64_t CDeepZoomPyramidLevel::NumOfAreas() {
  const unsigned int cols = NumOfCols();
  const unsigned int rows = NumOfRows();
  if (cols == kUnset || rows == kUnset)
    return 0;
  return static_cast<uint64_t>(cols) * rows;
}

CMultiDimTile* CDeepZoomPyramidLevel::MultiDimTile(int index) {
  const unsigned int key = static_cast<unsigned int>(index);
  if (CMultiDimTile* area = MadeArea(key))
    return area;
  const unsigned int cols = NumOfCols();
  if (cols == 0 || cols == kUnset || NumOfRows() == kUnset) {
    errno = FailureKind::MetadataMissing;
    return nullptr;
  }
  const uint64_t numOfAreas = NumOfAreas();
  if (key >= numOfAreas) {
    errno = FailureKind::InvalidParameter;
    return nullptr;
  }
  // The table holds the areas themselves, one slot of an area's size a cell.
  if (areas_.Size() != numOfAreas &&
      (numOfAreas > SIZE_MAX / sizeof(CMultiDimTile) || !areas_.Allocate(static_cast<size_t>(numOfAreas)))) {
    errno = FailureKind::NoMemory;
    return nullptr;
  }
  return &areas_.Make(key, *this, index);
}

bool CDeepZoomPyramidLevel::Coords_init(CCoordMap& coords) {
  ZYL_ASSERT(coords.empty(), "DeepZoomPyramidLevel", 69);
  CDimensionMap& dims = image_->Dimensions();
  auto x = dims.find(DimensionType::X);
  auto y = dims.find(DimensionType::Y);
  auto p = dims.find(DimensionType::P);
  if (x == dims.end() || y == dims.end() || p == dims.end())
    return false;
  coords[DimensionType::X] = new CCoordinate(0u, *x->second, this);
  coords[DimensionType::Y] = new CCoordinate(0u, *y->second, this);
  coords[DimensionType::P] = new CCoordinate(static_cast<unsigned int>(level_), *p->second, this);
  return true;
}

// The product of a tile size and a count from the file is formed in 64 bits
// and refused when it does not fit a pixel size.
bool CDeepZoomPyramidLevel::LevelSize(double& out, bool height) {
  const unsigned short ifd = getTiffIfd();
  const unsigned int tile = height ? image_->DeepZoomTilePixelHeight(ifd) : image_->DeepZoomTilePixelWidth(ifd);
  const unsigned int count = height ? NumOfRows() : NumOfCols();
  if (tile == kUnset || count == kUnset)
    return false;
  const uint64_t size = static_cast<uint64_t>(tile) * count;
  ZYL_ASSERT(size != 0, "DeepZoomPyramidLevel", height ? 100 : 86);
  if (size >= UINT32_MAX)
    return RecordFailure(FailureKind::MetadataMissing);
  out = static_cast<double>(size);
  return true;
}

bool CDeepZoomPyramidLevel::PixelOrRealWorldWidth_init(double& width) { return LevelSize(width, false); }
bool CDeepZoomPyramidLevel::PixelOrRealWorldHeight_init(double& height) { return LevelSize(height, true); }

bool CDeepZoomPyramidLevel::ZoomoutFactor_init(double& factor) {
  const unsigned int full = image_->PixelWidth();
  const unsigned int atLevel = image_->PixelWidthForLevel(level_);
  if (full == kUnset || atLevel == 0 || atLevel == kUnset)
    return false;
  factor = static_cast<double>(full) / atLevel;
  return true;
}

namespace {
bool IsPlaneAxis(DimensionType::E type) {
  return type == DimensionType::Z || type == DimensionType::T || type == DimensionType::L || type == DimensionType::C;
}

// The index of the tile's coordinate on that axis, or kUnset when the
// tile has none there. A tile's Z, T, L and C coordinates are its frame's,
// which its frame index gives without the tile's coordinates being made.
unsigned int IndexOn(CDeepZoomTile& tile, DimensionType::E type, CDimensionMap& dims) {
  const CFrameIdx* frame = tile.ParentFrame().FrameIdx();
  if (frame != nullptr && IsPlaneAxis(type))
    return Exists(dims, type) ? frame->SubIdx(type) : kUnset;
  CCoordMap& coords = tile.Coords();
  auto it = coords.find(type);
  if (it == coords.end() || it->second == nullptr)
    return kUnset;
  return it->second->Index();
}

bool MatchesWanted(CDeepZoomTile& tile, const CAxisIndices& wanted, CDimensionMap& dims) {
  for (uint32_t slot = 0; slot < DimensionType::Count; ++slot) {
    const auto type = static_cast<DimensionType::E>(slot);
    if (!wanted.Given(type))
      continue;
    const unsigned int have = IndexOn(tile, type, dims);
    // An axis the tile has no coordinate on takes no part.
    if (have != kUnset && have != wanted.Index(type))
      return false;
  }
  return true;
}
}  // namespace

// A given axis that is not a plane axis (only the dummy axis can be) is one
// no tile has a coordinate on: it takes no part, as in MatchesWanted.
bool CDeepZoomPyramidLevel::IsWantedFrame(const CFrameIdx& frame, const CAxisIndices& wanted,
                                          const CChannelList& channels) {
  CDimensionMap& dims = image_->Dimensions();
  for (unsigned int given = wanted.GivenTypes(); given != 0; given &= given - 1) {
    const auto type = static_cast<DimensionType::E>(__builtin_ctz(given));
    if (IsPlaneAxis(type) && Exists(dims, type) && frame.SubIdx(type) != wanted.Index(type))
      return false;
  }
  return Exists(dims, DimensionType::C) && channels.Contains(frame.SubIdx(DimensionType::C));
}

CDeepZoomTile* CDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(CDeepZoomTile& current, CCoordMap& coords,
                                                             std::vector<unsigned int>& channels) {
  return NextDeepZoomTileOnDisk(current, CAxisIndices(coords), CChannelList{channels.data(), channels.size()});
}

CDeepZoomTile* CDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                                             const CChannelList& channels) {
  CDeepZoomTile* tile = &current;
  for (;;) {
    tile = tile->NextTileOnDisk();
    if (tile == nullptr)
      return nullptr;
    CDeepZoomPyramidLevel& level = tile->ParentLevel();
    const unsigned int rows = level.NumOfRows();
    // A negative row lies in no grid: such a tile is passed over.
    if (tile->RowIdx() < 0)
      continue;
    if (rows == kUnset || static_cast<unsigned int>(tile->RowIdx()) >= rows)
      return nullptr;
    if (level.Level() != level_) {
      if (DeepZoomTilesAreTogetherOnDisk())
        return nullptr;
      continue;
    }
    if (const CFrameIdx* frame = tile->ParentFrame().FrameIdx()) {
      if (IsWantedFrame(*frame, wanted, channels))
        return tile;
      continue;
    }
    CDimensionMap& dims = image_->Dimensions();
    if (!MatchesWanted(*tile, wanted, dims))
      continue;
    const unsigned int channel = IndexOn(*tile, DimensionType::C, dims);
    if (channel != kUnset && channels.Contains(channel))
      return tile;
  }
}
