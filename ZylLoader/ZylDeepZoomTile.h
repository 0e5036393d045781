#pragma once
// The tile of one Kbt container record: its stored bytes are read from the
// container into the caller's buffer, at the record's offset in a native
// container, or from the record's directory of a container in TIFF form.
#include <cstdint>

#include "CommonImageAccess/AxisIndices.h"
#include "CommonImageAccess/DeepZoomTile.h"
#include "KbtTile.h"

class CKbtFile;
class CKbtDeepZoomPyramidLevel;

class CZylDeepZoomTile : public CDeepZoomTile {
public:
  // The record is known by its number among the container's records, which
  // gives the tile its place.
  CZylDeepZoomTile(CKbtDeepZoomPyramidLevel& level, CFrame& frame, uint32_t record);

  int ColIdx() const override;
  int RowIdx() const override;
  CDeepZoomPyramidLevel& ParentLevel() const override;

  CDeepZoomTile* NextTileOnDisk() override;
  // The walk of the level asked, from this record in stored order, over
  // the records themselves: the first of that level whose frame the walk
  // wants, its tile made (and its frame's tiles readied) only then.
  CDeepZoomTile* NextWantedTileOnDisk(CKbtDeepZoomPyramidLevel& asked, const CAxisIndices& wanted,
                                      const CChannelList& channels);
  bool PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) override;
  // The bytes of a record of a native container are left in `later`: they
  // are read by position, after the document's lock is released. A
  // container in TIFF form is read at once, through its libtiff handle.
  bool PixelBuf_rPlanned(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, CDeferredTileRead& later) override;

  uint32_t RecordNumber() const { return m_Record; }
  // The record as a value.
  CKbtTile KbtTile();

private:
  CDeepZoomTile* TileOfRecord(size_t record);
  CKbtDeepZoomPyramidLevel& KbtLevel() const;
  CKbtFile& Container();
  bool BytesPerPixel(uint64_t& bpp);
  // The tile's container is looked up once per request and handed on.
  bool ReadNative(CKbtFile& container, CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, bool partial,
                  uint32_t capacity, CDeferredTileRead& later);
  [[gnu::noinline]] bool PlanNativeRows(CKbtFile& container, CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect,
                                        uint64_t recordOffset, uint32_t recordSize, uint32_t capacity,
                                        CDeferredTileRead& later);
  bool ReadOme(CKbtFile& container, CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, bool partial,
               uint32_t capacity);

  uint32_t m_Record;
  uint16_t m_Level;
};
