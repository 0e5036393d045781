#include "ZylFrame.h"

#include <cerrno>
#include <utility>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "KbtDeepZoomPyramidLevel.h"
#include "KbtFile.h"
#include "ZylDeepZoomTile.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"
#include "ZylTiffTile.h"

namespace {

const char kSource[] = "ZylFrame";

// ceil(total / step) in 64 bits; the step is not 0.
uint64_t CeilDiv(uint64_t total, uint64_t step) { return (total + step - 1) / step; }

}  // namespace

CZylFrame::CZylFrame(CZylMultiDimImage& image, CFrameIdx& idx, CZylMetaDataForImgFrame& metaData)
    : CFrame(image, idx), m_MetaData(metaData) {}

CZylFrame::~CZylFrame() {}

bool CZylFrame::DeepZoomTiles_init(uint64_t& numOfStoredTiles) {
  CZylMultiDimImage& image = ZylImage();
  if (image.UsesKbtFile())
    return KbtTiles_init(numOfStoredTiles);
  if (image.IsKbtFileMissing()) {
    errno = FailureKind::MetadataMissing;
    throw CInternalError("TODO: Need to read coarse data in case of missing KBT file!");
  }
  return TiffTiles_init(numOfStoredTiles);
}

// The image enters every record into its level's cell table once, for all
// frames at a time; a frame keeps only which plane it is.
bool CZylFrame::KbtTiles_init(uint64_t& numOfStoredTiles) {
  CZylMultiDimImage& image = ZylImage();
  if (image.KbtFile() == nullptr) {
    if (errno == 0)
      errno = FailureKind::MetadataMissing;
    return false;
  }
  LearnPlane();
  if (!image.MapKbtRecordsToFrames())
    return false;
  numOfStoredTiles = m_NumOfKbtRecords;
  m_KbtLevels = &image.DeepZoomPyramidLevels();
  return true;
}

// The frame's index on each plane axis the image has, read from its
// coordinates once.
void CZylFrame::LearnPlane() {
  if (m_PlaneKnown)
    return;
  DbgValidateIdx();
  for (auto& entry : Coords()) {
    const DimensionType::E type = entry.first;
    if (type == DimensionType::X || type == DimensionType::Y || type == DimensionType::P)
      continue;
    // A frame on the dummy axis holds no record.
    if (type > DimensionType::P) {
      m_HoldsNoPlane = true;
      break;
    }
    ZYL_ASSERT(entry.second != nullptr, kSource, 60);
    const uint32_t idx = entry.second->Index();
    switch (type) {
      case DimensionType::Z:
        m_Plane.z = idx;
        m_PlaneAxes |= 1;
        break;
      case DimensionType::T:
        m_Plane.t = idx;
        m_PlaneAxes |= 2;
        break;
      case DimensionType::C:
        m_Plane.c = idx;
        m_PlaneAxes |= 4;
        break;
      default:
        m_Plane.l = idx;
        m_PlaneAxes |= 8;
        break;
    }
  }
  m_PlaneKnown = true;
}

bool CZylFrame::HoldsPlane(const CKbtPlane& plane) const {
  return !m_HoldsNoPlane && (!(m_PlaneAxes & 1) || plane.z == m_Plane.z) &&
         (!(m_PlaneAxes & 2) || plane.t == m_Plane.t) && (!(m_PlaneAxes & 4) || plane.c == m_Plane.c) &&
         (!(m_PlaneAxes & 8) || plane.l == m_Plane.l);
}

// Every level of a stack that uses a container is a Kbt level.
CDeepZoomTile* CZylFrame::DeepZoomTile_init(const CDeepZoomTileIdx& idx) {
  if (m_KbtLevels == nullptr) {
    if (idx.PyramidLevelIdx() != 0 || idx.ColIdx() >= m_TiffCols || idx.RowIdx() >= m_TiffRows)
      return nullptr;
    const size_t cell = size_t{idx.RowIdx()} * m_TiffCols + idx.ColIdx();
    if (CZylTiffTile* tile = m_TiffTiles.Get(cell))
      return tile;
    return &m_TiffTiles.Make(cell, *this, idx.ColIdx(), idx.RowIdx());
  }
  if (idx.PyramidLevelIdx() >= m_KbtLevels->size() || (*m_KbtLevels)[idx.PyramidLevelIdx()] == nullptr)
    return nullptr;
  CKbtDeepZoomPyramidLevel* level = static_cast<CKbtDeepZoomPyramidLevel*>((*m_KbtLevels)[idx.PyramidLevelIdx()]);
  const int64_t position = level->CellIndex().LastRecordAt(idx.ColIdx(), idx.RowIdx(), m_KbtPlanes);
  if (position < 0)
    return nullptr;
  return level->TileOfRecord(static_cast<size_t>(position), *this);
}

