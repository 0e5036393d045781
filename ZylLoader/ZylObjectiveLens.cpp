/*
 * Finds the objective revolver among the devices of a stack's optical path and answers questions
 * about the lens from its property set. The stack's hook walks from the image properties over the
 * optical path to the devices and wraps the first revolver's property set in a lens object. That
 * object holds references to the property set and the image, so both must outlive it. An absent
 * tag reads as an empty text or as 0; only the numerical aperture is also looked for in the
 * channels' own optical paths.
 */
#include "ZylObjectiveLens.h"

#include <cerrno>

#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "ZylChannel.h"
#include "ZylFormat.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylObjectiveLens";

// A template because stack-level and channel-level devices are separate classes. A device without
// a sub-type is not a revolver.
template <class Device>
bool IsRevolver(Device& device) {
  const int32_t* subType = device.DeviceSubType();
  return subType && *subType == kZylRevolverDeviceSubType;
}

// A stored text that ends within its elements, or "".
const wchar_t* TextOrEmpty(const CArrayStartAndSize<wchar_t>* view) {
  if (!view)
    return L"";
  // The length must be checked before the bare pointer is handed out, since the caller gets no
  // size and can only read up to the terminator. The pointer still refers to the metadata's own
  // storage.
  CheckLen(*view);
  return view->start;
}

double ValueOrZero(const double* value) { return value ? *value : 0.0; }

// The aperture of a channel's own revolver: true with the value when it has
// one, false to go on with the next channel.
bool ChannelAperture(CPixelFrameFormat& format, unsigned int id, double& aperture) {
  auto* zylChannel = dynamic_cast<CZylChannel*>(&format);
  // A channel of another class raises here; it is not skipped like a channel without metadata.
  ZYL_ASSERT(zylChannel != nullptr, kSource, 33);
  CZylMetaDataForDimensionChannel* channel = zylChannel->MetaData();
  if (!channel) {
    LOG_A(L"Warning! No channel metadata present for the channel.");
    return false;
  }
  CZylMetaDataForChannelLevelImgOpticalPath* path = channel->ChannelLevelImgOpticalPath();
  if (!path) {
    LOG_A(L"Warning! No ChannelLevelImgOpticalPath info present for the channel.");
    return false;
  }
  CZylMetaDataForChannelLevelDeviceID* revolver = nullptr;
  // The loop runs on after a hit so that a second revolver in the same channel raises. The stack's
  // hook, in contrast, stops at the first one.
  for (CZylMetaDataForChannelLevelDeviceID* device : *path->ChannelLevelDeviceIDs()) {
    if (!IsRevolver(*device))
      continue;
    ZYL_ASSERT(revolver == nullptr, kSource, 50);
    revolver = device;
  }
  if (!revolver) {
    LOG_A(L"Warning: Could not find revolver device for channel %u, hope that objective lens info is TRULY optional.",
          id);
    return false;
  }
  CZylMetaDataForChannelLevelDevicePropSet* propSet = revolver->ChannelLevelDevicePropSet();
  if (!propSet) {
    LOG_A(L"Error: missing needed tag 'ChannelLevelDevicePropSet'for device type 'revolver'!");
    // A revolver without a property set ends the whole search: true with 0.0 makes
    // NumericalAperture return at once, without asking later channels. The failure kind goes into
    // errno because a plain double cannot carry it.
    errno = FailureKind::MetadataMissing;
    aperture = 0.0;
    return true;
  }
  // A property set that merely lacks the aperture rules out this channel alone, and the search
  // goes on.
  if (!propSet->ObjAperture())
    return false;
  aperture = *propSet->ObjAperture();
  return true;
}
}  // namespace

const wchar_t* ImmersionMediumOfCode(int code) {
  static const wchar_t* const kMedia[] = {L"empty",    L"air",         L"water",   L"oil",        L"glycerol",
                                          L"silicone", L"oil_special", L"unknown", L"LUCIDAQ-M4", L"glycerol_100"};
  // The position in the table is the code: 1 gives "air", 3 gives "oil" and 9 gives
  // "glycerol_100", while -1 and 10 give "".
  if (code < 0 || code >= static_cast<int>(sizeof kMedia / sizeof kMedia[0]))
    return L"";
  return kMedia[code];
}

// Returning true does not promise a lens: without an optical path or a revolver, lens stays null
// and the call still succeeds. It fails only when the image properties or the revolver's property
// set are missing.
bool CZylMultiDimImage::ObjectiveLens_init(CObjectiveLens*& lens) {
  ZYL_ASSERT(lens == nullptr, kSource, 84);
  CZylMetaDataForMultiDimImgProps* props = m_MetaData.MultiDimImgProps();
  if (!props)
    return ZYL_FAIL(FailureKind::MetadataMissing, L"missing needed tag!");
  CZylMetaDataForStackLevelImgOpticalPath* path = props->StackLevelImgOpticalPath();
  if (!path) {
    LOG_A(L"missing imgOpticalPath tag!");
    return true;
  }
  for (CZylMetaDataForStackLevelDeviceID* device : *path->StackLevelDeviceIDs()) {
    if (!IsRevolver(*device))
      continue;
    CZylMetaDataForStackLevelDevicePropSet* propSet = device->StackLevelDevicePropSet();
    if (!propSet)
      return ZYL_FAIL(FailureKind::MetadataMissing, L"missing needed tag!");
    lens = new CZylObjectiveLens(*propSet, *this);
    return true;
  }
  LOG_A(L"Note: Could not find revolver device, hope that objective lens info is TRULY optional.");
  return true;
}

const wchar_t* CZylObjectiveLens::Name() { return TextOrEmpty(m_PropSet.ObjName()); }

double CZylObjectiveLens::Magnification() { return ValueOrZero(m_PropSet.ObjMagnification()); }

const wchar_t* CZylObjectiveLens::ImmersionMedium() {
  const int32_t* code = m_PropSet.ObjType();
  // An absent code is taken as code 0, so the answer is then "empty" and not "".
  return ImmersionMediumOfCode(code ? *code : 0);
}

double CZylObjectiveLens::NumericalAperture() {
  // The stack's tag wins as soon as it exists, even with a value of 0.0; the channels are asked
  // only when it is absent.
  if (const double* aperture = m_PropSet.ObjAperture())
    return *aperture;
  for (auto& [id, channel] : m_Image.Channels()) {
    double aperture = 0.0;
    if (ChannelAperture(*channel, id, aperture))
      return aperture;
  }
  LOG_A(L"Error! No Numerical Aperture found at channel or stack level, so returning an assumably invalid value for "
        L"NA (0)...");
  return 0.0;
}

double CZylObjectiveLens::WorkingDistance() {
  CZylMetaDataForStackLevelObjWorkingDistance* wd = m_PropSet.StackLevelObjWorkingDistance();
  // Either the working-distance tag or the absolute value inside it can be absent. Both cases give
  // 0.0, so the result does not tell an absent distance from a stored zero.
  return wd ? ValueOrZero(wd->WdAbsolute()) : 0.0;
}

const wchar_t* CZylObjectiveLens::WorkingDistanceUnits() {
  CZylMetaDataForStackLevelObjWorkingDistance* wd = m_PropSet.StackLevelObjWorkingDistance();
  return wd ? TextOrEmpty(wd->WdUnit()) : L"";
}

double CZylObjectiveLens::RefractiveIndex() { return ValueOrZero(m_PropSet.ObjRefractiveIndex()); }
