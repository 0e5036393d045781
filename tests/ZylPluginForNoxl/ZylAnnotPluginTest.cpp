// Regions of interest, objective lens and channel format of the sample
// document, read through the shipped plug-in as a host reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "TestSupport.h"
#include "ZylWriter.h"

namespace {

// Each test gets its own copy of the sample, opened down to the first area of its first group.
// Only the document is closed at the end; the group and area handles have no closing call here.
class SampleThroughThePlugin : public ::testing::Test {
protected:
  // ASSERT is used so that a step that fails keeps the test body from running with null handles.
  void SetUp() override {
    path = dir.File("sample.zyl");
    zylsample::Write(path);
    wide = ToWide(path);
    ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  }
  void TearDown() override { EXPECT_EQ(p.Close(doc), AcResult::Success); }

  Plugin& p = ShippedPlugin();
  // As a member it outlives TearDown, so the document is closed before the directory is destroyed.
  testsupport::TempDir dir;
  std::string path;
  std::wstring wide;
  void* doc = nullptr;
  void* group = nullptr;
  void* area = nullptr;
};

TEST_F(SampleThroughThePlugin, TheMeasuredRectangleIsTheImagesRegion) {
  void* list = nullptr;
  ASSERT_EQ(p.GetAreaProperty(area, L"AnalysisROIList", nullptr, &list), AcResult::Success);
  const std::vector<tagAC_VALUE> ids = Values(list, L"id", p);
  ASSERT_EQ(ids.size(), 1u);
  ASSERT_EQ(ids[0].type, AC_VT_STRING);
  // This ID is what the host passes back as "roiId" to ask for the details below.
  EXPECT_EQ(std::wstring(ids[0].value.text), L"0");
  // Asked again, the same region (read once from its blob).
  void* again = nullptr;
  ASSERT_EQ(p.GetAreaProperty(area, L"AnalysisROIList", nullptr, &again), AcResult::Success);
  EXPECT_EQ(Values(again, L"id", p).size(), 1u);

  OneParam id(L"roiId", L"0");
  void* info = nullptr;
  ASSERT_EQ(p.GetAreaProperty(area, L"AnalysisROIInfo", &id.list, &info), AcResult::Success);
  EXPECT_EQ(std::wstring(Values(info, L"name", p).at(0).value.text), L"ROI 0");
  EXPECT_EQ(std::wstring(Values(info, L"type", p).at(0).value.text), L"CLIP");
  EXPECT_EQ(std::wstring(Values(info, L"shape", p).at(0).value.text), L"POLYGON");
  // The rectangle is reported as a polygon, with four data values.
  EXPECT_EQ(Values(info, L"data", p).size(), 4u);
}

TEST_F(SampleThroughThePlugin, AStackWithoutLensAnswersNoData) {
  void* lens = nullptr;
  EXPECT_EQ(p.GetAreaProperty(area, L"ObjectiveLensInfo", nullptr, &lens), AcResult::NoData);
  // The second request must again answer NoData, so a missing lens does not turn into another
  // result once it has been looked up.
  EXPECT_EQ(p.GetAreaProperty(area, L"ObjectiveLensInfo", nullptr, &lens), AcResult::NoData);
}

}  // namespace
