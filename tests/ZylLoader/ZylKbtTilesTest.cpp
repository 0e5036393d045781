// Frames of a stack held in a native Kbt container: which records each frame
// finds, the stored bytes of a tile and of a rectangle, and the walk over the
// records in stored order.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommonImageAccess/AxisIndices.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/MultiDimTile.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonImageAccess/PixelRect.h"
#include "InternalErrorText.h"
#include "ZylFramesTestSupport.h"
#include "ZylLoader/KbtFile.h"
#include "ZylLoader/KbtTile.h"
#include "ZylLoader/ZylDeepZoomTile.h"

namespace {

using namespace zylframes;

constexpr size_t kTileBytes = 256 * 256;

// Two channels of 512 x 256 pixels, one frame each; level 0 has two tiles,
// level 1 one. The records of both frames are interleaved in the table.
struct TwoChannels {
  kbtwriter::Native kbt;
  Document doc;

  TwoChannels() {
    // Index values: column, row, channel, level.
    const std::vector<std::vector<int32_t>> records = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0},
                                                       {1, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}};
    for (size_t i = 0; i < records.size(); ++i)
      kbt.records.push_back({records[i], Pattern(kTileBytes, static_cast<unsigned>(i))});
    Stack stack;
    stack.dimensions = {CAxis(2)};
    stack.counts = {2};
    stack.frames = {KbtFrame(512, 256), KbtFrame(512, 256)};
    doc = StackDocument(stack, {});
  }
};

CDeepZoomTile* TileOf(CFrame& frame, unsigned col, unsigned row, unsigned level) {
  return frame.DeepZoomTile(CDeepZoomTileIdx(col, row, level));
}

// The number of the container record of a tile; -1 for another tile.
int64_t RecordOf(CDeepZoomTile* tile) {
  CZylDeepZoomTile* kbtTile = dynamic_cast<CZylDeepZoomTile*>(tile);
  return kbtTile != nullptr ? kbtTile->RecordNumber() : -1;
}

class ZylKbtTiles : public ::testing::Test {
protected:
  void SetUp() override {
    opened = OpenStack(fixture.doc, &fixture.kbt);
    image = Image(opened);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Frames().size(), 2u);
    channel0 = image->Frames().at(CFrameIdx(0, 0, 0, 0));
    channel1 = image->Frames().at(CFrameIdx(0, 1, 0, 0));
  }
  const std::string& Stored(size_t record) const { return fixture.kbt.records[record].bytes; }

  TwoChannels fixture;
  zyltest::Opened opened;
  CZylMultiDimImage* image = nullptr;
  CFrame* channel0 = nullptr;
  CFrame* channel1 = nullptr;
};

TEST_F(ZylKbtTiles, EachFrameFindsItsOwnRecords) {
  const struct {
    CFrame* frame;
    unsigned col, row, level;
    size_t record;
  } cases[] = {{channel0, 0, 0, 0, 0}, {channel1, 0, 0, 0, 1}, {channel0, 1, 0, 0, 2},
               {channel1, 1, 0, 0, 3}, {channel0, 0, 0, 1, 4}, {channel1, 0, 0, 1, 5}};
  for (const auto& c : cases) {
    CDeepZoomTile* tile = TileOf(*c.frame, c.col, c.row, c.level);
    ASSERT_NE(tile, nullptr) << c.record;
    EXPECT_EQ(RecordOf(tile), static_cast<int64_t>(c.record));
    EXPECT_EQ(&tile->ParentFrame(), c.frame);
    EXPECT_EQ(tile->ParentLevel().Level(), c.level);
    EXPECT_EQ(TileOf(*c.frame, c.col, c.row, c.level), tile) << "made once, then kept";
  }
  errno = EINVAL;
  EXPECT_EQ(TileOf(*channel0, 1, 0, 1), nullptr) << "a cell outside level 1's grid";
  EXPECT_EQ(errno, 0);
  ASSERT_EQ(channel0->DeepZoomTiles().size(), 3u);
  EXPECT_EQ(channel0->DeepZoomTiles().at(CDeepZoomTileIdx(1, 0, 0)), TileOf(*channel0, 1, 0, 0));
}

