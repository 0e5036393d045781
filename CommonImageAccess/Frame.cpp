#include "Frame.h"

#include <cerrno>
#include <cstdlib>

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "Coordinate.h"
#include "DeepZoomPyramidLevel.h"
#include "Dimension.h"
#include "MultiDimImage.h"
#include "PixelFrameFormat.h"

namespace {
struct AxisLines {
  DimensionType::E type;
  int validateLine;
  int coordsLine;
};
// Z, T, L, C with the lines their checks report.
const AxisLines kFrameAxes[] = {{DimensionType::Z, 106, 139},
                                {DimensionType::T, 109, 149},
                                {DimensionType::L, 112, 159},
                                {DimensionType::C, 115, 169}};

bool IsPlaneAxis(DimensionType::E type) {
  return type != DimensionType::X && type != DimensionType::Y && type != DimensionType::P;
}
}  // namespace

// The frame owns what it is given from its first line, also when a check
// raises and no destructor will run: the index it keeps by value, and frees
// the one it was given at once.
CFrame::CFrame(CMultiDimImage& image, CFrameIdx& idx)
    : ObjThatHasCoords(false), image_(&image), frameIdx_(idx), hasFrameIdx_(true) {
  delete &idx;
  DbgValidateIdx();
}

CFrame::CFrame(CMultiDimImage& image, CCoordMap& coords)
    : ObjThatHasCoords(false), image_(&image), differentiatorCoords_(&coords) {
  try {
    CDimensionMap& dims = image.Dimensions();
    for (auto& entry : coords) {
      ZYL_ASSERT(IsPlaneAxis(entry.first), "Frame", 37);
      ZYL_ASSERT(Exists(dims, entry.first), "Frame", 38);
    }
  } catch (...) {
    delete differentiatorCoords_;
    throw;
  }
}

CFrame::~CFrame() {
  std::free(jpegTables_.start);
  // Only the map object is the frame's: the coordinates it made for itself
  // sit in the base's map too, which deletes them.
  delete differentiatorCoords_;
}

void CFrame::DbgValidateIdx() {
  if (differentiatorCoords_ != nullptr && !hasFrameIdx_)
    return;
  ZYL_ASSERT(hasFrameIdx_, "Frame", 92);
  CDimensionMap& dims = image_->Dimensions();
  for (const AxisLines& axis : kFrameAxes)
    if (!Exists(dims, axis.type))
      ZYL_ASSERT(frameIdx_.SubIdx(axis.type) == 0, "Frame", axis.validateLine);
}

CCoordMap* CFrame::FrameIdxToDifferentiatorCoords() {
  ZYL_ASSERT(hasFrameIdx_, "Frame", 125);
  CDimensionMap& dims = image_->Dimensions();
  CCoordMap* coords = new CCoordMap;
  try {
    for (const AxisLines& axis : kFrameAxes) {
      const unsigned int sub = frameIdx_.SubIdx(axis.type);
      auto it = dims.find(axis.type);
      if (it == dims.end()) {
        ZYL_ASSERT(sub == 0, "Frame", axis.coordsLine);
        continue;
      }
      (*coords)[axis.type] = new CCoordinate(sub, *it->second, this);
    }
  } catch (...) {
    CallDeleteOnAllPointersIn(*coords);
    delete coords;
    throw;
  }
  return coords;
}

bool CFrame::Coords_init(CCoordMap& coords) {
  ZYL_ASSERT(coords.empty(), "Frame", 69);
  ZYL_ASSERT((differentiatorCoords_ == nullptr) != !hasFrameIdx_, "Frame", 70);
  CCoordMap& imageCoords = image_->Coords();
  auto x = imageCoords.find(DimensionType::X);
  auto y = imageCoords.find(DimensionType::Y);
  if (x == imageCoords.end() || y == imageCoords.end())
    return false;
  if (differentiatorCoords_ == nullptr)
    differentiatorCoords_ = FrameIdxToDifferentiatorCoords();
  coords = *differentiatorCoords_;
  coords[DimensionType::X] = x->second;
  coords[DimensionType::Y] = y->second;
  return true;
}

bool CFrame::PixelOrRealWorldWidth_init(double& width) {
  const unsigned int pixels = image_->PixelWidth();
  if (pixels == kUnset)
    return false;
  width = pixels;
  return true;
}

bool CFrame::PixelOrRealWorldHeight_init(double& height) {
  const unsigned int pixels = image_->PixelHeight();
  if (pixels == kUnset)
    return false;
  height = pixels;
  return true;
}

bool CFrame::ZoomoutFactor_init(double& factor) {
  factor = 1.0;
  return true;
}

