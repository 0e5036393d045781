/*
 * Answers requests for property sets and keeps the answers with the object that was asked. The key
 * and its parameter form a cache key; a set kept under it is returned, otherwise the object's
 * NoxPropset_init fills a new field map. That map goes into the cache, or into a separate store if
 * an environment failure was counted meanwhile. Handles point into these stores, so a set must not
 * move or vanish while a host may use it. The key sets built here at static initialisation also
 * decide how a parameter is read.
 */
#include "NoxPropsetProvider.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "AcResult.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"

namespace {
std::unordered_set<std::wstring> Built(void (*init)(std::unordered_set<std::wstring>&)) {
  std::unordered_set<std::wstring> keys;
  init(keys);
  return keys;
}

// The parameter goes into the cache key with its name, so that a request
// whose parameter is misnamed is never served an answer given to a correctly
// named one. The NUL cannot occur in either text.
std::wstring CacheKey(const wchar_t* key, tagAC_PARAM* params) {
  // AxisInfo with axisName set to ZSTACK gives "AxisInfoZSTACK", a NUL, then "axisName". A request
  // without parameters uses the bare key.
  std::wstring cacheKey = key;
  if (params == nullptr || params->count == 0)
    return cacheKey;
  if (params->count != 1 || params->elements == nullptr)
    BreakOrThrow("A property set takes at most one parameter");
  const tagAC_PARAM_ELEMENT& element = params->elements[0];
  cacheKey += AC_PARAM_ELEMENT_ValueToString(element, ParamTypeFromPropsetName(key));
  cacheKey += L'\0';
  if (element.key != nullptr)
    cacheKey += element.key;
  return cacheKey;
}

// Has to be asked before CacheKey, which would run into the assertion on a null value in
// AC_PARAM_ELEMENT_ValueToString.
bool HasNullParameterValue(tagAC_PARAM* params) {
  return params != nullptr && params->count == 1 && params->elements != nullptr && params->elements[0].value == nullptr;
}

// Texts are compared by where they point: not every text value ends in a
// NUL (a tile's JPEG tables are bytes), so what they hold cannot be read.
bool SameValue(const tagAC_VALUE& a, const tagAC_VALUE& b) {
  if (a.type != b.type)
    return false;
  switch (a.type) {
    case AC_VT_INTEGER: return a.value.integer == b.value.integer;
    // Comparing bytes makes a NaN equal to an identical NaN, which == would not; 0.0 and -0.0
    // count as different.
    case AC_VT_DOUBLE: return std::memcmp(&a.value.real, &b.value.real, sizeof a.value.real) == 0;
    case AC_VT_STRING: return a.value.text == b.value.text;
    case AC_VT_POINT: return a.value.point.x == b.value.point.x && a.value.point.y == b.value.point.y;
  }
  return false;
}

bool SameFields(const CPropsetFields& a, const CPropsetFields& b) {
  // The size check must come first: this form of std::equal takes no end for the second map and
  // would run past a shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first &&
                  std::equal(x.second.begin(), x.second.end(), y.second.begin(), y.second.end(), SameValue);
         });
}
}  // namespace

// The key sets of the answering classes are made from their producer tables
// (with the classes' property sets); this one says how a parameter is read.
void InitSingleInputParamPropsetKeysWhoseInputParamIsString(std::unordered_set<std::wstring>& keys) {
  // A set whose parameter is text must be listed here. Otherwise its first four bytes are read as
  // an integer for the cache key, and with a 4-byte wchar_t two texts with the same first letter
  // would share one cached answer.
  for (const wchar_t* key : {L"ChannelInfo", L"AxisInfo", L"AnalysisROIInfo", L"ImagingROIInfo", L"StimulationROIInfo",
                             L"AxisPosition", L"ImageChannelIdList"})
    keys.insert(key);
}

const std::unordered_set<std::wstring> ValidMultiDimImgPropsetKeys = Built(InitValidMultiDimImgPropsetKeys);
const std::unordered_set<std::wstring> ValidImgDocPropsetKeys = Built(InitValidImgDocPropsetKeys);
const std::unordered_set<std::wstring> ValidDeepZoomPyramidLevelPropsetKeys =
    Built(InitValidDeepZoomPyramidLevelPropsetKeys);
