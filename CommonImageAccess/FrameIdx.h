#pragma once
// The index of a frame: its sub-indices on Z, C, L and T, ordered
// lexicographically in that order.
#include <cstdint>
#include <map>

#include "DimensionType.h"

class CCoordinate;

class CFrameIdx {
public:
  CFrameIdx(unsigned int z, unsigned int c, unsigned int l, unsigned int t);
  // Each Z, C, L or T entry gives its coordinate's Index(); absent axes stay
  // 0; an entry of any other axis raises.
  explicit CFrameIdx(const std::map<DimensionType::E, CCoordinate*>& coords);

  // Z, C, L or T; any other axis raises.
  unsigned int SubIdx(DimensionType::E type) const;
  bool operator<(const CFrameIdx& other) const;
  bool operator==(const CFrameIdx& other) const;

private:
  unsigned int z_ = 0;
  unsigned int c_ = 0;
  unsigned int l_ = 0;
  unsigned int t_ = 0;
};
