#include "MultiDimImage.h"

#include <cerrno>

#include "ChannelDimension.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "DeepZoomPyramidLevel.h"
#include "Dimension.h"
#include "Frame.h"
#include "ImgDoc.h"
#include "ObjectiveLens.h"
#include "PixelFrameFormat.h"
#include "PyramidDimension.h"
#include "VectorGraphicsImage.h"

namespace {
// The least a frame occupies in any file that holds one: a directory entry,
// a frame volume or a tile record.
constexpr uint64_t kMinBytesPerFrame = 16;
}  // namespace

CMultiDimImage::CMultiDimImage(unsigned int id, CImgDoc& document, bool sizeInRealWorldUnits)
    : ObjThatHasCoords(sizeInRealWorldUnits), document_(document), id_(id) {
  errno = 0;
}

CMultiDimImage::~CMultiDimImage() {
  delete objectiveLens_;
  CallDeleteOnAllPointersIn(frames_);
  CallDeleteOnAllPointersIn(levels_);
  CallDeleteOnAllPointersIn(channels_);
  CallDeleteOnAllPointersIn(dimensions_);
  CallDeleteOnAllPointersIn(regions_);
}

bool CMultiDimImage::ZoomoutFactor_init(double& factor) {
  factor = 1.0;
  return true;
}

CDimension* CMultiDimImage::PyramidDimension_init() { return new CPyramidDimension(DimensionType::P, *this); }
CDimension* CMultiDimImage::ChannelDimension_init() { return new CChannelDimension(DimensionType::C, *this); }

uint64_t CMultiDimImage::MaxNumOfFrames() {
  uint64_t bytes = document_.FileSize();
  for (auto& unit : document_.FileUnits())
    if (unit.second != nullptr)
      bytes += unit.second->FileSize();
  return bytes / kMinBytesPerFrame;
}

// The axes are derived once: a derivation that failed (it may walk every
// frame volume) keeps its kind for every later request. A request made while
// the axes are being derived gets the map as it stands.
CDimensionMap& CMultiDimImage::Dimensions() {
  if (!dimensionsBuild_.Ready() && dimensions_.empty())
    dimensionsBuild_.Run([this] { return FillOwned(dimensions_, [this] { return Dimensions_init(dimensions_); }); });
  return dimensions_;
}

bool CMultiDimImage::Dimensions_init(CDimensionMap& dims) {
  if (!DimensionHavingUnits_init(dims))
    return false;
  CDimension* channels = ChannelDimension_init();
  if (channels == nullptr)
    return false;
  dims[DimensionType::C] = channels;
  CDimension* pyramid = PyramidDimension_init();
  if (pyramid == nullptr)
    return false;
  dims[DimensionType::P] = pyramid;
  for (DimensionType::E type : MandatoryDimensions) {
    if (Exists(dims, type) && dims[type] != nullptr)
      continue;
    LOG_A(L"Missing mandatory dimension '%s'!", DimensionTypeToString(type));
    // Without this kind the interface could only report an internal failure.
    return RecordFailure(FailureKind::MetadataMissing);
  }
  return true;
}

CDimensionMap& CMultiDimImage::SignificantDimensions() {
  if (!significantDimensions_.empty())
    return significantDimensions_;
  // The map does not own the axes.
  COnRaise unmade([this] { significantDimensions_.clear(); });
  SignificantDimensions_init(significantDimensions_);
  return significantDimensions_;
}

bool CMultiDimImage::SignificantDimensions_init(CDimensionMap& out) {
  ZYL_ASSERT(out.empty(), "MultiDimImage", 230);
  for (auto& entry : Dimensions()) {
    const DimensionType::E type = entry.first;
    const bool alwaysShown =
        type == DimensionType::X || type == DimensionType::Y || type == DimensionType::C || type == DimensionType::P;
    if (alwaysShown || (entry.second->NumOfPoints() > 1 && entry.second->NumOfPoints() != kUnset))
      out[type] = entry.second;
  }
  return true;
}

// The channels and regions are made again after a failure.
std::map<unsigned int, CPixelFrameFormat*>& CMultiDimImage::Channels() {
  if (channels_.empty())
    FillOwned(channels_, [this] { return Channels_init(channels_); });
  return channels_;
}

// The levels and frames are built once: a failed build keeps its kind, so
// that every later request fails the same way without building again.
std::vector<CDeepZoomPyramidLevel*>& CMultiDimImage::BuiltDeepZoomPyramidLevels() {
  // The levels are the points of the pyramid axis: an image whose axes
  // cannot be had has none, and a request for one fails as the level count
  // does, with the axes' kind.
  if (Dimensions().empty())
    return levels_;
  if (!levelsBuild_.Ready())
    levelsBuild_.Run([this] { return FillOwned(levels_, [this] { return DeepZoomPyramidLevels_init(levels_); }); });
  return levels_;
}

std::vector<CVectorGraphicsImage*>& CMultiDimImage::VectorGraphicsImages() {
  if (regions_.empty())
    FillOwned(regions_, [this] { return VectorGraphicsImages_init(regions_); });
  return regions_;
}

