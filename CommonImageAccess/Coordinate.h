#pragma once
// A position on one axis, given by index or by value; the other is derived
// from the axis on first use and never changes afterwards.
#include <cstdint>

#include "CommonUtil/Unset.h"
#include "DimensionType.h"

class CDimension;
class CPixelDimension;
class ObjThatHasCoords;

class CCoordinate {
public:
  // On axes other than X and Y the index must lie below a known count.
  CCoordinate(unsigned int idx, CDimension& dim, ObjThatHasCoords* creator);
  // Raises unless a coordinate of that index may be made on the axis.
  static void CheckIndex(unsigned int idx, CDimension& dim);
  CCoordinate(CDimension& dim, double value, ObjThatHasCoords* creator);
  virtual ~CCoordinate() {}
  CCoordinate(const CCoordinate&) = delete;
  CCoordinate& operator=(const CCoordinate&) = delete;

  CDimension& Dimension() const { return dim_; }
  // Throws std::bad_cast unless the axis is a pixel dimension.
  CPixelDimension& PixDim() const;
  double Value();
  unsigned int Index();
  // The position in pixels at the asking object's zoom-out factor.
  unsigned int PixelValue(double zoomoutFactor);
  ObjThatHasCoords* Creator() const { return creator_; }
  bool CreatedByIndex() const { return createdByIndex_; }

private:
  CDimension& dim_;
  unsigned int idx_ = kUnset;
  double value_;
  ObjThatHasCoords* creator_;
  bool createdByIndex_;
};
