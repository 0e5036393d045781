#pragma once
// One tile record of a Kbt container: where the tile sits in the image and
// where its stored bytes are (an offset and size in a native container, a
// TIFF directory in the OME-TIFF form). The container keeps its records in
// one array in the order it made them; a container of a million records
// keeps them in a few dozen bytes each.
#include <cstdint>

#include "DecompressedKbtTileIdx.h"

class CKbtTile {
public:
  CDecompressedKbtTileIdx m_Idx;
  // Native form only.
  uint32_t m_Size = 0;
  uint64_t m_Offset = 0;
  // OME-TIFF form only.
  uint16_t m_TiffIfdIdx = 0;
  bool m_IsOme = false;
  // Set by the record's level: the position + 1 in the level of the record
  // stored before this one in the same cell of the grid; 0 for none.
  uint32_t m_EarlierInCell = 0;
};