CPixelFrameFormat* CFrame::Channel() {
  if (channel_ != nullptr)
    return channel_;
  CCoordMap& coords = Coords();
  auto c = coords.find(DimensionType::C);
  if (c == coords.end() || c->second == nullptr) {
    errno = FailureKind::MetadataMissing;
    return nullptr;
  }
  std::map<unsigned int, CPixelFrameFormat*>& channels = image_->Channels();
  auto it = channels.find(c->second->Index());
  if (it == channels.end() || it->second == nullptr) {
    errno = FailureKind::MetadataMissing;
    return nullptr;
  }
  channel_ = it->second;
  return channel_;
}

bool CFrame::StoresJpegTablesApart() {
  CPixelFrameFormat* channel = Channel();
  if (channel == nullptr)
    return false;
  if (channel->CompressionType() != PixelFrameCompressionType::JPEG7) {
    pw_flf(false, __FILE__, "JpegTables",
           L"Call to 'JpegTables' is only valid in case the frame compression type is Jpeg7!!!", 207);
    errno = FailureKind::NoCurrentTile;
    return false;
  }
  return true;
}

CArrayStartAndSize<unsigned char> CFrame::JpegTablesOfTile(CDeepZoomTile&) { return JpegTables(); }

CArrayStartAndSize<unsigned char>& CFrame::JpegTables() {
  if (jpegTables_.start != nullptr)
    return jpegTables_;
  if (!StoresJpegTablesApart())
    return jpegTables_;
  // A stale kind must not stand in for a hook that failed without one.
  errno = 0;
  jpegTables_ = JpegTables_init();
  if (jpegTables_.start == nullptr) {
    jpegTables_.size = 0;
    ZYL_ASSERT(errno != 0, "Frame", 213);
  }
  return jpegTables_;
}

// A build that failed is not tried again: the same request fails the same
// way on every call, and a damaged file does not cost a rebuild per request.
bool CFrame::DeepZoomTilesReady() {
  if (tilesBuild_.Ready())
    return true;
  // The index and the image's axes are fixed: one check is enough.
  DbgValidateIdx();
  return tilesBuild_.Run([this] {
    uint64_t numOfStoredTiles = 0;
    if (DbgDeepZoomTiles_init(numOfStoredTiles))
      return true;
    ZYL_ASSERT(errno != 0, "Frame", 101);
    return false;
  });
}

void CFrame::AllDeepZoomTiles_init(CDeepZoomTileMap& tiles) {
  for (CDeepZoomPyramidLevel* level : image_->DeepZoomPyramidLevels()) {
    if (level == nullptr)
      continue;
    const unsigned int cols = level->NumOfCols();
    const unsigned int rows = level->NumOfRows();
    if (cols == kUnset || rows == kUnset)
      continue;
    for (unsigned int row = 0; row < rows; ++row)
      for (unsigned int col = 0; col < cols; ++col) {
        const CDeepZoomTileIdx idx(col, row, level->Level());
        if (CDeepZoomTile* tile = DeepZoomTile_init(idx))
          tiles[idx] = tile;
      }
  }
}

CDeepZoomTileMap& CFrame::DeepZoomTiles() {
  if (!DeepZoomTilesReady() || !tiles_.empty())
    return tiles_;
  try {
    AllDeepZoomTiles_init(tiles_);
  } catch (...) {
    tiles_.clear();
    throw;
  }
  return tiles_;
}

// The counts are of stored records, so the check needs no tile object.
// Counts come from the file: they are summed in 64 bits, and a level whose
// grid is unknown makes the frame's tiles unusable rather than wrapping.
bool CFrame::DbgDeepZoomTiles_init(uint64_t& numOfStoredTiles) {
  if (!DeepZoomTiles_init(numOfStoredTiles))
    return false;
  std::vector<CDeepZoomPyramidLevel*>& levels = image_->DeepZoomPyramidLevels();
  uint64_t total = 0;
  for (CDeepZoomPyramidLevel* level : levels) {
    if (level == nullptr)
      continue;
    const uint64_t areas = level->NumOfAreas();
    if (areas == 0)
      return RecordFailure(FailureKind::MetadataMissing);
    total += areas;
  }
  const uint64_t numLevels = levels.size();
  if (image_->HasMissingTilesConcept()) {
    ZYL_ASSERT(total >= numLevels, "Frame", 107);
    ZYL_ASSERT(numOfStoredTiles >= numLevels, "Frame", 108);
  } else {
    ZYL_ASSERT(numOfStoredTiles == total, "Frame", 103);
  }
  return true;
}
