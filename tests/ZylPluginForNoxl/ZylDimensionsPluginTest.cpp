// A stack with a Z axis whose points come from its frames' coordinates,
// opened through the shipped plug-in: each Z index reaches the tile of its
// own frame in the Kbt container.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylFixtures.h"
#include "ZylWriter.h"

namespace {
using namespace zylw;

const wchar_t kMicrometre[] = L"10^-6m^1";
constexpr int kPlanes = 3;

Volume Measured(double value) {
  Volume v;
  v.Add(Double(0x10000002, value)).Add(Text(0x10000000, kMicrometre));
  return v;
}

Volume Channel(std::vector<Field> fields) {
  Volume channel;
  for (auto& field : fields)
    channel.Add(field);
  return Volume().Add(Vol(2008, channel));
}

// Z starts at 0 with a step of 2 micrometres; the frames place their planes
// at 0, 3 and 7 instead, which makes the axis unevenly spaced.
Document ZStackDocument() {
  const double zs[kPlanes] = {0.0, 3.0, 7.0};
  Volume stack;
  stack.Add(Vol(2005, fixtures::StackProperties(L"Z stack", 0.5)))
      .Add(Vol(2007, Channel({Int32(2023, 1), Vol(2012, Measured(0.0)), Vol(2013, Measured(2.0))})))
      .Add(Vol(2007, Channel({Text(2021, L"Grey"), Int32(2023, 4)})))
      .Add(UInt32s(2003, {kPlanes, 1}));
  for (int z = 0; z < kPlanes; ++z) {
    Volume frame;
    frame.Add(Vol(2006, Volume().Add(Vol(2014, Measured(zs[z])))));
    if (z == 0)
      frame.Add(Vol(2018, Volume().Add(Int32s(2053, {0, 0, 256, 256}, 0x103))));
    stack.Add(Vol(2002, frame));
  }
  Volume coll;
  coll.Add(UInt32s(2035, {4, 123})).Add(Vol(2001, stack).WithSecondTag(zylsample::kStackId));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  TiffDirectory directory;
  directory.width = 4;
  directory.height = 2;
  directory.blocks = {"abcdefgh"};
  doc.directories = {directory};
  return doc;
}

// One 256 x 256 tile per plane, filled with the plane's number. Index
// values: column, row, Z, C, level.
kbtwriter::Native ZStackContainer() {
  kbtwriter::Native kbt;
  for (int z = 0; z < kPlanes; ++z)
    kbt.records.push_back({{0, 0, z, 0, 0}, std::string(256 * 256, static_cast<char>('a' + z))});
  return kbt;
}

TEST(ZylDimensionsThroughThePlugin, EachZIndexReachesItsOwnPlane) {
  testsupport::TempDir dir;
  const std::string path = dir.File("zstack.zyl");
  ZStackDocument().Write(path);
  zylsample::WriteContainer(path, zylsample::kStackId, ZStackContainer());

  Plugin& p = ShippedPlugin();
  void* doc = nullptr;
  const std::wstring wide = ToWide(path);
  ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
  void* group = nullptr;
  ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  for (int z = 0; z < kPlanes; ++z) {
    SCOPED_TRACE(z);
    tagAC_AXIS_INFO axis = {AC_AT_Z, z};
    void* tile = nullptr;
    ASSERT_EQ(p.GetImage(area, L"0", &axis, 1, &tile), AcResult::Success);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(WholeTileBytes(p, tile), std::string(256 * 256, static_cast<char>('a' + z)));
  }
  // No fourth plane.
  tagAC_AXIS_INFO beyond = {AC_AT_Z, kPlanes};
  void* tile = nullptr;
  EXPECT_NE(p.GetImage(area, L"0", &beyond, 1, &tile), AcResult::Success);
  EXPECT_EQ(p.Close(doc), AcResult::Success);
}

}  // namespace
