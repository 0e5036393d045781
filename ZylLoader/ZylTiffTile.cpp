/*
 * Supplies a tile with its frame's TIFF handle and finds the tile that follows it on disk. Both
 * walks go through the grid of the image's single level and, at its end, ask the image for the
 * frame after the current directory index. The filtered walk hands steps inside a wanted frame to
 * the plain one and chooses the next frame itself. Null means that no further frame exists; a
 * missing level, grid or directory record fails an assertion instead.
 */
#include "ZylTiffTile.h"

#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "ZylFormat.h"
#include "ZylFrame.h"
#include "ZylMultiDimImage.h"

namespace {

const char kSource[] = "ZylTiffTile";

// Callers pass only cells inside the known grid, so a null tile is an assertion failure here and
// cannot be mistaken for the end of the walk.
CDeepZoomTile* TileAt(CFrame& frame, unsigned int col, unsigned int row) {
  CDeepZoomTile* tile = frame.DeepZoomTile(CDeepZoomTileIdx(col, row, 0));
  ZYL_ASSERT(tile != nullptr, kSource, 30);
  return tile;
}

}  // namespace

TIFF* CZylTiffTile::TiffFilePtr() {
  CZylFrame* frame = dynamic_cast<CZylFrame*>(&ParentFrame());
  ZYL_ASSERT(frame != nullptr, kSource, 10);
  return frame->TiffFilePtr();
}

// The single level holds every tile, and every row lies in its grid: of the
// model walk's checks only the frame's remains.
CDeepZoomTile* CZylTiffTile::NextWantedTileOnDisk(CDeepZoomPyramidLevel& asked, const CAxisIndices& wanted,
                                                  const CChannelList& channels) {
  CZylFrame* frame = dynamic_cast<CZylFrame*>(&ParentFrame());
  CZylMultiDimImage* image = dynamic_cast<CZylMultiDimImage*>(&ParentFrame().ParentMultiDimImg());
  ZYL_ASSERT(frame != nullptr && image != nullptr && frame->FrameIdx() != nullptr, kSource, 20);
  std::vector<CDeepZoomPyramidLevel*>& levels = image->DeepZoomPyramidLevels();
  ZYL_ASSERT(levels.size() == 1 && levels[0] != nullptr, kSource, 21);
  const unsigned int cols = levels[0]->NumOfCols();
  const unsigned int rows = levels[0]->NumOfRows();
  ZYL_ASSERT(cols != kUnset && rows != kUnset, kSource, 22);
  const bool lastOfFrame =
      static_cast<unsigned int>(RowIdx()) + 1 == rows && static_cast<unsigned int>(ColIdx()) + 1 == cols;
  // The last tile is kept out of this shortcut because the plain step would move to the next frame
  // without asking whether it is wanted.
  if (!lastOfFrame && asked.IsWantedFrame(*frame->FrameIdx(), wanted, channels))
    return NextTileOnDisk();
  // Each round looks up the successor of the directory reached so far, beginning with this tile's
  // own. A frame is tested by its index alone, and a tile is requested only once one passes.
  for (CZylFrame* next = frame;;) {
    CZylMetaDataForFrameTiffIfd* ifd = next->MetaData().FrameTiffIfd();
    ZYL_ASSERT(ifd != nullptr, kSource, 23);
    next = static_cast<CZylFrame*>(image->NextFrameOnDisk(ifd->IdxOfTiffIfd()));
    if (next == nullptr)
      return nullptr;
    ZYL_ASSERT(next->FrameIdx() != nullptr, kSource, 20);
    if (asked.IsWantedFrame(*next->FrameIdx(), wanted, channels))
      return TileAt(*next, 0, 0);
  }
}

CDeepZoomTile* CZylTiffTile::NextTileOnDisk() {
  CZylFrame* frame = dynamic_cast<CZylFrame*>(&ParentFrame());
  CZylMultiDimImage* image = dynamic_cast<CZylMultiDimImage*>(&ParentFrame().ParentMultiDimImg());
  ZYL_ASSERT(frame != nullptr && image != nullptr, kSource, 20);
  std::vector<CDeepZoomPyramidLevel*>& levels = image->DeepZoomPyramidLevels();
  ZYL_ASSERT(levels.size() == 1 && levels[0] != nullptr, kSource, 21);
  const unsigned int cols = levels[0]->NumOfCols();
  const unsigned int rows = levels[0]->NumOfRows();
  ZYL_ASSERT(cols != kUnset && rows != kUnset, kSource, 22);
  const unsigned int col = static_cast<unsigned int>(ColIdx());
  const unsigned int row = static_cast<unsigned int>(RowIdx());
  // In a grid of 4 columns and 3 rows, column 3 of row 0 leads to column 0 of row 1, and column 3
  // of row 2 leaves the frame. With strips there is one column, so each step goes down a row.
  if (row + 1 != rows || col + 1 != cols) {
    if (col + 1 < cols)
      return TileAt(*frame, col + 1, row);
    return TileAt(*frame, 0, row + 1);
  }
  CZylMetaDataForFrameTiffIfd* ifd = frame->MetaData().FrameTiffIfd();
  ZYL_ASSERT(ifd != nullptr, kSource, 23);
  CFrame* next = image->NextFrameOnDisk(ifd->IdxOfTiffIfd());
  if (next == nullptr)
    return nullptr;
  return TileAt(*next, 0, 0);
}
