#pragma once
// An area of the interface: one tile position of one level, across all
// frames. It answers the particular-tile and the next-tile requests, keeping
// the tile found last as its current tile.
#include <vector>

#include "AxisIndices.h"
#include "FrameIdx.h"
#include "NoxPropsetProvider.h"
#include "ObjThatHasCoords.h"

class CDeepZoomPyramidLevel;
class CDeepZoomTile;

class CMultiDimTile : public ObjThatHasCoords, public CNoxPropsetProvider {
public:
  // The level's column count must be known and not 0, and the index inside
  // the grid; the level checks both before making an area.
  CMultiDimTile(CDeepZoomPyramidLevel& level, int tileIdx);
  ~CMultiDimTile() override;

  bool Coords_init(CCoordMap& coords) override;
  bool PixelOrRealWorldWidth_init(double& width) override;
  bool PixelOrRealWorldHeight_init(double& height) override;
  bool ZoomoutFactor_init(double& factor) override;
  // The area property sets.
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) override;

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

  CDeepZoomPyramidLevel& Level() const { return level_; }
  unsigned int RowIdx() const { return row_; }
  unsigned int ColIdx() const { return col_; }
  CDeepZoomTile* CurrentTile() const { return currentTile_; }

private:
  bool CheckRequest(const CAxisIndices& wanted, int otherAxisLine);
  bool RequestedFrame(const CAxisIndices& wanted, CFrameIdx& frame);

  CDeepZoomPyramidLevel& level_;
  unsigned int row_;
  unsigned int col_;
  CDeepZoomTile* currentTile_ = nullptr;
  // Whether the current tile is the answer of a particular request (not a
  // step of a walk, which may stop on a tile a later record replaced).
  bool currentIsFound_ = false;
};
