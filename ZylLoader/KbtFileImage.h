#pragma once
// What a Kbt container and its pyramid levels read of the image stack they
// belong to: the image model and the two kind lists of the stack that say how
// a tile record's index values are laid out. The Zyl image stack implements
// it; the lists are valid once the image's Dimensions() has been built.
#include <vector>

#include "CommonImageAccess/DimensionType.h"

class CMultiDimImage;

class CKbtImage {
public:
  virtual CMultiDimImage& MultiDimImage() = 0;
  // One kind per entry of the stack's point-count list, in list order: the
  // Z, T, L or C dimension that the entry counts, Dummy for an axis without
  // points. Empty when the stack has no list.
  virtual const std::vector<DimensionType::E>& DumminessOfNumOfPointsPerDim() = 0;
  // The stack's Z, T, L and C dimensions, in stored order.
  virtual const std::vector<DimensionType::E>& ExistenceAndIdxOfZylZtlcDims() = 0;

protected:
  ~CKbtImage() = default;
};