// Two records of one frame at one key: the later one is the frame's tile
// there; the earlier keeps a tile of its own, which the walk visits.
TEST(ZylKbtTileKeys, ALaterRecordOfTheSameKeyIsTheFramesTile) {
  TwoChannels fixture;
  // Index values: column, row, channel, level.
  const std::vector<std::vector<int32_t>> records = {{1, 0, 1, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0},
                                                     {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}};
  fixture.kbt.records.clear();
  for (size_t i = 0; i < records.size(); ++i)
    fixture.kbt.records.push_back({records[i], Pattern(kTileBytes, static_cast<unsigned>(i))});
  zyltest::Opened opened = OpenStack(fixture.doc, &fixture.kbt);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  CFrame& channel0 = *image->Frames().at(CFrameIdx(0, 0, 0, 0));
  CFrame& channel1 = *image->Frames().at(CFrameIdx(0, 1, 0, 0));
  CDeepZoomTile* later = TileOf(channel0, 0, 0, 0);
  EXPECT_EQ(RecordOf(later), 4);
  EXPECT_EQ(channel0.DeepZoomTiles().at(CDeepZoomTileIdx(0, 0, 0)), later);
  EXPECT_EQ(channel0.DeepZoomTiles().size(), 3u);
  CDeepZoomTile* earlier = TileOf(channel1, 1, 0, 0)->NextTileOnDisk();
  ASSERT_NE(earlier, nullptr);
  EXPECT_NE(earlier, later);
  EXPECT_EQ(RecordOf(earlier), 1);
  EXPECT_EQ(&earlier->ParentFrame(), &channel0);
  EXPECT_EQ(earlier->NextTileOnDisk(), TileOf(channel0, 1, 0, 0));
  EXPECT_EQ(TileOf(channel0, 1, 0, 0)->NextTileOnDisk()->NextTileOnDisk(), later);

  // An area whose walk stopped on the earlier record still answers a
  // particular request with the frame's tile.
  CMultiDimTile* area = image->DeepZoomPyramidLevels()[0]->MultiDimTile(0);
  ASSERT_NE(area, nullptr);
  CAxisIndices channel1Request;
  channel1Request.Set(DimensionType::C, 1);
  CAxisIndices channel0Request;
  channel0Request.Set(DimensionType::C, 0);
  const unsigned int zeroOnly[] = {0};
  ASSERT_EQ(area->DeepZoomTile(channel0Request), later);
  CAxisIndices none;
  CMultiDimTile* next = image->DeepZoomPyramidLevels()[0]->MultiDimTile(1);
  ASSERT_EQ(next->DeepZoomTile(channel1Request), TileOf(channel1, 1, 0, 0));
  ASSERT_EQ(next->NextDeepZoomTile(none, CChannelList{zeroOnly, 1}), earlier);
  EXPECT_EQ(next->DeepZoomTile(channel0Request), TileOf(channel0, 1, 0, 0));
  ASSERT_EQ(area->DeepZoomTile(channel1Request), TileOf(channel1, 0, 0, 0));
  ASSERT_EQ(area->NextDeepZoomTile(none, CChannelList{zeroOnly, 1}), later);
  EXPECT_EQ(area->DeepZoomTile(channel0Request), later);
}

TEST_F(ZylKbtTiles, AWholeTileIsAnsweredBySizeOrReadIntoTheBuffer) {
  CDeepZoomTile* tile = TileOf(*channel1, 1, 0, 0);  // record 3
  ASSERT_NE(tile, nullptr);
  std::string out(kTileBytes, '\x5A');
  struct Call {
    bool nullStart;
    uint32_t capacity;
    bool filled;
  };
  for (const Call& call : {Call{true, 0, false}, Call{true, kTileBytes, false}, Call{false, kTileBytes - 1, false},
                           Call{false, kTileBytes, true}}) {
    std::fill(out.begin(), out.end(), '\x5A');
    CArrayStartAndSize<unsigned char> buf{call.nullStart ? nullptr : reinterpret_cast<unsigned char*>(&out[0]),
                                          call.capacity};
    EXPECT_TRUE(tile->PixelBuf(buf));
    EXPECT_EQ(buf.size, kTileBytes);
    EXPECT_EQ(out == Stored(3), call.filled) << call.capacity;
    if (!call.filled) {
      EXPECT_EQ(out, std::string(kTileBytes, '\x5A'));
    }
  }
}

