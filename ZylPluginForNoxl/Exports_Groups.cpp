// The walk from a document to its groups (images), their pyramid levels and
// the areas (tile positions) of each level.
#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/ImgDoc_NoxCompat.h"
#include "Stdafx.h"

namespace {
// The levels of the image (an entry is null for a level without data), or
// null with the result for an image whose levels cannot be made (a grid its
// file cannot back, say): the kind that making them recorded, rather than
// an index that looks too large. Asked once a request, and inline: a host
// asks for an area on every tile it reads.
[[gnu::always_inline]] inline std::vector<CDeepZoomPyramidLevel*>* LevelsOrFailure(CMultiDimImage& image,
                                                                                   int32_t& failure) {
  std::vector<CDeepZoomPyramidLevel*>& levels = image.DeepZoomPyramidLevels();
  // An empty list alone is no failure. With errno at 0 it is handed back as it is, and
  // _AC_GetLevelImageSize and _AC_GetNumOfArea then refuse any levelID as out of range. errno must
  // be read before another call can change it.
  if (levels.empty() && errno != 0) {
    failure = AcFailure();
    return nullptr;
  }
  return &levels;
}

// A grid count that the host reads as int32: 0 breaks an invariant; the
// unknown count fails with the kind that counting recorded.
bool GridCount(unsigned int count, int32_t& out) {
  // A count above 2147483647 turns negative in the cast, 4294967295 into -1 for example, so it
  // passes the assert on 0 and is told apart by its sign alone.
  out = static_cast<int32_t>(count);
  ZYL_ASSERT(out != 0, "CaiToZoz", 1621);
  return out > 0;
}
}  // namespace

AC_EXPORT int32_t _AC_GetNumOfGroups(void* hImgDoc, int32_t* numOfGroups) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr || numOfGroups == nullptr) {
      AC_LOG(L"Error: params hImgDoc or numOfGroups are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CImgDoc> doc(hImgDoc);
    *numOfGroups = static_cast<int32_t>(doc->MultiDimImages().size());
    return AcResult::Success;
  });
}

// The handle given out is the image pointer itself, with no wrapper around it, and
// _AC_ReleaseGroup does no more than check it for null.
AC_EXPORT int32_t _AC_GetGroup(void* hImgDoc, int32_t noxlGroupID, void** phMultiDimImg) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr || phMultiDimImg == nullptr) {
      AC_LOG(L"Error: params hImgDoc or phMultiDimImg are NULL!");
      return AcResult::InvalidParameter;
    }
    if (noxlGroupID < 0) {
      AC_LOG(L"Error: noxlGroupID is negative!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CImgDoc> doc(hImgDoc);
    if (static_cast<size_t>(noxlGroupID) >= doc->MultiDimImages().size()) {
      AC_LOG(L"Error: noxlGroupID is too large!");
      return AcResult::InvalidParameter;
    }
    CMultiDimImage* image = NoxGetGroup(*doc, static_cast<unsigned int>(noxlGroupID));
    *phMultiDimImg = image;
    // The null is already in *phMultiDimImg here, so a failed lookup leaves no stale handle with
    // the host.
    if (image == nullptr)
      return AcFailure();
    AC_LOG(L"Info to help analyze test log: The ZOZ MultiDimImage ID is %u", image->ID());
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_ReleaseGroup(void* hMultiDimImg) {
  return hMultiDimImg == nullptr ? AcResult::InvalidParameter : AcResult::Success;
}

// Asking again for an area already made gives the same pointer, so several host handles can name
// one tile; freeing it here would break the others.
AC_EXPORT int32_t _AC_ReleaseArea(void* hMultiDimTile) {
  return hMultiDimTile == nullptr ? AcResult::InvalidParameter : AcResult::Success;
}

AC_EXPORT int32_t _AC_GetNumOfLevels(void* hMultiDimImg, int32_t* numOfLevels) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimImg == nullptr || numOfLevels == nullptr) {
      AC_LOG(L"Error: params hMultiDimImg or numOfLevels are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CMultiDimImage> image(hMultiDimImg);
    CDimensionMap& dims = image->Dimensions();
    // The count comes from the image's P dimension, not from the list of levels, so this call does
    // not go through LevelsOrFailure and its failures.
    auto pyramid = dims.find(DimensionType::P);
    ZYL_ASSERT(pyramid != dims.end() && pyramid->second != nullptr, "CaiToZoz", 1561);
    *numOfLevels = static_cast<int32_t>(pyramid->second->NumOfPoints());
    // The number is stored before it is judged, so the host can rely on it only with Success; 0 or
    // a negative number goes to AcFailure.
    if (*numOfLevels > 0)
      return AcResult::Success;
    return AcFailure();
  });
}

