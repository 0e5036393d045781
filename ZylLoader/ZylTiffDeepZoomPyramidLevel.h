#pragma once
// The single level of a stack whose pixels lie in the document's own TIFF
// directories: the tile grid of the first frame's directory.
#include <tiffio.h>

#include "CommonImageAccess/DeepZoomPyramidLevel.h"

class CZylTiffDeepZoomPyramidLevel : public CDeepZoomPyramidLevel {
public:
  explicit CZylTiffDeepZoomPyramidLevel(CMultiDimImage& image);

  // The document's directories all describe level 0 alike.
  unsigned short getTiffIfd() override { return 0; }
  // Tiled: the image's size over the tile size, rounded up. Stripped: one
  // column of as many rows as strips.
  bool NumOfCols_init(unsigned int& cols) override;
  bool NumOfRows_init(unsigned int& rows) override;
  bool DeepZoomTilesAreTogetherOnDisk() override { return true; }
  // Over the frames in the order of their directories: a frame the walk
  // does not want is passed over without its tiles being made.
  CDeepZoomTile* NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                        const CChannelList& channels) override;
  using CDeepZoomPyramidLevel::NextDeepZoomTileOnDisk;

  TIFF* TiffFilePtrSetToIfdOf1stFrame();

private:
  bool GridCount(unsigned int& out, bool rows);
  bool AxisCount(unsigned int& out, bool rows);
};
