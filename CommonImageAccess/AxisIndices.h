#pragma once
// The indices a tile request names, one slot per axis, held by value: the
// tile lookups of the interface run on every tile a host draws and make no
// coordinate objects. A later index for an axis replaces an earlier one.
#include <cstddef>

#include "DimensionType.h"
#include "ObjThatHasCoords.h"

class CAxisIndices {
public:
  CAxisIndices() = default;
  // The indices of a coordinate map's entries; a null entry names none.
  explicit CAxisIndices(CCoordMap& coords);

  void Set(DimensionType::E type, unsigned int idx) {
    idx_[Slot(type)] = idx;
    given_ |= 1u << type;
  }
  bool Given(DimensionType::E type) const { return (given_ >> Slot(type)) & 1u; }
  unsigned int Index(DimensionType::E type) const { return idx_[Slot(type)]; }
  // A bit per type given (bit n for type n).
  unsigned int GivenTypes() const { return given_; }

private:
  // A type of Count or more raises.
  static std::size_t Slot(DimensionType::E type) {
    if (type >= DimensionType::Count)
      BadType();
    return type;
  }
  [[noreturn]] static void BadType();

  unsigned int idx_[DimensionType::Count] = {};
  unsigned int given_ = 0;
};

// The channel numbers a next-tile request lists.
struct CChannelList {
  const unsigned int* numbers = nullptr;
  std::size_t count = 0;

  bool Contains(unsigned int number) const {
    for (std::size_t i = 0; i < count; ++i)
      if (numbers[i] == number)
        return true;
    return false;
  }
};
