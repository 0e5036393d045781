#pragma once
// The seven-slot position of one Kbt tile record in its image: column, row,
// the indexes on Z, T, C and L, and the pyramid level; and the rule that
// distributes a native record's index values, whose order depends on the
// image's point-count list, into these slots.
#include <cstdint>
#include <string>

#include "CommonImageAccess/DimensionType.h"
#include "CommonUtil/Unset.h"

class CKbtImage;

// Record position -> slot; kKbtNoSlot marks a value that is dropped.
constexpr uint32_t kKbtNoSlot = kUnset;
constexpr unsigned int kKbtMaxIndexValues = 7;
using CKbtPositionMap = uint32_t[kKbtMaxIndexValues];

class CDecompressedKbtTileIdx {
public:
  int32_t ColIdx = 0;
  int32_t RowIdx = 0;
  uint32_t ZIdx = 0;
  uint32_t TIdx = 0;
  uint32_t CIdx = 0;
  uint32_t LIdx = 0;
  uint32_t PIdx = 0;

  // N, the number of index values in each native record of the image.
  static uint32_t ExpectedNumOfElesInKbtTileIdx(CKbtImage& image);
  // Fills the first N entries of the map. A point-count list that the seven
  // positions cannot hold (more than four entries, or none on an image with
  // Z, T, L or C axes) raises before anything is written.
  static void Populate__IndexesInTileIndexToCopyTo(CKbtImage& image, CKbtPositionMap& map);
  // X 0, Y 1, Z 2, T 3, C 4, L 5, P 6 (C and L swapped against their
  // types); Dummy and above raise.
  static uint32_t Idx(DimensionType::E type);

  // Stores a value by slot number (0 to 6); another number raises.
  void SetSlot(uint32_t slot, int32_t value) {
    const uint32_t asUnsigned = static_cast<uint32_t>(value);
    switch (slot) {
      case 0: ColIdx = value; break;
      case 1: RowIdx = value; break;
      case 2: ZIdx = asUnsigned; break;
      case 3: TIdx = asUnsigned; break;
      case 4: CIdx = asUnsigned; break;
      case 5: LIdx = asUnsigned; break;
      case 6: PIdx = asUnsigned; break;
      default: BadSlot();
    }
  }
  // The Z, T, L or C index; other types are not frame axes and raise.
  uint32_t IdxOnDimension(DimensionType::E type) const;

  // "{ColIdx=-1, RowIdx=3, ZIdx=0, TIdx=0, CIdx=2, LIdx=0, PIdx=1}".
  std::string ToString() const;

private:
  [[noreturn]] static void BadSlot();
};
