#pragma once
// One plane of an image: the image at one position on its Z, T, L and C
// axes. It owns the tiles stored for it at every level and, for JPEG kept
// with separate tables, those tables.
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CommonUtil/ArrayStartAndSize.h"
#include "CommonUtil/LazyValue.h"
#include "DeepZoomTile.h"
#include "FrameIdx.h"
#include "ObjThatHasCoords.h"

class CMultiDimImage;
class CPixelFrameFormat;

using CDeepZoomTileMap = std::map<CDeepZoomTileIdx, CDeepZoomTile*>;

class CFrame : public ObjThatHasCoords {
public:
  // Takes over the heap-allocated index (keeping its value and freeing it)
  // and validates it.
  CFrame(CMultiDimImage& image, CFrameIdx& idx);
  // Takes over the heap-allocated map (not its coordinates).
  CFrame(CMultiDimImage& image, CCoordMap& coords);
  ~CFrame() override;

  bool Coords_init(CCoordMap& coords) override;
  bool PixelOrRealWorldWidth_init(double& width) override;
  bool PixelOrRealWorldHeight_init(double& height) override;
  bool ZoomoutFactor_init(double& factor) override;
  // Readies the frame's tile lookup and counts the tiles it stores over all
  // levels (its stored records: a key stored twice counts twice); false
  // with errno on failure. Asked once: the outcome is kept for the frame's
  // life.
  virtual bool DeepZoomTiles_init(uint64_t& numOfStoredTiles) = 0;
  // The frame's tile at the key, made on its first request and kept; null
  // when the frame stores none there. Asked only once the tiles are ready.
  virtual CDeepZoomTile* DeepZoomTile_init(const CDeepZoomTileIdx& idx) = 0;
  // Every stored tile under its key (a key stored twice holds the later
  // tile). The base asks for every cell of every level.
  virtual void AllDeepZoomTiles_init(CDeepZoomTileMap& tiles);
  // The tables in a malloc'ed buffer the frame frees; null start with errno
  // on failure.
  virtual CArrayStartAndSize<unsigned char> JpegTables_init() = 0;

  void DbgValidateIdx();
  CCoordMap* FrameIdxToDifferentiatorCoords();
  // Whether the frame's tiles can be had. The hook and the tile-count check
  // run on the first call; a failure is kept with its kind and given again,
  // an internal error raised again, on every later call.
  bool DeepZoomTilesReady();
  // The hook, then the tile count against the pyramid.
  bool DbgDeepZoomTiles_init(uint64_t& numOfStoredTiles);
  // The tile at the key: null with errno 0 when the frame stores none
  // there, null with the kept kind when the frame's tiles cannot be had.
  CDeepZoomTile* DeepZoomTile(const CDeepZoomTileIdx& idx) {
    if (!tilesBuild_.Ready() && !DeepZoomTilesReady())
      return nullptr;
    errno = 0;
    return DeepZoomTile_init(idx);
  }
  // Every tile of the frame by key, all made on the first call; empty while
  // the tiles cannot be had. A full view for tools and checks: lookups go
  // through DeepZoomTile.
  CDeepZoomTileMap& DeepZoomTiles();
  // Only for a channel of compression type 5; otherwise ENOLCK, null start.
  CArrayStartAndSize<unsigned char>& JpegTables();
  // The tables of the directory that holds the tile, kept as long as the
  // frame; by default the frame's own, for a frame whose tiles all lie in
  // one directory. Failures as JpegTables.
  virtual CArrayStartAndSize<unsigned char> JpegTablesOfTile(CDeepZoomTile& tile);
  // Whether the frame's channel is stored as JPEG with its tables apart
  // (type 5); false with ENOLCK otherwise, or with the kind of a channel that
  // cannot be had.
  bool StoresJpegTablesApart();
  // Null (ENOEXEC) when the image has no channel of the frame's C index.
  CPixelFrameFormat* Channel();
  CMultiDimImage& ParentMultiDimImg() const { return *image_; }
  // Null for a frame made from coordinates.
  const CFrameIdx* FrameIdx() const { return hasFrameIdx_ ? &frameIdx_ : nullptr; }

private:
  // What a tile request reads of the frame of the tile it finds or reads:
  // its image and its index, in 32 bytes that lie in one cache line.
  alignas(32) CMultiDimImage* image_;
  CFrameIdx frameIdx_{0, 0, 0, 0};
  bool hasFrameIdx_ = false;
  CCoordMap* differentiatorCoords_ = nullptr;
  // Pointers to tiles the format keeps; filled only by DeepZoomTiles().
  CDeepZoomTileMap tiles_;
  CArrayStartAndSize<unsigned char> jpegTables_{nullptr, 0};
  // Kept once found: an image's channels, once made, stay until it goes.
  CPixelFrameFormat* channel_ = nullptr;
  CBuildOutcome tilesBuild_;
};