// Every record of the frame in stored order: a later record of the same key
// takes the key's place, the earlier one keeps its own tile.
void CZylFrame::AllDeepZoomTiles_init(CDeepZoomTileMap& tiles) {
  CZylMultiDimImage& image = ZylImage();
  if (!image.UsesKbtFile()) {
    CFrame::AllDeepZoomTiles_init(tiles);
    return;
  }
  const size_t numOfLevels = image.DeepZoomPyramidLevels().size();
  for (size_t l = 0; l < numOfLevels; ++l) {
    CKbtDeepZoomPyramidLevel* level = image.KbtLevel(static_cast<unsigned int>(l));
    if (level == nullptr)
      continue;
    const CKbtCellIndex& index = level->CellIndex();
    const CKbtRecords& records = *index.Records();
    for (size_t position = 0; position < index.NumOfRecords(); ++position) {
      if (HoldsPlane(records.Plane(index.PlaneOf(position))))
        tiles[CDeepZoomTileIdx(index.ColOf(position), index.RowOf(position), static_cast<unsigned int>(l))] =
            level->TileOfRecord(position, *this);
    }
  }
}

// The directory's size is checked against the image's single level (whose
// grid the document can back) before any tile is made.
bool CZylFrame::TiffTiles_init(uint64_t& numOfStoredTiles) {
  TIFF* tif = TiffFilePtr();
  uint32_t width = 0, length = 0, tileWidth = 0, tileLength = 0;
  ZOZ::TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  ZOZ::TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  const bool tiled = ZOZ::TIFFIsTiled(tif) != 0;
  const uint32_t strips = tiled ? 0 : ZOZ::TIFFNumberOfStrips(tif);
  if (tiled) {
    ZOZ::TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    ZOZ::TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  }
  // Both may select other directories of the document's handle.
  CZylMultiDimImage& image = ZylImage();
  std::vector<CDeepZoomPyramidLevel*>& levels = image.DeepZoomPyramidLevels();
  ZYL_ASSERT(levels.size() == 1 && levels[0] != nullptr, kSource, 50);
  uint64_t gridCols = 1, gridRows = strips;
  if (tiled) {
    ZYL_ASSERT(tileWidth == image.DeepZoomTilePixelWidth(0), kSource, 51);
    ZYL_ASSERT(tileLength == image.DeepZoomTilePixelHeight(0), kSource, 52);
    ZYL_ASSERT(tileWidth != 0 && tileLength != 0, kSource, 53);
    gridCols = CeilDiv(width, tileWidth);
    gridRows = CeilDiv(length, tileLength);
  }
  ZYL_ASSERT(gridCols == levels[0]->NumOfCols() && gridRows == levels[0]->NumOfRows(), kSource, 54);
  const uint64_t cells = gridCols * gridRows;
  if (!m_TiffTiles.Allocate(static_cast<size_t>(cells)))
    return RecordFailure(FailureKind::NoMemory);
  m_TiffCols = static_cast<uint32_t>(gridCols);
  m_TiffRows = static_cast<uint32_t>(gridRows);
  numOfStoredTiles = cells;
  return true;
}

bool CZylFrame::IsOfThisFrame(const CDecompressedKbtTileIdx& idx) {
  LearnPlane();
  return HoldsPlane(CKbtPlane::Of(idx));
}

TIFF* CZylFrame::TiffFilePtr() {
  CZylImgDoc* doc = dynamic_cast<CZylImgDoc*>(&ParentMultiDimImg().ParentImgDoc());
  ZYL_ASSERT(doc != nullptr, kSource, 70);
  TIFF* tif = doc->AsTiffFilePtr();
  ZYL_ASSERT(tif != nullptr, kSource, 71);
  CZylMetaDataForFrameTiffIfd* ifd = m_MetaData.FrameTiffIfd();
  ZYL_ASSERT(ifd != nullptr, kSource, 72);
  const uint32_t idxOfIfd = ifd->IdxOfTiffIfd();
  LOG_A(L"idxOfIfd=%u", idxOfIfd);
  ZYL_ASSERT(idxOfIfd <= 0xFFFFu, kSource, 73);
  ZOZ::TIFFSetDirectory(tif, static_cast<uint16_t>(idxOfIfd));
  return tif;
}

