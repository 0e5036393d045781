#include "ZylTiffDeepZoomPyramidLevel.h"

#include <cerrno>

#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "ZylMultiDimImage.h"
#include "ZylTiffTile.h"

CZylTiffDeepZoomPyramidLevel::CZylTiffDeepZoomPyramidLevel(CMultiDimImage& image) : CDeepZoomPyramidLevel(0, image) {}

// Every tile of the level is a tile of a frame's directory.
CDeepZoomTile* CZylTiffDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                                                    const CChannelList& channels) {
  return static_cast<CZylTiffTile&>(current).NextWantedTileOnDisk(*this, wanted, channels);
}

TIFF* CZylTiffDeepZoomPyramidLevel::TiffFilePtrSetToIfdOf1stFrame() {
  return dynamic_cast<CZylMultiDimImage&>(ParentMultiDimImg()).TiffFilePtrSetToIfdOf1stFrame();
}

bool CZylTiffDeepZoomPyramidLevel::NumOfCols_init(unsigned int& cols) { return GridCount(cols, false); }

bool CZylTiffDeepZoomPyramidLevel::NumOfRows_init(unsigned int& rows) { return GridCount(rows, true); }

// Each cell of the grid needs at least a two-byte offset and a two-byte
// byte count in the document's tables: a grid of more cells than the
// document can back is refused before anything is made for it.
bool CZylTiffDeepZoomPyramidLevel::GridCount(unsigned int& out, bool rows) {
  unsigned int cols = 0, numOfRows = 0;
  if (!AxisCount(cols, false) || !AxisCount(numOfRows, true))
    return false;
  if (uint64_t{cols} * numOfRows > ParentMultiDimImg().ParentImgDoc().FileSize() / 4) {
    return ZYL_FAIL(FailureKind::MetadataMissing,
                    L"The directory's grid has more cells than the document can hold tiles for!");
  }
  out = rows ? numOfRows : cols;
  return true;
}

// A tile size the image cannot give leaves the count unknown instead of
// dividing by it.
bool CZylTiffDeepZoomPyramidLevel::AxisCount(unsigned int& out, bool rows) {
  TIFF* tif = TiffFilePtrSetToIfdOf1stFrame();
  if (!ZOZ::TIFFIsTiled(tif)) {
    out = rows ? ZOZ::TIFFNumberOfStrips(tif) : 1;
    return true;
  }
  CMultiDimImage& image = ParentMultiDimImg();
  unsigned int size = rows ? image.PixelHeight() : image.PixelWidth();
  unsigned int tile = rows ? image.DeepZoomTilePixelHeight(0) : image.DeepZoomTilePixelWidth(0);
  if (tile == 0 || tile == kUnset) {
    if (errno == FailureKind::None)
      errno = FailureKind::MetadataMissing;
    return false;
  }
  out = size / tile + (size % tile != 0 ? 1 : 0);
  return true;
}
