// The stack's size and position, its pyramid levels and its tile sizes.
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/PixelDimension.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "KbtDeepZoomPyramidLevel.h"
#include "KbtFile.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"
#include "ZylTiffDeepZoomPyramidLevel.h"

namespace {
const char kSource[] = "ZylMultiDimImage_Geometry";
const unsigned int kMaxLevels = 100;

[[noreturn]] void KbtFileMissing() {
  errno = FailureKind::MetadataMissing;
  throw CInternalError("KBT file missing! TODO: try and read coarse data.");
}

uint32_t TiffTag32(TIFF* tif, uint32_t tag) {
  uint32_t value = 0;
  ZOZ::TIFFGetField(tif, tag, &value);
  return value;
}
}  // namespace

// --- Size and coordinates ---

// A negative stored size is damage, not a size of four billion pixels.
unsigned int CZylMultiDimImage::PixelWidthOrHeight(bool width) {
  ZYL_ASSERT(!Frames().empty(), kSource, 50);
  CZylMetaDataForImgFrame& frame = FirstFrameVolume();
  const CArrayStartAndSize<int>* boundary = nullptr;
  if (UsesKbtFile()) {
    boundary = frame.KbtFile()->ImgBoundary();
  } else if (IsKbtFileMissing()) {
    KbtFileMissing();
  } else if (CZylMetaDataForPixelFrameDataProperties* props = frame.PixelFrameDataProperties()) {
    boundary = props->ImgBoundary();
  }
  ZYL_ASSERT(boundary != nullptr, kSource, 62);
  ZYL_ASSERT(boundary->size == 4, kSource, 63);
  ZYL_ASSERT(boundary->start[0] == 0, kSource, 64);
  ZYL_ASSERT(boundary->start[1] == 0, kSource, 65);
  int size = boundary->start[width ? 2 : 3];
  ZYL_ASSERT(size >= 0, kSource, 67);
  return static_cast<unsigned int>(size);
}

bool CZylMultiDimImage::PixelOrRealWorldWidth_init(double& width) {
  width = static_cast<double>(PixelWidthOrHeight(true));
  return true;
}

bool CZylMultiDimImage::PixelOrRealWorldHeight_init(double& height) {
  height = static_cast<double>(PixelWidthOrHeight(false));
  return true;
}

bool CZylMultiDimImage::Coords_init(CCoordMap& coords) {
  ZYL_ASSERT(coords.empty(), kSource, 85);
  CZylMetaDataForMultiDimImgProps* props = m_MetaData.MultiDimImgProps();
  const CArrayStartAndSize<double>* origin = props != nullptr ? props->ImgFrameOriginRWC() : nullptr;
  double x = 0.0;
  double y = 0.0;
  if (origin == nullptr) {
    LOG_A(L"Note: Missing mandatory tag 2001\\2005\\2018!!!");
    LOG_A(L"This is acceptable if there is just one multi-dim image...");
    unsigned int images = static_cast<unsigned int>(ParentImgDoc().MultiDimImages().size());
    LOG_A(L"No. of multidim images: %u", images);
    if (images != 1)
      return false;
  } else {
    ZYL_ASSERT(origin->size == 2, kSource, 98);
    x = origin->start[0];
    y = origin->start[1];
  }
  CDimensionMap& dims = Dimensions();
  ZYL_ASSERT(dims.count(DimensionType::X) == 1 && dims.count(DimensionType::Y) == 1, kSource, 103);
  coords[DimensionType::X] = new CCoordinate(*dims[DimensionType::X], x, this);
  coords[DimensionType::Y] = new CCoordinate(*dims[DimensionType::Y], y, this);
  return true;
}

namespace {
// floor((v - d) / (g x z) + 0.5) on one axis; false when it is not a number
// that fits.
bool CroppedOffset(CCoordinate& coord, double zoom, int& out) {
  double window = coord.PixDim().RealWorldCoordOfDisplayWindow();
  double gap = coord.Dimension().GapBetweenPoints();
  double offset = std::floor((coord.Value() - window) / (gap * zoom) + 0.5);
  if (!std::isfinite(offset) || offset < -2147483648.0 || offset > 2147483647.0)
    return false;
  out = static_cast<int>(offset);
  return true;
}

bool FitsInt(double v) { return std::isfinite(v) && v >= 0.0 && v <= 2147483647.0; }
}  // namespace

