// Which keys each model object answers. The producers of the keys' fields
// belong to the interface layer; until one is there its key is reported as
// not implemented.
#include <cerrno>

#include "DeepZoomPyramidLevel.h"
#include "DeepZoomTile.h"
#include "ImgDoc.h"
#include "MultiDimImage.h"
#include "MultiDimTile.h"

namespace {
bool Dispatch(const std::unordered_set<std::wstring>& answered, const wchar_t* key) {
  errno = 0;
  errno = answered.count(key) != 0 ? ENOSYS : EINVAL;
  return false;
}
}  // namespace

bool CImgDoc::NoxPropset_init(const wchar_t* key, tagAC_PARAM*, CPropsetFields&) {
  return Dispatch(ValidImgDocPropsetKeys, key);
}

bool CMultiDimImage::NoxPropset_init(const wchar_t* key, tagAC_PARAM*, CPropsetFields&) {
  return Dispatch(ValidMultiDimImgPropsetKeys, key);
}

bool CDeepZoomPyramidLevel::NoxPropset_init(const wchar_t* key, tagAC_PARAM*, CPropsetFields&) {
  return Dispatch(ValidDeepZoomPyramidLevelPropsetKeys, key);
}

bool CMultiDimTile::NoxPropset_init(const wchar_t* key, tagAC_PARAM*, CPropsetFields&) {
  return Dispatch(ValidMultiDimTilePropsetKeys, key);
}

bool CDeepZoomTile::NoxPropset_init(const wchar_t* key, tagAC_PARAM*, CPropsetFields&) {
  return Dispatch(ValidTilePropsetKeys, key);
}
