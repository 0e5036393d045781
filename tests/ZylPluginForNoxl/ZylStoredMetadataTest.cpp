// Metadata of written documents read through the shipped plug-in as the file
// means it: texts outside the Basic Multilingual Plane, a document time that
// no time stamp can hold (in a host process whatever its time zone), and an
// objective's working distance with and without its unit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylImageWriter.h"
#include "ZylVocabulary.h"
#include "ZylWriter.h"

namespace {
using namespace zylw;
using namespace zylvoc;

// Stacks of one grey channel of 1-micrometre pixels, each with a container
// of two 256 x 256 tiles beside the document. extraProps go into every
// stack's properties, the collection fields into the image collection.
struct SlidePlan {
  std::vector<zylimg::StackPlan> stacks;
  std::vector<Field> extraProps;
  std::vector<Field> collection;
};

zylimg::StackPlan GreyStack(uint32_t id) {
  zylimg::StackPlan stack;
  stack.id = id;
  stack.dimensions = {zylimg::Dimension({zylimg::DimChannel(4, std::wstring(L"Grey"))})};
  stack.pointsPerDim = {1};
  return stack;
}

void WriteSlide(const SlidePlan& plan, const std::string& path) {
  std::vector<Field> collection;
  for (const zylimg::StackPlan& stack : plan.stacks) {
    Volume volume = zylimg::StackVolume(stack);
    for (Field& field : volume.children) {
      if (field.tag != kStackProps)
        continue;
      field.nested.at(0).Add(Doubles(2019, {1.0, 1.0}, 11)).Add(zylw::Text(2020, L"10^-6m^1"));
      for (const Field& extra : plan.extraProps)
        field.nested.at(0).Add(extra);
    }
    collection.push_back(Stack(stack.id, volume));
  }
  for (const Field& field : plan.collection)
    collection.push_back(field);
  TiffDirectory first;
  first.width = 4;
  first.height = 2;
  first.blocks = {"abcdefgh"};
  zylimg::DocumentWith(collection, {first}).Write(path);
  kbtwriter::Native kbt;
  kbt.records.push_back({{0, 0, 0, 0}, std::string(256 * 256, 'a')});
  kbt.records.push_back({{1, 0, 0, 0}, std::string(256 * 256, 'b')});
  for (const zylimg::StackPlan& stack : plan.stacks)
    zylsample::WriteContainer(path, stack.id, kbt);
}

// The document opened as a host opens it; closed with the object.
class Opened {
public:
  explicit Opened(const SlidePlan& plan) {
    WriteSlide(plan, path_);
    const std::wstring wide = ToWide(path_);
    EXPECT_EQ(p.Open(wide.c_str(), 0, &doc_), AcResult::Success);
  }
  ~Opened() {
    if (doc_ != nullptr) {
      EXPECT_EQ(p.Close(doc_), AcResult::Success);
    }
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  const std::string& Path() const { return path_; }
  // Area 0 of level 0 of a group.
  void* Area(int32_t group) {
    void* g = nullptr;
    EXPECT_EQ(p.GetGroup(doc_, group, &g), AcResult::Success);
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(g, 0, 0, &area), AcResult::Success);
    return area;
  }
  // The one text of a field of an area's set.
  std::wstring Text(void* area, const wchar_t* key, const wchar_t* field) {
    void* set = nullptr;
    EXPECT_EQ(p.GetAreaProperty(area, key, nullptr, &set), AcResult::Success) << key;
    const std::vector<tagAC_VALUE> values = Values(set, field, p);
    if (values.size() != 1 || values[0].type != AC_VT_STRING || values[0].value.text == nullptr)
      return L"<no text>";
    return values[0].value.text;
  }

