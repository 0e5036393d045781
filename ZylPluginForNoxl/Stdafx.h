#pragma once
// What every export source of the plug-in uses: the interface's records and
// frame, the model, and the ways from a handle to its document's lock.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "CommonImageAccess/AcResult.h"
#include "CommonImageAccess/CaiToZoz.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/DeepZoomTile.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonImageAccess/MultiDimTile.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Export.h"
#include "PluginForNoxl/_Accessor.h"

// Definitions of the exports: C linkage, visible outside the library.
#define AC_EXPORT ZYL_EXPORT_C

inline CImgDoc& DocumentOf(CMultiDimImage& image) { return image.ParentImgDoc(); }
inline CImgDoc& DocumentOf(CMultiDimTile& area) { return area.Level().ParentMultiDimImg().ParentImgDoc(); }
inline CImgDoc& DocumentOf(CDeepZoomTile& tile) { return tile.ParentFrame().ParentMultiDimImg().ParentImgDoc(); }
