#pragma once
// One image of a document (a group of the interface): a stack of planes over
// X, Y, Z, T, L and C, stored as a pyramid of levels (P). It owns its axes,
// channels, frames, levels, regions and lens; each is built on first demand
// through a hook of the format's image class.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Unset.h"
#include "DimensionType.h"
#include "FrameIdx.h"
#include "NoxPropsetProvider.h"
#include "ObjThatHasCoords.h"

class CImgDoc;
class CDimension;
class CFrame;
class CDeepZoomPyramidLevel;
class CPixelFrameFormat;
class CVectorGraphicsImage;
class CObjectiveLens;

using CDimensionMap = std::map<DimensionType::E, CDimension*>;

class CMultiDimImage : public ObjThatHasCoords, public CNoxPropsetProvider {
public:
  // Sets errno to 0.
  CMultiDimImage(unsigned int id, CImgDoc& document, bool sizeInRealWorldUnits);
  ~CMultiDimImage() override;

  // ObjThatHasCoords hooks other than the zoom-out factor (1.0) are the
  // format's.
  bool ZoomoutFactor_init(double& factor) override;

  virtual const wchar_t* Name() = 0;
  virtual const wchar_t* Description() = 0;
  virtual std::wstring CreationTime() = 0;
  virtual bool HasMissingTilesConcept() = 0;
  virtual bool GetCroppedLevelImageSize(unsigned int level, int* rect) = 0;
  virtual bool DbgValidateNullDeepZoomTile() = 0;
  // X and Y, and Z, T and L where the image has them.
  virtual bool DimensionHavingUnits_init(CDimensionMap& dims) = 0;
  // A new frame that takes over the heap-allocated index; null on failure,
  // the index then staying with the caller.
  virtual CFrame* Frame_init(CFrameIdx& idx) = 0;
  virtual bool VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>& regions) = 0;
  virtual unsigned int PixelWidthForLevel(unsigned int level) = 0;
  virtual CDimension* PyramidDimension_init();
  // By level number; null entries for levels without data.
  virtual bool DeepZoomPyramidLevels_init(std::vector<CDeepZoomPyramidLevel*>& levels) = 0;
  // The cell holds kUnset on entry; written only on success.
  virtual bool DeepZoomTilePixelWidth_init(unsigned int& width, unsigned short level) = 0;
  virtual bool DeepZoomTilePixelHeight_init(unsigned int& height, unsigned short level) = 0;
  virtual bool LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) = 0;
  virtual bool TopCroppingOfLevel0TileMatrixInPixels_init(int& top) = 0;
  // The image property sets.
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) override;
  virtual CDimension* ChannelDimension_init();
  virtual bool Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) = 0;
  virtual double StageXPositionValue() = 0;
  virtual const wchar_t* StageXPositionUnits() = 0;
  virtual double StageYPositionValue() = 0;
  virtual const wchar_t* StageYPositionUnits() = 0;
  virtual bool ObjectiveLens_init(CObjectiveLens*& lens) = 0;
  // The most frames the image's files can back. A frame count from the
  // metadata above it is refused before any frame is made. The base allows
  // one frame per 16 bytes of the document and its registered units.
  virtual uint64_t MaxNumOfFrames();

  unsigned int ID() const { return id_; }
  CImgDoc& ParentImgDoc() const { return document_; }

  // Each follows the lazy protocol: a failed or raising build deletes what
  // it made and leaves errno as set. The channels and regions count as built
  // when not empty and are built again after a failure; the axes, levels and
  // frames are built once, and a failure is given again with its kind (an
  // internal error raised again) on every later call.
  CDimensionMap& Dimensions();
  CDimensionMap& SignificantDimensions();
  std::map<CFrameIdx, CFrame*>& Frames();
  std::map<unsigned int, CPixelFrameFormat*>& Channels();
  // Asked on every tile request: once the axes and the levels stand, the
  // kept levels are the answer, with no call.
  std::vector<CDeepZoomPyramidLevel*>& DeepZoomPyramidLevels() {
    return dimensionsBuild_.Ready() && levelsBuild_.Ready() ? levels_ : BuiltDeepZoomPyramidLevels();
  }
  std::vector<CVectorGraphicsImage*>& VectorGraphicsImages();
  // Null (after the log line) while the hook fails.
  CObjectiveLens* ObjectiveLens();
  // Asked of the format on every call; kUnset when it has no answer.
  unsigned int DeepZoomTilePixelWidth(unsigned short level);
  unsigned int DeepZoomTilePixelHeight(unsigned short level);
  // 0x7FFFFFFF while not available.
  int LeftCroppingOfLevel0TileMatrixInPixels();
  int TopCroppingOfLevel0TileMatrixInPixels();

  bool Dimensions_init(CDimensionMap& dims);
  bool SignificantDimensions_init(CDimensionMap& out);
  bool Frames_init(std::map<CFrameIdx, CFrame*>& frames);
  bool Frames_init_recursive(std::map<CFrameIdx, CFrame*>& frames, std::vector<unsigned int>& idx,
                             std::vector<CDimension*>& dims);

private:
  // The axes, then the levels, built on the first request.
  std::vector<CDeepZoomPyramidLevel*>& BuiltDeepZoomPyramidLevels();
  bool FrameCountFitsFiles(const std::vector<CDimension*>& dims);
  bool MakeFrame(std::map<CFrameIdx, CFrame*>& frames, std::vector<unsigned int>& idx, std::vector<CDimension*>& dims);

  // What every tile request reads of its image: the levels, whether they
  // stand, and the document whose lock it takes. They start a cache line
  // of their own and fill it, so that a request reads one line of the
  // image.
  alignas(64) std::vector<CDeepZoomPyramidLevel*> levels_;
  CBuildOutcome dimensionsBuild_;
  CBuildOutcome levelsBuild_;
  CImgDoc& document_;
  unsigned int id_;
  CDimensionMap dimensions_;
  CDimensionMap significantDimensions_;
  std::map<CFrameIdx, CFrame*> frames_;
  std::vector<CVectorGraphicsImage*> regions_;
  CBuildOutcome framesBuild_;
  unsigned int tileWidthCell_ = kUnset;
  unsigned int tileHeightCell_ = kUnset;
  int leftCropping_ = 0x7FFFFFFF;
  int topCropping_ = 0x7FFFFFFF;
  std::map<unsigned int, CPixelFrameFormat*> channels_;
  CObjectiveLens* objectiveLens_ = nullptr;
};
