#pragma once
// The tile of one Kbt container record: its stored bytes are read from the
// container into the caller's buffer, at the record's offset in a native
// container, or from the record's directory of a container in TIFF form.
#include "CommonImageAccess/DeepZoomTile.h"

class CKbtTile;

class CZylDeepZoomTile : public CDeepZoomTile {
public:
  CZylDeepZoomTile(int col, int row, CDeepZoomPyramidLevel& level, CFrame& frame, CKbtTile& record)
      : CDeepZoomTile(col, row, level, frame), m_KbtTile(record) {}

  CDeepZoomTile* NextTileOnDisk() override;
  bool PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) override;

  CKbtTile& KbtTile() const { return m_KbtTile; }

private:
  bool BytesPerPixel(uint64_t& bpp);
  bool ReadNative(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, bool partial, uint32_t capacity);
  bool ReadOme(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, bool partial, uint32_t capacity);

  CKbtTile& m_KbtTile;
};
