#pragma once
// One image stack of a Zyl document (a tag-2001 volume) as an image of the
// model. Nothing is read at construction: every property is derived on first
// demand through the model's hooks. The stack keeps its pixels either in the
// document's own TIFF directories or in a Kbt container beside the document.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <tiffio.h>

#include "CommonImageAccess/DimensionType.h"
#include "CommonImageAccess/FrameIdx.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Unset.h"
#include "KbtFileImage.h"

class CZylImgDoc;
class CZylMetaDataForMultiDimImg;
class CZylMetaDataForDimensionChannel;
class CZylMetaDataForFrameProperties;
class CZylMetaDataForImgFrame;
class CZylMetaDataForShapeVolumeObject;
class CZylDataFieldNodeWrapper;
class CZylDataFieldForBlob;
class CZylDataFieldForBlobWithZylTags;
class CZylNonPixDimWithUnits_MetaData;
class CKbtFile;
class CKbtTile;
class CKbtDeepZoomPyramidLevel;
class CZylFrame;
class CVectorGraphicsPoint;
namespace pugi {
class xml_node;
}

using CZylDimDataMap = std::map<DimensionType::E, CZylNonPixDimWithUnits_MetaData>;

class CZylMultiDimImage : public CMultiDimImage, public CKbtImage {
public:
  // The image ID is the stack's second tag (its absence raises in the
  // wrapper). Sets errno to 0 through the base; the creator tests it.
  CZylMultiDimImage(CZylMetaDataForMultiDimImg& metaData, CZylImgDoc& doc);
  ~CZylMultiDimImage() override;

  CZylMetaDataForMultiDimImg* MetaData() { return &m_MetaData; }
  CZylImgDoc& ZylImgDoc();
  // The first frame volume in stored order, which tells where the pixels
  // lie, the size and the tile layout; a stack without one raises.
  CZylMetaDataForImgFrame& FirstFrameVolume();

  // --- CKbtImage ---
  CMultiDimImage& MultiDimImage() override { return *this; }

  // --- The stack itself ---
  const wchar_t* Name() override;
  const wchar_t* Description() override;
  std::wstring CreationTime() override;
  bool HasMissingTilesConcept() override;
  bool DbgValidateNullDeepZoomTile() override;
  // Whether the stack does not take its pixels from the document's first
  // TIFF directory (where the thumbnail is).
  bool DbgDoesNotUseIFD0();
  // The document's handle with the first frame's directory selected.
  TIFF* TiffFilePtr();
  double StageXPositionValue() override;
  const wchar_t* StageXPositionUnits() override;
  double StageYPositionValue() override;
  const wchar_t* StageYPositionUnits() override;

  // --- Kbt container binding ---
  // Each call, cached or not, leaves errno at 0.
  bool UsesKbtFile();
  bool UsesKbtFile_init(bool& out);
  bool IsKbtFileMissing();
  std::wstring KbtFolderPath();
  // "" when no candidate is chosen; sets the TIFF-form flag when one is.
  std::wstring KbtFileName(std::wstring folder);
  CKbtFile* OpenKbtFile();
  // Opened on first use; null (errno set) when it cannot be, which is
  // kept: every later call gives the same kind without opening it again.
  // Only for a stack that uses a container.
  CKbtFile* KbtFile();

