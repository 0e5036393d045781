// The level's property set "PixelLength".
#include <cmath>

#include "CaiToZoz.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "DeepZoomPyramidLevel.h"
#include "Dimension.h"
#include "MultiDimImage.h"

namespace {
// The pixel size of this level along one axis in the axis' own units.
double LevelPixelLength(CDimension& dim, double zoomoutFactor) {
  // An unknown gap or factor arrives as NaN and makes the product NaN, which is reported as 0.0. A
  // gap of 0.5 at zoom-out factor 4 gives a length of 2.0.
  const double length = dim.GapBetweenPoints() * zoomoutFactor;
  return std::isnan(length) ? 0.0 : length;
}

// Takes no parameters and needs both an X and a Y dimension on the image; a missing one fails a
// check instead of giving a partial answer.
void NoxPropset_OpticalResolution(CDeepZoomPyramidLevel& level, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "DeepZoomPyramidLevel", 301);
  CDimensionMap& dims = level.ParentMultiDimImg().Dimensions();
  auto x = dims.find(DimensionType::X);
  auto y = dims.find(DimensionType::Y);
  ZYL_ASSERT(x != dims.end() && y != dims.end() && x->second != nullptr && y->second != nullptr, "DeepZoomPyramidLevel",
             305);
  const bool xHasUnits = x->second->Units() != nullptr;
  // Units must be present on both axes or on neither. With none, both lengths stay 0.0 and neither
  // the gaps nor the zoom-out factor are asked for.
  ZYL_ASSERT(xHasUnits == (y->second->Units() != nullptr), "DeepZoomPyramidLevel", 309);
  double xLength = 0.0;
  double yLength = 0.0;
  if (xHasUnits) {
    const double factor = level.ZoomoutFactor();
    xLength = LevelPixelLength(*x->second, factor);
    yLength = LevelPixelLength(*y->second, factor);
  }
  fields[L"xLength"] = {AcDouble(xLength)};
  fields[L"yLength"] = {AcDouble(yLength)};
}

constexpr CPropsetProducer<CDeepZoomPyramidLevel> kLevelPropsets[] = {
    {L"PixelLength",
     [](CDeepZoomPyramidLevel& level, tagAC_PARAM* params, CPropsetFields& fields) {
       // The producer returns nothing, so a failed check inside it is its way to fail; once it
       // comes back, both fields are set.
       NoxPropset_OpticalResolution(level, params, fields);
       return true;
     }},
};
}  // namespace

void InitValidDeepZoomPyramidLevelPropsetKeys(std::unordered_set<std::wstring>& keys) {
  InsertPropsetKeys(kLevelPropsets, keys);
}

// Clears errno first, so that a value left by an earlier call is not taken for the outcome of this
// one.
bool CDeepZoomPyramidLevel::NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty(), "DeepZoomPyramidLevel", 281);
  errno = 0;
  return ProducePropset(kLevelPropsets, *this, key, params, fields);
}
