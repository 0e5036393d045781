#pragma once
// A tile or strip of a frame's TIFF directory in the document itself. The
// base reads the bytes; this class supplies the handle, with the frame's
// directory selected, and the order of the tiles on disk.
#include "CommonImageAccess/AxisIndices.h"
#include "CommonImageAccess/TiffDeepZoomTile.h"

class CZylTiffTile : public CTiffDeepZoomTile {
public:
  CZylTiffTile(CFrame& frame, unsigned int col, unsigned int row) : CTiffDeepZoomTile(frame, col, row) {}

  // Row by row within the frame, then the first tile of the frame in the
  // next larger directory; null after the last.
  CDeepZoomTile* NextTileOnDisk() override;
  // The level's walk from this tile: within a wanted frame the next tile;
  // a frame the walk does not want is passed over whole, its tiles not
  // made (and its directory not read).
  CDeepZoomTile* NextWantedTileOnDisk(CDeepZoomPyramidLevel& asked, const CAxisIndices& wanted,
                                      const CChannelList& channels);
  TIFF* TiffFilePtr() override;
};
