// Stacks whose tiles lie in a Kbt container, native or in TIFF form, opened
// through the shipped plug-in: each area finds its own tile, the next-tile
// walk visits every stored tile of a level in the container's order, and a
// damaged container answers a result code of its kind on every request.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ZylStackDocument.h"

namespace {

using namespace zylframes;

// A document of one stack of `channels` frames, width x height pixels, and
// the folder its container goes into.
class Slide {
public:
  Slide(uint32_t width, uint32_t height, unsigned channels) {
    Stack stack;
    stack.dimensions = {CAxis(channels)};
    stack.counts = {channels};
    for (unsigned c = 0; c < channels; ++c)
      stack.frames.push_back(KbtFrame(width, height));
    StackDocument(stack, {}).Write(dir_.File("slide.zyl"));
    std::filesystem::create_directories(Folder());
  }
  ~Slide() {
    if (doc_ != nullptr) {
      EXPECT_EQ(p_.Close(doc_), 0);
    }
  }
  std::string Folder() const { return dir_.File("_slide_/stack" + std::to_string(kStackId)); }
  void WriteNative(const kbtwriter::Native& kbt) const {
    testsupport::WriteFile(Folder() + "/frame_t.kbt", kbtwriter::NativeBytes(kbt));
  }
  void* Group() {
    const std::wstring path = ToWide(dir_.File("slide.zyl"));
    EXPECT_EQ(p_.Open(path.c_str(), 0, &doc_), 0);
    void* group = nullptr;
    EXPECT_EQ(p_.GetGroup(doc_, 0, &group), 0);
    return group;
  }

private:
  Plugin& p_ = ShippedPlugin();
  testsupport::TempDir dir_;
  void* doc_ = nullptr;
};

std::wstring ChannelOf(void* tile) {
  wchar_t text[16] = {};
  int32_t size = 0;
  EXPECT_EQ(ShippedPlugin().GetImageChannelId(tile, text, 16, &size), 0);
  return text;
}

// Column and row of a tile, from its rectangle at its level.
std::pair<uint64_t, uint64_t> CellOf(void* tile, uint64_t tileSize) {
  tagAC_RECT rect{};
  EXPECT_EQ(ShippedPlugin().GetImageSize(tile, &rect), 0);
  return {rect.x / tileSize, rect.y / tileSize};
}

// Index values of a native record: column, row, channel, level.
kbtwriter::Record Tile16(int32_t col, int32_t row, int32_t channel, int32_t level) {
  return {{col, row, channel, level}, Pattern(16 * 16, static_cast<unsigned>(col * 7 + row * 5 + channel * 3 + level))};
}

kbtwriter::Native Tiles16(const std::vector<kbtwriter::Record>& records) {
  kbtwriter::Native kbt;
  kbt.header.tileWidth = kbt.header.tileHeight = 16;
  kbt.records = records;
  return kbt;
}

TEST(ZylKbtSlide, EachAreaHandsOutItsOwnTileMadeOnce) {
  Plugin& p = ShippedPlugin();
  // Three columns and two rows at level 0, one tile at level 1; the records
  // are not in the order of the grid.
  std::vector<kbtwriter::Record> records;
  for (int32_t r : {1, 0})
    for (int32_t c : {2, 0, 1})
      records.push_back(Tile16(c, r, 0, 0));
  records.push_back(Tile16(0, 0, 0, 1));
  Slide slide(48, 32, 1);
  slide.WriteNative(Tiles16(records));
  void* group = slide.Group();
  int32_t areas = 0;
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), 0);
  ASSERT_EQ(areas, 6);
  for (int32_t level = 0; level < 2; ++level)
    for (uint64_t index = 0; index < (level == 0 ? 6u : 1u); ++index) {
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, level, index, &area), 0);
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), 0);
      ASSERT_NE(tile, nullptr);
      const int32_t col = static_cast<int32_t>(index % 3), row = static_cast<int32_t>(index / 3);
      EXPECT_EQ(WholeTileBytes(p, tile), Tile16(col, row, 0, level).bytes) << level << "/" << index;
      EXPECT_EQ(p.ReleaseImage(tile), 0);
      void* again = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &again), 0);
      EXPECT_EQ(again, tile) << "the same tile, the same handle";
    }
}

// The walk from the first stored tile of level 0 visits every other stored
// tile of the level, in the container's order, then answers 12 and, asked
// again, 27.
struct WalkCase {
  const char* name;
  std::function<void(const Slide&)> write;
  uint64_t tileSize;
  std::vector<std::tuple<uint64_t, uint64_t, std::wstring>> walk;  // column, row, channel after the first tile
};

