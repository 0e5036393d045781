// The image's property-set dispatcher and the sets that describe its
// channels and axes.
#include "MultiDimImage_NoxCompat.h"

#include <cmath>

#include "CaiToZoz.h"
#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/Unset.h"
#include "Dimension.h"
#include "MultiDimImage.h"
#include "PixelFrameFormat.h"

namespace ImagePropsets {
namespace {
// In the order the image's keys have always been listed.
constexpr CPropsetProducer<CMultiDimImage> kImagePropsets[] = {
    {L"EnabledChannelIdList", NoxPropset_EnabledChannelIdList},
    {L"ImageChannelIdList", NoxPropset_ImageChannelIdList},
    {L"ChannelInfo", NoxPropset_ChannelInfo},
    {L"Axes", NoxPropset_Axes},
    {L"AxisInfo", NoxPropset_AxisInfo},
    {L"ObjectiveLensInfo", NoxPropset_ObjectiveLensInfo},
    {L"XYStagePosition", NoxPropset_XYStagePosition},
    {L"AnalysisROIList", NoxPropset_AnalysisRoiList},
    {L"ImagingROIList", NoxPropset_ImagingRoiList},
    {L"ImagingROIInfo", NoxPropset_ImagingRoiInfo},
    {L"GroupName", NoxPropset_GroupName},
    {L"CreationDateTime", NoxPropset_CreationDateTime},
};
}  // namespace
}  // namespace ImagePropsets

// The table is constexpr, so it is ready before any dynamic initialiser runs; the key sets are
// built during static initialisation in NoxPropsetProvider.cpp. The dispatcher reads the same
// table, so a new row there both makes its key valid and gets it answered.
void InitValidMultiDimImgPropsetKeys(std::unordered_set<std::wstring>& keys) {
  InsertPropsetKeys(ImagePropsets::kImagePropsets, keys);
}

// errno is cleared first so that a value found after a failure was set during this request. A
// producer that returns false must leave errno non-zero, or the second assertion fires.
bool CMultiDimImage::NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty(), "MultiDimImage", 1101);
  errno = 0;
  const bool filled = ProducePropset(ImagePropsets::kImagePropsets, *this, key, params, fields);
  ZYL_ASSERT(filled || errno != 0, "MultiDimImage", 1131);
  return filled;
}

namespace ImagePropsets {
namespace {
std::wstring DecimalText(unsigned int value) { return ToWide(ToString(value)); }

const wchar_t* ColorSpaceName(ColorSpaceType::E space) {
  switch (space) {
    case ColorSpaceType::Grayscale: return L"GRAYSCALE";
    case ColorSpaceType::RGB: return L"RGB";
    // YCbCr goes out under the RGB name, so a host cannot tell the two apart by this field.
    case ColorSpaceType::YCbCr: return L"RGB";
    case ColorSpaceType::BGR: return L"BGR";
    default: break;
  }
  // A colour space without a name ends in an abort, not a refusal. No return follows, so a new
  // enumerator needs its own case above.
  LOG_A(L"error: unhandled pixel format type!");
  ZYL_ABORT();
}

}  // namespace

// Each channel in the image's map counts as enabled here. The map is sorted by id, so channels 2,
// 0 and 1 are listed as "0", "1", "2". An image without channels trips the assertion instead of
// giving an empty list.
bool NoxPropset_EnabledChannelIdList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "MultiDimImage", 1201);
  if (HasParams(params))
    return AC_REFUSE(L"This propset function expects no params!");
  std::map<unsigned int, CPixelFrameFormat*>& channels = image.Channels();
  ZYL_ASSERT(!channels.empty(), "MultiDimImage", 1206);
  std::vector<tagAC_VALUE>& ids = fields[L"id"];
  // The decimal text is a temporary, so the image keeps a copy of it for the field to refer to.
  for (const auto& channel : channels)
    ids.push_back(AcString(image.KeepPropsetString(DecimalText(channel.first))));
  return true;
}