  // --- Channels ---
  bool Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) override;

  // --- Size and coordinates ---
  unsigned int PixelWidthOrHeight(bool width);
  bool PixelOrRealWorldWidth_init(double& width) override;
  bool PixelOrRealWorldHeight_init(double& height) override;
  bool Coords_init(CCoordMap& coords) override;
  bool GetCroppedLevelImageSize(unsigned int level, int* size) override;

  // --- Pyramid levels and tile sizes ---
  bool DeepZoomPyramidLevels_init(std::vector<CDeepZoomPyramidLevel*>& levels) override;
  unsigned int PixelWidthForLevel(unsigned int level) override;
  bool LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) override;
  bool TopCroppingOfLevel0TileMatrixInPixels_init(int& top) override;
  bool DeepZoomTilePixelWidth_init(unsigned int& width, unsigned short ifd) override;
  bool DeepZoomTilePixelHeight_init(unsigned int& height, unsigned short ifd) override;

  // --- Dimensions (img2) ---
  bool DimensionHavingUnits_init(CDimensionMap& dims) override;
  bool XyDimensions_init(CDimensionMap& dims);
  bool GetDimDataFromDimChannels(CZylDimDataMap& data);
  bool GetDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel);
  bool GetZDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel);
  bool GetTDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel);
  bool GetLDimDataFromDimChannel(CZylDimDataMap& data, CZylMetaDataForDimensionChannel& channel);
  bool GetOrValidateDimMetaDatasFromFrames(CZylDimDataMap& data);
  bool GetOrValidateDimMetaDatasFromFrame(CZylDimDataMap& data, CZylMetaDataForFrameProperties& props,
                                          bool validateOnly);
  bool GetOrValidateDimMetaDataFromFrame(CZylNonPixDimWithUnits_MetaData& record, CZylMetaDataForFrameProperties& props,
                                         bool validateOnly);
  CZylDataFieldNodeWrapper* FrameCoordMetaData(DimensionType::E type, CZylMetaDataForFrameProperties& props);
  double GetCoordValueFromFrameCoordMetaData(DimensionType::E type, CZylDataFieldNodeWrapper& coord);
  const wchar_t* NativeUnitsOfFrameCoord(DimensionType::E type, CZylDataFieldNodeWrapper& coord);
  void IfNeededUpdateGapBetweenPointsForUnevenlySpacedFrame(CZylNonPixDimWithUnits_MetaData& record);
  void ValidateFirstPointVsCoordOfThisFrame(CZylNonPixDimWithUnits_MetaData& record, double coord);
  void ValidateConvertedCoordValueAndIfNeededAddToPoints(CZylNonPixDimWithUnits_MetaData& record, double coord,
                                                         bool validateOnly);
  bool FinalizeDimCacheUsingZylFieldForNumOfPointsPerDim(CZylDimDataMap& data, CDimensionMap& dims);
  // Raise while the dimensions are not derived.
  const std::vector<DimensionType::E>& ExistenceAndIdxOfZylZtlcDims() override;
  std::vector<DimensionType::E> ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims();
  uint32_t NumOfImgDimMeaningTags();
  bool NumOfImgDimMeaningTags_init(uint32_t& count);
  void Init_DimensionsRelated();
  std::map<DimensionType::E, unsigned int>& NumOfPointsPerDimWithoutDummyEles();
  bool NumOfPointsPerDimWithoutDummyEles_init(std::map<DimensionType::E, unsigned int>& table);
  const std::vector<DimensionType::E>& DumminessOfNumOfPointsPerDim() override;

  // --- Frames and tiles (img3) ---
  std::map<CFrameIdx, CZylMetaDataForImgFrame*>& ZylMetaDataForImgFrames();
  bool ZylMetaDataForImgFrames_init(std::map<CFrameIdx, CZylMetaDataForImgFrame*>& frames);
  bool ZylMetaDataForImgFrames_init_recursive(std::map<CFrameIdx, CZylMetaDataForImgFrame*>& frames, int position,
                                              unsigned int& frameNumber, CFrameIdx& idx, bool channelsInsideFrames);
  TIFF* TiffFilePtrSetToIfdOf1stFrame();
  CFrame* Frame_init(CFrameIdx& idx) override;
  CFrame* NextFrameOnDisk(unsigned int idxOfTiffIfd);
  // One pass over the container's records: each enters its level's cell
  // table and is counted for its frame. Done once for all frames; false
  // with errno while it cannot be done.
  bool MapKbtRecordsToFrames();
  // The frame a container record (by its number) belongs to, null when no
  // frame has its indexes.
  CZylFrame* FrameOfKbtRecord(size_t record);
  // The index of the frame that a container record (by its number) belongs
  // to, whether or not the image has that frame.
  CFrameIdx FrameIdxOfKbtRecord(size_t record);
  // The level of that number of a stack that uses a container; null for a
  // level without records or beyond the pyramid.
  CKbtDeepZoomPyramidLevel* KbtLevel(unsigned int level);
  std::map<unsigned int, CFrame*>& FramesByIdxOfTiffIfd() { return m_FramesByIdxOfTiffIfd; }
  unsigned int& MaxIdxOfTiffIfd() { return m_MaxIdxOfTiffIfd; }

  // --- Regions of interest and objective lens (annot) ---
  bool VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>& regions) override;
  bool VectorGraphicsImages_initFromBlob(CZylDataFieldForBlob& blob, std::vector<CVectorGraphicsImage*>& regions);
  bool VectorGraphicsImages_initFromBlobWithZylTags(std::vector<CVectorGraphicsImage*>& regions,
                                                    CZylDataFieldForBlobWithZylTags& blob);
  void ParseXmlOfRoiBlobV4(pugi::xml_node root, std::vector<CVectorGraphicsImage*>& regions);
  void ReadEachXmlRoi(pugi::xml_node objects, std::vector<CVectorGraphicsImage*>& regions);
  void ReadShapePoints(pugi::xml_node property, std::vector<CVectorGraphicsPoint*>& points);
  void ReadRoiTypeAndShape(pugi::xml_node property, std::wstring& shapeType, std::wstring& shape);
  bool GetShapeAndPoints(const std::wstring& shapeClass, CZylMetaDataForShapeVolumeObject& object,
                         std::wstring& shapeType, std::wstring& shape, std::vector<CVectorGraphicsPoint*>& points);
  bool GetRectanglePoints(CZylMetaDataForShapeVolumeObject& object, std::vector<CVectorGraphicsPoint*>& points);
  bool GetCirclePoints(CZylMetaDataForShapeVolumeObject& object, std::vector<CVectorGraphicsPoint*>& points);
  bool GetMultiplePoints(CZylMetaDataForShapeVolumeObject& object, std::vector<CVectorGraphicsPoint*>& points);
  bool GetEllipsePoints(CZylMetaDataForShapeVolumeObject& object, std::vector<CVectorGraphicsPoint*>& points);
  bool GetSinglePoint(CZylMetaDataForShapeVolumeObject& object, std::vector<CVectorGraphicsPoint*>& points);
  bool ObjectiveLens_init(CObjectiveLens*& lens) override;

  // --- Regions of interest, pixel formats and lens (annot) ---
  // The version-4 body at the reader's position: false when the text does
  // not lie within its blob or does not parse.
  bool ReadRoiBlobV4(CZylDataFieldForBlob& blob, std::vector<CVectorGraphicsImage*>& regions);

