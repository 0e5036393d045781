// The walk over a stack's dimension tags, the kind lists it leaves and the
// point counts of tag 2003 in their compact and positional layouts.
#include <gtest/gtest.h>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylDimensionsTestSupport.h"

namespace {
using namespace zyldimtest;
using testsupport::InternalErrorText;
using E = DimensionType::E;
constexpr E Z = DimensionType::Z, T = DimensionType::T, L = DimensionType::L, C = DimensionType::C,
            D = DimensionType::Dummy;

// Start and step are both given in nanometres, the unit L is reported in, so the numbers need no
// conversion.
zylw::Field LDim(double start, double step) {
  return Dim(Channel(3, {ValueVolume(2039, start, L"10^-9m^1"), ValueVolume(2040, step, L"10^-9m^1")}));
}

// Writes a list of kinds as short text, with 7 for a dummy, so that order and repeats show in one
// comparison: Z, dummy, T becomes "Z7T".
std::string Kinds(const std::vector<E>& kinds) {
  std::string text;
  for (E kind : kinds)
    text += kind == D ? "7" : DimensionTypeToString(kind);
  return text;
}

// Entries come out in the order of the map's keys, not of the tags, each followed by a space, as
// in "Z5 T3 ".
std::string Table(const std::map<E, unsigned int>& table) {
  std::string text;
  for (auto& entry : table)
    text += std::string(DimensionTypeToString(entry.first)) + std::to_string(entry.second) + " ";
  return text;
}

TEST(ZylDimensionWalk, KindListsFollowTheStoredOrderAndTheFirstChannelsMeaning) {
  StackLayout layout;
  // Five tags, of which the dummy has no channels. That leaves four kinds in the plain list, and
  // three records, as C has its place in the lists but no start and step record.
  layout.dims = {ZDim(0, 1), DummyDim(), CDim(2), TDim(0, 1), LDim(400, 10)};
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr) << s.opened.internalError;
  // The kind list and the tag count are products of the walk; asking for them before it raises
  // instead of giving an empty answer.
  EXPECT_NE(InternalErrorText([&] { s.image->ExistenceAndIdxOfZylZtlcDims(); }), "");
  EXPECT_NE(InternalErrorText([&] { s.image->NumOfImgDimMeaningTags(); }), "");

  CZylDimDataMap data;
  PAL_LogCapture log;
  ASSERT_TRUE(s.image->GetDimDataFromDimChannels(data));
  EXPECT_EQ(Kinds(s.image->ExistenceAndIdxOfZylZtlcDims()), "ZCTL");
  EXPECT_EQ(Kinds(s.image->ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims()), "Z7CTL");
  EXPECT_EQ(s.image->NumOfImgDimMeaningTags(), 4u);
  EXPECT_EQ(data.size(), 3u);
  EXPECT_EQ(log.Count(L"Warning: encountered a 2007 tag with no 2008 child tags!"), 1u);

  // A second walk starts afresh.
  data.clear();
  ASSERT_TRUE(s.image->GetDimDataFromDimChannels(data));
  // The lists are rebuilt rather than appended to, otherwise this would read "Z7CTLZ7CTL".
  EXPECT_EQ(Kinds(s.image->ExistenceAndIdxOfZylZtlcDimsIncludingDummyDims()), "Z7CTL");
}

TEST(ZylDimensionWalk, AStackWithoutDimensionTagsHasOnlyXAndY) {
  StackLayout layout;
  // The count list is present but empty, which is a different case from an absent tag 2003.
  layout.counts = std::vector<uint32_t>{};
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr) << s.opened.internalError;
  Derived d;
  Derive(*s.image, d);
  ASSERT_TRUE(d.ok) << d.internalError;
  EXPECT_EQ(d.dims.size(), 2u);
  EXPECT_NE(d[DimensionType::X], nullptr);
  EXPECT_NE(d[DimensionType::Y], nullptr);
  // Zero is a valid answer after a walk that found nothing, whereas the same question before a
  // walk raises.
  EXPECT_EQ(s.image->NumOfImgDimMeaningTags(), 0u);
  EXPECT_TRUE(s.image->ExistenceAndIdxOfZylZtlcDims().empty());
}