AC_EXPORT int32_t _AC_GetLevelImageSize(void* hMultiDimImg, int32_t levelID, tagAC_RECT* pRect) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimImg == nullptr || pRect == nullptr) {
      AC_LOG(L"Error: params 'hMultiDimImg' or 'pRect' are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CMultiDimImage> image(hMultiDimImg);
    int32_t failure = 0;
    const std::vector<CDeepZoomPyramidLevel*>* levels = LevelsOrFailure(*image, failure);
    if (levels == nullptr)
      return failure;
    // The sign is tested before the cast, which would turn -1 into a huge size_t. With 5 levels, 0
    // to 4 pass.
    if (levelID < 0 || static_cast<size_t>(levelID) >= levels->size())
      return AcResult::InvalidParameter;
    CDeepZoomPyramidLevel* level = (*levels)[static_cast<size_t>(levelID)];
    if (level == nullptr)
      return AC_FAIL(FailureKind::NoData, L"Error: Data for the specified level %u does not exist!",
                     static_cast<unsigned int>(levelID));
    CPixelRect rect;
    if (!level->PixelRect(rect))
      return AcFailure();
    *pRect = tagAC_RECT{rect.x, rect.y, rect.width, rect.height};
    ZYL_ASSERT(rect.width != 0 && rect.height != 0, "CaiToZoz", 1592);
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetNumOfArea(void* hMultiDimImg, uint32_t levelID, int32_t* numOfAreas) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimImg == nullptr || numOfAreas == nullptr) {
      AC_LOG(L"Error: hMultiDimImg or numOfAreas is NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CMultiDimImage> image(hMultiDimImg);
    int32_t failure = 0;
    const std::vector<CDeepZoomPyramidLevel*>* levels = LevelsOrFailure(*image, failure);
    if (levels == nullptr)
      return failure;
    if (levelID >= levels->size())
      return AcResult::InvalidParameter;
    CDeepZoomPyramidLevel* level = (*levels)[levelID];
    // Unlike _AC_GetLevelImageSize, this also stores a count of 0 before it reports NoData.
    if (level == nullptr) {
      *numOfAreas = 0;
      return AC_FAIL(FailureKind::NoData, L"Error: Data for the specified level %u does not exist!", levelID);
    }
    int32_t cols = 0;
    int32_t rows = 0;
    // The rows are not asked once the columns have failed, so AcFailure still finds the kind that
    // the failing count recorded.
    if (!GridCount(level->NumOfCols(), cols) || !GridCount(level->NumOfRows(), rows))
      return AcFailure();
    // The product is formed in 64 bits: 65536 columns by 65536 rows make 4294967296, which does
    // not fit int32. 46340 by 46340 still passes the limit below, 46341 by 46341 does not.
    const int64_t areas = static_cast<int64_t>(cols) * rows;
    if (areas > 0x7FFFFFFF)
      return AC_FAIL(FailureKind::CountTooLarge, L"Error: the level's number of areas does not fit 32 bits!");
    *numOfAreas = static_cast<int32_t>(areas);
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetArea(void* hMultiDimImg, int32_t levelID, uint64_t areaID, void** phArea) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimImg == nullptr || phArea == nullptr) {
      AC_LOG(L"Error: params hMultiDimImg or phArea are NULL!");
      return AcResult::InvalidParameter;
    }
    if (levelID < 0) {
      AC_LOG(L"Error: param levelID/areaID was specified as negative value!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CMultiDimImage> image(hMultiDimImg);
    int32_t failure = 0;
    const std::vector<CDeepZoomPyramidLevel*>* levels = LevelsOrFailure(*image, failure);
    if (levels == nullptr)
      return failure;
    const size_t numOfLevels = levels->size();
    // The bound below is numOfLevels - 1, which for 0 would wrap to the largest size_t and let any
    // levelID through.
    ZYL_ASSERT(numOfLevels != 0, "CaiToZoz", 1655);
    if (static_cast<size_t>(levelID) > numOfLevels - 1) {
      AC_LOG(L"Error: param levelID was passed in as %d, which exceeds the maximum allowed levelID %u!", levelID,
             static_cast<unsigned int>(numOfLevels - 1));
      return AcResult::InvalidParameter;
    }
    CDeepZoomPyramidLevel* level = (*levels)[static_cast<size_t>(levelID)];
    // A level without data counts as a broken invariant here, where _AC_GetLevelImageSize and
    // _AC_GetNumOfArea answer NoData; a host can learn of such a level from them first.
    ZYL_ASSERT(level != nullptr, "CaiToZoz", 1664);
    // The ID is cut to 32 bits below, and the casts lose nothing as long as this holds.
    ZYL_ASSERT(areaID < UINT32_MAX, "CaiToZoz", 1666);
    // An area made before lies within the tile matrix.
    if (CMultiDimTile* made = level->MadeArea(static_cast<uint32_t>(areaID))) {
      *phArea = made;
      return AcResult::Success;
    }
    // An index beyond the tile matrix names no area.
    const uint64_t numOfAreas = level->NumOfAreas();
    // A count of 0 does not bound the ID; the request then goes on to MultiDimTile, whose null
    // result yields the failure. With 12 areas, ID 11 passes and 12 is refused.
    if (numOfAreas != 0 && areaID >= numOfAreas) {
      AC_LOG(L"Error: param areaID was passed in as %llu, which exceeds the level's number of areas %llu!",
             static_cast<unsigned long long>(areaID), static_cast<unsigned long long>(numOfAreas));
      return AcResult::InvalidParameter;
    }
    // The two casts keep the 32 bits as they are, so an ID above 2147483647 arrives as a negative
    // int, 4294967294 as -2.
    CMultiDimTile* area = level->MultiDimTile(static_cast<int>(static_cast<uint32_t>(areaID)));
    *phArea = area;
    return area != nullptr ? AcResult::Success : AcFailure();
  });
}

AC_EXPORT int32_t _AC_GetAreaPosition(void* hMultiDimTile, tagAC_RECT* pRect) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimTile == nullptr || pRect == nullptr)
      return AcResult::InvalidParameter;
    CAcLocked<CMultiDimTile> area(hMultiDimTile);
    CPixelRect rect;
    // *pRect is written only once the tile has given its rectangle, so a failure leaves the host's
    // values untouched.
    if (!area->PixelRect(rect))
      return AcFailure();
    *pRect = tagAC_RECT{rect.x, rect.y, rect.width, rect.height};
    return AcResult::Success;
  });
}
