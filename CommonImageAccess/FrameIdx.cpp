#include "FrameIdx.h"

#include <tuple>

#include "CommonUtil/Logging.h"
#include "Coordinate.h"

CFrameIdx::CFrameIdx(unsigned int z, unsigned int c, unsigned int l, unsigned int t) : z_(z), c_(c), l_(l), t_(t) {}

CFrameIdx::CFrameIdx(const std::map<DimensionType::E, CCoordinate*>& coords) {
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

bool CFrameIdx::operator<(const CFrameIdx& other) const {
  return std::tie(z_, c_, l_, t_) < std::tie(other.z_, other.c_, other.l_, other.t_);
}

bool CFrameIdx::operator==(const CFrameIdx& other) const {
  return std::tie(z_, c_, l_, t_) == std::tie(other.z_, other.c_, other.l_, other.t_);
}
