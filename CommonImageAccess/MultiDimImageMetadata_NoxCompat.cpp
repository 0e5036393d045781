// The image's property sets for its lens, stage position, name, creation
// time and regions of interest.
#include <cerrno>
#include <cmath>
#include <limits>

#include "CaiToZoz.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "ImgDoc.h"
#include "MultiDimImage.h"
#include "MultiDimImage_NoxCompat.h"
#include "NoxUnitConversions.h"
#include "ObjectiveLens.h"
#include "VectorGraphicsImage.h"

namespace ImagePropsets {
namespace {

// The working distance in millimetres. A distance stored without a unit
// passes only when it is 0 or not a number; any other cannot be converted
// and fails the set, as a stage position does.
double WorkingDistanceInMillimetres(CObjectiveLens& lens) {
  const wchar_t* units = lens.WorkingDistanceUnits();
  return ConvertToUnits(lens.WorkingDistance(), units != nullptr ? units : L"", "m", 3);
}

// One coordinate of the stage position in nanometres, 2147483647 and not
// recorded when the value is NaN. A recorded value that rounds to 2147483647
// is handed out as it is (the host reads it as the no-value marker). False
// when the value, once in nanometres, does not fit int32.
bool StageCoordinate(double stored, const wchar_t* units, int32_t& out, bool& recorded) {
  ZYL_ASSERT(std::isnan(stored) || stored < 2147483647.0, "MultiDimImage", 1507);
  const double nanometres = ConvertToUnits(stored, units != nullptr ? units : L"", "m", 9);
  recorded = !std::isnan(nanometres);
  if (!recorded) {
    out = AC_VALUE_ABSENT;
    return true;
  }
  const double rounded = myRound(nanometres);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
    return false;
  out = static_cast<int32_t>(rounded);
  return true;
}
}  // namespace

bool NoxPropset_ObjectiveLensInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimImage", 1401);
  CObjectiveLens* lens = image.ObjectiveLens();
  if (lens == nullptr)
    return RecordFailure(FailureKind::NoData);
  fields[L"name"] = {AcString(lens->Name())};
  fields[L"magnification"] = {AcDouble(lens->Magnification())};
  fields[L"immersion"] = {AcString(lens->ImmersionMedium())};
  fields[L"na"] = {AcDouble(lens->NumericalAperture())};
  fields[L"wd"] = {AcDouble(WorkingDistanceInMillimetres(*lens))};
  fields[L"refraction"] = {AcDouble(lens->RefractiveIndex())};
  return true;
}

bool NoxPropset_XYStagePosition(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimImage", 1451);
  errno = 0;
  if (std::isnan(image.StageXPositionValue()) && errno != 0)
    return false;
  if (std::isnan(image.StageYPositionValue()) && errno != 0)
    return false;
  const wchar_t* yUnits = image.StageYPositionUnits();
  if (yUnits == nullptr && errno != 0)
    return false;
  const wchar_t* xUnits = image.StageXPositionUnits();
  if (xUnits == nullptr && errno != 0)
    return false;
  int32_t x = 0;
  int32_t y = 0;
  bool xRecorded = false;
  bool yRecorded = false;
  // A position beyond the int32 range of nanometres cannot be handed out.
  if (!StageCoordinate(image.StageXPositionValue(), xUnits, x, xRecorded) ||
      !StageCoordinate(image.StageYPositionValue(), yUnits, y, yRecorded)) {
    return RecordFailure(FailureKind::NoData);
  }
  fields[L"position"] = {AcPoint(x, y)};
  if (!xRecorded || !yRecorded)
    return RecordFailure(FailureKind::NoData);
  return true;
}

bool NoxPropset_GroupName(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimImage", 1551);
  const wchar_t* name = image.Name();
  ZYL_ASSERT(name != nullptr && *name != L'\0', "MultiDimImage", 1553);
  fields[L"name"] = {AcString(image.KeepPropsetString(name))};
  return true;
}

bool NoxPropset_CreationDateTime(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimImage", 1571);
  std::wstring time = image.ParentImgDoc().CreationTime();
  if (time.empty()) {
    LOG_A(L"Warning: doc creation time not found, reporting multidim img creation time instead...");
    time = image.CreationTime();
  }
  // No time at all is an answer the host cannot use: the document holds no
  // such set, as it holds none for a lens or a stage position it does not
  // record. It is not kept either, so a later request asks again.
  if (time.empty()) {
    if (errno == 0)
      errno = FailureKind::NoData;
    return false;
  }
  fields[L"dateTime"] = {AcString(image.KeepPropsetString(time))};
  return true;
}

bool NoxPropset_AnalysisRoiList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty(), "MultiDimImage", 1601);
  if (HasParams(params))
    return ZYL_FAIL(FailureKind::InvalidParameter, L"This propset function expects no params!");
  std::vector<tagAC_VALUE>& ids = fields[L"id"];
  for (CVectorGraphicsImage* region : image.VectorGraphicsImages())
    if (region != nullptr)
      ids.push_back(AcString(image.KeepPropsetString(ToWide(ToString(region->ID())))));
  return true;
}

bool NoxPropset_ImagingRoiList(CMultiDimImage&, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimImage", 1621);
  fields[L"id"];
  return true;
}

bool NoxPropset_ImagingRoiInfo(CMultiDimImage&, tagAC_PARAM*, CPropsetFields&) {
  // No imaging region exists whose information could be given.
  ZYL_ASSERT(false, "MultiDimImage", 1641);
  return false;
}
}  // namespace ImagePropsets
