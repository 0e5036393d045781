// Property sets: obtaining them from areas and tiles, and reading their
// fields and values. A stored set never changes, so reading needs no lock.
#include "Stdafx.h"

namespace {
// The single parameter's name and value are read by the cache and the
// producers: a list they cannot walk safely is refused up front.
bool ParamsAreReadable(const char* acName, const tagAC_PARAM* params) {
  // A null list and a list with a count of 0 both mean no parameter, so elements is not looked at
  // and may be null.
  if (params == nullptr || params->count == 0)
    return true;
  if (params->count > 0 && params->elements != nullptr && params->elements[0].key != nullptr &&
      params->elements[0].value != nullptr)
    return true;
  AC_LOG(L"Error: param list has a negative count, or its parameter has no name or no value!");
  return false;
}

// Picks the object that answers for a key. The key sets are tried in the order image, document,
// level, tile, and the first that holds the key decides, so a key in two sets goes to the earlier
// one. A key in none gives null, which _AC_GetAreaProperty reports as a bad parameter.
CNoxPropsetProvider* AreaPropsetProvider(CMultiDimTile& area, const wchar_t* key) {
  CDeepZoomPyramidLevel& level = area.Level();
  CMultiDimImage& image = level.ParentMultiDimImg();
  if (ValidMultiDimImgPropsetKeys.count(key) != 0)
    return &image;
  if (ValidImgDocPropsetKeys.count(key) != 0)
    return &image.ParentImgDoc();
  if (ValidDeepZoomPyramidLevelPropsetKeys.count(key) != 0)
    return &level;
  // The tile answers through the object from Propsets(), while the image, its document and the
  // level are providers themselves.
  if (ValidMultiDimTilePropsetKeys.count(key) != 0)
    return &area.Propsets();
  return nullptr;
}

bool IsNoValueMarker(const tagAC_VALUE& value) {
  if (value.type == AC_VT_INTEGER)
    return value.value.integer == AC_VALUE_ABSENT;
  // One absent coordinate is enough: a point with x = 5 and y absent has no value.
  if (value.type == AC_VT_POINT)
    return value.value.point.x == AC_VALUE_ABSENT || value.value.point.y == AC_VALUE_ABSENT;
  return false;
}
}  // namespace

AC_EXPORT int32_t _AC_GetAreaProperty(void* hMultiDimTile, const wchar_t* propsetKey, tagAC_PARAM* params,
                                      void** phPropset) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hMultiDimTile == nullptr || propsetKey == nullptr || phPropset == nullptr) {
      AC_LOG(L"params hMultiDimTile or propsetKey or phPropset are NULL!");
      return AcResult::InvalidParameter;
    }
    if (!ParamsAreReadable(acName, params))
      return AcResult::InvalidParameter;
    CAcLocked<CMultiDimTile> area(hMultiDimTile);
    CNoxPropsetProvider* provider = AreaPropsetProvider(*area, propsetKey);
    if (provider == nullptr) {
      AC_LOG(L"Error: param 'propsetKey' is not a valid key for this function!");
      return AcResult::InvalidParameter;
    }
    return provider->NoxPropset(propsetKey, params, phPropset);
  });
}

AC_EXPORT int32_t _AC_GetFrameProperty(void* hDeepZoomTile, const wchar_t* propsetKey, tagAC_PARAM* params,
                                       void** phPropset) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hDeepZoomTile == nullptr || propsetKey == nullptr || phPropset == nullptr) {
      AC_LOG(L"Error: params hDeepZoomTile or propsetKey or phPropset are NULL!");
      return AcResult::InvalidParameter;
    }
    if (!ParamsAreReadable(acName, params))
      return AcResult::InvalidParameter;
    CAcLocked<CDeepZoomTile> tile(hDeepZoomTile);
    // A tile has a key set of its own and answers itself, with no search through level, image or
    // document as for areas.
    if (ValidTilePropsetKeys.count(propsetKey) == 0) {
      AC_LOG(L"Error: param 'propsetKey' is not a valid frame propset key!");
      return AcResult::InvalidParameter;
    }
    return tile->NoxPropset(propsetKey, params, phPropset);
  });
}

AC_EXPORT int32_t _AC_GetPropertyValue(void* hPropSet, const wchar_t* propertyKey, tagAC_VALUE* values,
                                       int32_t sizeOfListOfValues, int32_t* numOfValues) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    // Set before the parameter checks, so that a refused call also leaves a count of 0.
    if (numOfValues != nullptr)
      *numOfValues = 0;
    if (hPropSet == nullptr || propertyKey == nullptr || numOfValues == nullptr) {
      AC_LOG(L"Error: params hPropSet or propertyKey or numOfValues are NULL!");
      return AcResult::InvalidParameter;
    }
    if (values != nullptr && sizeOfListOfValues < 0) {
      AC_LOG(L"Error: sizeOfListOfValues is negative!");
      return AcResult::InvalidParameter;
    }
    const CPropsetFields& fields = AcModel<const CPropsetFields>(hPropSet);
    auto field = fields.find(propertyKey);
    // An unknown key is refused, whereas a known field without a value gives Success and a count
    // of 0.
    if (field == fields.end()) {
      AC_LOG(L"Error: key '%s' provided is invalid!", A(propertyKey).c_str());
      return AcResult::InvalidParameter;
    }
    const std::vector<tagAC_VALUE>& list = field->second;
    int32_t count = static_cast<int32_t>(list.size());
    for (const tagAC_VALUE& value : list) {
      if (!IsNoValueMarker(value))
        continue;
      // The marker stands for a field without a value, never for one value
      // among several.
      ZYL_ASSERT(list.size() == 1, "CaiToZoz", 2671);
      count = 0;
    }
    *numOfValues = count;
    // The values are copied all or not at all. For 3 values and room for 2 nothing is written, yet
    // the result is Success with a count of 3, so the host must compare the count with its size.
    if (values != nullptr && count != 0 && count <= sizeOfListOfValues)
      std::copy(list.begin(), list.begin() + count, values);
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetPropertyKeyList(void* hPropset, const wchar_t** keys, int32_t sizeOfKeysArr,
                                         int32_t* numOfKeys) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hPropset == nullptr || numOfKeys == nullptr) {
      AC_LOG(L"params hPropset or numOfKeys are NULL!");
      return AcResult::InvalidParameter;
    }
    if (keys != nullptr && sizeOfKeysArr < 0) {
      AC_LOG(L"Error: param sizeOfKeysArr is negative!");
      return AcResult::InvalidParameter;
    }
    const CPropsetFields& fields = AcModel<const CPropsetFields>(hPropset);
    const int32_t count = static_cast<int32_t>(fields.size());
    *numOfKeys = count;
    // As with values, a short array is left untouched and the full count reported: 10 fields need
    // room for 10 pointers.
    if (keys != nullptr && count <= sizeOfKeysArr) {
      size_t i = 0;
      // The pointers lead into the set's own key strings; they are not copies, last only as long
      // as the set, and must not be freed by the host.
      for (const auto& field : fields)
        keys[i++] = field.first.c_str();
    }
    return AcResult::Success;
  });
}

// The stored set is left as it is, so key pointers handed out by _AC_GetPropertyKeyList are not
// ended by this call.
AC_EXPORT int32_t _AC_ReleaseProperty(void* hPropertySet) {
  const char* acName = __func__;
  if (hPropertySet == nullptr) {
    AC_LOG(L"hPropertySet is NULL!");
    return AcResult::InvalidParameter;
  }
  return AcResult::Success;
}