TEST_F(ZylKbtTiles, ARectangleIsReadRowByRowFromTheStoredTile) {
  CDeepZoomTile* tile = TileOf(*channel0, 0, 0, 0);  // record 0
  ASSERT_NE(tile, nullptr);
  struct Rect {
    unsigned x, y, w, h;
  };
  for (const Rect& r : {Rect{255, 255, 1, 1}, Rect{10, 20, 5, 3}, Rect{0, 0, 256, 2}}) {
    CPixelRect rect;
    rect.x = r.x;
    rect.y = r.y;
    rect.width = r.w;
    rect.height = r.h;
    std::string out(r.w * r.h, '\0');
    CArrayStartAndSize<unsigned char> buf{reinterpret_cast<unsigned char*>(&out[0]), r.w * r.h};
    ASSERT_TRUE(tile->PixelBuf(buf, rect)) << r.x << "," << r.y;
    ASSERT_EQ(buf.size, r.w * r.h);
    std::string expected;
    for (unsigned row = 0; row < r.h; ++row)
      expected += Stored(0).substr((r.y + row) * 256 + r.x, r.w);
    EXPECT_EQ(out, expected);
  }
}

TEST_F(ZylKbtTiles, TheWalkFollowsTheTableAcrossFramesAndLevels) {
  CDeepZoomTile* tile = TileOf(*channel0, 0, 0, 0);
  std::vector<CDeepZoomTile*> walked;
  for (; tile != nullptr; tile = tile->NextTileOnDisk()) {
    walked.push_back(tile);
    ASSERT_LT(walked.size(), 7u);
  }
  // Channel 1's tiles were built on the way.
  const std::vector<CDeepZoomTile*> expected = {TileOf(*channel0, 0, 0, 0), TileOf(*channel1, 0, 0, 0),
                                                TileOf(*channel0, 1, 0, 0), TileOf(*channel1, 1, 0, 0),
                                                TileOf(*channel0, 0, 0, 1), TileOf(*channel1, 0, 0, 1)};
  EXPECT_EQ(walked, expected);
}

// A record smaller than its tile: the whole record is handed out, but a
// rectangle, which would reach into the next record, is refused.
TEST(ZylKbtTileBounds, ARectangleMustLieWithinTheRecordsBytes) {
  TwoChannels fixture;
  fixture.kbt.records[0].bytes = Pattern(100, 9);
  zyltest::Opened opened = OpenStack(fixture.doc, &fixture.kbt);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  CDeepZoomTile* tile = TileOf(*image->Frames().at(CFrameIdx(0, 0, 0, 0)), 0, 0, 0);
  ASSERT_NE(tile, nullptr);
  std::string out(256 * 256, '\0');
  CArrayStartAndSize<unsigned char> whole{reinterpret_cast<unsigned char*>(&out[0]), 256 * 256};
  ASSERT_TRUE(tile->PixelBuf(whole));
  EXPECT_EQ(out.substr(0, whole.size), fixture.kbt.records[0].bytes);
  CPixelRect rect;
  rect.x = 200;
  rect.y = 200;
  rect.width = rect.height = 2;
  CArrayStartAndSize<unsigned char> part{reinterpret_cast<unsigned char*>(&out[0]), 4};
  errno = 0;
  EXPECT_FALSE(tile->PixelBuf(part, rect));
  EXPECT_EQ(errno, ENOEXEC);
}

// The frames of a stack whose container is not found fail alike on every
// request, and no half-made frame is left behind.
TEST(ZylKbtTileBounds, FramesOfAMissingContainerFailOnEveryRequest) {
  TwoChannels fixture;
  zyltest::Opened opened = OpenStack(fixture.doc);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    errno = 0;
    EXPECT_EQ(testsupport::InternalErrorText([&] { image->Frames(); }), "TODO: Get frames from coarse data...");
    EXPECT_EQ(errno, ENOEXEC);
  }
}

// A single frame whose container is a TIFF file of one directory.
struct OmeStack {
  zyltest::Opened opened;
  CZylMultiDimImage* image = nullptr;
  CFrame* frame = nullptr;

  explicit OmeStack(const kbtwriter::Directory& dir) {
    Stack stack;
    stack.frames = {KbtFrame(dir.width, dir.height)};
    opened = OpenStack(StackDocument(stack, {}));
    const std::filesystem::path folder =
        std::filesystem::path(opened.dir->Path()) / "_doc_" / ("stack" + std::to_string(kStackId));
    std::filesystem::create_directories(folder);
    kbtwriter::WriteOmeTiff((folder / "frame_t.tif").string(), {dir}, "");
    image = Image(opened);
    if (image != nullptr && !image->Frames().empty())
      frame = image->Frames().begin()->second;
  }
};

