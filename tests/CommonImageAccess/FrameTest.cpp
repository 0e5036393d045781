/*
 * Exercises frames: how they are made from an index or from coordinates, which coordinates they
 * report, when they offer JPEG tables, and how their tiles are built and checked. Most tests take
 * a frame from the image of a fake document. The image's calls map counts hook runs, and its
 * failing map makes a hook fail by name with a given errno. Tiles are built once and the outcome
 * is kept, good or bad, whereas failed JPEG tables are asked for again. Inconsistent data raises
 * an assertion; failing hooks yield empty results with errno set.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "FakeFormat.h"

namespace {

TEST(Frame, IndexOnAnAxisTheImageLacksRaises) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  // Each index is non-zero on one axis that the default plan lacks, and each axis has its own
  // assertion number. The first argument is the Z position.
  const std::pair<CFrameIdx, int> cases[] = {
      {CFrameIdx(1, 0, 0, 0), 106}, {CFrameIdx(0, 0, 0, 1), 109}, {CFrameIdx(0, 0, 1, 0), 112}};
  for (const auto& c : cases) {
    // Every case gets its own heap copy, since the frame deletes its index and must not be given
    // an element of the table.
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
  // Opens the constructor that takes coordinates and stubs the remaining hooks, which this test
  // does not rely on.
  struct CoordFrame : CFrame {
    CoordFrame(CMultiDimImage& i, CCoordMap& c) : CFrame(i, c) {}
    bool DeepZoomTiles_init(uint64_t&) override { return true; }
    CDeepZoomTile* DeepZoomTile_init(const CDeepZoomTileIdx&) override { return nullptr; }
    CArrayStartAndSize<unsigned char> JpegTables_init() override { return {nullptr, 0}; }
  };
  {
    // The map is made on the heap and left to the frame, but z lives on the stack, so the frame
    // must not delete what the map points to.
    CoordFrame frame(image, *new CCoordMap{{DimensionType::Z, &z}});
    EXPECT_EQ(frame.Coords().at(DimensionType::Z), &z);
    // A frame made from coordinates has no index.
    EXPECT_EQ(frame.FrameIdx(), nullptr);
  }
  EXPECT_EQ(z.Index(), 1u) << "the frame leaves coordinates it did not make";
  // X exists in the image but is not a plane axis, so it is refused by its own assertion.
  EXPECT_RAISES_ASSERTION(CoordFrame(image, *new CCoordMap{{DimensionType::X, &x}}), "Frame", 37);
  // The map's key decides: T is refused because the image has no such axis, although the
  // coordinate behind it belongs to Z.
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
  // The pyramid level belongs to the tiles; a frame has no coordinate for it.
  EXPECT_EQ(coords.count(DimensionType::P), 0u);
  EXPECT_EQ(coords.at(DimensionType::Z)->Index(), 2u);
  EXPECT_EQ(coords.at(DimensionType::C)->Index(), 1u);
  // The same pointers as the image's and not copies, so the image remains their owner.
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
    // Coords has to be asked here, since only then does the frame hold the image's X and Y when it
    // is destroyed. The third coordinate is the channel.
    EXPECT_EQ(frame.Coords().size(), 3u);
  }
  // Reads the image's origin after the frame is gone, which would fail if the frame had deleted
  // it.
  EXPECT_EQ(image.Coords().at(DimensionType::X)->Index(), 0u);
}

TEST(Frame, JpegTablesOnlyForCompressionFive) {
  fake::Document raw({fake::ImagePlan{}});
  CFrame& rawFrame = *raw.FakeImage(0).Frames().begin()->second;
  fake::LogCapture log;
  // Asked twice, with errno cleared in between, to show that the refusal is reported each time and
  // not just once.
  for (int call = 0; call < 2; ++call) {
    errno = 0;
    EXPECT_EQ(rawFrame.JpegTables().start, nullptr);
    EXPECT_EQ(errno, ENOLCK);
  }
  EXPECT_TRUE(log.Contains(L"Call to 'JpegTables' is only valid in case the frame compression type is Jpeg7!!!"));
  // The compression type is checked first, so the hook is never reached.
  EXPECT_EQ(raw.FakeImage(0).calls["JpegTables_init"], 0);

  fake::ImagePlan plan;
  plan.compression = PixelFrameCompressionType::JPEG7;
  fake::Document jpeg({plan});
  fake::Image& image = jpeg.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  CArrayStartAndSize<unsigned char>& tables = frame.JpegTables();
  ASSERT_NE(tables.start, nullptr);
  EXPECT_EQ(tables.start[0], 0xFF);
  // The same object comes back, and the hook count below confirms that the tables were fetched
  // only once.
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
  // ENODATA is left here on purpose: the frame must not take it for the hook's own reason, and so
  // it raises.
  errno = ENODATA;
  EXPECT_RAISES_ASSERTION(frame.JpegTables(), "Frame", 213);
  image.failing.clear();
  // A failure is not kept for the tables; as soon as the hook works again, so does the frame.
  EXPECT_NE(frame.JpegTables().start, nullptr);
}

TEST(Frame, ChannelMissingFromTheImageIsENOEXECNotACrash) {
  fake::ImagePlan plan;
  plan.channels = 2;
  plan.compression = PixelFrameCompressionType::JPEG7;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().at(CFrameIdx(0, 1, 0, 0));
  // Fixes the frame's coordinates while the channel still exists, so that only the later lookup
  // can fail.
  frame.Coords();
  // The map holds plain pointers that the image owns. Erasing alone would leak the channel, and
  // leaving the entry would have the image delete it a second time.
  delete image.Channels().at(1);
  image.Channels().erase(1);
  errno = 0;
  EXPECT_EQ(frame.Channel(), nullptr);
  EXPECT_EQ(errno, ENOEXEC);
  // The tables depend on the channel's compression type, so without the channel there are none.
  EXPECT_EQ(frame.JpegTables().start, nullptr);
}

TEST(Frame, TileCountMustAgreeWithThePyramid) {
  fake::ImagePlan full;
  full.levels = {{2, 2}, {1, 1}};
  fake::Document doc({full});
  // 2 * 2 + 1 * 1 = 5 tiles, exactly what the levels promise.
  EXPECT_EQ(doc.FakeImage(0).Frames().begin()->second->DeepZoomTiles().size(), 5u);

  // Leaves out one tile, so 4 are stored where 5 are expected.
  full.omitted = {fake::TileKey{0, 0, 0, 0, 1, 1, 0}};
  fake::Document missing({full});
  CFrame& frame = *missing.FakeImage(0).Frames().begin()->second;
  EXPECT_RAISES_ASSERTION(frame.DeepZoomTiles(), "Frame", 103);
  // Nothing the check refused stays behind: every later request fails alike.
  EXPECT_RAISES_ASSERTION(frame.DeepZoomTile(CDeepZoomTileIdx(0, 0, 0)), "Frame", 103);
  EXPECT_RAISES_ASSERTION(frame.DeepZoomTiles(), "Frame", 103);
  // Three requests but one run of the hook: the refusal is remembered and raised again without a
  // new build.
  EXPECT_EQ(missing.FakeImage(0).calls["DeepZoomTiles_init"], 1);
}

TEST(Frame, ImagesThatMayMissTilesNeedOnePerLevel) {
  fake::ImagePlan plan;
  plan.missingTiles = true;
  plan.levels = {{2, 2}, {1, 1}, {1, 1}};
  // The levels have 4 + 1 + 1 = 6 places, and two are left empty. The remaining 4 tiles are enough
  // for three levels.
  plan.omitted = {fake::TileKey{0, 0, 0, 0, 0, 0, 0}, fake::TileKey{0, 0, 0, 0, 1, 0, 0}};
  fake::Document three({plan});
  EXPECT_EQ(three.FakeImage(0).Frames().begin()->second->DeepZoomTiles().size(), 4u);

  plan.omitted.insert(fake::TileKey{0, 0, 0, 0, 0, 1, 0});
  plan.omitted.insert(fake::TileKey{0, 0, 0, 0, 1, 1, 0});
  // Now five of the six places are empty, and one tile is too few for three levels.
  plan.omitted.insert(fake::TileKey{0, 0, 0, 0, 0, 0, 1});
  fake::Document two({plan});
  EXPECT_RAISES_ASSERTION(two.FakeImage(0).Frames().begin()->second->DeepZoomTiles(), "Frame", 108);
}

TEST(Frame, TilesAreMadeOnTheirFirstRequestAndKept) {
  fake::ImagePlan plan;
  plan.missingTiles = true;
  plan.levels = {{2, 2}, {1, 1}};
  // Column 1, row 0 of level 0 is not stored, which leaves 4 of the 5 places filled.
  plan.omitted = {fake::TileKey{0, 0, 0, 0, 1, 0, 0}};
  fake::Document doc({plan});
  CFrame& frame = *doc.FakeImage(0).Frames().begin()->second;
  CDeepZoomTile* tile = frame.DeepZoomTile(CDeepZoomTileIdx(1, 1, 0));
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(frame.DeepZoomTile(CDeepZoomTileIdx(1, 1, 0)), tile);
  EXPECT_EQ(tile->ColIdx(), 1);
  EXPECT_EQ(tile->RowIdx(), 1);
  // A stale errno is set first to show that a lookup without a result clears it. With errno 0,
  // null means there is no such tile; otherwise it means the build failed.
  errno = EINVAL;
  EXPECT_EQ(frame.DeepZoomTile(CDeepZoomTileIdx(1, 0, 0)), nullptr) << "a key the frame does not store";
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(frame.DeepZoomTile(CDeepZoomTileIdx(0, 0, 2)), nullptr) << "a level the image does not have";
  EXPECT_EQ(frame.DeepZoomTiles().size(), 4u);
  // Asking for the whole map must not replace a tile already handed out, since callers may still
  // hold its pointer.
  EXPECT_EQ(frame.DeepZoomTiles().at(CDeepZoomTileIdx(1, 1, 0)), tile) << "the full view holds the same tiles";
  EXPECT_EQ(doc.FakeImage(0).calls["DeepZoomTiles_init"], 1);
}

// A build that failed is kept with its kind: it is not tried again, and
// every request, by key or for the full view, answers the same kind.
TEST(Frame, AFailedBuildIsKeptWithItsKind) {
  // Pairs the hook that fails with the errno that every later request has to repeat.
  const std::pair<const char*, int> cases[] = {{"NumOfRows_init", ENOEXEC}, {"DeepZoomTiles_init", ENOENT}};
  for (const auto& c : cases) {
    fake::Document doc({fake::ImagePlan{}});
    fake::Image& image = doc.FakeImage(0);
    CFrame& frame = *image.Frames().begin()->second;
    image.failing[c.first] = c.second;
    errno = 0;
    EXPECT_TRUE(frame.DeepZoomTiles().empty()) << c.first;
    EXPECT_EQ(errno, c.second) << c.first;
    // From here the hooks would succeed, so the failures below can only come from the kept
    // outcome.
    image.failing.clear();
    // Cleared before the request so that the value seen afterwards was set by this call and is not
    // left over from the last one.
    errno = 0;
    EXPECT_EQ(frame.DeepZoomTile(CDeepZoomTileIdx(0, 0, 0)), nullptr) << c.first;
    EXPECT_EQ(errno, c.second) << c.first;
    errno = 0;
    EXPECT_FALSE(frame.DeepZoomTilesReady()) << c.first;
    EXPECT_EQ(errno, c.second) << c.first;
    EXPECT_TRUE(frame.DeepZoomTiles().empty()) << c.first;
    // The count is one in both cases, so the tile hook also runs when NumOfRows_init is the one
    // that fails.
    EXPECT_EQ(image.calls["DeepZoomTiles_init"], 1) << c.first;
  }
}

TEST(FrameIdx, FromCoordinates) {
  fake::ImagePlan plan;
  plan.z = 3;
  plan.channels = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CCoordinate z(2u, *image.Dimensions().at(DimensionType::Z), nullptr);
  CCoordinate c(1u, *image.Dimensions().at(DimensionType::C), nullptr);
  // Axes missing from the map become 0 in the index, here the last two.
  EXPECT_TRUE(CFrameIdx(CCoordMap{{DimensionType::Z, &z}, {DimensionType::C, &c}}) == CFrameIdx(2, 1, 0, 0));
}

}  // namespace
