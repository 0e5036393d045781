#pragma once
// What every export source of the plug-in uses: the interface's records and
// frame, the model, and the ways from a handle to its document's lock.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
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

inline CImgDoc& DocumentOf(CImgDoc& doc) { return doc; }
inline CImgDoc& DocumentOf(CMultiDimImage& image) { return image.ParentImgDoc(); }
inline CImgDoc& DocumentOf(CMultiDimTile& area) { return area.Level().ParentMultiDimImg().ParentImgDoc(); }
inline CImgDoc& DocumentOf(CDeepZoomTile& tile) { return tile.ParentFrame().ParentMultiDimImg().ParentImgDoc(); }

// The object behind a handle, once an export's parameter checks have passed
// and before its body asks anything of the model: no kind left by an earlier
// call on this thread can stand for a failure of this one.
template <typename Model>
Model& AcModel(void* handle) {
  errno = 0;
  return *static_cast<Model*>(handle);
}

// The object behind a handle, its call counted in on the object's document
// for as long as this lives, unlocked stretches included: a close of the
// document waits until no call is in flight before it frees anything.
template <typename Model>
class CAcInFlight {
public:
  explicit CAcInFlight(void* handle)
      : model_(AcModel<Model>(handle)), document_(DocumentOf(model_)), counted_(document_.CallsInFlight()) {}
  CAcInFlight(const CAcInFlight&) = delete;
  CAcInFlight& operator=(const CAcInFlight&) = delete;
  Model& operator*() const { return model_; }
  Model* operator->() const { return &model_; }
  CImgDoc& Document() const { return document_; }

private:
  Model& model_;
  CImgDoc& document_;
  CInFlight counted_;
};

// The same, with the lock of the object's document held for as long as this
// lives: to the end of the export, or of the block an export that reads
// outside the lock gives it. The lock is given back before the call counts
// itself out.
template <typename Model>
class CAcLocked {
public:
  explicit CAcLocked(void* handle) : call_(handle), lock_(call_.Document().ThreadSafetyMutex()) {}
  CAcLocked(const CAcLocked&) = delete;
  CAcLocked& operator=(const CAcLocked&) = delete;
  Model& operator*() const { return *call_; }
  Model* operator->() const { return &*call_; }

private:
  CAcInFlight<Model> call_;
  CLock lock_;
};
