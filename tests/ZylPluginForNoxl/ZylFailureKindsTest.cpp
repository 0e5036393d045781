// A request's result names what is wrong with the file, through the shipped
// plug-in, whatever the steps on the way decide or look up: a step that
// succeeds leaves the kind an earlier step of the same request recorded.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "TestSupport.h"
#include "ZylStackDocument.h"

namespace {

using namespace zylframes;

// A stack held in the document's directories whose axis has no point
// counts (no tag 2003): its frames cannot be matched to the axis, and the
// document is damaged (25). The axes are derived before the stack's
// storage is decided, and deciding it on the way (no container: the
// document's own directories) must not clear the kind the derivation
// recorded.
TEST(ZylFailureKinds, AStackHeldInTheDocumentWhoseAxisHasNoPointCountsIsDamaged) {
  Plugin& p = ShippedPlugin();
  const std::pair<const char*, Field> axes[] = {{"Z", ZAxis()}, {"T", TAxis()}, {"C", CAxis(2)}};
  const std::pair<const char*, std::function<int32_t(void* group)>> requests[] = {
      {"levels",
       [&p](void* group) {
         int32_t levels = -1;
         return p.GetNumOfLevels(group, &levels);
       }},
      {"level size",
       [&p](void* group) {
         tagAC_RECT rect{};
         return p.GetLevelImageSize(group, 0, &rect);
       }},
      {"areas",
       [&p](void* group) {
         int32_t areas = -1;
         return p.GetNumOfArea(group, 0, &areas);
       }},
      {"area",
       [&p](void* group) {
         void* area = nullptr;
         return p.GetArea(group, 0, 0, &area);
       }},
  };
  TiffDirectory directory;
  directory.width = 8;
  directory.height = 4;
  directory.blocks = {std::string(32, 'a')};
  for (const auto& axis : axes) {
    SCOPED_TRACE(axis.first);
    Stack stack;
    stack.dimensions = {axis.second};
    stack.frames = {DocumentFrame(1, 8, 4), DocumentFrame(2, 8, 4), DocumentFrame(1, 8, 4)};
    testsupport::TempDir dir;
    const std::string path = dir.File("slide.zyl");
    StackDocument(stack, {SmallDirectory(), directory, directory}).Write(path);
    const std::wstring wide = ToWide(path);
    for (const auto& request : requests) {
      SCOPED_TRACE(request.first);
      void* doc = nullptr;
      ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
      void* group = nullptr;
      ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
      EXPECT_EQ(request.second(group), AcResult::MetadataMissing);
      EXPECT_EQ(request.second(group), AcResult::MetadataMissing);
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
  }
}

}  // namespace
