// Stand-ins for the image stack's hooks whose subsystems are still to come:
// weak, so that each real definition replaces its stand-in. Each answers
// "not implemented".
#include <cerrno>

#include "ZylChannel.h"
#include "ZylMultiDimImage.h"

#define ZYL_PENDING __attribute__((weak))

namespace {
template <typename T>
T Pending(T result) {
  // Callers see only false or null, so the reason has to travel in errno.
  errno = ENOSYS;
  return result;
}
}  // namespace

ZYL_PENDING bool CZylMultiDimImage::DimensionHavingUnits_init(CDimensionMap&) { return Pending(false); }
ZYL_PENDING const std::vector<DimensionType::E>& CZylMultiDimImage::ExistenceAndIdxOfZylZtlcDims() {
  return m_ExistenceAndIdxOfZylZtlcDims;
}
ZYL_PENDING const std::vector<DimensionType::E>& CZylMultiDimImage::DumminessOfNumOfPointsPerDim() {
  return m_DumminessOfNumOfPointsPerDim;
}
// Has no result to fail with: it sets this one member and does not touch errno.
ZYL_PENDING void CZylMultiDimImage::Init_DimensionsRelated() { m_NumOfImgDimMeaningTags = 0xFFFFFFFFu; }
ZYL_PENDING CFrame* CZylMultiDimImage::Frame_init(CFrameIdx&) { return Pending<CFrame*>(nullptr); }
ZYL_PENDING std::map<CFrameIdx, CZylMetaDataForImgFrame*>& CZylMultiDimImage::ZylMetaDataForImgFrames() {
  return m_ZylMetaDataForImgFrames;
}
ZYL_PENDING TIFF* CZylMultiDimImage::TiffFilePtrSetToIfdOf1stFrame() { return Pending<TIFF*>(nullptr); }
// The list passed in is left as it was; false with ENOSYS is the whole answer.
ZYL_PENDING bool CZylMultiDimImage::VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>&) {
  return Pending(false);
}
ZYL_PENDING bool CZylMultiDimImage::ObjectiveLens_init(CObjectiveLens*&) { return Pending(false); }
ZYL_PENDING bool CZylChannel::PixelFormat_init(CPixelFormat*&) { return Pending(false); }
