#pragma once
// One tile record of a Kbt container: where the tile sits in the image and
// where its stored bytes are (an offset and size in a native container, a
// TIFF directory in the OME-TIFF form). The container owns its records.
#include <cstdint>

#include "DecompressedKbtTileIdx.h"

class CDeepZoomTile;

class CKbtTile {
public:
  virtual ~CKbtTile() {}

  CDecompressedKbtTileIdx m_Idx;
  // Native form only.
  uint64_t m_Offset = 0;
  uint32_t m_Size = 0;
  // OME-TIFF form only.
  uint16_t m_TiffIfdIdx = 0;
  bool m_IsOme = false;
  // The record stored after this one; null for the last (not owned).
  CKbtTile* m_NextOnDisk = nullptr;
  // The tile a frame built for this record, null until then (not owned).
  CDeepZoomTile* m_DeepZoomTile = nullptr;
};