private:
  bool OpenKbtFileOfStack();

  CZylMetaDataForMultiDimImg& m_MetaData;
  uint32_t m_NumOfImgDimMeaningTags = kUnset;
  std::vector<DimensionType::E> m_ExistenceAndIdxOfZylZtlcDims;
  std::vector<DimensionType::E> m_ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims;
  std::map<DimensionType::E, unsigned int> m_NumOfPointsPerDimWithoutDummyEles;
  std::vector<DimensionType::E> m_DumminessOfNumOfPointsPerDim;
  CKbtFile* m_KbtFile = nullptr;
  CBuildOutcome m_KbtFileOpen;
  bool m_UsesKbtFile = false;
  bool m_UsesKbtFileComputed = false;
  bool m_IsKbtFileMissing = false;
  bool m_IsKbtFileTiff = false;
  bool m_KbtRecordsMapped = false;
  // By plane number of the container's records; made by the one pass.
  std::vector<CZylFrame*> m_FramesOfKbtPlanes;
  std::map<CFrameIdx, CZylMetaDataForImgFrame*> m_ZylMetaDataForImgFrames;
  std::map<unsigned int, CFrame*> m_FramesByIdxOfTiffIfd;
  unsigned int m_MaxIdxOfTiffIfd = 0;
};

// Whether folder + "/" + name (name alone for a null folder) exists and is
// not a directory.
bool FileExists(const std::wstring& name, const wchar_t* folder);