// The record of the frame's tile at its smallest key (column, row, level).
bool CZylFrame::FirstKbtRecord(size_t& record) {
  if (!DeepZoomTilesReady())
    return false;
  CZylMultiDimImage& image = ZylImage();
  const size_t numOfLevels = image.DeepZoomPyramidLevels().size();
  bool found = false;
  CDeepZoomTileIdx first(0, 0, 0);
  for (size_t l = 0; l < numOfLevels; ++l) {
    CKbtDeepZoomPyramidLevel* level = image.KbtLevel(static_cast<unsigned int>(l));
    const CKbtCellIndex* index = level != nullptr ? &level->CellIndex() : nullptr;
    for (size_t position = 0; index != nullptr && position < index->NumOfRecords(); ++position) {
      const CDeepZoomTileIdx key(index->ColOf(position), index->RowOf(position), static_cast<unsigned int>(l));
      if (HoldsPlane(index->Records()->Plane(index->PlaneOf(position))) && (!found || key < first)) {
        first = key;
        found = true;
      }
    }
  }
  CZylDeepZoomTile* tile = found ? static_cast<CZylDeepZoomTile*>(DeepZoomTile_init(first)) : nullptr;
  if (tile == nullptr)
    return false;
  record = tile->RecordNumber();
  return true;
}

namespace {

// A copy of the tables of the handle's current directory.
CArrayStartAndSize<unsigned char> CopyJpegTables(TIFF* tif) {
  uint32_t count = 0;
  void* data = nullptr;
  ZOZ::TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &data);
  ZYL_ASSERT(count > 4 && data != nullptr, kSource, 80);
  // The host receives the tables as a text-kind value, which generic readers
  // measure as text.
  unsigned char* copy = MallocBytesEndedForTextReaders(data, count);
  return CArrayStartAndSize<unsigned char>{copy, copy != nullptr ? count : 0};
}

}  // namespace

// The container of a frame whose tiles lie in a container in TIFF form; a
// native container is not a TIFF file and keeps no tables (ENOEXEC).
TIFF* CZylFrame::JpegTablesContainer(CKbtFile*& kbt) {
  kbt = ZylImage().KbtFile();
  TIFF* tif = kbt != nullptr && kbt->IsOmeType() ? kbt->TiffFilePtr() : nullptr;
  if (tif == nullptr)
    errno = FailureKind::MetadataMissing;
  return tif;
}

// The tables of the directory of the frame's first record. The directory is
// selected first: the tag must not depend on which directory a reader left
// current.
CArrayStartAndSize<unsigned char> CZylFrame::JpegTables_init() {
  CArrayStartAndSize<unsigned char> none{nullptr, 0};
  if (!ZylImage().UsesKbtFile())
    return CopyJpegTables(TiffFilePtr());
  CKbtFile* kbt = nullptr;
  TIFF* tif = JpegTablesContainer(kbt);
  if (tif == nullptr)
    return none;
  size_t first = 0;
  if (!FirstKbtRecord(first)) {
    errno = FailureKind::MetadataMissing;
    return none;
  }
  ZOZ::TIFFSetDirectory(tif, kbt->Records().TiffIfd(first));
  return CopyJpegTables(tif);
}

// In a container in TIFF form each level's plane lies in a directory of its
// own, with tables of its own (a level may be stored at another quality):
// a tile gets those of its record's directory, read once per directory.
CArrayStartAndSize<unsigned char> CZylFrame::JpegTablesOfTile(CDeepZoomTile& tile) {
  if (!ZylImage().UsesKbtFile())
    return JpegTables();
  CArrayStartAndSize<unsigned char> none{nullptr, 0};
  if (!StoresJpegTablesApart())
    return none;
  CZylDeepZoomTile* kbtTile = dynamic_cast<CZylDeepZoomTile*>(&tile);
  ZYL_ASSERT(kbtTile != nullptr && &kbtTile->ParentFrame() == this, kSource, 85);
  CKbtFile* kbt = nullptr;
  TIFF* tif = JpegTablesContainer(kbt);
  if (tif == nullptr)
    return none;
  const uint16_t ifd = kbt->Records().TiffIfd(kbtTile->RecordNumber());
  auto kept = m_JpegTablesByIfd.find(ifd);
  if (kept == m_JpegTablesByIfd.end()) {
    ZOZ::TIFFSetDirectory(tif, ifd);
    const CArrayStartAndSize<unsigned char> tables = CopyJpegTables(tif);
    if (tables.start == nullptr)
      return none;
    CKeptTables entry;
    entry.bytes.reset(tables.start);
    entry.size = tables.size;
    kept = m_JpegTablesByIfd.emplace(ifd, std::move(entry)).first;
  }
  return CArrayStartAndSize<unsigned char>{kept->second.bytes.get(), kept->second.size};
}
