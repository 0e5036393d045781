// The command-line stand-in for the host, run on a fake document.
#include <gtest/gtest.h>

#include <cstdio>

#include "FakeFormat.h"
#include "PluginHost.h"
#include "SampleDocument.h"

TEST(HostStandIn, PrintsWhatAHostSeesAndWritesOneTile) {
  testsupport::TempDir dir;
  const std::string doc = dir.File("slide.fake");
  testsupport::WriteFile(doc, "image id=4 channels=2 z=3 levels=2x2,1x1\nhardware Scanner\nversion 3 build 12\n");
  const std::string tile = dir.File("tile.bin");
  int status = -1;
  const std::string output = RunStandIn(
      std::string(ZYL_HOST_STAND_IN) + " " + ZYL_FAKE_PLUGIN + " " + doc + " --tile 0 0 3 1 " + tile + " --at z 2",
      status);
  EXPECT_EQ(status, 0) << output;
  for (const char* line :
       {"format version: 0.0.3.12", "groups: 1", "  levels: 2", "  level 0: 0,0 512x512, areas 4",
        "    property set ImageSize", "  property set ChannelInfo(channelId=1)",
        "  property set AxisInfo(axisName=ZSTACK)", "    maxSize: 3", "  property set ObjectiveLensInfo: result 3",
        "property set SystemInfo", "  name: \"Scanner\"", "tile: 256,256 256x256, 65536 bytes written to"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  fake::ImagePlan plan;
  EXPECT_EQ(testsupport::ReadFile(tile), fake::StoredBytes(plan, fake::TileKey{2, 1, 0, 0, 1, 1, 0}));
}

TEST(HostStandIn, ReportsAFailedOpen) {
  testsupport::TempDir dir;
  int status = -1;
  const std::string output =
      RunStandIn(std::string(ZYL_HOST_STAND_IN) + " " + ZYL_FAKE_PLUGIN + " " + dir.File("missing.fake"), status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("open: result 2"), std::string::npos) << output;
}

// As a user types it in the slide's folder: the document by its bare name.
TEST(HostStandIn, OpensASlideByItsBareNameFromItsFolder) {
  testsupport::TempDir dir;
  zylsample::Write(dir.File("sample.zyl"));
  int status = -1;
  const std::string output = RunStandIn("cd '" + dir.Path() + "' && " + ZYL_HOST_STAND_IN + " " + ZYL_SHIPPED_PLUGIN +
                                            " sample.zyl --tile 0 0 1 0 tile.bin",
                                        status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("  level 0: 0,0 512x256, areas 2"), std::string::npos) << output;
  EXPECT_NE(output.find("tile: 256,0 256x256, 65536 bytes written to"), std::string::npos) << output;
  EXPECT_EQ(testsupport::ReadFile(dir.File("tile.bin")), zylsample::Container().records[1].bytes);
}