// How each dimension's channels decide its kind.
TEST(ZylDimensionWalk, MeaningsOfTheChannels) {
  // A channel name stands in for a missing meaning: a first channel with a name but no meaning
  // makes the dimension C.
  const zylw::Field name = zylw::Text(zylvoc::kChannelName, L"n");
  struct Case {
    const char* what;
    std::vector<zylw::Volume> channels;
    const char* kinds;  // "" for an internal error, "!" for ENOEXEC
  } cases[] = {
      {"a name without meaning is C", {Channel(std::nullopt, {name})}, "C"},
      {"later channels agree or say nothing", {Channel(std::nullopt, {name}), Channel(4), Channel(std::nullopt)}, "C"},
      {"a later channel with another meaning", {Channel(std::nullopt, {name}), Channel(1)}, ""},
      {"meaning 0", {Channel(0)}, ""},
      {"meaning 5", {Channel(5)}, ""},
      {"neither meaning nor name", {Channel(std::nullopt), Channel(1)}, "!"},
  };
  // The first channel settles the kind, and later ones may repeat it or stay silent. C followed by
  // meaning 1 is a contradiction and raises, as do the codes 0 and 5. A first channel with neither
  // meaning nor name is a plain failure, even if the next one has a meaning.
  for (auto& c : cases) {
    StackLayout layout;
    layout.dims = {Dim(c.channels)};
    OpenedStack s = Open(layout);
    ASSERT_NE(s.image, nullptr) << c.what;
    CZylDimDataMap data;
    bool ok = false;
    // Cleared for each case, so that ENOEXEC can only come from this walk.
    errno = 0;
    const std::string raised = InternalErrorText([&] { ok = s.image->GetDimDataFromDimChannels(data); });
    const std::string kinds = c.kinds;
    if (kinds.empty()) {
      EXPECT_NE(raised, "") << c.what;
    } else if (kinds == "!") {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_EQ(errno, ENOEXEC) << c.what;
      // A failed walk leaves no usable kind list; asking for it raises just as it does before any
      // walk.
      EXPECT_NE(InternalErrorText([&] { s.image->ExistenceAndIdxOfZylZtlcDims(); }), "") << c.what;
    } else {
      ASSERT_TRUE(ok) << c.what << raised;
      EXPECT_EQ(Kinds(s.image->ExistenceAndIdxOfZylZtlcDims()), kinds) << c.what;
    }
  }
}

