#pragma once
// The tile of one frame at one level, column and row: an image of the
// interface. It knows where it sits and validates a request for its bytes;
// the format class reads them exactly as stored.
#include <cstdint>

#include "CommonUtil/ArrayStartAndSize.h"
#include "HandleParts.h"
#include "PixelRect.h"

class CFrame;
class CDeepZoomPyramidLevel;
class CPixelFrameFormat;
namespace CommonUtil {
class CBinaryFileReader;
}

// Bytes a tile's reader leaves to be read once the document's lock is
// released: rows of one file read by position, which touches nothing of the
// model and needs no lock, so threads reading one document overlap in the
// kernel.
struct CDeferredTileRead {
  // Null: nothing is left to read.
  const CommonUtil::CBinaryFileReader* file = nullptr;
  unsigned char* into = nullptr;
  // The first row's place in the file, its length, and the step from one
  // row to the next in the file; the rows land one after another.
  uint64_t offset = 0;
  uint64_t rowBytes = 0;
  uint64_t fileStride = 0;
  uint64_t rows = 0;

  // False with EIO when a row cannot be read.
  bool Run() const;
};

// Key of a frame's tile map: column, row, level, ordered in that order.
class CDeepZoomTileIdx {
public:
  CDeepZoomTileIdx(unsigned int col, unsigned int row, unsigned int level) : col_(col), row_(row), level_(level) {}
  unsigned int ColIdx() const { return col_; }
  unsigned int RowIdx() const { return row_; }
  unsigned int PyramidLevelIdx() const { return level_; }
  bool operator<(const CDeepZoomTileIdx& other) const;
  bool operator==(const CDeepZoomTileIdx& other) const;

private:
  unsigned int col_;
  unsigned int row_;
  unsigned int level_;
};

// A tile holds only what finds its bytes and its place; its coordinates and
// property sets are its parts (see CHandleParts), made when first asked. A
// format keeps its tiles in tables of its own, each made on its first
// request and kept until the document is closed.
class CDeepZoomTile : public CAnswersThroughParts<CDeepZoomTile> {
public:
  // Stores the frame; checks and computes nothing.
  explicit CDeepZoomTile(CFrame& frame) : frame_(&frame) {}
  virtual ~CDeepZoomTile();
  CDeepZoomTile(const CDeepZoomTile&) = delete;
  CDeepZoomTile& operator=(const CDeepZoomTile&) = delete;

  // Where it sits: its column and row on its level's grid, and its level.
  virtual int ColIdx() const = 0;
  virtual int RowIdx() const = 0;
  virtual CDeepZoomPyramidLevel& ParentLevel() const = 0;
  CFrame& ParentFrame() const { return *frame_; }

  // The tile stored after this one (any frame or level); null after the last.
  virtual CDeepZoomTile* NextTileOnDisk() = 0;
  // Called only with a checked rectangle: all zero or the whole tile, or a
  // part of a RAW tile inside it. Writes the bytes filled or needed into the
  // view's size and copies only when the capacity suffices; false with errno.
  virtual bool PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) = 0;

  // The hooks of its parts.
  bool Coords_init(CCoordMap& coords, ObjThatHasCoords& creator);
  bool PixelOrRealWorldWidth_init(double& width);
  bool PixelOrRealWorldHeight_init(double& height);
  bool ZoomoutFactor_init(double& factor);
  // The tile property sets.
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields);
  CHandleParts<CDeepZoomTile>& Parts();

  bool PixelBuf(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect);
  bool PixelBuf(CArrayStartAndSize<unsigned char>& buf);
  // PixelBuf whose reader may leave the bytes in `later` instead of reading
  // them, when they can be read without the document's lock; the caller
  // runs it after releasing the lock. The whole tile, as almost every
  // request asks, needs no check and goes straight to the reader.
  bool PixelBuf(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, CDeferredTileRead& later) {
    return rect.IsAllZero() ? PixelBuf_rPlanned(buf, rect, later) : CheckedPixelBuf(buf, rect, later);
  }
  // PixelBuf_rValidated that may leave the bytes in `later`; the base reads
  // them at once.
  virtual bool PixelBuf_rPlanned(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, CDeferredTileRead& later);
  bool PartialTileNeedsToBeRead(CPixelRect& rect);
  bool IsInRawFormat();
  // Null (ENOEXEC) when the image has no channel of the tile's C index.
  CPixelFrameFormat* Channel();

private:
  bool CheckedPixelBuf(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, CDeferredTileRead& later);
  bool ReplaceByTileOrigin(CCoordMap& coords, DimensionType::E type, unsigned int step, int cell, int notBelowCountLine,
                           ObjThatHasCoords& creator);

  CFrame* frame_;
};

// A tile that keeps its column, row and level itself.
class CDeepZoomTileAtCell : public CDeepZoomTile {
public:
  CDeepZoomTileAtCell(int col, int row, CDeepZoomPyramidLevel& level, CFrame& frame)
      : CDeepZoomTile(frame), level_(&level), col_(col), row_(row) {}

  int ColIdx() const override { return col_; }
  int RowIdx() const override { return row_; }
  CDeepZoomPyramidLevel& ParentLevel() const override { return *level_; }

private:
  CDeepZoomPyramidLevel* level_;
  int col_;
  int row_;
};
