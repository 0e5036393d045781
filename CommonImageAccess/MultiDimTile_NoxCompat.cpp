// The area's property sets "AnalysisROIInfo" and "ImageSize".
#include <cmath>

#include "CaiToZoz.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/Unset.h"
#include "DeepZoomPyramidLevel.h"
#include "MultiDimImage.h"
#include "MultiDimTile.h"
#include "NoxUnitConversions.h"
#include "VectorGraphicsImage.h"

namespace {
// A region point in whole pixels of the area, relative to its top-left
// corner.
int32_t AreaPixel(double value, double zoomoutFactor, unsigned int areaPixel) {
  // The point is scaled to the level first and then shifted by the area's origin. With a factor of
  // 4 and an area starting at 200, 1000 gives 250 - 200 = 50, and 400 gives -100: points outside
  // the area are not clipped.
  const double pixel = value / zoomoutFactor - static_cast<double>(areaPixel);
  // Converting a NaN or an out-of-range double to int32_t is undefined, so both must be stopped
  // before the cast.
  ZYL_ASSERT(!std::isnan(pixel) && std::fabs(pixel) <= 2147483647.0, "MultiDimTile", 341);
  return static_cast<int32_t>(myRound(pixel));
}

// Regions belong to the image, so an id finds the same region from whichever area is asked. Null
// entries are skipped, and the first match wins if an id occurs twice.
CVectorGraphicsImage* RegionOf(CMultiDimTile& area, uint32_t id) {
  for (CVectorGraphicsImage* region : area.Level().ParentMultiDimImg().VectorGraphicsImages())
    if (region != nullptr && region->ID() == id)
      return region;
  return nullptr;
}

bool NoxPropset_AnalysisRoiInfo(CMultiDimTile& area, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "MultiDimTile", 311);
  const tagAC_PARAM_ELEMENT* param =
      NamedSingleParam(acName, params, L"roiId", L"This propset function expects 1 param!");
  if (param == nullptr)
    return false;
  // A text that is not wholly a number names no region, rather than region
  // 0 or the number it starts with.
  uint32_t id = 0;
  // Stays null both for a text that is no number and for an id without a region, so one refusal
  // covers both.
  CVectorGraphicsImage* region = nullptr;
  if (ReadIdInAnyBase(static_cast<const wchar_t*>(param->value), id))
    region = RegionOf(area, id);
  if (region == nullptr)
    return AC_REFUSE(L"Invalid roi ID!");
  fields[L"name"] = {AcString(region->Name())};
  fields[L"type"] = {AcString(region->ShapeType())};
  fields[L"shape"] = {AcString(region->Shape())};
  fields[L"rotation"] = {AcDouble(region->Rotation())};
  // These depend on the area, so the same region yields different point data for each area and
  // level. The name, type, shape and rotation are passed on unchanged.
  const double zoom = area.ZoomoutFactor();
  const unsigned int px = area.PixelX();
  const unsigned int py = area.PixelY();
  // The field exists even for a region without points, which then answers with an empty list.
  std::vector<tagAC_VALUE>& data = fields[L"data"];
  for (CVectorGraphicsPoint* point : region->Points()) {
    ZYL_ASSERT(point != nullptr, "MultiDimTile", 337);
    const int32_t x = AreaPixel(point->X(), zoom, px);
    const int32_t y = AreaPixel(point->Y(), zoom, py);
    data.push_back(AcPoint(x, y));
  }
  return true;
}

// A tile size the image cannot give fails the set with the kind it
// recorded, rather than a point of -1.
bool NoxPropset_DeepZoomTileSize(CMultiDimTile& area, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimTile", 371);
  CDeepZoomPyramidLevel& level = area.Level();
  CMultiDimImage& image = level.ParentMultiDimImg();
  // The size is asked for the level's own IFD, whereas the area's width and height hooks ask for
  // index 0.
  const unsigned int width = image.DeepZoomTilePixelWidth(level.getTiffIfd());
  const unsigned int height = image.DeepZoomTilePixelHeight(level.getTiffIfd());
  // The dispatcher cleared errno before this ran, so a kind found here was recorded during this
  // request. If none was, MetadataMissing stands in, because a failure must not leave errno at 0.
  if (width == kUnset || height == kUnset)
    return RecordFailure(errno != FailureKind::None ? errno : FailureKind::MetadataMissing);
  fields[L"size"] = {AcPoint(static_cast<int32_t>(width), static_cast<int32_t>(height))};
  return true;
}

constexpr CPropsetProducer<CMultiDimTile> kAreaPropsets[] = {
    {L"AnalysisROIInfo", NoxPropset_AnalysisRoiInfo},
    {L"ImageSize", NoxPropset_DeepZoomTileSize},
};
}  // namespace

void InitValidMultiDimTilePropsetKeys(std::unordered_set<std::wstring>& keys) {
  InsertPropsetKeys(kAreaPropsets, keys);
}

// Same contract as the image's dispatcher: the map comes in empty, and a false return carries a
// non-zero errno.
bool CMultiDimTile::NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty(), "MultiDimTile", 291);
  errno = 0;
  const bool filled = ProducePropset(kAreaPropsets, *this, key, params, fields);
  ZYL_ASSERT(filled || errno != 0, "MultiDimTile", 297);
  return filled;
}
