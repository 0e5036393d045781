/*
 * Works out which position slot each index value of a native tile record belongs to. A record
 * holds column, row, one value per point-count entry and finally the level, so its length and its
 * map both follow from that list and must agree.
 */
#include "DecompressedKbtTileIdx.h"

#include <sstream>

#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/Logging.h"
#include "KbtFileImage.h"

namespace {
// Column, row and level take three of the seven positions.
constexpr size_t kMaxPointCountEntries = kKbtMaxIndexValues - 3;
}  // namespace

uint32_t CDecompressedKbtTileIdx::ExpectedNumOfElesInKbtTileIdx(CKbtImage& image) {
  const size_t entries = image.DumminessOfNumOfPointsPerDim().size();
  // An empty list still leaves one middle value, which the map drops: 2 + 1 + 1 = 4. Two entries
  // give 5.
  return entries == 0 ? 4u : static_cast<uint32_t>(entries + 3);
}

void CDecompressedKbtTileIdx::Populate__IndexesInTileIndexToCopyTo(CKbtImage& image, CKbtPositionMap& map) {
  const std::vector<DimensionType::E>& kinds = image.DumminessOfNumOfPointsPerDim();
  const bool hasFrameAxes = !image.ExistenceAndIdxOfZylZtlcDims().empty();
  // Records of such images do not fit the seven slots, or would be read
  // through positions that nothing maps.
  ZYL_ASSERT(kinds.size() <= kMaxPointCountEntries, "DecompressedKbtTileIdx", 150);
  ZYL_ASSERT(!kinds.empty() || !hasFrameAxes, "DecompressedKbtTileIdx", 151);
  map[0] = Idx(DimensionType::X);
  map[1] = Idx(DimensionType::Y);
  uint32_t next = 2;
  if (kinds.empty()) {
    map[next++] = kKbtNoSlot;
  } else {
    // For the list Z, Dummy, C the finished map is 0, 1, 2, kKbtNoSlot, 4, 6.
    for (DimensionType::E kind : kinds)
      map[next++] = kind == DimensionType::Dummy ? kKbtNoSlot : Idx(kind);
  }
  ZYL_ASSERT(Exists(image.MultiDimImage().Dimensions(), DimensionType::P), "DecompressedKbtTileIdx", 172);
  // next is now N - 1, at most 6 because the list has at most four entries.
  map[next] = Idx(DimensionType::P);
}

// These numbers must match the cases of SetSlot, or values would land in the wrong field.
uint32_t CDecompressedKbtTileIdx::Idx(DimensionType::E type) {
  switch (type) {
    case DimensionType::X: return 0;
    case DimensionType::Y: return 1;
    case DimensionType::Z: return 2;
    case DimensionType::T: return 3;
    case DimensionType::C: return 4;
    case DimensionType::L: return 5;
    case DimensionType::P: return 6;
    default: AssertionFailed("DecompressedKbtTileIdx", 69);
  }
}

void CDecompressedKbtTileIdx::BadSlot() { AssertionFailed("DecompressedKbtTileIdx", 190); }

uint32_t CDecompressedKbtTileIdx::IdxOnDimension(DimensionType::E type) const {
  switch (type) {
    case DimensionType::Z: return ZIdx;
    case DimensionType::T: return TIdx;
    case DimensionType::L: return LIdx;
    case DimensionType::C: return CIdx;
    default: ZYL_ABORT();
  }
}

// Prints in slot order. Only column and row are signed, so a -1 stored in another slot shows as
// 4294967295.
std::string CDecompressedKbtTileIdx::ToString() const {
  std::ostringstream text;
  text << "{ColIdx=" << ColIdx << ", RowIdx=" << RowIdx << ", ZIdx=" << ZIdx << ", TIdx=" << TIdx << ", CIdx=" << CIdx
       << ", LIdx=" << LIdx << ", PIdx=" << PIdx << "}";
  return text.str();
}
