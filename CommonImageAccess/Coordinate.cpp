/*
 * Keeps one axis position as an index, a value, or both. A constructor checks and stores the half
 * it is given, and Value or Index asks the dimension for the other half on first use and caches
 * it. NaN marks an unknown value and kUnset an unknown index, so neither may be passed in. The
 * dimension is held by reference and must outlive the coordinate.
 */
#include "Coordinate.h"

#include <cmath>
#include <limits>

#include "CommonUtil/Logging.h"
#include "Dimension.h"
#include "PixelDimension.h"

namespace {
bool IsPixelAxis(DimensionType::E type) { return type == DimensionType::X || type == DimensionType::Y; }

bool IsCountedAxis(DimensionType::E type) { return type == DimensionType::C || type == DimensionType::P; }
}  // namespace

// X and Y accept any index (positions past the image's own pixels); every
// other axis needs a known count above the index.
CCoordinate::CCoordinate(unsigned int idx, CDimension& dim, ObjThatHasCoords* creator)
    : dim_(dim), value_(std::numeric_limits<double>::quiet_NaN()), creator_(creator), createdByIndex_(true) {
  CheckIndex(idx, dim);
  idx_ = idx;
  // On C and P the index and the value are the same number, so both halves are known at once and
  // the dimension is not asked later.
  if (IsCountedAxis(dim.Type()))
    value_ = static_cast<double>(idx);
}

void CCoordinate::CheckIndex(unsigned int idx, CDimension& dim) {
  ZYL_ASSERT(idx != kUnset, "Coordinate", 24);
  if (!IsPixelAxis(dim.Type())) {
    const unsigned int count = dim.NumOfPoints();
    ZYL_ASSERT(count != kUnset && idx < count, "Coordinate", 27);
  }
}

CCoordinate::CCoordinate(CDimension& dim, double value, ObjThatHasCoords* creator)
    : dim_(dim), value_(std::numeric_limits<double>::quiet_NaN()), creator_(creator), createdByIndex_(false) {
  ZYL_ASSERT(!std::isnan(value), "Coordinate", 36);
  // The upper limit is tested only when the dimension permits asking for its last point at this
  // time.
  if (dim.DbgIsCallingLastPointAllowed())
    ZYL_ASSERT(dim.LastPoint() >= value, "Coordinate", 38);
  value_ = value;
  if (IsCountedAxis(dim.Type())) {
    // The range test comes first because converting a negative or too large double to an integer
    // would not give a usable index.
    ZYL_ASSERT(value >= 0.0 && value < 4294967295.0, "Coordinate", 41);
    const unsigned int idx = static_cast<unsigned int>(static_cast<long long>(value));
    // Refuses fractions: 2.5 is cut to 2, and 2.0 differs from 2.5.
    ZYL_ASSERT(static_cast<double>(idx) == value, "Coordinate", 43);
    idx_ = idx;
  }
}

CPixelDimension& CCoordinate::PixDim() const { return dynamic_cast<CPixelDimension&>(dim_); }

double CCoordinate::Value() {
  if (std::isnan(value_)) {
    const double value = dim_.Value(idx_);
    ZYL_ASSERT(!std::isnan(value), "Coordinate", 55);
    value_ = value;
  }
  return value_;
}

// The index is checked before it is kept, so a bad one is never served.
unsigned int CCoordinate::Index() {
  if (idx_ == kUnset) {
    const unsigned int idx = dim_.Idx(value_);
    ZYL_ASSERT(idx != kUnset, "Coordinate", 65);
    // This applies to X and Y too, so an index derived from a value must lie below the count even
    // there, unlike one given to the constructor.
    ZYL_ASSERT(idx < dim_.NumOfPoints(), "Coordinate", 66);
    idx_ = idx;
  }
  return idx_;
}

unsigned int CCoordinate::PixelValue(double zoomoutFactor) {
  // An axis that is not a pixel dimension throws here, before any index is derived.
  CPixelDimension& pixDim = PixDim();
  ZYL_ASSERT(pixDim.IsEachPointAPixel(), "Coordinate", 74);
  return pixDim.CoordInPixelsGivenIdx(Index(), zoomoutFactor);
}