// Tag 2003 under the dimension tags given as kinds ("Z7T": Z, dummy, T).
TEST(ZylDimensionPointCounts, CompactAndPositionalLayouts) {
  struct Case {
    const char* tags;
    std::vector<uint32_t> counts;
    const char* table;  // "" for an internal error
    const char* dummyMap;
    // Set only where the compact layout is used although there are dummy tags.
    bool strange;
  } cases[] = {
      {"Z7T", {5, 1, 3}, "Z5 T3 ", "Z7T", false},
      {"Z7T", {5, 3}, "Z5 T3 ", "ZT", true},
      {"Z7T", {5, 2, 3}, "", "", false},
      {"Z7T", {5, 1, 3, 1}, "Z5 T3 ", "Z7T7", false},
      {"Z7T", {5, 1, 3, 2}, "", "", false},
      {"ZTL", {5, 3}, "", "", false},
      {"77", {1, 1}, " ", "77", false},
      {"77", {1, 2}, "", "", false},
      {"ZZ", {2, 3}, "", "", false},
      {"Z", {}, "", "", false},
      {"7Z", {1, 4}, "Z4 ", "7Z", false},
  };
  // "ZTL" with two counts has too few even for the compact layout, "Z" has none, and "ZZ" would
  // need two entries for one kind in the table; all three raise.
  for (auto& c : cases) {
    StackLayout layout;
    for (const char* k = c.tags; *k; ++k)
      layout.dims.push_back(*k == 'Z' ? ZDim(0, 1) : *k == 'T' ? TDim(0, 1) : *k == 'L' ? LDim(1, 1) : DummyDim());
    layout.counts = c.counts;
    OpenedStack s = Open(layout);
    ASSERT_NE(s.image, nullptr) << c.tags;
    CZylDimDataMap data;
    // The walk has to come first, since the counts are matched against the kind lists it leaves.
    // Two Z tags still pass here and fail only at the counts.
    ASSERT_TRUE(s.image->GetDimDataFromDimChannels(data)) << c.tags;
    PAL_LogCapture log;
    std::map<E, unsigned int> table;
    const std::string raised = InternalErrorText([&] { table = s.image->NumOfPointsPerDimWithoutDummyEles(); });
    const std::string expected = c.table;
    if (expected.empty()) {
      EXPECT_NE(raised, "") << c.tags << " " << c.counts.size();
      continue;
    }
    ASSERT_EQ(raised, "") << c.tags;
    // A single space in the table column stands for a result without entries, because the empty
    // string already means an internal error.
    EXPECT_EQ(" " + Table(table), " " + std::string(expected == " " ? "" : c.table)) << c.tags;
    EXPECT_EQ(Kinds(s.image->DumminessOfNumOfPointsPerDim()), c.dummyMap) << c.tags;
    // The text names 3 tags and 2 counts, so it can match only the compact "Z7T" case.
    EXPECT_EQ(log.Count(L"STRANGE!!! numOf2007tags=3, numOfPointsPerDim.Size=2!!!"), c.strange ? 1u : 0u) << c.tags;
  }
}

// Without tag 2003 only a stack with no dimension of its own has its
// counts: none. Either way the table and the dummy map stay empty.
TEST(ZylDimensionPointCounts, AnAbsentTag2003FailsWithENOEXECAndLeavesTheTableEmpty) {
  // The second value is the expected errno. A Z without counts is an error, while no tags, or
  // dummies alone, need none and leave errno at 0.
  const std::pair<const char*, int> cases[] = {{"Z", ENOEXEC}, {"", 0}, {"7", 0}, {"77", 0}};
  for (const auto& [tags, kind] : cases) {
    StackLayout layout;
    for (const char* k = tags; *k; ++k)
      layout.dims.push_back(*k == 'Z' ? ZDim(0, 1) : DummyDim());
    OpenedStack s = Open(layout);
    ASSERT_NE(s.image, nullptr) << tags;
    CZylDimDataMap data;
    ASSERT_TRUE(s.image->GetDimDataFromDimChannels(data)) << tags;
    // Asked twice, because the second answer must repeat the first, errno included; errno is
    // cleared before each call so that the second has to set it again.
    for (int call = 0; call < 2; ++call) {
      errno = 0;
      EXPECT_TRUE(s.image->NumOfPointsPerDimWithoutDummyEles().empty()) << tags;
      EXPECT_EQ(errno, kind) << tags;
      EXPECT_TRUE(s.image->DumminessOfNumOfPointsPerDim().empty()) << tags;
    }
  }
}

TEST(ZylDimensionDerivation, MissingImagePropertiesFailWithoutAKind) {
  StackLayout layout;
  // Removes the property volume as a whole, not just single fields such as the scale.
  layout.props.reset();
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr) << s.opened.internalError;
  PAL_LogCapture log;
  Derived d;
  Derive(*s.image, d);
  EXPECT_FALSE(d.ok);
  // The failure shows only in the false result and the log, so a caller cannot rely on errno here.
  EXPECT_EQ(d.error, 0);
  EXPECT_TRUE(d.dims.empty());
  EXPECT_EQ(log.Count(L"Missing mandatory tag 2001\\2005 (MultiDimImgProps)!!!"), 1u);
}

