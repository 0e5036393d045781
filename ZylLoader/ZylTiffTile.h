#pragma once
// A tile or strip of a frame's TIFF directory in the document itself. The
// base reads the bytes; this class supplies the handle, with the frame's
// directory selected, and the order of the tiles on disk.
#include "CommonImageAccess/TiffDeepZoomTile.h"

class CZylTiffTile : public CTiffDeepZoomTile {
public:
  CZylTiffTile(CFrame& frame, unsigned int col, unsigned int row) : CTiffDeepZoomTile(frame, col, row) {}

  // Row by row within the frame, then the first tile of the frame in the
  // next larger directory; null after the last.
  CDeepZoomTile* NextTileOnDisk() override;
  TIFF* TiffFilePtr() override;
};
