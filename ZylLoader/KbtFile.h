#pragma once
// The Kbt container of one image stack: the file beside the document that
// holds every stored tile of every level and frame. Read completely at
// construction (native form: file header, additional header and tile table;
// OME-TIFF form: the XML of the first directory and the directories), then
// registered with the image's document as a file unit and only read from.
#include <cstdint>
#include <deque>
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
  const CKbtAdditionalHeader& AdditionalHeader() const { return m_AdditionalHeader; }
  // The records in file order (by level, row, column and plane in the
  // OME-TIFF form); owned by the container.
  std::vector<CKbtTile*>& KbtTiles() { return m_KbtTiles; }
  const CDecompressedKbtTileIdx& MaxKbtTileDimIndexes() const { return m_MaxTileIdx; }

private:
  bool ReadAdditionalHeader();
  bool ReadUsedChunks();
  CKbtTile* ReadUsedChunk(CKbtByteCursor& table, CKbtTile* previous);
  void UpdateMaxTileDimIndexes(const CKbtTile& tile);
  bool ValidateImgDimCountAgainstMaxTileIndexes();
  // Whether the records' largest indexes fit the image's axes; a misfit is
  // logged.
  bool MaxTileIndexesFitImgDims();
  bool ReadOmeTiffMetaData();
  CKbtTile& NewTile(CKbtTile* previous);

  CDecompressedKbtTileIdx m_MaxTileIdx;
  bool m_IsOme = false;
  CKbtImage& m_Image;
  CKbtVolumeHeader m_VolumeHeader;
  CKbtAdditionalHeader m_AdditionalHeader;
  // The records live here (stable addresses); the vector lists them. Both go
  // with the container, also when its construction raises.
  std::deque<CKbtTile> m_TileStore;
  std::vector<CKbtTile*> m_KbtTiles;
  uint32_t m_ExpectedNumOfIdxElements = 0;
  CKbtPositionMap m_PositionMap = {};
};