// An internal error on the way leaves no partial map behind, and the whole
// model answers with an empty one until the document is mended.
TEST(ZylDimensionDerivation, AnInternalErrorLeavesNoDimensionsBehind) {
  StackLayout layout;
  // Two Z dimensions get past the walk with a warning, then raise when the counts need one entry
  // per kind. The four frames match 2 x 2, so the frame count is not what fails.
  layout.dims = {ZDim(0, 1), ZDim(0, 1)};
  layout.counts = std::vector<uint32_t>{2, 2};
  layout.frames.assign(4, std::vector<zylw::Field>{});
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr);
  PAL_LogCapture log;
  Derived d;
  Derive(*s.image, d);
  EXPECT_NE(d.internalError, "");
  EXPECT_TRUE(d.dims.empty());
  EXPECT_EQ(log.Count(L"Warning Z Dimention is already present"), 1u);
  EXPECT_NE(InternalErrorText([&] { s.image->Dimensions(); }), "");
  // Asked again because a first failure must not leave a result behind that the second call would
  // return as valid.
  EXPECT_NE(InternalErrorText([&] { s.image->Dimensions(); }), "");
}

TEST(ZylDimensionDerivation, FinalStepGivesEachKindItsCount) {
  StackLayout layout;
  layout.dims = {ZDim(1, 0.5), DummyDim(), TDim(0, 2), CDim(2)};
  layout.counts = std::vector<uint32_t>{3, 1, 4, 2};
  // One frame per combination: 3 x 4 x 2 = 24, with the dummy's count of 1 changing nothing.
  layout.frames.assign(24, std::vector<zylw::Field>{});
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr);
  Derived d;
  Derive(*s.image, d);
  ASSERT_TRUE(d.ok) << d.internalError;
  // X, Y, Z and T. The C tag takes part in the counts, but this step makes no dimension for it.
  ASSERT_EQ(d.dims.size(), 4u);
  EXPECT_EQ(d[Z]->NumOfPoints(), 3u);
  EXPECT_EQ(d[T]->NumOfPoints(), 4u);
  EXPECT_DOUBLE_EQ(d[Z]->FirstPoint(), 1.0);
  EXPECT_DOUBLE_EQ(d[Z]->GapBetweenPoints(), 0.5);
  // Start 0, step 2 and 4 points put the last one at 0 + 3 x 2 = 6. The count must come from the T
  // entry: the dummy's 1 would give 0.
  EXPECT_DOUBLE_EQ(d[T]->LastPoint(), 6.0);
  EXPECT_EQ(d[L], nullptr);
}

}  // namespace

namespace {
// Through the model: X and Y count the image's pixels, C and P are added by
// the base, Z keeps its points.
TEST(ZylDimensionDerivation, TheModelsDimensionsOfAStackHeldInTheDocument) {
  StackLayout layout;
  layout.storage = Storage::Document;
  layout.dims = {ZDim(0, 2), CDim(2)};
  layout.counts = std::vector<uint32_t>{3, 2};
  // Held in the document, the stack needs a frame for every channel too, so 3 x 2 = 6.
  layout.frames.assign(6, std::vector<zylw::Field>{});
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr);
  CDimensionMap* dims = nullptr;
  const std::string raised = InternalErrorText([&] { dims = &s.image->Dimensions(); });
  ASSERT_EQ(raised, "");
  // X, Y, Z, C and P. Compared with the derivation alone, C now appears with its count of 2.
  ASSERT_EQ(dims->size(), 5u);
  EXPECT_EQ(dims->at(DimensionType::Z)->NumOfPoints(), 3u);
  EXPECT_EQ(dims->at(DimensionType::C)->NumOfPoints(), 2u);
  // The derivation gives X and Y only their gap and units; their counts here are the image's width
  // and height in pixels.
  EXPECT_EQ(dims->at(DimensionType::X)->NumOfPoints(), 64u);
  EXPECT_EQ(dims->at(DimensionType::Y)->NumOfPoints(), 32u);
  EXPECT_DOUBLE_EQ(dims->at(DimensionType::Y)->GapBetweenPoints(), 0.25);
}
}  // namespace
