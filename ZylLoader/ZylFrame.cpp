#include "ZylFrame.h"

#include <cerrno>
#include <utility>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "KbtFile.h"
#include "ZylDeepZoomTile.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"
#include "ZylTiffTile.h"

namespace {

const char kSource[] = "ZylFrame";

// Tiles made by one build, with the ones a later record of the same key
// pushed out of the map; all deleted unless the build is kept.
struct CTileBuild {
  CDeepZoomTileMap tiles;
  std::vector<CDeepZoomTile*> replaced;
  std::vector<std::pair<CKbtTile*, CDeepZoomTile*>> made;

  ~CTileBuild() {
    CallDeleteOnAllPointersIn(tiles);
    CallDeleteOnAllPointersIn(replaced);
  }
  void Put(const CDeepZoomTileIdx& key, CDeepZoomTile* tile) {
    auto it = tiles.find(key);
    if (it == tiles.end()) {
      tiles.emplace(key, tile);
      return;
    }
    replaced.push_back(it->second);
    it->second = tile;
  }
};

// ceil(total / step) in 64 bits; the step is not 0.
uint64_t CeilDiv(uint64_t total, uint64_t step) { return (total + step - 1) / step; }

}  // namespace

CZylFrame::CZylFrame(CZylMultiDimImage& image, CFrameIdx& idx, CZylMetaDataForImgFrame& metaData)
    : CFrame(image, idx), m_MetaData(metaData) {}

CZylFrame::~CZylFrame() { CallDeleteOnAllPointersIn(m_ReplacedTiles); }

CZylMultiDimImage& CZylFrame::ZylImage() {
  CZylMultiDimImage* image = dynamic_cast<CZylMultiDimImage*>(&ParentMultiDimImg());
  ZYL_ASSERT(image != nullptr, kSource, 20);
  return *image;
}

bool CZylFrame::DeepZoomTiles_init(CDeepZoomTileMap& tiles) {
  ZYL_ASSERT(tiles.empty(), kSource, 30);
  CZylMultiDimImage& image = ZylImage();
  if (image.UsesKbtFile())
    return KbtTiles_init(tiles);
  if (image.IsKbtFileMissing()) {
    errno = ENOEXEC;
    throw CInternalError("TODO: Need to read coarse data in case of missing KBT file!");
  }
  return TiffTiles_init(tiles);
}

// The records of this frame leave the image's shared list; the records and
// the list change only once the whole build has succeeded, so that no record
// is left pointing at a tile of a discarded build.
bool CZylFrame::KbtTiles_init(CDeepZoomTileMap& tiles) {
  CZylMultiDimImage& image = ZylImage();
  if (image.KbtFile() == nullptr) {
    if (errno == 0)
      errno = ENOEXEC;
    return false;
  }
  std::vector<CDeepZoomPyramidLevel*>& levels = image.DeepZoomPyramidLevels();
  std::vector<CKbtTile*>& pending = image.KbtTilesNotYetMappedToFrames();
  std::vector<CKbtTile*> others;
  CTileBuild build;
  for (CKbtTile* record : pending) {
    ZYL_ASSERT(record != nullptr, kSource, 40);
    if (!IsOfThisFrame(record->m_Idx)) {
      others.push_back(record);
      continue;
    }
    const CDecompressedKbtTileIdx& idx = record->m_Idx;
    ZYL_ASSERT(idx.PIdx < levels.size() && levels[idx.PIdx] != nullptr, kSource, 41);
    CDeepZoomPyramidLevel& level = *levels[idx.PIdx];
    // A negative cell would give a negative tile number when the bytes are
    // read; the file is damaged either way.
    if (idx.ColIdx < 0 || idx.RowIdx < 0 || static_cast<uint32_t>(idx.ColIdx) >= level.NumOfCols() ||
        static_cast<uint32_t>(idx.RowIdx) >= level.NumOfRows()) {
      errno = ENOEXEC;
      return false;
    }
    CDeepZoomTile* tile = new CZylDeepZoomTile(idx.ColIdx, idx.RowIdx, level, *this, *record);
    build.Put(CDeepZoomTileIdx(idx.ColIdx, idx.RowIdx, idx.PIdx), tile);
    build.made.emplace_back(record, tile);
  }
  for (auto& entry : build.made)
    if (entry.first->m_DeepZoomTile == nullptr)
      entry.first->m_DeepZoomTile = entry.second;
  tiles.swap(build.tiles);
  m_ReplacedTiles.insert(m_ReplacedTiles.end(), build.replaced.begin(), build.replaced.end());
  build.replaced.clear();
  pending.swap(others);
  return true;
}

// The directory's size is checked against the image's single level before
// any tile is made, so a damaged directory cannot ask for more tiles than
// the level has.
bool CZylFrame::TiffTiles_init(CDeepZoomTileMap& tiles) {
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
  CTileBuild build;
  for (uint64_t r = 0; r < gridRows; ++r)
    for (uint64_t c = 0; c < gridCols; ++c)
      build.Put(CDeepZoomTileIdx(static_cast<unsigned>(c), static_cast<unsigned>(r), 0),
                new CZylTiffTile(*this, static_cast<unsigned>(c), static_cast<unsigned>(r)));
  tiles.swap(build.tiles);
  return true;
}

bool CZylFrame::IsOfThisFrame(const CDecompressedKbtTileIdx& idx) {
  DbgValidateIdx();
  for (auto& entry : Coords()) {
    const DimensionType::E type = entry.first;
    if (type > DimensionType::P)
      return false;
    if (type == DimensionType::X || type == DimensionType::Y || type == DimensionType::P)
      continue;
    ZYL_ASSERT(entry.second != nullptr, kSource, 60);
    if (idx.IdxOnDimension(type) != entry.second->Index())
      return false;
  }
  return true;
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

// A container's handle is set to the directory of this frame's first record
// first: the tag must not depend on which directory a reader left current.
// A native container is not a TIFF file and keeps no such tag.
CArrayStartAndSize<unsigned char> CZylFrame::JpegTables_init() {
  CArrayStartAndSize<unsigned char> none{nullptr, 0};
  CZylMultiDimImage& image = ZylImage();
  TIFF* tif = nullptr;
  if (image.UsesKbtFile()) {
    CKbtFile* kbt = image.KbtFile();
    if (kbt == nullptr || !kbt->IsOmeType() || (tif = kbt->TiffFilePtr()) == nullptr) {
      errno = ENOEXEC;
      return none;
    }
    CDeepZoomTileMap& tiles = DeepZoomTiles();
    CZylDeepZoomTile* first = tiles.empty() ? nullptr : dynamic_cast<CZylDeepZoomTile*>(tiles.begin()->second);
    if (first == nullptr) {
      errno = ENOEXEC;
      return none;
    }
    ZOZ::TIFFSetDirectory(tif, first->KbtTile().m_TiffIfdIdx);
  } else {
    tif = TiffFilePtr();
  }
  uint32_t count = 0;
  void* data = nullptr;
  ZOZ::TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &data);
  ZYL_ASSERT(count > 4 && data != nullptr, kSource, 80);
  // The host receives the tables as a text-kind value, which generic readers
  // measure as text.
  unsigned char* copy = MallocBytesEndedForTextReaders(data, count);
  if (copy == nullptr)
    return none;
  return CArrayStartAndSize<unsigned char>{copy, count};
}
