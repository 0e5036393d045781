#include "AcResult.h"

#include <cerrno>

#include "CommonUtil/Logging.h"

int32_t ZozResultToAC_ResultArr() {
  switch (errno) {
    case 0: return AcResult::Success;
    case ENOENT: return AcResult::FileNotOpened;
    case ENOEXEC: return AcResult::MetadataMissing;
    case EINVAL: return AcResult::InvalidParameter;
    case EHOSTUNREACH: return AcResult::ThumbnailCompressed;
    case ENOLCK: return AcResult::NoCurrentTile;
    case ENOSYS: return AcResult::NotImplemented;
    case ENODATA: return AcResult::NoData;
    default: return AcResult::InternalFailure;
  }
}

int32_t ZozResultToAC_Result() {
  if (errno == 0)
    BreakOrThrow("ZozResultToAC_Result called while no failure was recorded");
  return ZozResultToAC_ResultArr();
}
