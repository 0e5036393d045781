// The tile's property sets "StimulationROIList", "StimulationROIInfo",
// "AxisPosition" and "JpegTables".
#include <cmath>

#include "CaiToZoz.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "Coordinate.h"
#include "DeepZoomPyramidLevel.h"
#include "DeepZoomTile.h"
#include "Frame.h"
#include "MultiDimImage.h"
#include "NoxUnitConversions.h"

namespace {
bool NoxPropset_StimulationRoiList(CDeepZoomTile&, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "DeepZoomTile", 411);
  if (HasParams(params))
    return AC_REFUSE(L"This function expects no AC_PARAMS!");
  // The subscript alone inserts the key without values, so the caller receives an empty list of
  // ids, not a missing field.
  fields[L"id"];
  return true;
}

bool NoxPropset_StimulationRoiInfo(CDeepZoomTile&, tagAC_PARAM*, CPropsetFields&) {
  // Not implemented: no stimulation region exists.
  ZYL_ASSERT(false, "DeepZoomTile", 431);
  return false;
}

// Gives the tile's position on the T, L or Z axis named by the single parameter axisName. A wrong
// name or an axis the image lacks is refused with a message, while a missing coordinate after that
// fails a check.
bool NoxPropset_ZtlCoords(CDeepZoomTile& tile, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "DeepZoomTile", 451);
  const tagAC_PARAM_ELEMENT* param =
      NamedSingleParam(acName, params, L"axisName", L"This function expects 1 AC_PARAM!");
  if (param == nullptr)
    return false;
  static const std::pair<const wchar_t*, DimensionType::E> names[] = {
      {L"TIMELAPSE", DimensionType::T}, {L"LAMBDA", DimensionType::L}, {L"ZSTACK", DimensionType::Z}};
  const wchar_t* value = static_cast<const wchar_t*>(param->value);
  const std::pair<const wchar_t*, DimensionType::E>* chosen = nullptr;
  for (const auto& name : names)
    if (Equals(value, name.first))
      chosen = &name;
  if (chosen == nullptr)
    return AC_REFUSE(L"Value of the first parameter must be TIMELAPSE, ZSTACK or LAMBDA!");
  const DimensionType::E type = chosen->second;
  // Asked before the coordinates are looked up, so that an axis this image does not use ends in a
  // refusal and not in the failed check below.
  if (tile.ParentLevel().ParentMultiDimImg().SignificantDimensions().count(type) == 0)
    return AC_REFUSE(L"The specified dimension '%s' is not applicable for this image!", DimensionTypeToString(type));
  CCoordMap& coords = tile.Coords();
  auto coordinate = coords.find(type);
  ZYL_ASSERT(coordinate != coords.end() && coordinate->second != nullptr, "DeepZoomTile", 481);
  double position = coordinate->second->Value();
  if (type == DimensionType::T) {
    // The time must already be in the unit named here: converting it may not change its value. NaN
    // would fail too, as it equals nothing. Z and L positions skip this step and go out as the
    // coordinate gives them.
    ZYL_ASSERT(ConvertToNoxUnits(position, L"10^0s^1", DimensionType::T) == position, "DeepZoomTile", 487);
    position = ConvertToUnits(position, L"10^0s^1", "s", 3);
  }
  fields[L"position"] = {AcDouble(position)};
  return true;
}

bool NoxPropset_JpegTables(CDeepZoomTile& tile, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "DeepZoomTile", 511);
  if (HasParams(params))
    return AC_REFUSE(L"This function takes no AC_PARAMS!");
  // A null start means the frame has no tables to give; errno must then say why, because
  // NoxPropset_init relies on it when this producer returns false.
  const CArrayStartAndSize<unsigned char> tables = tile.ParentFrame().JpegTablesOfTile(tile);
  if (tables.start == nullptr) {
    ZYL_ASSERT(errno != 0, "DeepZoomTile", 517);
    return false;
  }
  // The host's contract hands the tables' bytes out as a string value; they
  // are bytes, not text, and are never to be read as text.
  tagAC_VALUE bytes{};
  bytes.type = AC_VT_STRING;
  bytes.value.text = reinterpret_cast<const wchar_t*>(tables.start);
  fields[L"bufPtr"] = {bytes};
  // The length travels in a field of its own because table bytes may include zeros and carry no
  // terminator, so bufPtr cannot be measured like a string.
  fields[L"bufSize"] = {AcInteger(static_cast<int32_t>(tables.size))};
  return true;
}

constexpr CPropsetProducer<CDeepZoomTile> kTilePropsets[] = {
    {L"StimulationROIList", NoxPropset_StimulationRoiList},
    {L"StimulationROIInfo", NoxPropset_StimulationRoiInfo},
    {L"AxisPosition", NoxPropset_ZtlCoords},
    {L"JpegTables", NoxPropset_JpegTables},
};
}  // namespace

// The keys come from the same table that NoxPropset_init dispatches on, so an entry added there is
// both listed and answered.
void InitValidTilePropsetKeys(std::unordered_set<std::wstring>& keys) { InsertPropsetKeys(kTilePropsets, keys); }

bool CDeepZoomTile::NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty(), "DeepZoomTile", 391);
  // Cleared so that the check after the call can tell a reason set by the producer from an old
  // one: a false answer must come with a nonzero errno.
  errno = 0;
  const bool filled = ProducePropset(kTilePropsets, *this, key, params, fields);
  ZYL_ASSERT(filled || errno != 0, "DeepZoomTile", 399);
  return filled;
}