std::vector<WalkCase> WalkCases() {
  // Native: two channels, written column by column, then level 1.
  std::vector<kbtwriter::Record> native;
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t ch = 0; ch < 2; ++ch)
        native.push_back(Tile16(c, r, ch, 0));
  native.push_back(Tile16(0, 0, 0, 1));
  native.push_back(Tile16(0, 0, 1, 1));
  // TIFF form: one image per level, each with a plane per channel.
  const std::string xml = kbtwriter::OmeXml({{{{{"TheC", "0"}}, {{"TheC", "1"}}}}, {{{{"TheC", "0"}}, {{"TheC", "1"}}}}});
  const kbtwriter::Directory tiled{32, 32, true, 16, 16, 0}, tiledLevel1{16, 16, true, 16, 16, 0};
  const kbtwriter::Directory stripped{32, 32, false, 0, 0, 8}, strippedLevel1{16, 16, false, 0, 0, 16};
  return {
      {"native", [native](const Slide& s) { s.WriteNative(Tiles16(native)); }, 16,
       {{0, 0, L"1"}, {0, 1, L"0"}, {0, 1, L"1"}, {1, 0, L"0"}, {1, 0, L"1"}, {1, 1, L"0"}, {1, 1, L"1"}}},
      {"TIFF form, tiled",
       [=](const Slide& s) {
         kbtwriter::WriteOmeTiff(s.Folder() + "/frame_t.tif", {tiled, tiled, tiledLevel1, tiledLevel1}, xml);
       },
       16,
       {{0, 0, L"1"}, {1, 0, L"0"}, {1, 0, L"1"}, {0, 1, L"0"}, {0, 1, L"1"}, {1, 1, L"0"}, {1, 1, L"1"}}},
      {"TIFF form, stripped",
       [=](const Slide& s) {
         kbtwriter::WriteOmeTiff(s.Folder() + "/frame_t.tif", {stripped, stripped, strippedLevel1, strippedLevel1},
                                 xml);
       },
       8,
       {{0, 0, L"1"}, {0, 1, L"0"}, {0, 1, L"1"}, {0, 2, L"0"}, {0, 2, L"1"}, {0, 3, L"0"}, {0, 3, L"1"}}},
  };
}

TEST(ZylKbtSlide, TheWalkVisitsEveryStoredTileOfTheLevelInTheContainersOrder) {
  Plugin& p = ShippedPlugin();
  for (const WalkCase& c : WalkCases()) {
    Slide slide(32, 32, 2);
    c.write(slide);
    void* group = slide.Group();
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), 0) << c.name;
    void* tile = nullptr;
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), 0) << c.name;
    ASSERT_NE(tile, nullptr) << c.name;
    const wchar_t* both[] = {L"0", L"1"};
    std::vector<std::tuple<uint64_t, uint64_t, std::wstring>> walked;
    int32_t result = 0;
    while ((result = p.GetNextImage(area, both, 2, nullptr, 0, &tile)) == 0 && walked.size() < 20) {
      const auto cell = CellOf(tile, c.tileSize);
      walked.emplace_back(cell.first, cell.second, ChannelOf(tile));
    }
    EXPECT_EQ(walked, c.walk) << c.name;
    EXPECT_EQ(result, 12) << c.name;
    EXPECT_EQ(tile, nullptr) << c.name;
    EXPECT_EQ(p.GetNextImage(area, both, 2, nullptr, 0, &tile), 27) << c.name;
  }
}

// A grid of more cells than the container could hold tiles for is refused
// when the level is made, by every call that needs the level.
TEST(ZylKbtSlide, AGridTheContainerCannotBackIsRefusedWithItsKind) {
  Plugin& p = ShippedPlugin();
  Slide slide(32, 32, 1);
  slide.WriteNative(Tiles16({Tile16(0, 0, 0, 0), Tile16(1, 1, 0, 0), Tile16(60000, 60000, 0, 0)}));
  void* group = slide.Group();
  for (int call = 0; call < 2; ++call) {
    int32_t areas = -1;
    EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), 25) << call;
    tagAC_RECT rect{};
    EXPECT_EQ(p.GetLevelImageSize(group, 0, &rect), 25) << call;
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(group, 0, 0, &area), 25) << call;
    EXPECT_EQ(area, nullptr) << call;
  }
}

// A frame with fewer stored tiles than the pyramid has levels fails the
// tile-count check: every request for its tiles ends as an internal
// failure, and the frames beside it still serve theirs.
TEST(ZylKbtSlide, AFrameThatFailsTheTileCountFailsOnEveryRequest) {
  Plugin& p = ShippedPlugin();
  Slide slide(16, 16, 2);
  slide.WriteNative(Tiles16({Tile16(0, 0, 0, 0), Tile16(0, 0, 1, 0), Tile16(0, 0, 0, 1)}));
  void* group = slide.Group();
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), 0);
  for (int call = 0; call < 3; ++call) {
    void* tile = nullptr;
    EXPECT_EQ(p.GetImage(area, L"1", nullptr, 0, &tile), 8) << call;
    EXPECT_EQ(tile, nullptr) << call;
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), 0) << call;
    EXPECT_EQ(WholeTileBytes(p, tile), Tile16(0, 0, 0, 0).bytes) << call;
  }
}

}  // namespace
