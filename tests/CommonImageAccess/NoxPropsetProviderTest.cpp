/*
 * Checks how property sets are made, cached and refused. A request with a key and at most one
 * parameter goes through `NoxPropset`, which runs the overridden `NoxPropset_init` hook when the
 * cache can't answer, and hands back a pointer to the stored fields as an opaque handle. The hook
 * reports failure by returning false with `errno` set, and that kind becomes one of the `AcResult`
 * codes. The tests count hook runs and compare handles to tell a cached answer from a new one.
 * Others cover parameter texts, the key sets of the model classes and the mapping of `errno`
 * itself.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "CommonImageAccess/AcResult.h"
#include "CommonImageAccess/NoxPropsetProvider.h"
#include "CommonUtil/FailureKind.h"
#include "FakeFormat.h"
#include "ResultCodes.h"

namespace {

// A provider whose hook answers every key with one field holding the
// parameter text, or fails with the errno given for the key.
class Provider : public CNoxPropsetProvider {
public:
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) override {
    // Cleared first so that a success can't carry an earlier error to the caller; a failure sets
    // its own kind below.
    errno = 0;
    ++calls;
    lastKey = key;
    auto failure = failing.find(key);
    if (failure != failing.end()) {
      errno = failure->second;
      return false;
    }
    tagAC_VALUE value{};
    value.type = AC_VT_STRING;
    // The value is an untyped pointer, so it is read as text only when there is exactly one
    // parameter and the key is one that takes a string. Otherwise the field holds "none".
    value.value.text =
        KeepPropsetString(params != nullptr && params->count == 1 && ParamTypeFromPropsetName(key) == AC_VT_STRING
                              ? static_cast<const wchar_t*>(params->elements[0].value)
                              : L"none");
    fields[L"value"].push_back(value);
    return true;
  }
  int calls = 0;
  std::wstring lastKey;
  std::map<std::wstring, int> failing;
};

// The list only points at the element, so the element must outlive it. The non-const reference
// keeps a temporary from being passed.
tagAC_PARAM OneParam(tagAC_PARAM_ELEMENT& element) { return tagAC_PARAM{1, &element}; }

TEST(NoxPropsetProvider, ServesEachKeyAndParameterOnceFromTheCache) {
  Provider p;
  tagAC_PARAM_ELEMENT one{L"channelId", const_cast<wchar_t*>(L"1")};
  tagAC_PARAM_ELEMENT two{L"channelId", const_cast<wchar_t*>(L"2")};
  tagAC_PARAM first = OneParam(one);
  tagAC_PARAM second = OneParam(two);
  void* h1 = nullptr;
  void* h2 = nullptr;
  void* again = nullptr;
  // Three requests with two different values: the third equals the first and must be answered from
  // the cache, leaving 2 hook runs.
  ASSERT_EQ(p.NoxPropset(L"ChannelInfo", &first, &h1), AcResult::Success);
  ASSERT_EQ(p.NoxPropset(L"ChannelInfo", &second, &h2), AcResult::Success);
  ASSERT_EQ(p.NoxPropset(L"ChannelInfo", &first, &again), AcResult::Success);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(h1, again);
  EXPECT_EQ(p.calls, 2);
  EXPECT_EQ(p.lastKey, L"ChannelInfo") << "the hook sees the bare key";
  // The handle is the address of the stored fields. Reading "2" through the second one shows that
  // the value took part in the lookup and the first answer wasn't reused.
  const CPropsetFields& fields = *static_cast<CPropsetFields*>(h2);
  EXPECT_EQ(std::wstring(fields.at(L"value").at(0).value.text), L"2");
}

TEST(NoxPropsetProvider, AnEmptyListIsNoList) {
  Provider p;
  // A list with a count of 0 must give the same cache entry as a null pointer, hence one handle
  // and one run.
  tagAC_PARAM empty{0, nullptr};
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(p.NoxPropset(L"SystemInfo", nullptr, &a), AcResult::Success);
  ASSERT_EQ(p.NoxPropset(L"SystemInfo", &empty, &b), AcResult::Success);
  EXPECT_EQ(a, b);
  EXPECT_EQ(p.calls, 1);
}

TEST(NoxPropsetProvider, TwoParametersRaiseAndStoreNothing) {
  Provider p;
  tagAC_PARAM_ELEMENT elements[2] = {{L"a", const_cast<wchar_t*>(L"1")}, {L"b", const_cast<wchar_t*>(L"2")}};
  tagAC_PARAM two{2, elements};
  void* h = nullptr;
  // `InternalErrorOf` gives the text of the raised error, so a non-empty text means that the call
  // raised.
  EXPECT_NE(fake::InternalErrorOf([&] { p.NoxPropset(L"ChannelInfo", &two, &h); }), "");
  EXPECT_EQ(p.NumOfCachedPropsets(), 0u);
  EXPECT_EQ(h, nullptr);
}

TEST(NoxPropsetProvider, ImageSizeRunsEveryTimeAndKeepsTheFirstHandle) {
  Provider p;
  void* first = nullptr;
  void* second = nullptr;
  // `ImageSize` is the exception to the cache: the hook runs for both requests, yet the handle
  // stays the same, so a caller holding the first one isn't left with another set.
  ASSERT_EQ(p.NoxPropset(L"ImageSize", nullptr, &first), AcResult::Success);
  ASSERT_EQ(p.NoxPropset(L"ImageSize", nullptr, &second), AcResult::Success);
  EXPECT_EQ(first, second);
  EXPECT_EQ(p.calls, 2);
  // The stored set must not hide a failure of the hook: the request reports it and leaves the
  // handle null.
  p.failing[L"ImageSize"] = ENOEXEC;
  void* third = nullptr;
  EXPECT_EQ(p.NoxPropset(L"ImageSize", nullptr, &third), AcResult::MetadataMissing)
      << "a failure is reported though a set is stored";
  EXPECT_EQ(third, nullptr);
}

TEST(NoxPropsetProvider, FailuresMapTheirKindAndLeaveNoTrace) {
  // EACCES stands for kinds without a code of their own, which end as `InternalFailure`.
  const std::pair<int, int32_t> kinds[] = {{EINVAL, AcResult::InvalidParameter},
                                           {ENOEXEC, AcResult::MetadataMissing},
                                           {ENODATA, AcResult::NoData},
                                           {ENOSYS, AcResult::NotImplemented},
                                           {EACCES, AcResult::InternalFailure}};
  for (const auto& kind : kinds) {
    // A new provider for each kind starts with an empty cache and a run count of 0, which the
    // count of 2 below relies on: one failed run and one good run.
    Provider p;
    p.failing[L"UserComment"] = kind.first;
    void* h = nullptr;
    EXPECT_EQ(p.NoxPropset(L"UserComment", nullptr, &h), kind.second);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(p.NumOfCachedPropsets(), 0u);
    p.failing.clear();
    EXPECT_EQ(p.NoxPropset(L"UserComment", nullptr, &h), AcResult::Success) << "a later request runs the hook again";
    EXPECT_EQ(p.calls, 2);
  }
}

// A set made while the environment failed is handed out and not kept: the
// next request makes it again. While the failure lasts, an equal set is the
// same handle; once it is gone, the set made is kept as any other.
TEST(NoxPropsetProvider, ASetMadeWhileTheEnvironmentFailedIsNotKept) {
  // Its hook succeeds in both states; only the recorded environment failure and the number it
  // stores differ.
  struct Bits : CNoxPropsetProvider {
    bool NoxPropset_init(const wchar_t*, tagAC_PARAM*, CPropsetFields& fields) override {
      errno = 0;
      ++calls;
      // The hook still returns true after this, so it is the recorded failure, not the return
      // value, that keeps the set out of the cache.
      if (environmentFails)
        RecordEnvironmentFailure(EIO);
      tagAC_VALUE value{};
      value.type = AC_VT_INTEGER;
      value.value.integer = environmentFails ? -1 : 8;
      fields[L"bitCount"].push_back(value);
      return true;
    }
    int calls = 0;
    bool environmentFails = true;
  } p;
  const auto bits = [](void* set) { return static_cast<CPropsetFields*>(set)->at(L"bitCount").at(0).value.integer; };
  void* cut = nullptr;
  void* stillCut = nullptr;
  ASSERT_EQ(p.NoxPropset(L"GroupName", nullptr, &cut), AcResult::Success);
  ASSERT_EQ(p.NoxPropset(L"GroupName", nullptr, &stillCut), AcResult::Success);
  // Both requests ran the hook because nothing was cached, but the two sets are equal and
  // therefore share one handle.
  EXPECT_EQ(p.calls, 2);
  EXPECT_EQ(stillCut, cut);
  EXPECT_EQ(p.NumOfCachedPropsets(), 0u);
  p.environmentFails = false;
  void* whole = nullptr;
  void* again = nullptr;
  // The third run makes the set that is kept; the fourth request is served from the cache, so the
  // count stops at 3.
  ASSERT_EQ(p.NoxPropset(L"GroupName", nullptr, &whole), AcResult::Success);
  ASSERT_EQ(p.NoxPropset(L"GroupName", nullptr, &again), AcResult::Success);
  EXPECT_EQ(p.calls, 3);
  EXPECT_EQ(again, whole);
  EXPECT_NE(whole, cut);
  // The handle from the time of the failure must still be readable and unchanged after the good
  // set was stored.
  EXPECT_EQ(bits(cut), -1);
  EXPECT_EQ(bits(whole), 8);
}

TEST(NoxPropsetProvider, NullParameterValueIsRefusedBeforeItIsRead) {
  Provider p;
  tagAC_PARAM_ELEMENT element{L"channelId", nullptr};
  tagAC_PARAM params = OneParam(element);
  void* h = nullptr;
  EXPECT_EQ(p.NoxPropset(L"ChannelInfo", &params, &h), AcResult::InvalidParameter);
  // No run of the hook: the null value is refused before the hook could read through it.
  EXPECT_EQ(p.calls, 0);
}

TEST(NoxPropsetProvider, AMisnamedParameterIsNotServedAnotherNamesAnswer) {
  Provider p;
  tagAC_PARAM_ELEMENT right{L"roiId", const_cast<wchar_t*>(L"7")};
  // The names differ only in the case of the last letter and the values are equal, so a cache that
  // looked at the value alone, or ignored case, would find the first answer.
  tagAC_PARAM_ELEMENT wrong{L"roiID", const_cast<wchar_t*>(L"7")};
  tagAC_PARAM r = OneParam(right);
  tagAC_PARAM w = OneParam(wrong);
  void* h = nullptr;
  ASSERT_EQ(p.NoxPropset(L"AnalysisROIInfo", &r, &h), AcResult::Success);
  // Failing the hook from here on makes the difference visible: a success would mean that the
  // cached set was served under the wrong name.
  p.failing[L"AnalysisROIInfo"] = EINVAL;
  EXPECT_EQ(p.NoxPropset(L"AnalysisROIInfo", &w, &h), AcResult::InvalidParameter);
  EXPECT_EQ(p.calls, 2);
}

TEST(NoxPropsetProvider, ParameterTexts) {
  int32_t negative = -12;
  // 0.1 has no exact binary form; the text has to be the short "0.1" and not a long run of digits.
  double real = 0.1;
  tagAC_PARAM_ELEMENT integer{L"n", &negative};
  tagAC_PARAM_ELEMENT dbl{L"d", &real};
  tagAC_PARAM_ELEMENT text{L"t", const_cast<wchar_t*>(L"ZSTACK")};
  EXPECT_EQ(AC_PARAM_ELEMENT_ValueToString(integer, AC_VT_INTEGER), L"-12");
  EXPECT_EQ(AC_PARAM_ELEMENT_ValueToString(dbl, AC_VT_DOUBLE), L"0.1");
  EXPECT_EQ(AC_PARAM_ELEMENT_ValueToString(text, AC_VT_STRING), L"ZSTACK");
  // Types that can't be a parameter raise instead of giving a text, since a made-up text could
  // become part of a cache entry.
  EXPECT_NE(fake::InternalErrorOf([&] { AC_PARAM_ELEMENT_ValueToString(integer, AC_VT_POINT); }), "");
  EXPECT_NE(fake::InternalErrorOf([&] { AC_PARAM_ELEMENT_ValueToString(integer, static_cast<tagAC_ValueType>(4)); }),
            "");
  EXPECT_EQ(ParamTypeFromPropsetName(L"AxisPosition"), AC_VT_STRING);
  // A key that isn't in the set of string keys is taken to have an integer parameter. That holds
  // for keys without a parameter and for misspelt ones too, as the next check shows.
  EXPECT_EQ(ParamTypeFromPropsetName(L"SystemInfo"), AC_VT_INTEGER);
  EXPECT_EQ(ParamTypeFromPropsetName(L"channelinfo"), AC_VT_INTEGER) << "membership is case-sensitive";
}

TEST(NoxPropsetProvider, KeySetsAreDisjointAndComplete) {
  const std::unordered_set<std::wstring>* sets[] = {&ValidMultiDimImgPropsetKeys, &ValidImgDocPropsetKeys,
                                                    &ValidDeepZoomPyramidLevelPropsetKeys,
                                                    &ValidMultiDimTilePropsetKeys, &ValidTilePropsetKeys};
  size_t total = 0;
  std::unordered_set<std::wstring> all;
  for (auto* set : sets) {
    total += set->size();
    all.insert(set->begin(), set->end());
  }
  // The union is as large as the sum of the sizes only if no key is in two sets. The sum is 12 + 2
  // + 1 + 2 + 4 = 21.
  EXPECT_EQ(all.size(), total);
  EXPECT_EQ(total, 21u);
  // A string key missing from all five sets would be one that no class answers.
  for (const std::wstring& key : SingleInputParamPropsetKeysWhoseInputParamIsString)
    EXPECT_EQ(all.count(key), 1u);
}

// The key sets are made from the classes' producer tables: each holds the
// keys its class answers, no more and no fewer.
TEST(NoxPropsetProvider, EachKeySetHoldsTheKeysItsClassAnswers) {
  using Keys = std::unordered_set<std::wstring>;
  const std::pair<const Keys*, Keys> table[] = {
      {&ValidMultiDimImgPropsetKeys,
       {L"EnabledChannelIdList", L"ImageChannelIdList", L"ChannelInfo", L"Axes", L"AxisInfo", L"ObjectiveLensInfo",
        L"XYStagePosition", L"AnalysisROIList", L"ImagingROIList", L"ImagingROIInfo", L"GroupName",
        L"CreationDateTime"}},
      {&ValidImgDocPropsetKeys, {L"SystemInfo", L"UserComment"}},
      {&ValidDeepZoomPyramidLevelPropsetKeys, {L"PixelLength"}},
      {&ValidMultiDimTilePropsetKeys, {L"AnalysisROIInfo", L"ImageSize"}},
      {&ValidTilePropsetKeys, {L"StimulationROIList", L"StimulationROIInfo", L"AxisPosition", L"JpegTables"}},
  };
  // Whole sets are compared, so both a missing key and an extra one fail the test. A new key needs
  // its entry in this table and in the total above.
  for (const auto& row : table)
    EXPECT_EQ(*row.first, row.second);
}

TEST(NoxPropsetProvider, ModelObjectsRefuseKeysThatAreNotTheirs) {
  fake::Document doc({fake::ImagePlan{}});
  CMultiDimImage& image = *doc.MultiDimImages().at(0);
  void* h = nullptr;
  // Each key used here is valid for another class, so the refusals show that an object checks its
  // own set and not the union.
  EXPECT_EQ(doc.NoxPropset(L"GroupName", nullptr, &h), AcResult::InvalidParameter);
  EXPECT_EQ(image.NoxPropset(L"SystemInfo", nullptr, &h), AcResult::InvalidParameter);
  EXPECT_EQ(image.DeepZoomPyramidLevels().at(0)->NoxPropset(L"ImageSize", nullptr, &h), AcResult::InvalidParameter);
}

TEST(AcResult, MapsTheRecordedKind) {
  const std::pair<int, int32_t> table[] = {{0, AcResult::Success},
                                           {ENOENT, AcResult::FileNotOpened},
                                           {ENOEXEC, AcResult::MetadataMissing},
                                           {EINVAL, AcResult::InvalidParameter},
                                           {EHOSTUNREACH, AcResult::ThumbnailCompressed},
                                           {ENOLCK, AcResult::NoCurrentTile},
                                           {ENOSYS, AcResult::NotImplemented},
                                           {ENODATA, AcResult::NoData},
                                           {EIO, AcResult::InternalFailure}};
  // `ZozResultToAC_ResultArr` accepts 0 as success and must leave `errno` as it was, so that the
  // kind can still be read after the mapping.
  for (const auto& row : table) {
    errno = row.first;
    EXPECT_EQ(ZozResultToAC_ResultArr(), row.second) << row.first;
    EXPECT_EQ(errno, row.first);
  }
  // `ZozResultToAC_Result` is for failures only: with no kind recorded it raises, where the
  // function above returns `Success`.
  errno = 0;
  EXPECT_NE(fake::InternalErrorOf([] { ZozResultToAC_Result(); }), "");
  errno = ENODATA;
  EXPECT_EQ(ZozResultToAC_Result(), AcResult::NoData);
}

}  // namespace
