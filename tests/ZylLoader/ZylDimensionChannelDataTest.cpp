// Z, T and L read from the first channel of their dimension tag, converted
// to micrometres, seconds and nanometres.
#include <gtest/gtest.h>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylDimensionsTestSupport.h"
#include "ZylLoader/ZylFormat.h"

namespace {
using namespace zyldimtest;
using testsupport::InternalErrorText;
using E = DimensionType::E;
// The first point of an axis that has no start.
constexpr double kUnsetStart = 4294967295.0;

// Expected both for a start and step in different units and for a Z start with no step at all,
// since an absent step has no units to match.
const std::wstring kUnitsDiffer = L"WARNING: unexpected: original z-start & z-step units differ!";
// The start value is part of the text, so this message fits only a case whose Z start is 5.
const std::wstring kZStepZero =
    L"Warning: Tag 'imgZStep' absent or has value '0' which is illogical for evenly spaced frames! Also imgZStart "
    L"is present with value=5.000000!";
const std::wstring kTStepZero =
    L"WARNING: imgTStep is 0! Considering that this consciously specifies that T dimension has frames unevenly "
    L"spaced in it...";

// Picks the start tag by kind; a kind other than Z or T gets the tag for L. Leaving out the value
// or the units gives an incomplete volume.
zylw::Field Start(E kind, std::optional<double> v, std::optional<std::wstring> u) {
  return ValueVolume(kind == DimensionType::Z ? 2012 : kind == DimensionType::T ? 2100 : 2039, v, u);
}
zylw::Field Step(E kind, std::optional<double> v, std::optional<std::wstring> u) {
  return ValueVolume(kind == DimensionType::Z ? 2013 : kind == DimensionType::T ? 2016 : 2040, v, u);
}

struct Case {
  const char* what;
  E kind;
  std::vector<zylw::Field> volumes;
  double first;
  double gap;
  // The complete list of expected messages, because the number of log entries is compared as well.
  std::vector<std::wstring> logged;
  bool raises = false;
};

std::vector<Case> Cases() {
  const E Z = DimensionType::Z, T = DimensionType::T, L = DimensionType::L;
  const std::wstring um = L"10^-6m^1", nm = L"10^-9m^1", ms = L"10^-3s^1", s = L"10^0s^1";
  // A step without a start is not treated alike for all kinds: Z and L drop it and keep the unset
  // start with gap 0, while T starts at 0 and keeps its step of 2. A start without a value counts
  // as 0, but a start whose units are absent or of another form raises.
  return {
      {"Z in micrometres", Z, {Start(Z, 5, um), Step(Z, 0.5, um)}, 5, 0.5, {}},
      {"Z in nanometres", Z, {Start(Z, 5000, nm), Step(Z, 500, nm)}, 5, 0.5, {}},
      {"Z with units that differ", Z, {Start(Z, 5000, nm), Step(Z, 0.5, um)}, 5, 0.5, {kUnitsDiffer}},
      {"Z without step", Z, {Start(Z, 5, um)}, 5, 0, {kUnitsDiffer, kZStepZero}},
      {"Z step without start",
       Z,
       {Step(Z, 0.5, um)},
       kUnsetStart,
       0,
       {L"Warning : Start and Unit's are absent for Dimensition Z but Step is Present"}},
      {"Z start without value", Z, {Start(Z, std::nullopt, um), Step(Z, 1, um)}, 0, 1, {}},
      {"Z start without units", Z, {Start(Z, 3, std::nullopt), Step(Z, 1, um)}, 0, 0, {}, true},
      {"Z start with units of another form", Z, {Start(Z, 3, L"m"), Step(Z, 1, um)}, 0, 0, {}, true},
      {"T in milliseconds", T, {Start(T, 0, ms), Step(T, 500, ms)}, 0, 0.5, {}},
      {"T step without start",
       T,
       {Step(T, 2, s)},
       0,
       2,
       {L"Warning : Start and Unit's are absent for Dimensition T but Step is Present"}},
      {"T with a zero step", T, {Start(T, 1, s), Step(T, 0, ms)}, 1, 0, {kTStepZero}},
      {"T without volumes", T, {}, kUnsetStart, 0, {}},
      {"L without step", L, {Start(L, 500, nm)}, 500, 0, {}},
      {"L in micrometres", L, {Start(L, 0.5, um), Step(L, 0.01, um)}, 500, 10, {}},
      {"L step without start",
       L,
       {Step(L, 1, nm)},
       kUnsetStart,
       0,
       {L"Warning : Start and Unit's are absent for Dimensition L but Step is Present"}},
  };
}

TEST(ZylDimensionChannelData, StartAndStepOfEachKind) {
  for (const Case& c : Cases()) {
    StackLayout layout;
    // The stored meaning code decides the kind: 1 for Z, 2 for T and 3 for L.
    const int32_t meaning = c.kind == DimensionType::Z ? 1 : c.kind == DimensionType::T ? 2 : 3;
    layout.dims = {Dim(Channel(meaning, c.volumes))};
    OpenedStack s = Open(layout);
    ASSERT_NE(s.image, nullptr) << c.what;
    CZylMetaDataForDimensionChannel& channel = *s.image->MetaData()->Dimensions()->at(0)->DimensionChannels()->at(0);
    // Capture starts after the stack is opened, so messages logged while opening do not upset the
    // entry count below.
    PAL_LogCapture log;
    CZylDimDataMap data;
    bool ok = false;
    const std::string raised = InternalErrorText([&] { ok = s.image->GetDimDataFromDimChannel(data, channel); });
    if (c.raises) {
      // A case that raises leaves nothing more to check, so its start and gap in the table are
      // mere fillers.
      EXPECT_NE(raised, "") << c.what;
      continue;
    }
    ASSERT_TRUE(ok) << c.what << raised;
    ASSERT_EQ(data.count(c.kind), 1u) << c.what;
    const CZylNonPixDimWithUnits_MetaData& record = data.at(c.kind);
    EXPECT_DOUBLE_EQ(record.FirstPoint(), c.first) << c.what;
    EXPECT_DOUBLE_EQ(record.GapBetweenPoints(), c.gap) << c.what;
    EXPECT_EQ(record.DimType(), c.kind) << c.what;
    // The channel supplies a start and a gap only; the list of points is filled later from the
    // frames.
    EXPECT_TRUE(record.Points.empty()) << c.what;
    for (const std::wstring& line : c.logged)
      EXPECT_EQ(log.Count(line), 1u) << c.what;
    // Together with the loop above this rules out extra messages: each expected line occurs once
    // and nothing else is logged.
    EXPECT_EQ(log.Entries().size(), c.logged.size()) << c.what;
  }
}

// Two Z dimensions are accepted by the walk with a warning. The record with start 2 and step 3
// wins over the one with start 1 and step 1, so the values are neither merged nor kept from the
// first.
TEST(ZylDimensionChannelData, ASecondDimensionOfAKindReplacesTheFirst) {
  StackLayout layout;
  layout.dims = {ZDim(1, 1), ZDim(2, 3)};
  OpenedStack s = Open(layout);
  ASSERT_NE(s.image, nullptr);
  PAL_LogCapture log;
  CZylDimDataMap data;
  ASSERT_TRUE(s.image->GetDimDataFromDimChannels(data));
  EXPECT_EQ(log.Count(L"Warning Z Dimention is already present"), 1u);
  EXPECT_DOUBLE_EQ(data.at(DimensionType::Z).FirstPoint(), 2.0);
  EXPECT_DOUBLE_EQ(data.at(DimensionType::Z).GapBetweenPoints(), 3.0);
}

TEST(ZylDimensionChannelData, ReMarkingAnEvenlySpacedRecord) {
  CZylNonPixDimWithUnits_MetaData record(0.0, 2.0, DimensionType::T);
  PAL_LogCapture log;
  // Re-marking sets the gap from 2 to 0, which is how a record shows that it is unevenly spaced.
  record.ReMarkAsUnevelySpaced();
  EXPECT_EQ(record.GapBetweenPoints(), 0.0);
  EXPECT_EQ(log.Count(L"Warning! found a coordinate absolute value for T even though this dimension was marked as "
                      L"evenly spaced! So now re-marking as being unevenly spaced..."),
            1u);
  // The call requires an evenly spaced record; with the gap already at 0 a second call raises.
  EXPECT_NE(InternalErrorText([&] { record.ReMarkAsUnevelySpaced(); }), "");
}

}  // namespace
