#pragma once
// A soft failure of the platform layer: one "Internal error" line under the
// given source and function, then the halt switch, which raises while its
// marker file exists.
#include "CommonUtil/Logging.h"
#include "PAL_Log.h"

inline void PalSoftFailure(const char* source, const char* func, int line) {
  pw_flf(false, source, func, L"Internal error", line);
  IfNeededHaltOnInternalError();
}
