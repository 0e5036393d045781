#pragma once
// The index of a frame: its sub-indices on Z, C, L and T, ordered
// lexicographically in that order.
#include <cstdint>
#include <map>

#include "DimensionType.h"

class CCoordinate;

class CFrameIdx {
public:
  CFrameIdx(unsigned int z, unsigned int c, unsigned int l, unsigned int t) : z_(z), c_(c), l_(l), t_(t) {}
  // Each Z, C, L or T entry gives its coordinate's Index(); absent axes stay
  // 0; an entry of any other axis raises.
  explicit CFrameIdx(const std::map<DimensionType::E, CCoordinate*>& coords);

  // Z, C, L or T; any other axis raises.
  unsigned int SubIdx(DimensionType::E type) const;
  // Asked on every tile a host requests: kept inline.
  bool operator<(const CFrameIdx& other) const {
    if (z_ != other.z_)
      return z_ < other.z_;
    if (c_ != other.c_)
      return c_ < other.c_;
    if (l_ != other.l_)
      return l_ < other.l_;
    return t_ < other.t_;
  }
  bool operator==(const CFrameIdx& other) const {
    return z_ == other.z_ && c_ == other.c_ && l_ == other.l_ && t_ == other.t_;
  }

private:
  unsigned int z_ = 0;
  unsigned int c_ = 0;
  unsigned int l_ = 0;
  unsigned int t_ = 0;
};
