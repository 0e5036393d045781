// Stacks that are no images, and stacks whose storage a damaged file lost,
// as a host sees them through the shipped plug-in.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylImageWriter.h"

namespace {

using namespace zylw;

constexpr int32_t kStrict = 0;
constexpr int32_t kLenient = AC_MODE_LENIENT;

// Stack 1, whose frame 0 holds exactly the fields, beside stack 5, a sound
// stack of 32 x 24 pixels in directory 1 of the document.
Document BesideASoundStack(const std::vector<Field>& frame0) {
  zylimg::StackPlan underTest;
  underTest.id = 1;
  underTest.frames[0].storage = zylimg::Storage::Nothing;
  underTest.frames[0].fields = frame0;
  zylimg::StackPlan sound;
  sound.id = 5;
  sound.name = L"Sound";
  sound.frames[0].storage = zylimg::Storage::Tiff;
  sound.frames[0].boundary = {0, 0, 32, 24};
  std::vector<TiffDirectory> directories(2);
  directories[0].width = 4;
  directories[0].height = 2;
  directories[1].width = 32;
  directories[1].height = 24;
  return zylimg::DocumentWith({zylimg::StackField(underTest), zylimg::StackField(sound)}, directories);
}

// The exported text of the last internal error (a std::string, so its
// symbol carries the library's ABI tag).
const std::string& LastInternalError(Plugin& p) {
  void* symbol = p.Symbol("_Z6ErrMsgB5cxx11");
  static const std::string kNone = "(no ErrMsg export)";
  return symbol != nullptr ? *static_cast<std::string*>(symbol) : kNone;
}

// A strict host is told the file is damaged (25) on every request rather
// than shown one group fewer; a lenient one gets the sound stack alone.
TEST(ZylStacksThroughThePlugin, AStackWhoseFirstFrameNamesNoStorage) {
  Plugin& p = ShippedPlugin();
  const struct {
    const char* what;
    std::vector<Field> frame0;
    bool damaged;
  } cases[] = {
      {"its Kbt file volume cannot be read", {zylimg::DamagedKbtFile()}, true},
      {"it names no storage at all", {}, true},
      {"it holds vector graphics only", {Extended(2017, kExtVectorGraphics, "vector")}, false},
  };
  for (const auto& c : cases) {
    for (int32_t mode : {kStrict, kLenient}) {
      SCOPED_TRACE(std::string(c.what) + (mode == kStrict ? ", strict" : ", lenient"));
      testsupport::TempDir dir;
      const std::string path = dir.File("slide.zyl");
      BesideASoundStack(c.frame0).Write(path);
      const std::wstring wide = ToWide(path);
      void* doc = nullptr;
      ASSERT_EQ(p.Open(wide.c_str(), mode, &doc), AcResult::Success);
      int32_t groups = -1;
      void* group = nullptr;
      if (c.damaged && mode == kStrict) {
        for (int request = 0; request < 2; ++request) {
          EXPECT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::MetadataMissing);
          EXPECT_EQ(LastInternalError(p),
                    "Error: the first frame of stack 'stackID 1, Stack' names no storage for its pixels!");
          EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::MetadataMissing);
        }
      } else {
        ASSERT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::Success);
        EXPECT_EQ(groups, 1);
        ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
        tagAC_RECT rect{};
        ASSERT_EQ(p.GetLevelImageSize(group, 0, &rect), AcResult::Success);
        EXPECT_EQ(rect.width, 32u) << "the group is the sound stack";
        EXPECT_EQ(rect.height, 24u);
        EXPECT_EQ(p.GetGroup(doc, 1, &group), AcResult::InvalidParameter);
      }
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
  }
}