// The host picks the level: one the image does not have, or a geometry that
// gives no number, is refused rather than read or converted.
bool CZylMultiDimImage::GetCroppedLevelImageSize(unsigned int level, int* size) {
  std::vector<CDeepZoomPyramidLevel*>& levels = DeepZoomPyramidLevels();
  if (level >= levels.size() || levels[level] == nullptr)
    return RecordFailure(FailureKind::NoData);
  double zoom = levels[level]->ZoomoutFactor();
  double width = static_cast<double>(PixelWidth()) / zoom;
  double height = static_cast<double>(PixelHeight()) / zoom;
  CCoordMap& coords = Coords();
  int x = 0;
  int y = 0;
  if (!FitsInt(width) || !FitsInt(height) || coords.count(DimensionType::X) == 0 ||
      coords.count(DimensionType::Y) == 0 || !CroppedOffset(*coords[DimensionType::X], zoom, x) ||
      !CroppedOffset(*coords[DimensionType::Y], zoom, y)) {
    return RecordFailure(FailureKind::MetadataMissing);
  }
  size[0] = x;
  size[1] = y;
  size[2] = static_cast<int>(width);
  size[3] = static_cast<int>(height);
  return true;
}

// --- Pyramid levels ---

namespace {
// Levels built so far go with the call that failed, so that no partial
// pyramid is kept.
struct CLevelsUnderConstruction {
  std::vector<CDeepZoomPyramidLevel*> levels;
  ~CLevelsUnderConstruction() {
    for (CDeepZoomPyramidLevel* level : levels)
      delete level;
  }
};

}  // namespace

// Runs of equal level numbers in container order, one level per run and a
// null entry per level number that no record has. A level number is checked
// on its full 32 bits before anything is made for it. A level whose grid
// has more cells than the container could hold tiles for (each stored tile
// needs at least its offset and byte count in the file) is refused.
bool CZylMultiDimImage::DeepZoomPyramidLevels_init(std::vector<CDeepZoomPyramidLevel*>& levels) {
  ZYL_ASSERT(levels.empty(), kSource, 180);
  if (!UsesKbtFile()) {
    if (IsKbtFileMissing())
      KbtFileMissing();
    levels.push_back(new CZylTiffDeepZoomPyramidLevel(*this));
    return true;
  }
  CKbtFile* file = KbtFile();
  if (file == nullptr)
    return false;
  const CKbtRecords& records = file->Records();
  ZYL_ASSERT(!records.Empty(), kSource, 191);
  const std::vector<CKbtLevelRun>& runs = file->LevelRuns();
  CLevelsUnderConstruction built;
  for (size_t i = 0; i < runs.size(); ++i) {
    const CKbtLevelRun& run = runs[i];
    ZYL_ASSERT(run.level < kMaxLevels, kSource, 197);
    ZYL_ASSERT(i == 0 || run.level > runs[i - 1].level, kSource, 202);
    // Level numbers start at 0; a number no record has between two runs is
    // a level without data.
    while (i != 0 && built.levels.size() < run.level)
      built.levels.push_back(nullptr);
    ZYL_ASSERT(built.levels.size() == run.level, kSource, 206);
    CKbtDeepZoomPyramidLevel* made =
        new CKbtDeepZoomPyramidLevel(static_cast<unsigned short>(run.level), *this, *file, run);
    built.levels.push_back(made);
    if (made->CellIndex().NumOfCells() > file->MaxNumOfStoredTiles())
      return ZYL_FAIL(FailureKind::MetadataMissing,
                      L"Level %u has a grid of more cells than its container can hold tiles for!", run.level);
  }
  levels.swap(built.levels);
  return true;
}

unsigned int CZylMultiDimImage::PixelWidthForLevel(unsigned int level) {
  unsigned int width = PixelWidth();
  for (unsigned int n = 0; n < level && width > 1; ++n)
    width = width / 2 + width % 2;
  return width;
}

namespace {
bool Level0Cropping(CZylMultiDimImage& image, int& out, size_t element) {
  if (!image.UsesKbtFile()) {
    out = 0;
    return true;
  }
  const CArrayStartAndSize<int>* shift =
      image.FirstFrameVolume().KbtFile()->TileMatrixPixelOriginShiftFromCroppedImgPixelOrigin();
  if (shift == nullptr || shift->size < 2)
    return false;
  out = shift->start[element];
  return true;
}
}  // namespace

bool CZylMultiDimImage::LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) {
  return Level0Cropping(*this, left, 0);
}

bool CZylMultiDimImage::TopCroppingOfLevel0TileMatrixInPixels_init(int& top) { return Level0Cropping(*this, top, 1); }

// --- Tile sizes: asked of the source on every call ---