std::string Read(CDeepZoomTile& tile, CPixelRect* rect = nullptr) {
  CPixelRect whole;
  CPixelRect& r = rect ? *rect : whole;
  CArrayStartAndSize<unsigned char> probe{nullptr, 0};
  EXPECT_TRUE(tile.PixelBuf(probe, r));
  std::string bytes(probe.size, '\x77');
  CArrayStartAndSize<unsigned char> buf{reinterpret_cast<unsigned char*>(&bytes[0]), probe.size};
  EXPECT_TRUE(tile.PixelBuf(buf, r));
  bytes.resize(buf.size);
  return bytes;
}

// libtiff's writer fills tile (or strip) n of the directory with byte n.
TEST(ZylKbtOmeTiles, TilesOfATiledDirectoryAreReadAsStored) {
  OmeStack ome({32, 32, true, 16, 16, 0});
  ASSERT_NE(ome.frame, nullptr);
  ASSERT_EQ(ome.frame->DeepZoomTiles().size(), 4u);
  for (auto& entry : ome.frame->DeepZoomTiles()) {
    CDeepZoomTile& tile = *entry.second;
    EXPECT_EQ(Read(tile), std::string(256, static_cast<char>(tile.RowIdx() * 2 + tile.ColIdx())));
  }
  CPixelRect rect;
  rect.x = 3;
  rect.y = 4;
  rect.width = rect.height = 2;
  EXPECT_EQ(Read(*TileOf(*ome.frame, 1, 1, 0), &rect), std::string(4, '\x03'));
}

// Strips are RowsPerStrip rows high; the shorter last strip is handed out
// padded with zero bytes to the size of the strip before it.
TEST(ZylKbtOmeTiles, StripsAreReadAsWholeStrips) {
  OmeStack ome({32, 20, false, 0, 0, 8});
  ASSERT_NE(ome.frame, nullptr);
  ASSERT_EQ(ome.frame->DeepZoomTiles().size(), 3u);
  EXPECT_EQ(ome.image->DeepZoomTilePixelHeight(0), 8u);
  EXPECT_EQ(Read(*TileOf(*ome.frame, 0, 0, 0)), std::string(256, '\x00'));
  EXPECT_EQ(Read(*TileOf(*ome.frame, 0, 1, 0)), std::string(256, '\x01'));
  EXPECT_EQ(Read(*TileOf(*ome.frame, 0, 2, 0)), std::string(128, '\x02') + std::string(128, '\0'));
  // A rectangle reaching past the stored rows of the short strip gets zeros.
  CPixelRect rect;
  rect.x = 0;
  rect.y = 3;
  rect.width = 4;
  rect.height = 2;
  EXPECT_EQ(Read(*TileOf(*ome.frame, 0, 2, 0), &rect), std::string(4, '\x02') + std::string(4, '\0'));
}

// A record of no bytes answers its size, but has nothing to read.
TEST(ZylKbtTileBounds, AnEmptyRecordAnswersSizeZeroAndReadsNothing) {
  TwoChannels fixture;
  fixture.kbt.records[2].bytes.clear();
  zyltest::Opened opened = OpenStack(fixture.doc, &fixture.kbt);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  CDeepZoomTile* tile = TileOf(*image->Frames().at(CFrameIdx(0, 0, 0, 0)), 1, 0, 0);
  ASSERT_NE(tile, nullptr);
  CArrayStartAndSize<unsigned char> probe{nullptr, 0};
  EXPECT_TRUE(tile->PixelBuf(probe));
  EXPECT_EQ(probe.size, 0u);
  unsigned char byte = 0;
  CArrayStartAndSize<unsigned char> buf{&byte, 1};
  EXPECT_FALSE(tile->PixelBuf(buf));
}

// A native container keeps no TIFF tags: JPEG tables kept apart cannot be
// found there, and the frame says so instead of reading through no handle.
TEST(ZylKbtTileBounds, JpegTablesOfANativeContainerAreNotAvailable) {
  TwoChannels fixture;
  fixture.kbt.header.compression = 5;
  fixture.kbt.header.quality = 80;
  zyltest::Opened opened = OpenStack(fixture.doc, &fixture.kbt);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  CFrame& frame = *image->Frames().at(CFrameIdx(0, 0, 0, 0));
  ASSERT_NE(frame.Channel(), nullptr);
  ASSERT_EQ(frame.Channel()->CompressionType(), PixelFrameCompressionType::JPEG7);
  errno = 0;
  CArrayStartAndSize<unsigned char>& tables = frame.JpegTables();
  EXPECT_EQ(tables.start, nullptr);
  EXPECT_EQ(errno, ENOEXEC);
}

}  // namespace