// Two stacks of the same ID, each a sound stack in directory 1 of the
// document: a strict host is told the file is damaged (25) on every request;
// a lenient one is given the document without images, as before.
TEST(ZylStacksThroughThePlugin, TwoStacksOfOneId) {
  Plugin& p = ShippedPlugin();
  std::vector<Field> stacks;
  for (const wchar_t* name : {L"First", L"Second"}) {
    zylimg::StackPlan stack;
    stack.id = 5;
    stack.name = name;
    stack.frames[0].storage = zylimg::Storage::Tiff;
    stack.frames[0].boundary = {0, 0, 32, 24};
    stacks.push_back(zylimg::StackField(stack));
  }
  std::vector<TiffDirectory> directories(2);
  directories[0].width = 4;
  directories[0].height = 2;
  directories[1].width = 32;
  directories[1].height = 24;
  for (int32_t mode : {kStrict, kLenient}) {
    SCOPED_TRACE(mode == kStrict ? "strict" : "lenient");
    testsupport::TempDir dir;
    const std::string path = dir.File("slide.zyl");
    zylimg::DocumentWith(stacks, directories).Write(path);
    const std::wstring wide = ToWide(path);
    void* doc = nullptr;
    ASSERT_EQ(p.Open(wide.c_str(), mode, &doc), AcResult::Success);
    for (int request = 0; request < 2; ++request) {
      int32_t groups = -1;
      void* group = nullptr;
      if (mode == kStrict) {
        EXPECT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::MetadataMissing);
        EXPECT_EQ(LastInternalError(p), "Error: Duplicate multidim image ID 5!");
        EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::MetadataMissing);
      } else {
        EXPECT_EQ(p.GetNumOfGroups(doc, &groups), AcResult::Success);
        EXPECT_EQ(groups, 0);
        EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::InvalidParameter);
      }
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

// A stack of one grey channel whose pixels are in a container of two
// 256 x 256 tiles, the channel counted by tag 2003 or not.
void WriteGreyKbtStack(const std::string& path, bool withPointCounts) {
  zylimg::StackPlan stack;
  stack.id = zylsample::kStackId;
  stack.dimensions = {zylimg::Dimension({zylimg::DimChannel(4, std::wstring(L"Grey"))})};
  if (withPointCounts)
    stack.pointsPerDim = {1};
  TiffDirectory first;
  first.width = 4;
  first.height = 2;
  zylimg::DocumentWith({zylimg::StackField(stack)}, {first}).Write(path);
  kbtwriter::Native kbt;
  kbt.records.push_back({{0, 0, 0, 0}, std::string(256 * 256, 'a')});
  kbt.records.push_back({{1, 0, 0, 0}, std::string(256 * 256, 'b')});
  zylsample::WriteContainer(path, zylsample::kStackId, kbt);
}

// The channel axis cannot be found in a container's records without the
// point counts that place it: the document is damaged (25), on every
// request and in either mode, not an internal failure of the reader.
TEST(ZylStacksThroughThePlugin, AChannelAxisWithoutPointCountsIsMissingMetadata) {
  Plugin& p = ShippedPlugin();
  for (const bool withPointCounts : {true, false}) {
    for (int32_t mode : {kStrict, kLenient}) {
      SCOPED_TRACE(std::string(withPointCounts ? "with tag 2003" : "without tag 2003") +
                   (mode == kStrict ? ", strict" : ", lenient"));
      testsupport::TempDir dir;
      const std::string path = dir.File("slide.zyl");
      WriteGreyKbtStack(path, withPointCounts);
      const std::wstring wide = ToWide(path);
      void* doc = nullptr;
      ASSERT_EQ(p.Open(wide.c_str(), mode, &doc), AcResult::Success);
      void* group = nullptr;
      ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
      for (int request = 0; request < 2; ++request) {
        int32_t levels = -1, areas = -1;
        EXPECT_EQ(p.GetNumOfLevels(group, &levels), withPointCounts ? AcResult::Success : AcResult::MetadataMissing);
        EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), withPointCounts ? AcResult::Success : AcResult::MetadataMissing);
        if (withPointCounts) {
          EXPECT_EQ(levels, 1);
          EXPECT_EQ(areas, 2);
        }
      }
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
  }
}

}  // namespace
