#pragma once
// One plane of an image: the image at one position on its Z, T, L and C
// axes. It owns the tiles stored for it at every level and, for JPEG kept
// with separate tables, those tables.
#include <map>
#include <vector>

#include "CommonUtil/ArrayStartAndSize.h"
#include "DeepZoomTile.h"
#include "FrameIdx.h"
#include "ObjThatHasCoords.h"

class CMultiDimImage;
class CPixelFrameFormat;

using CDeepZoomTileMap = std::map<CDeepZoomTileIdx, CDeepZoomTile*>;

class CFrame : public ObjThatHasCoords {
public:
  // Takes over the heap-allocated index and validates it.
  CFrame(CMultiDimImage& image, CFrameIdx& idx);
  // Takes over the heap-allocated map (not its coordinates).
  CFrame(CMultiDimImage& image, CCoordMap& coords);
  ~CFrame() override;

  bool Coords_init(CCoordMap& coords) override;
  bool PixelOrRealWorldWidth_init(double& width) override;
  bool PixelOrRealWorldHeight_init(double& height) override;
  bool ZoomoutFactor_init(double& factor) override;
  // One tile object per stored tile of the frame, over all levels.
  virtual bool DeepZoomTiles_init(CDeepZoomTileMap& tiles) = 0;
  // The tables in a malloc'ed buffer the frame frees; null start with errno
  // on failure.
  virtual CArrayStartAndSize<unsigned char> JpegTables_init() = 0;

  void DbgValidateIdx();
  CCoordMap* FrameIdxToDifferentiatorCoords();
  // Built once; empty while the hook fails. The tile count must agree with
  // the pyramid.
  CDeepZoomTileMap& DeepZoomTiles();
  bool DbgDeepZoomTiles_init(CDeepZoomTileMap& tiles);
  // Only for a channel of compression type 5; otherwise ENOLCK, null start.
  CArrayStartAndSize<unsigned char>& JpegTables();
  // Null (ENOEXEC) when the image has no channel of the frame's C index.
  CPixelFrameFormat* Channel();
  CMultiDimImage& ParentMultiDimImg() const { return *image_; }
  // Null for a frame made from coordinates.
  const CFrameIdx* FrameIdx() const { return frameIdx_; }

private:
  CMultiDimImage* image_;
  CCoordMap* differentiatorCoords_ = nullptr;
  CFrameIdx* frameIdx_ = nullptr;
  CDeepZoomTileMap tiles_;
  CArrayStartAndSize<unsigned char> jpegTables_{nullptr, 0};
};
