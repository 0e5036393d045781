/*
 * Turns a map of plane coordinates into a frame's four sub-indices and gives them back by axis.
 */
#include "FrameIdx.h"

#include "CommonUtil/Logging.h"
#include "Coordinate.h"

CFrameIdx::CFrameIdx(const std::map<DimensionType::E, CCoordinate*>& coords) {
  // An axis without an entry keeps the 0 of its member initialiser, so an empty map gives 0 on all
  // four axes.
  for (const auto& entry : coords) {
    ZYL_ASSERT(entry.second != nullptr, "FrameIdx", 12);
    const unsigned int idx = entry.second->Index();
    switch (entry.first) {
      case DimensionType::Z: z_ = idx; break;
      case DimensionType::C: c_ = idx; break;
      case DimensionType::L: l_ = idx; break;
      case DimensionType::T: t_ = idx; break;
      default: AssertionFailed("FrameIdx", 20);
    }
  }
}

unsigned int CFrameIdx::SubIdx(DimensionType::E type) const {
  switch (type) {
    case DimensionType::Z: return z_;
    case DimensionType::C: return c_;
    case DimensionType::L: return l_;
    case DimensionType::T: return t_;
    default: ZYL_ABORT();
  }
}
