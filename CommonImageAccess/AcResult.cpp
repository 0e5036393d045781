/*
 * Translates the failure kind in errno into the interface's result codes. The strict entry point
 * insists that a failure is recorded, then shares the switch of the lenient one.
 */
#include "AcResult.h"

#include <cerrno>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"

// errno is read but not cleared, so a second call gives the same code.
int32_t ZozResultToAC_ResultArr() {
  switch (errno) {
    case FailureKind::None: return AcResult::Success;
    case FailureKind::FileNotOpened: return AcResult::FileNotOpened;
    case FailureKind::MetadataMissing: return AcResult::MetadataMissing;
    case FailureKind::InvalidParameter: return AcResult::InvalidParameter;
    case FailureKind::ThumbnailCompressed: return AcResult::ThumbnailCompressed;
    case FailureKind::NoCurrentTile: return AcResult::NoCurrentTile;
    case FailureKind::NotImplemented: return AcResult::NotImplemented;
    case FailureKind::NoData: return AcResult::NoData;
    // An errno value set by a library call that matches no kind above also ends here.
    default: return AcResult::InternalFailure;
  }
}

int32_t ZozResultToAC_Result() {
  if (errno == 0)
    BreakOrThrow("ZozResultToAC_Result called while no failure was recorded");
  return ZozResultToAC_ResultArr();
}
