#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "FakeFormat.h"

namespace {

TEST(Frame, IndexOnAnAxisTheImageLacksRaises) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  const std::pair<CFrameIdx, int> cases[] = {
      {CFrameIdx(1, 0, 0, 0), 106}, {CFrameIdx(0, 0, 0, 1), 109}, {CFrameIdx(0, 0, 1, 0), 112}};
  for (const auto& c : cases) {
    CFrameIdx* idx = new CFrameIdx(c.first);
    // The frame owns the index from its first line on, also when it raises.
    EXPECT_RAISES_ASSERTION(fake::Frame(image, *idx), "Frame", c.second);
  }
}

TEST(Frame, FromCoordinatesOnlyPlaneAxesTheImageHas) {
  fake::ImagePlan plan;
  plan.z = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CCoordinate z(1u, *image.Dimensions().at(DimensionType::Z), nullptr);
  CCoordinate x(0u, *image.Dimensions().at(DimensionType::X), nullptr);
  struct CoordFrame : CFrame {
    CoordFrame(CMultiDimImage& i, CCoordMap& c) : CFrame(i, c) {}
    bool DeepZoomTiles_init(CDeepZoomTileMap&) override { return true; }
    CArrayStartAndSize<unsigned char> JpegTables_init() override { return {nullptr, 0}; }
  };
  {
    CoordFrame frame(image, *new CCoordMap{{DimensionType::Z, &z}});
    EXPECT_EQ(frame.Coords().at(DimensionType::Z), &z);
    EXPECT_EQ(frame.FrameIdx(), nullptr);
  }
  EXPECT_EQ(z.Index(), 1u) << "the frame leaves coordinates it did not make";
  EXPECT_RAISES_ASSERTION(CoordFrame(image, *new CCoordMap{{DimensionType::X, &x}}), "Frame", 37);
  EXPECT_RAISES_ASSERTION(CoordFrame(image, *new CCoordMap{{DimensionType::T, &z}}), "Frame", 38);
}

TEST(Frame, CoordinatesArePlanePositionsAndTheImageOrigin) {
  fake::ImagePlan plan;
  plan.z = 3;
  plan.channels = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().at(CFrameIdx(2, 1, 0, 0));
  CCoordMap& coords = frame.Coords();
  EXPECT_EQ(coords.count(DimensionType::P), 0u);
  EXPECT_EQ(coords.at(DimensionType::Z)->Index(), 2u);
  EXPECT_EQ(coords.at(DimensionType::C)->Index(), 1u);
  EXPECT_EQ(coords.at(DimensionType::X), image.Coords().at(DimensionType::X));
  EXPECT_EQ(coords.at(DimensionType::Y), image.Coords().at(DimensionType::Y));
  EXPECT_EQ(frame.PixelWidth(), 512u);
  EXPECT_EQ(frame.ZoomoutFactor(), 1.0);
  EXPECT_EQ(frame.Channel(), image.Channels().at(1));
}

TEST(Frame, StandaloneFrameLeavesTheImageOriginAlive) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  {
    fake::Frame frame(image, *new CFrameIdx(0, 0, 0, 0));
    EXPECT_EQ(frame.Coords().size(), 3u);
  }
  EXPECT_EQ(image.Coords().at(DimensionType::X)->Index(), 0u);
}

TEST(Frame, JpegTablesOnlyForCompressionFive) {
  fake::Document raw({fake::ImagePlan{}});
  CFrame& rawFrame = *raw.FakeImage(0).Frames().begin()->second;
  fake::LogCapture log;
  for (int call = 0; call < 2; ++call) {
    errno = 0;
    EXPECT_EQ(rawFrame.JpegTables().start, nullptr);
    EXPECT_EQ(errno, ENOLCK);
  }
  EXPECT_TRUE(log.Contains(L"Call to 'JpegTables' is only valid in case the frame compression type is Jpeg7!!!"));
  EXPECT_EQ(raw.FakeImage(0).calls["JpegTables_init"], 0);

  fake::ImagePlan plan;
  plan.compression = PixelFrameCompressionType::JPEG7;
  fake::Document jpeg({plan});
  fake::Image& image = jpeg.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  CArrayStartAndSize<unsigned char>& tables = frame.JpegTables();
  ASSERT_NE(tables.start, nullptr);
  EXPECT_EQ(tables.start[0], 0xFF);
  EXPECT_EQ(&frame.JpegTables(), &tables);
  EXPECT_EQ(image.calls["JpegTables_init"], 1);
}