CObjectiveLens* CMultiDimImage::ObjectiveLens() {
  if (objectiveLens_ != nullptr)
    return objectiveLens_;
  COnRaise unmade([this] {
    delete objectiveLens_;
    objectiveLens_ = nullptr;
  });
  if (!ObjectiveLens_init(objectiveLens_)) {
    delete objectiveLens_;
    objectiveLens_ = nullptr;
    LOG_A(L"Error, returning NULL");
  }
  return objectiveLens_;
}

// A hook that fails must not leave a half-written cell behind as an answer.
unsigned int CMultiDimImage::DeepZoomTilePixelWidth(unsigned short level) {
  tileWidthCell_ = kUnset;
  if (!DeepZoomTilePixelWidth_init(tileWidthCell_, level))
    tileWidthCell_ = kUnset;
  return tileWidthCell_;
}

unsigned int CMultiDimImage::DeepZoomTilePixelHeight(unsigned short level) {
  tileHeightCell_ = kUnset;
  if (!DeepZoomTilePixelHeight_init(tileHeightCell_, level))
    tileHeightCell_ = kUnset;
  return tileHeightCell_;
}

int CMultiDimImage::LeftCroppingOfLevel0TileMatrixInPixels() {
  return Lazily(leftCropping_, 0x7FFFFFFF,
                [this](int& cropping) { return LeftCroppingOfLevel0TileMatrixInPixels_init(cropping); });
}

int CMultiDimImage::TopCroppingOfLevel0TileMatrixInPixels() {
  return Lazily(topCropping_, 0x7FFFFFFF,
                [this](int& cropping) { return TopCroppingOfLevel0TileMatrixInPixels_init(cropping); });
}

std::map<CFrameIdx, CFrame*>& CMultiDimImage::Frames() {
  if (!framesBuild_.Ready())
    framesBuild_.Run([this] { return FillOwned(frames_, [this] { return Frames_init(frames_); }); });
  return frames_;
}

bool CMultiDimImage::Frames_init(std::map<CFrameIdx, CFrame*>& frames) {
  ZYL_ASSERT(frames.empty(), "MultiDimImage", 104);
  CDimensionMap& all = Dimensions();
  if (all.empty())
    return false;
  std::vector<CDimension*> dims;
  for (auto& entry : all)
    if (entry.first != DimensionType::X && entry.first != DimensionType::Y && entry.first != DimensionType::P)
      dims.push_back(entry.second);
  if (!FrameCountFitsFiles(dims))
    return false;
  std::vector<unsigned int> idx;
  const bool made = Frames_init_recursive(frames, idx, dims);
  ZYL_ASSERT(!made || !frames.empty(), "MultiDimImage", 131);
  return made;
}

// Point counts come from the file; their product is taken in 64 bits and
// must be known, not 0 and within what the files can back, before any frame
// is made.
bool CMultiDimImage::FrameCountFitsFiles(const std::vector<CDimension*>& dims) {
  const uint64_t limit = MaxNumOfFrames();
  uint64_t count = 1;
  for (CDimension* dim : dims) {
    const unsigned int points = dim->NumOfPoints();
    if (points == 0 || points == kUnset || points > limit / count)
      return ZYL_FAIL(FailureKind::MetadataMissing, L"Error: the image's axes give more frames than its files hold!");
    count *= points;
  }
  return true;
}

bool CMultiDimImage::Frames_init_recursive(std::map<CFrameIdx, CFrame*>& frames, std::vector<unsigned int>& idx,
                                           std::vector<CDimension*>& dims) {
  const size_t k = idx.size();
  if (k == dims.size())
    return MakeFrame(frames, idx, dims);
  ZYL_ASSERT(k < dims.size(), "MultiDimImage", 162);
  idx.push_back(0);
  const unsigned int n = dims[k]->NumOfPoints();
  for (unsigned int i = 0; i < n; ++i) {
    idx.back() = i;
    if (!Frames_init_recursive(frames, idx, dims))
      return false;
    ZYL_ASSERT(!frames.empty(), "MultiDimImage", 180);
  }
  ZYL_ASSERT(idx.size() == k + 1, "MultiDimImage", 182);
  idx.pop_back();
  return true;
}

bool CMultiDimImage::MakeFrame(std::map<CFrameIdx, CFrame*>& frames, std::vector<unsigned int>& idx,
                               std::vector<CDimension*>& dims) {
  unsigned int sub[4] = {0, 0, 0, 0};  // Z, C, L, T
  for (size_t i = 0; i < dims.size(); ++i) {
    switch (dims[i]->Type()) {
      case DimensionType::Z: sub[0] = idx[i]; break;
      case DimensionType::C: sub[1] = idx[i]; break;
      case DimensionType::L: sub[2] = idx[i]; break;
      case DimensionType::T: sub[3] = idx[i]; break;
      default: AssertionFailed("MultiDimImage", 209);
    }
  }
  const CFrameIdx key(sub[0], sub[1], sub[2], sub[3]);
  CFrameIdx* frameIdx = new CFrameIdx(key);
  CFrame* frame = Frame_init(*frameIdx);
  if (frame == nullptr) {
    delete frameIdx;
    return false;
  }
  // The frame took the index over.
  if (!frames.emplace(key, frame).second) {
    delete frame;
    ZYL_ABORT();
  }
  return true;
}
