#pragma once
// An area of the interface: one tile position of one level, across all
// frames. It answers the particular-tile and the next-tile requests, keeping
// the tile found last as its current tile. The level keeps its areas in one
// table, an area made on its first request; an area holds only its place
// and its current tile, its coordinates and property sets are its parts
// (see CHandleParts), made when first asked.
#include <cstdint>
#include <vector>

#include "AxisIndices.h"
#include "FrameIdx.h"
#include "HandleParts.h"

class CDeepZoomPyramidLevel;
class CDeepZoomTile;

class CMultiDimTile : public CAnswersThroughParts<CMultiDimTile> {
public:
  // The level's column count must be known and not 0, and the index inside
  // the grid; the level checks both before making an area.
  CMultiDimTile(CDeepZoomPyramidLevel& level, int tileIdx);

  // The hooks of its parts.
  bool Coords_init(CCoordMap& coords, ObjThatHasCoords& creator);
  bool PixelOrRealWorldWidth_init(double& width);
  bool PixelOrRealWorldHeight_init(double& height);
  bool ZoomoutFactor_init(double& factor);
  // The area property sets.
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields);
  CHandleParts<CMultiDimTile>& Parts();

  // The tile of the frame that coords (Z, T, L, C only) name, at this
  // position; null with EINVAL for a bad request, null with errno 0 when the
  // frame stores no tile here, null with the frame's kind when its tiles
  // cannot be had.
  CDeepZoomTile* DeepZoomTile(CCoordMap& coords);
  CDeepZoomTile* DeepZoomTile(const CAxisIndices& wanted);
  // The next matching stored tile after the current one; ENOLCK without a
  // current tile; null with errno 0 at the end of the walk.
  CDeepZoomTile* NextDeepZoomTile(CCoordMap& coords, std::vector<unsigned int>& channels);
  CDeepZoomTile* NextDeepZoomTile(const CAxisIndices& wanted, const CChannelList& channels);

  CDeepZoomPyramidLevel& Level() const { return *level_; }
  unsigned int RowIdx() const { return row_; }
  unsigned int ColIdx() const { return col_; }
  CDeepZoomTile* CurrentTile() const { return currentTile_; }

private:
  bool CheckRequest(const CAxisIndices& wanted, int otherAxisLine);
  bool RequestedFrame(const CAxisIndices& wanted, CFrameIdx& frame);
  // The tile of the frame at this position, found in the image's frames,
  // which becomes the current tile.
  [[gnu::noinline]] CDeepZoomTile* FrameTile(CFrameIdx frameIdx);

  CDeepZoomPyramidLevel* level_;
  CDeepZoomTile* currentTile_ = nullptr;
  uint32_t row_;
  // An area index is below 2^31, and so is its column.
  uint32_t col_ : 31;
  // Whether the current tile is the answer of a particular request (not a
  // step of a walk, which may stop on a tile a later record replaced).
  uint32_t currentIsFound_ : 1;
};