const std::unordered_set<std::wstring> ValidMultiDimTilePropsetKeys = Built(InitValidMultiDimTilePropsetKeys);
const std::unordered_set<std::wstring> ValidTilePropsetKeys = Built(InitValidTilePropsetKeys);
const std::unordered_set<std::wstring> SingleInputParamPropsetKeysWhoseInputParamIsString =
    Built(InitSingleInputParamPropsetKeysWhoseInputParamIsString);

// Any key not in the set counts as taking an integer, unknown keys included, since the cache key
// is built before the key is checked.
tagAC_ValueType ParamTypeFromPropsetName(const wchar_t* key) {
  return SingleInputParamPropsetKeysWhoseInputParamIsString.count(key) != 0 ? AC_VT_STRING : AC_VT_INTEGER;
}

std::wstring AC_PARAM_ELEMENT_ValueToString(const tagAC_PARAM_ELEMENT& element, tagAC_ValueType kind) {
  ZYL_ASSERT(element.value != nullptr, "NoxPropsetProvider", 1);
  char text[64];
  switch (kind) {
    case AC_VT_INTEGER:
      std::snprintf(text, sizeof text, "%d", *static_cast<const int32_t*>(element.value));
      return ToWide(text);
    case AC_VT_DOUBLE:
      // Six significant digits are kept, so 1.0000001 reads as "1". Cache keys are not affected,
      // as ParamTypeFromPropsetName yields only text or integer.
      std::snprintf(text, sizeof text, "%g", *static_cast<const double*>(element.value));
      return ToWide(text);
    case AC_VT_STRING: return static_cast<const wchar_t*>(element.value);
    default: BreakOrThrow("Unsupported parameter kind " + std::to_string(static_cast<int>(kind)));
  }
}

CNoxPropsetProvider::~CNoxPropsetProvider() {}

CNoxPropsetProvider::CStore& CNoxPropsetProvider::Store() {
  if (!store_)
    store_.reset(new CStore);
  return *store_;
}

// Sets held in the unkept lists are not counted.
size_t CNoxPropsetProvider::NumOfCachedPropsets() const { return store_ ? store_->cache.size() : 0; }

const wchar_t* CNoxPropsetProvider::KeepPropsetString(const std::wstring& text) {
  std::vector<std::unique_ptr<std::wstring>>& strings = Store().strings;
  // Each string has its own allocation, so growth of the vector moves only the pointers and texts
  // handed out earlier stay valid. Equal texts are not merged.
  strings.emplace_back(new std::wstring(text));
  return strings.back()->c_str();
}

int32_t CNoxPropsetProvider::NoxPropset(const wchar_t* key, tagAC_PARAM* params, void** handle) {
  if (key == nullptr || handle == nullptr || HasNullParameterValue(params)) {
    errno = FailureKind::InvalidParameter;
    return AcResult::InvalidParameter;
  }
  const std::wstring cacheKey = CacheKey(key, params);
  // ImageSize skips the lookup and is produced on each request, so a failure is reported even
  // after an earlier success.
  if (store_ && cacheKey != L"ImageSize") {
    auto kept = store_->cache.find(cacheKey);
    if (kept != store_->cache.end()) {
      *handle = &kept->second;
      return AcResult::Success;
    }
  }
  CPropsetFields fields;
  // Read before the producer runs, so that a change afterwards shows a failure during production
  // even though the producer returned true.
  const unsigned long environmentFailures = EnvironmentFailureCount();
  if (!NoxPropset_init(key, params, fields))
    return ZozResultToAC_Result();
  // Such a set is handed out but not cached, so the next request tries to produce it again.
  if (EnvironmentFailureCount() != environmentFailures) {
    *handle = &Unkept(cacheKey, std::move(fields));
    return AcResult::Success;
  }
  // emplace leaves an existing entry alone: a repeated ImageSize returns the set stored first, and
  // handles to it stay valid.
  auto it = Store().cache.emplace(cacheKey, std::move(fields)).first;
  *handle = &it->second;
  return AcResult::Success;
}

CPropsetFields& CNoxPropsetProvider::Unkept(const std::wstring& cacheKey, CPropsetFields&& fields) {
  // A list keeps earlier sets in place when one is added. Only the newest is compared, so answers
  // A, A, B, A leave three sets: A, B, A.
  std::list<CPropsetFields>& sets = Store().unkept[cacheKey];
  if (!sets.empty() && SameFields(sets.back(), fields))
    return sets.back();
  sets.push_back(std::move(fields));
  return sets.back();
}
