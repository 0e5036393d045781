#pragma once
// The Kbt container of one image stack: the file beside the document that
// holds every stored tile of every level and frame. Read completely at
// construction (native form: file header, additional header and tile table;
// OME-TIFF form: the XML of the first directory and the directories), then
// registered with the image's document as a file unit and only read from.
#include <cstdint>
#include <string>
#include <vector>

#include "CommonImageAccess/DimensionType.h"
#include "CommonImageAccess/ImgDocFileUnit.h"
#include "CommonImageAccess/TiffImageDoc.h"
#include "CommonImageAccess/XmlImageDoc.h"
#include "DecompressedKbtTileIdx.h"
#include "KbtAdditionalHeader.h"
#include "KbtTile.h"

class CKbtImage;
class CKbtByteCursor;

// The native file header (64 bytes at offset 0), the fields that are kept.
class CKbtVolumeHeader {
public:
  virtual ~CKbtVolumeHeader() {}
  uint32_t m_U32At4 = 0;
  uint32_t m_U32At8 = 0;
  uint32_t m_U32At12 = 0;
  uint64_t m_AdditionalHeaderOffset = 0;
  uint32_t m_U32At24 = 0;
  int64_t m_TileTableOffset = 0;
  uint32_t m_NumOfTiles = 0;
  uint64_t m_U64At48 = 0;
  uint32_t m_U32At56 = 0;
};

// "kbt", "tif", "tiff".
extern std::vector<std::wstring> ExpectedFileExtensions;

// Z, T, L, C and the dummy type: the axes that tell frames apart.
bool IsFrameDifferentiatorCoordDimension(DimensionType::E type);

class CKbtFile : public CImgDocFileUnit, public CXmlImageDoc, public CTiffImageDoc {
public:
  // Opens and reads the container as a file unit of the image's document
  // under the image's ID. Failure kinds in errno: the reader's when the file
  // cannot be opened, EINVAL for another extension, ENOEXEC when the
  // container contradicts itself or the image. Damage the reader meets
  // (a read past the end) raises. The creator deletes a failed object.
  CKbtFile(std::wstring path, bool strict, CKbtImage& image, bool isOme);
  ~CKbtFile() override;

  bool ReadFileHeader() override;
  bool ReadFileMetaData() override;
  // The ImageDescription of the first directory as wide text, "" when
  // absent; opens the kept libtiff handle.
  std::wstring GetXmlMetadataString() override;

  // Both 0 in the OME-TIFF form, whose directories say the tile size.
  uint32_t TilePixelWidth() const { return m_AdditionalHeader.m_TileWidth; }
  uint32_t TilePixelHeight() const { return m_AdditionalHeader.m_TileHeight; }

  bool IsOmeType() const { return m_IsOme; }
  // The most tiles the file can back: each needs at least its offset and
  // byte count in the file (12 bytes in a record of the native form, 4 in
  // a TIFF directory's tables).
  uint64_t MaxNumOfStoredTiles() const { return FileSize() / (m_IsOme ? 4 : 12); }
  const CKbtAdditionalHeader& AdditionalHeader() const { return m_AdditionalHeader; }
  // The records in the order the container made them: file order, or by
  // level, row, column and plane in the OME-TIFF form. This is the order of
  // the tiles on disk: record i + 1 is stored after record i.
  const CKbtRecords& Records() const { return m_Records; }
  // The records as values, and a list of pointers to those, made on the
  // first call (for tools and checks; the container's users read Records()).
  std::vector<CKbtTile*>& KbtTiles();
  // The records in runs of one level each, in the container's order, with
  // the bounds of every index slot over each run.
  const std::vector<CKbtLevelRun>& LevelRuns() const { return m_Records.LevelRuns(); }
  const CDecompressedKbtTileIdx& MaxKbtTileDimIndexes() const { return m_MaxTileIdx; }

private:
  bool ReadAdditionalHeader();
  bool ReadUsedChunks();
  bool ReadUsedChunk(const unsigned char* record);
  void UpdateMaxTileDimIndexes(const CDecompressedKbtTileIdx& idx);
  bool ValidateImgDimCountAgainstMaxTileIndexes();
  // Whether the records' largest indexes fit the image's axes; a misfit is
  // logged.
  bool MaxTileIndexesFitImgDims();
  bool ReadOmeTiffMetaData();

  CDecompressedKbtTileIdx m_MaxTileIdx;
  bool m_IsOme = false;
  CKbtImage& m_Image;
  CKbtVolumeHeader m_VolumeHeader;
  CKbtAdditionalHeader m_AdditionalHeader;
  // Fixed once the container is read.
  CKbtRecords m_Records;
  std::vector<CKbtTile> m_RecordValues;
  std::vector<CKbtTile*> m_KbtTiles;
  uint32_t m_ExpectedNumOfIdxElements = 0;
  CKbtPositionMap m_PositionMap = {};
  // Known with the first record of the expected count (count 0 until then).
  CKbtRecordLayout m_Layout;
};