  Plugin& p = ShippedPlugin();

private:
  testsupport::TempDir dir_;
  std::string path_ = dir_.File("slide.zyl");
  void* doc_ = nullptr;
};

// The document's property set with its note, and its time when given.
Field DocumentProperties(const std::u16string& note, std::optional<int64_t> seconds = std::nullopt) {
  Volume set;
  set.Add(TextUnits(13, note));
  if (seconds)
    set.Add(Int64(14, *seconds));
  return Vol(kImgCollProps, Volume().Add(Vol(kImgDocPropSet, set)));
}

std::wstring AsStored(const std::u16string& units) {
  std::wstring wide;
  for (char16_t unit : units)
    wide.push_back(static_cast<wchar_t>(unit));
  return wide;
}

// A stored pair is one character on this platform, its code point; a lone
// surrogate, or two in the wrong order, stay as stored.
TEST(ZylStoredTexts, ASurrogatePairIsOneCharacterALoneSurrogateStays) {
  struct Case {
    const char* name;
    std::u16string stored;
    std::wstring wide;
  } cases[] = {
      {"pair", {u'A', 0xD83D, 0xDE00, u'B'}, L"A\U0001F600B"},
      {"two pairs", {0xD835, 0xDC9C, 0xDBFF, 0xDFFF}, L"\U0001D49C\U0010FFFF"},
      {"lone high", {u'A', 0xD83D, u'B'}, {L'A', 0xD83D, L'B'}},
      {"lone low", {0xDE00, u'A'}, {0xDE00, L'A'}},
      {"high at the end", {u'A', 0xD83D}, {L'A', 0xD83D}},
      {"reversed", {0xDE00, 0xD83D}, {0xDE00, 0xD83D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlidePlan plan;
    plan.stacks = {GreyStack(zylsample::kStackId)};
    plan.stacks[0].name = AsStored(c.stored);
    plan.collection = {DocumentProperties(c.stored)};
    Opened opened(plan);
    void* area = opened.Area(0);
    EXPECT_EQ(opened.Text(area, L"GroupName", L"name"), c.wide);
    EXPECT_EQ(opened.Text(area, L"UserComment", L"comment"), c.wide);
  }
}

// What the command-line host prints on standard output for a document, run
// in a process of its own with TZ as given, so that its first breakdown of
// a time is the document's.
std::string StandInOutput(const std::string& tz, const std::string& document) {
  int status = -1;
  const std::string command =
      "TZ='" + tz + "' " + ZYL_HOST_STAND_IN + " " + ZYL_SHIPPED_PLUGIN + " '" + document + "' 2>/dev/null";
  return RunStandIn(command, status);
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// 10000-01-01T00:00:00 UTC: its year has five digits. Each image asks the
// document's time and fails as an internal error, never as a file not
// found, whatever the C library looked up for the zone.
TEST(ZylStoredTimes, AYear10000DocumentTimeFailsAlikeForEveryImageInEveryZone) {
  testsupport::TempDir dir;
  SlidePlan plan;
  plan.stacks = {GreyStack(1), GreyStack(2)};
  plan.collection = {DocumentProperties(u"note", 253402300800)};
  const std::string document = dir.File("slide.zyl");
  WriteSlide(plan, document);
  for (const char* tz : {"XST-5:30", "UTC", "EST5EDT,M3.2.0,M11.1.0", ""}) {
    SCOPED_TRACE(tz);
    const std::string output = StandInOutput(tz, document);
    EXPECT_EQ(Occurrences(output, "groups: 2"), 1u) << output;
    EXPECT_EQ(Occurrences(output, "property set CreationDateTime: result 8"), 2u) << output;
  }
}

// A working distance in the unit stored with it, in millimetres. Without a
// unit text only 0 and NaN pass; any other value fails the set (result 8),
// as a stage coordinate with a value and no unit does.
TEST(ZylStoredLens, AWorkingDistanceWithoutItsUnitIsNotReplaced) {
  constexpr uint32_t kObjName = 120063;
  constexpr uint32_t kObjWorkingDistance = 120062;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<double> value;
    std::optional<std::wstring> unit;
    int32_t result;
    double wd;
  } cases[] = {
      {"millimetres", 2.0, L"10^-3m^1", AcResult::Success, 2.0},
      {"micrometres", 170.0, L"10^-6m^1", AcResult::Success, 0.17},
      {"no unit text", 2.0, std::nullopt, AcResult::InternalFailure, 0.0},
      {"an empty unit text", 2.0, L"", AcResult::InternalFailure, 0.0},
      {"a negative value without unit", -2.0, std::nullopt, AcResult::InternalFailure, 0.0},
      {"0 without unit", 0.0, std::nullopt, AcResult::Success, 0.0},
      {"NaN without unit", nan, std::nullopt, AcResult::Success, nan},
      {"no value, no unit", std::nullopt, std::nullopt, AcResult::Success, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Volume distance;
    if (c.value)
      distance.Add(Double(kValue, *c.value));
    if (c.unit)
      distance.Add(zylw::Text(kUnit, *c.unit));
    Volume revolver;
    revolver.Add(zylw::Text(kObjName, L"UPLSAPO 20X")).Add(Vol(kObjWorkingDistance, distance));
    SlidePlan plan;
    plan.stacks = {GreyStack(zylsample::kStackId)};
    plan.extraProps = {Vol(kOpticalPath, Volume().Add(Device(0, kRevolver, revolver)))};
    Opened opened(plan);
    void* area = opened.Area(0);
    for (int request = 0; request < 2; ++request) {
      void* set = nullptr;
      ASSERT_EQ(opened.p.GetAreaProperty(area, L"ObjectiveLensInfo", nullptr, &set), c.result);
      if (c.result != AcResult::Success)
        continue;
      const std::vector<tagAC_VALUE> wd = Values(set, L"wd", opened.p);
      ASSERT_EQ(wd.size(), 1u);
      ASSERT_EQ(wd[0].type, AC_VT_DOUBLE);
      if (std::isnan(c.wd))
        EXPECT_TRUE(std::isnan(wd[0].value.real));
      else
        EXPECT_DOUBLE_EQ(wd[0].value.real, c.wd);
      EXPECT_EQ(opened.Text(area, L"ObjectiveLensInfo", L"name"), L"UPLSAPO 20X");
    }
  }
}

}  // namespace