TEST(Frame, FailingJpegTablesHook) {
  fake::ImagePlan plan;
  plan.compression = PixelFrameCompressionType::JPEG7;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  image.failing["JpegTables_init"] = ENODATA;
  EXPECT_EQ(frame.JpegTables().start, nullptr);
  EXPECT_EQ(errno, ENODATA);
  // A stale kind on the thread does not hide a hook that records none.
  image.failing["JpegTables_init"] = 0;
  errno = ENODATA;
  EXPECT_RAISES_ASSERTION(frame.JpegTables(), "Frame", 213);
  image.failing.clear();
  EXPECT_NE(frame.JpegTables().start, nullptr);
}

TEST(Frame, ChannelMissingFromTheImageIsENOEXECNotACrash) {
  fake::ImagePlan plan;
  plan.channels = 2;
  plan.compression = PixelFrameCompressionType::JPEG7;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().at(CFrameIdx(0, 1, 0, 0));
  frame.Coords();
  delete image.Channels().at(1);
  image.Channels().erase(1);
  errno = 0;
  EXPECT_EQ(frame.Channel(), nullptr);
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(frame.JpegTables().start, nullptr);
}

TEST(Frame, TileCountMustAgreeWithThePyramid) {
  fake::ImagePlan full;
  full.levels = {{2, 2}, {1, 1}};
  fake::Document doc({full});
  EXPECT_EQ(doc.FakeImage(0).Frames().begin()->second->DeepZoomTiles().size(), 5u);

  full.omitted = {fake::TileKey{0, 0, 0, 0, 1, 1, 0}};
  fake::Document missing({full});
  EXPECT_RAISES_ASSERTION(missing.FakeImage(0).Frames().begin()->second->DeepZoomTiles(), "Frame", 103);
}

TEST(Frame, ImagesThatMayMissTilesNeedOnePerLevel) {
  fake::ImagePlan plan;
  plan.missingTiles = true;
  plan.levels = {{2, 2}, {1, 1}, {1, 1}};
  plan.omitted = {fake::TileKey{0, 0, 0, 0, 0, 0, 0}, fake::TileKey{0, 0, 0, 0, 1, 0, 0}};
  fake::Document three({plan});
  EXPECT_EQ(three.FakeImage(0).Frames().begin()->second->DeepZoomTiles().size(), 4u);

  plan.omitted.insert(fake::TileKey{0, 0, 0, 0, 0, 1, 0});
  plan.omitted.insert(fake::TileKey{0, 0, 0, 0, 1, 1, 0});
  plan.omitted.insert(fake::TileKey{0, 0, 0, 0, 0, 0, 1});
  fake::Document two({plan});
  EXPECT_RAISES_ASSERTION(two.FakeImage(0).Frames().begin()->second->DeepZoomTiles(), "Frame", 108);
}

TEST(Frame, UnknownGridMakesTheTilesUnusable) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  image.failing["NumOfRows_init"] = ENOEXEC;
  errno = 0;
  EXPECT_TRUE(frame.DeepZoomTiles().empty());
  EXPECT_EQ(errno, ENOEXEC);
  image.failing.clear();
  EXPECT_EQ(frame.DeepZoomTiles().size(), 4u);
  EXPECT_EQ(image.calls["DeepZoomTiles_init"], 2);
}

TEST(Frame, FailingTileHookLeavesAnEmptyMapAndIsAskedAgain) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  image.failing["DeepZoomTiles_init"] = ENOENT;
  EXPECT_TRUE(frame.DeepZoomTiles().empty());
  EXPECT_EQ(errno, ENOENT);
  image.failing.clear();
  EXPECT_EQ(frame.DeepZoomTiles().size(), 4u);
}

TEST(FrameIdx, FromCoordinates) {
  fake::ImagePlan plan;
  plan.z = 3;
  plan.channels = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CCoordinate z(2u, *image.Dimensions().at(DimensionType::Z), nullptr);
  CCoordinate c(1u, *image.Dimensions().at(DimensionType::C), nullptr);
  EXPECT_TRUE(CFrameIdx(CCoordMap{{DimensionType::Z, &z}, {DimensionType::C, &c}}) == CFrameIdx(2, 1, 0, 0));
}

}  // namespace