// Confirms a single channel: the id given is handed back when the image has that channel, and the
// request fails otherwise.
bool NoxPropset_ImageChannelIdList(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "MultiDimImage", 1221);
  const tagAC_PARAM_ELEMENT* param = SingleParam(params);
  if (param == nullptr || param->key == nullptr || !Equals(param->key, L"channelId"))
    return AC_REFUSE(L"This propset function expects 1 param and key should be channelId only!");
  std::map<unsigned int, CPixelFrameFormat*>& channels = image.Channels();
  ZYL_ASSERT(!channels.empty(), "MultiDimImage", 1227);
  const wchar_t* wanted = static_cast<const wchar_t*>(param->value);
  for (const auto& channel : channels) {
    // The comparison is by text: "2" finds channel 2 but "02" does not, whereas ChannelInfo turns
    // its parameter into a number first. A null value matches no channel and ends in the failure
    // below.
    if (wanted == nullptr || DecimalText(channel.first) != wanted)
      continue;
    fields[L"id"] = {AcString(image.KeepPropsetString(wanted))};
    return true;
  }
  return RecordFailure(FailureKind::InvalidParameter);
}

bool NoxPropset_ChannelInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  ZYL_ASSERT(fields.empty(), "MultiDimImage", 1241);
  const tagAC_PARAM_ELEMENT* param =
      NamedSingleParam(acName, params, L"channelId", L"This propset function expects 1 param!");
  // The helper must have set errno by now, since the dispatcher asserts that a failed producer
  // left one.
  if (param == nullptr)
    return false;
  // A text that is not wholly a number names no channel, rather than
  // channel 0 or the number it starts with.
  uint32_t id = 0;
  std::map<unsigned int, CPixelFrameFormat*>& channels = image.Channels();
  // Starting at end() lets an unreadable text and an unknown id share the refusal below. An entry
  // that holds a null format is refused in the same way.
  auto channel = channels.end();
  if (ReadIdInAnyBase(static_cast<const wchar_t*>(param->value), id))
    channel = channels.find(id);
  if (channel == channels.end() || channel->second == nullptr)
    return AC_REFUSE(L"Invalid channel ID!");
  CPixelFrameFormat& format = *channel->second;
  CPixelFormat* pixels = format.PixelFormat();
  if (pixels == nullptr) {
    // The failure kind is passed on as the format left it, so a null pixel format without errno
    // set is a broken contract and not a refusal.
    ZYL_ASSERT(errno != 0, "MultiDimImage", 1262);
    return false;
  }
  const std::wstring component = ToWide(ToString(pixels->ComponentFormat()));
  {
    // The names are looked up for the log line alone: a failure to find
    // one is no part of this request's answer.
    CErrnoKeeper keeper;
    pw_flf(true, __FILE__, acName, L"ZYL Layer '%s', channel '%s', component format type = '%s'", __LINE__,
           image.Name() != nullptr ? image.Name() : L"", format.Name() != nullptr ? format.Name() : L"",
           component.c_str());
  }
  const wchar_t* colorSpace = ColorSpaceName(pixels->ColorSpace());
  fields[L"name"] = {AcString(format.Name())};
  fields[L"depth"] = {AcInteger(static_cast<int32_t>(pixels->NumOfBytes()))};
  fields[L"bitCount"] = {AcInteger(static_cast<int32_t>(pixels->MaxNumOfUsedBits()))};
  fields[L"format"] = {AcString(CompressionFormatToNoxString(format.CompressionType()))};
  AC_LOG(L"TO_DO: 'ChannelInfo->compression': Ask question on exact meaning of this NOXL output parameter. For the "
         L"time being we are simply always returning 'NONE' as discussed.");
  // This is a constant whatever the channel's data; the channel's actual compression type is told
  // by the "format" field above.
  fields[L"compression"] = {AcString(L"NONE")};
  fields[L"colorSpace"] = {AcString(colorSpace)};
  return true;
}

