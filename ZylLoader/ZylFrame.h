#pragma once
// One frame of a Zyl image stack: the plane at one Z, T, L and C position,
// bound to the frame volume (tag 2002) that describes it. Its tiles are the
// container's records of this plane, or the tiles or strips of the frame's
// own TIFF directory in the document.
#include <vector>

#include <tiffio.h>

#include "CommonImageAccess/Frame.h"
#include "DecompressedKbtTileIdx.h"

class CZylMultiDimImage;
class CZylMetaDataForImgFrame;

class CZylFrame : public CFrame {
public:
  // Takes over the heap-allocated index (also when the index check raises).
  CZylFrame(CZylMultiDimImage& image, CFrameIdx& idx, CZylMetaDataForImgFrame& metaData);
  ~CZylFrame() override;

  bool DeepZoomTiles_init(CDeepZoomTileMap& tiles) override;
  CArrayStartAndSize<unsigned char> JpegTables_init() override;

  // Whether a container record with this index is of this frame's plane.
  bool IsOfThisFrame(const CDecompressedKbtTileIdx& idx);
  // The document's handle with this frame's directory selected anew.
  TIFF* TiffFilePtr();
  CZylMetaDataForImgFrame& MetaData() const { return m_MetaData; }

private:
  CZylMultiDimImage& ZylImage();
  bool KbtTiles_init(CDeepZoomTileMap& tiles);
  bool TiffTiles_init(CDeepZoomTileMap& tiles);

  CZylMetaDataForImgFrame& m_MetaData;
  // Tiles a later record of the same key pushed out of the map: records may
  // still point at them, so they live as long as the frame.
  std::vector<CDeepZoomTile*> m_ReplacedTiles;
};