namespace {
// A size the file states is taken only when it is one: 4294967295 is the
// model's marker for a size that cannot be had, so a file that states it
// gives no size, and a container's own 0 lays no grid either. A size beyond
// what the interface's signed sizes carry ("ImageSize" is a point of two
// int32) is no tile's either. Each is damage (ENOEXEC), decided by the
// bytes, the same on every request.
bool StatedTileSize(unsigned int stated, unsigned int& out) {
  if (stated == 0 || stated > INT32_MAX)
    return RecordFailure(FailureKind::MetadataMissing);
  out = stated;
  return true;
}
}  // namespace

bool CZylMultiDimImage::DeepZoomTilePixelWidth_init(unsigned int& width, unsigned short ifd) {
  ZYL_ASSERT(width == kUnset, kSource, 260);
  TIFF* tif = nullptr;
  if (UsesKbtFile()) {
    CKbtFile* file = KbtFile();
    if (file == nullptr)
      return false;
    if (!m_IsKbtFileTiff)
      return StatedTileSize(file->TilePixelWidth(), width);
    tif = file->TiffFilePtr();
    ZYL_ASSERT(tif != nullptr, kSource, 274);
    ZOZ::TIFFSetDirectory(tif, ifd);
  } else if (IsKbtFileMissing()) {
    KbtFileMissing();
  } else {
    tif = TiffFilePtrSetToIfdOf1stFrame();
  }
  unsigned int value = TiffTag32(tif, ZOZ::TIFFIsTiled(tif) ? TIFFTAG_TILEWIDTH : TIFFTAG_IMAGEWIDTH);
  ZYL_ASSERT(value != 0, kSource, 282);
  return StatedTileSize(value, width);
}

namespace {
// The rows of a strip as the directory states them: without RowsPerStrip the
// whole image is one strip, as TIFF has it.
uint64_t StatedRowsPerStrip(TIFF* tif) {
  uint32_t rows = UINT32_MAX;
  ZOZ::TIFFGetField_mayFail(tif, TIFFTAG_ROWSPERSTRIP, &rows);
  return rows;
}

// A stripped directory of a container: a strip is RowsPerStrip rows high, at
// most ImageLength, and the last one holds what is left. The strip count
// does not give it: 20 rows of 8 a strip are 3 strips, not 3 strips of 7
// rows.
unsigned int ContainerStripHeight(TIFF* tif) {
  const uint32_t length = TiffTag32(tif, TIFFTAG_IMAGELENGTH);
  ZYL_ASSERT(ZOZ::TIFFNumberOfStrips(tif) != 0, kSource, 293);
  const uint64_t rows = StatedRowsPerStrip(tif);
  return static_cast<unsigned int>(length < rows ? length : rows);
}

// A stripped directory of the document: its strips must cover the image's
// rows exactly once (checked in 64 bits, where no product wraps).
unsigned int DocumentStripHeight(TIFF* tif) {
  uint64_t rows = StatedRowsPerStrip(tif);
  uint64_t strips = ZOZ::TIFFNumberOfStrips(tif);
  uint64_t length = TiffTag32(tif, TIFFTAG_IMAGELENGTH);
  ZYL_ASSERT(strips != 0, kSource, 304);
  ZYL_ASSERT((strips - 1) * rows <= length, kSource, 305);
  ZYL_ASSERT(strips * rows < length + rows, kSource, 306);
  return static_cast<unsigned int>(length < rows ? length : rows);
}
}  // namespace

bool CZylMultiDimImage::DeepZoomTilePixelHeight_init(unsigned int& height, unsigned short ifd) {
  ZYL_ASSERT(height == kUnset, kSource, 312);
  TIFF* tif = nullptr;
  bool container = false;
  if (UsesKbtFile()) {
    CKbtFile* file = KbtFile();
    if (file == nullptr)
      return false;
    if (!m_IsKbtFileTiff)
      return StatedTileSize(file->TilePixelHeight(), height);
    tif = file->TiffFilePtr();
    ZYL_ASSERT(tif != nullptr, kSource, 274);
    ZOZ::TIFFSetDirectory(tif, ifd);
    container = true;
  } else if (IsKbtFileMissing()) {
    KbtFileMissing();
  } else {
    tif = TiffFilePtrSetToIfdOf1stFrame();
  }
  unsigned int value = ZOZ::TIFFIsTiled(tif) ? TiffTag32(tif, TIFFTAG_TILELENGTH)
                                             : (container ? ContainerStripHeight(tif) : DocumentStripHeight(tif));
  ZYL_ASSERT(value != 0, kSource, 339);
  return StatedTileSize(value, height);
}
