#include "ZylMultiDimImage.h"

#include <cerrno>
#include <limits>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/NumberText.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"

namespace {
const char kSource[] = "ZylMultiDimImage";
const wchar_t kNoText[] = L"";

}  // namespace

CZylMultiDimImage::CZylMultiDimImage(CZylMetaDataForMultiDimImg& metaData, CZylImgDoc& doc)
    : CMultiDimImage(metaData.StackID(), doc, false), m_MetaData(metaData) {
  Init_DimensionsRelated();
}

// The entries point into the metadata tree, the container and the base's
// frames, which their owners delete.
CZylMultiDimImage::~CZylMultiDimImage() = default;

CZylImgDoc& CZylMultiDimImage::ZylImgDoc() { return static_cast<CZylImgDoc&>(ParentImgDoc()); }

CZylMetaDataForImgFrame& CZylMultiDimImage::FirstFrameVolume() {
  const std::vector<CZylMetaDataForImgFrame*>* volumes = m_MetaData.ImgFrames();
  ZYL_ASSERT(!volumes->empty(), kSource, 60);
  return *volumes->front();
}

// A stack without properties or name has no name; the interface refuses an
// empty one.
const wchar_t* CZylMultiDimImage::Name() {
  CZylMetaDataForMultiDimImgProps* props = m_MetaData.MultiDimImgProps();
  const CArrayStartAndSize<wchar_t>* name = props != nullptr ? props->ImgStackName() : nullptr;
  if (name == nullptr) {
    LOG_A(L"missing mandatory tag!");
    errno = FailureKind::MetadataMissing;
    return kNoText;
  }
  CheckLen(*name);
  return name->start;
}

const wchar_t* CZylMultiDimImage::Description() { return kNoText; }

// The properties volume is mandatory; a creation time in it is not: a stack
// without one has no time to tell, and errno is left as it was.
std::wstring CZylMultiDimImage::CreationTime() {
  CZylMetaDataForMultiDimImgProps* props = m_MetaData.MultiDimImgProps();
  if (props == nullptr) {
    LOG_A(L"missing mandatory tag!");
    errno = FailureKind::MetadataMissing;
    return std::wstring();
  }
  const int64_t* seconds = props->ImgCreationTime();
  return seconds != nullptr ? Utf8ToUtf16(ToUtcW3CTimeString(*seconds)) : std::wstring();
}

// A stack held in a Kbt container may lack tiles; one held in the document
// has every tile of its grid.
bool CZylMultiDimImage::HasMissingTilesConcept() { return UsesKbtFile(); }

bool CZylMultiDimImage::DbgValidateNullDeepZoomTile() {
  ZYL_ASSERT(UsesKbtFile(), kSource, 120);
  return true;
}

bool CZylMultiDimImage::DbgDoesNotUseIFD0() {
  if (UsesKbtFile())
    return true;
  if (IsKbtFileMissing()) {
    errno = FailureKind::MetadataMissing;
    throw CInternalError("TODO: complete for missing KBT file case");
  }
  ZYL_ASSERT(!Frames().empty(), kSource, 140);
  CZylMetaDataForFrameTiffIfd* ifd = FirstFrameVolume().FrameTiffIfd();
  ZYL_ASSERT(ifd != nullptr, kSource, 145);
  return ifd->IdxOfTiffIfd() != 0;
}

TIFF* CZylMultiDimImage::TiffFilePtr() {
  ZYL_ASSERT(!Frames().empty(), kSource, 160);
  return TiffFilePtrSetToIfdOf1stFrame();
}

// --- Stage position: optional below the image properties ---

namespace {
template <class StagePos>
StagePos* StageVolume(CZylMetaDataForMultiDimImgProps& props, StagePos* (CZylMetaDataForimgDevPropSet::*get)()) {
  CZylMetaDataForimgDevPropSet* set = props.imgDevPropSet();
  return set != nullptr ? (set->*get)() : nullptr;
}

CZylMetaDataForMultiDimImgProps* StageProps(CZylMetaDataForMultiDimImg& metaData) {
  CZylMetaDataForMultiDimImgProps* props = metaData.MultiDimImgProps();
  if (props == nullptr) {
    LOG_A(L"missing mandatory tag!");
    errno = FailureKind::MetadataMissing;
  }
  return props;
}

template <class StagePos, class Value>
double StageValue(CZylMetaDataForMultiDimImg& metaData, StagePos* (CZylMetaDataForimgDevPropSet::*get)(), Value value) {
  CZylMetaDataForMultiDimImgProps* props = StageProps(metaData);
  if (props == nullptr)
    return std::numeric_limits<double>::quiet_NaN();
  StagePos* pos = StageVolume(*props, get);
  const double* v = pos != nullptr ? (pos->*value)() : nullptr;
  errno = 0;
  return v != nullptr ? *v : std::numeric_limits<double>::quiet_NaN();
}

// The unit is optional like the value, so its absence leaves errno at 0 as
// the value's does: a stale kind must not read as a failure.
template <class StagePos, class Unit>
const wchar_t* StageUnits(CZylMetaDataForMultiDimImg& metaData, StagePos* (CZylMetaDataForimgDevPropSet::*get)(),
                          Unit unit) {
  CZylMetaDataForMultiDimImgProps* props = StageProps(metaData);
  if (props == nullptr)
    return kNoText;
  StagePos* pos = StageVolume(*props, get);
  const CArrayStartAndSize<wchar_t>* text = pos != nullptr ? (pos->*unit)() : nullptr;
  errno = 0;
  if (text == nullptr)
    return kNoText;
  CheckLen(*text);
  return text->start;
}
}  // namespace

double CZylMultiDimImage::StageXPositionValue() {
  return StageValue(m_MetaData, &CZylMetaDataForimgDevPropSet::imgStagePosX, &CZylMetaDataForimgStagePosX::XAbsolute);
}

const wchar_t* CZylMultiDimImage::StageXPositionUnits() {
  return StageUnits(m_MetaData, &CZylMetaDataForimgDevPropSet::imgStagePosX, &CZylMetaDataForimgStagePosX::XUnit);
}

double CZylMultiDimImage::StageYPositionValue() {
  return StageValue(m_MetaData, &CZylMetaDataForimgDevPropSet::imgStagePosY, &CZylMetaDataForimgStagePosY::YAbsolute);
}

const wchar_t* CZylMultiDimImage::StageYPositionUnits() {
  return StageUnits(m_MetaData, &CZylMetaDataForimgDevPropSet::imgStagePosY, &CZylMetaDataForimgStagePosY::YUnit);
}