// Parameters are asserted against here, not refused as in EnabledChannelIdList.
bool NoxPropset_Axes(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "MultiDimImage", 1301);
  // The order of this table is the order of the answer: an image with significant T and Z axes
  // gives ZSTACK, then TIMELAPSE.
  static const std::pair<DimensionType::E, const wchar_t*> axes[] = {
      {DimensionType::Z, L"ZSTACK"}, {DimensionType::T, L"TIMELAPSE"}, {DimensionType::L, L"LAMBDA"}};
  CDimensionMap& significant = image.SignificantDimensions();
  // Taking the reference creates the field, so an image with none of the three axes answers with
  // an empty list, not with a missing field.
  std::vector<tagAC_VALUE>& names = fields[L"axisName"];
  for (const auto& axis : axes)
    if (significant.count(axis.first) != 0)
      names.push_back(AcString(axis.second));
  return true;
}

// Maps the axis name to a dimension and reports its range. A missing parameter trips an assertion,
// while a misnamed one, an unknown axis name or an axis the image lacks is refused.
bool NoxPropset_AxisInfo(CMultiDimImage& image, tagAC_PARAM* params, CPropsetFields& fields) {
  const char* acName = __func__;
  const tagAC_PARAM_ELEMENT* param = SingleParam(params);
  ZYL_ASSERT(fields.empty() && param != nullptr, "MultiDimImage", 1321);
  if (param->key == nullptr || !Equals(param->key, L"axisName"))
    return AC_REFUSE(L"Expected name of 1 param is 'axisName'!");
  static const std::pair<const wchar_t*, DimensionType::E> names[] = {
      {L"TIMELAPSE", DimensionType::T}, {L"ZSTACK", DimensionType::Z}, {L"LAMBDA", DimensionType::L}};
  const wchar_t* value = static_cast<const wchar_t*>(param->value);
  const std::pair<const wchar_t*, DimensionType::E>* chosen = nullptr;
  // The names are distinct, so at most one row matches and the loop needs no early exit. A null
  // value leaves nothing chosen.
  for (const auto& name : names)
    if (value != nullptr && Equals(value, name.first))
      chosen = &name;
  if (chosen == nullptr)
    return AC_REFUSE(L"Valid axis names are TIMELAPSE, ZSTACK, LAMBDA");
  // This searches all dimensions of the image, while Axes lists only the significant ones, so an
  // axis that Axes leaves out can still be described here.
  CDimensionMap& dims = image.Dimensions();
  auto found = dims.find(chosen->second);
  if (found == dims.end() || found->second == nullptr)
    return AC_REFUSE(L"The dimension specified is not applicable for this image!");
  CDimension& dim = *found->second;
  double start = dim.FirstPoint();
  ZYL_ASSERT(!std::isnan(start), "MultiDimImage", 1341);
  double end = dim.LastPoint();
  ZYL_ASSERT(!std::isnan(end), "MultiDimImage", 1343);
  AC_LOG(L"Note: We return 0 for Step in case of a dimension that has frames unevenly spaced w.r.t. its axis.");
  // The step is a magnitude: a gap of -2 is reported as 2, and the direction can be read only from
  // start and end.
  double step = dim.HasEvenlySpacedPoints() ? std::fabs(dim.GapBetweenPoints()) : 0.0;
  ZYL_ASSERT(!std::isnan(step), "MultiDimImage", 1347);
  const unsigned int count = dim.NumOfPoints();
  // The unset marker has to be caught before the cast below, which would pass it on as an ordinary
  // number.
  ZYL_ASSERT(count != kUnset, "MultiDimImage", 1349);
  // The model keeps time in seconds; the host reads milliseconds.
  if (chosen->second == DimensionType::T) {
    // A start of 1.5 becomes 1500 and a step of 0.25 becomes 250; the 0 that stands for uneven
    // spacing stays 0.
    start *= 1000.0;
    end *= 1000.0;
    step *= 1000.0;
  }
  // Fields are written only after the checks above, so a refused request leaves the map empty.
  fields[L"start"] = {AcDouble(start)};
  fields[L"end"] = {AcDouble(end)};
  fields[L"step"] = {AcDouble(step)};
  fields[L"maxSize"] = {AcInteger(static_cast<int32_t>(count))};
  fields[L"units"] = {AcString(dim.Units())};
  return true;
}
}  // namespace ImagePropsets
