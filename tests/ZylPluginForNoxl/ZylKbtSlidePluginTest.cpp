// Stacks whose tiles lie in a Kbt container, native or in TIFF form, opened
// through the shipped plug-in: each area finds its own tile, the next-tile
// walk visits every stored tile of a level in the container's order, and a
// damaged container answers a result code of its kind on every request.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "KbtSlide.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylFixtures.h"
#include "ZylStackDocument.h"

namespace {

using namespace zylframes;
using kbtslide::Slide;
using kbtslide::Tile16;
using kbtslide::Tiles16;

std::wstring ChannelOf(void* tile) {
  wchar_t text[16] = {};
  int32_t size = 0;
  EXPECT_EQ(ShippedPlugin().GetImageChannelId(tile, text, 16, &size), AcResult::Success);
  return text;
}

// Column and row of a tile, from its rectangle at its level.
std::pair<uint64_t, uint64_t> CellOf(void* tile, uint64_t tileSize) {
  tagAC_RECT rect{};
  EXPECT_EQ(ShippedPlugin().GetImageSize(tile, &rect), AcResult::Success);
  return {rect.x / tileSize, rect.y / tileSize};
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
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
  ASSERT_EQ(areas, 6);
  for (int32_t level = 0; level < 2; ++level)
    for (uint64_t index = 0; index < (level == 0 ? 6u : 1u); ++index) {
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, level, index, &area), AcResult::Success);
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
      ASSERT_NE(tile, nullptr);
      const int32_t col = static_cast<int32_t>(index % 3), row = static_cast<int32_t>(index / 3);
      EXPECT_EQ(WholeTileBytes(p, tile), Tile16(col, row, 0, level).bytes) << level << "/" << index;
      EXPECT_EQ(p.ReleaseImage(tile), AcResult::Success);
      void* again = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &again), AcResult::Success);
      EXPECT_EQ(again, tile) << "the same tile, the same handle";
    }
}

// Everything a host holds of one request, as it first got it.
struct Held {
  void* area = nullptr;
  void* tile = nullptr;
  std::string bytes;
  std::tuple<uint64_t, uint64_t, uint64_t, uint64_t> tileRect, areaRect;
  void* propset = nullptr;
  void* areaPropset = nullptr;
  bool operator==(const Held& o) const {
    return std::tie(area, tile, bytes, tileRect, areaRect, propset, areaPropset) ==
           std::tie(o.area, o.tile, o.bytes, o.tileRect, o.areaRect, o.propset, o.areaPropset);
  }
};

std::tuple<uint64_t, uint64_t, uint64_t, uint64_t> Fields(const tagAC_RECT& r) { return {r.x, r.y, r.width, r.height}; }

// One request, from the area on; the property sets are read through.
Held Ask(void* group, int32_t level, uint64_t index, unsigned channel) {
  Plugin& p = ShippedPlugin();
  Held held;
  tagAC_RECT rect{};
  EXPECT_EQ(p.GetArea(group, level, index, &held.area), AcResult::Success);
  EXPECT_EQ(p.GetAreaPosition(held.area, &rect), AcResult::Success);
  held.areaRect = Fields(rect);
  EXPECT_EQ(p.GetAreaProperty(held.area, L"ImageSize", nullptr, &held.areaPropset), AcResult::Success);
  tagAC_VALUE size{};
  int32_t count = 0;
  EXPECT_EQ(p.GetPropertyValue(held.areaPropset, L"size", &size, 1, &count), AcResult::Success);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(size.value.point.x, 16);
  const std::wstring id = std::to_wstring(channel);
  EXPECT_EQ(p.GetImage(held.area, id.c_str(), nullptr, 0, &held.tile), AcResult::Success);
  if (held.tile == nullptr)
    return held;
  held.bytes = WholeTileBytes(p, held.tile);
  EXPECT_EQ(p.GetImageSize(held.tile, &rect), AcResult::Success);
  held.tileRect = Fields(rect);
  EXPECT_EQ(p.GetFrameProperty(held.tile, L"StimulationROIList", nullptr, &held.propset), AcResult::Success);
  int32_t keys = 0;
  EXPECT_EQ(p.GetPropertyKeyList(held.propset, nullptr, 0, &keys), AcResult::Success);
  EXPECT_EQ(keys, 1);
  return held;
}

// Areas and tiles are made in whatever order a host first asks for them:
// here an order of no pattern over two levels and several channels, with
// cells where a channel has no tile and a key stored twice. Asked again in
// the opposite order, after all their neighbours, every request has the
// handles, bytes, places and property sets it had.
TEST(ZylKbtSlide, HandlesStayWhateverTheOrderTheyWereFirstAskedIn) {
  struct Request {
    int32_t level;
    uint64_t index;
    unsigned channel;
  };
  const struct {
    const char* name;
    unsigned channels;
    std::function<void(const Slide&)> write;
    // Level 0's columns and rows (level 1 has half as many, rounded up),
    // and a cell a channel has no tile at: (channel + index) % 5 == 0.
    uint32_t cols, rows;
    bool missing;
  } cases[] = {
      {"native", 3,
       [](const Slide& s) {
         // Each level's records in an order of no pattern, and one key of
         // level 0 stored again after the others, with other bytes.
         std::vector<kbtwriter::Record> records;
         for (int32_t level = 0; level < 2; ++level) {
           std::vector<kbtwriter::Record> ofLevel;
           const int32_t cols = level == 0 ? 4 : 2;
           for (int32_t i = 0; i < (level == 0 ? 12 : 4); ++i)
             for (int32_t ch = 0; ch < 3; ++ch)
               if ((ch + i) % 5 != 0)
                 ofLevel.push_back(Tile16(i % cols, i / cols, ch, level));
           for (size_t i = 0; i < ofLevel.size(); ++i)
             std::swap(ofLevel[i], ofLevel[(i * 7 + 3) % ofLevel.size()]);
           records.insert(records.end(), ofLevel.begin(), ofLevel.end());
           if (level == 0)
             records.push_back(kbtwriter::Record({1, 1, 1, 0}, std::string(16 * 16, '\x5a')));
         }
         s.WriteNative(Tiles16(records));
       },
       4, 3, true},
      {"TIFF form", 2,
       [](const Slide& s) {
         const kbtwriter::Directory level0{64, 48, true, 16, 16, 0}, level1{32, 24, true, 16, 16, 0};
         kbtwriter::WriteOmeTiff(
             s.Folder() + "/frame_t.tif", {level0, level0, level1, level1},
             kbtwriter::OmeXml({{{{{"TheC", "0"}}, {{"TheC", "1"}}}}, {{{{"TheC", "0"}}, {{"TheC", "1"}}}}}));
       },
       4, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Slide slide(c.cols * 16, c.rows * 16, c.channels);
    c.write(slide);
    void* group = slide.Group();
    std::vector<Request> requests;
    for (int32_t level = 0; level < 2; ++level) {
      const uint64_t areas = level == 0 ? c.cols * c.rows : ((c.cols + 1) / 2) * ((c.rows + 1) / 2);
      for (uint64_t index = 0; index < areas; ++index)
        for (unsigned ch = 0; ch < c.channels; ++ch)
          requests.push_back({level, index, ch});
    }
    for (size_t i = 0; i < requests.size(); ++i)
      std::swap(requests[i], requests[(i * 11 + 5) % requests.size()]);
    std::vector<Held> first;
    for (const Request& r : requests)
      first.push_back(Ask(group, r.level, r.index, r.channel));
    for (size_t i = requests.size(); i-- > 0;) {
      const Request& r = requests[i];
      const std::string at = std::to_string(r.level) + "/" + std::to_string(r.index) + " c" + std::to_string(r.channel);
      const Held& was = first[i];
      EXPECT_TRUE(Ask(group, r.level, r.index, r.channel) == was) << at;
      const bool missing = c.missing && (r.channel + r.index) % 5 == 0;
      EXPECT_EQ(was.tile == nullptr, missing) << at;
      const uint64_t cols = r.level == 0 ? c.cols : (c.cols + 1) / 2;
      const int32_t col = static_cast<int32_t>(r.index % cols), row = static_cast<int32_t>(r.index / cols);
      if (r.level == 0) {
        const std::tuple<uint64_t, uint64_t, uint64_t, uint64_t> cell{col * 16, row * 16, 16, 16};
        EXPECT_EQ(was.areaRect, cell) << at;
        if (was.tile != nullptr) {
          EXPECT_EQ(was.tileRect, cell) << at;
        }
      }
      if (was.tile == nullptr || !c.missing)
        continue;
      const bool replaced = r.level == 0 && col == 1 && row == 1 && r.channel == 1;
      EXPECT_EQ(was.bytes, replaced ? std::string(16 * 16, '\x5a')
                                    : Tile16(col, row, static_cast<int32_t>(r.channel), r.level).bytes)
          << at;
    }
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
  const std::string xml =
      kbtwriter::OmeXml({{{{{"TheC", "0"}}, {{"TheC", "1"}}}}, {{{{"TheC", "0"}}, {{"TheC", "1"}}}}});
  const kbtwriter::Directory tiled{32, 32, true, 16, 16, 0}, tiledLevel1{16, 16, true, 16, 16, 0};
  const kbtwriter::Directory stripped{32, 32, false, 0, 0, 8}, strippedLevel1{16, 16, false, 0, 0, 16};
  return {
      {"native",
       [native](const Slide& s) { s.WriteNative(Tiles16(native)); },
       16,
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
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success) << c.name;
    void* tile = nullptr;
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success) << c.name;
    ASSERT_NE(tile, nullptr) << c.name;
    const wchar_t* both[] = {L"0", L"1"};
    std::vector<std::tuple<uint64_t, uint64_t, std::wstring>> walked;
    int32_t result = 0;
    while ((result = p.GetNextImage(area, both, 2, nullptr, 0, &tile)) == AcResult::Success && walked.size() < 20) {
      const auto cell = CellOf(tile, c.tileSize);
      walked.emplace_back(cell.first, cell.second, ChannelOf(tile));
    }
    EXPECT_EQ(walked, c.walk) << c.name;
    EXPECT_EQ(result, AcResult::NoFurtherTile) << c.name;
    EXPECT_EQ(tile, nullptr) << c.name;
    EXPECT_EQ(p.GetNextImage(area, both, 2, nullptr, 0, &tile), AcResult::NoCurrentTile) << c.name;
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
    EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::MetadataMissing) << call;
    tagAC_RECT rect{};
    EXPECT_EQ(p.GetLevelImageSize(group, 0, &rect), AcResult::MetadataMissing) << call;
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(group, 0, 0, &area), AcResult::MetadataMissing) << call;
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
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  for (int call = 0; call < 3; ++call) {
    void* tile = nullptr;
    EXPECT_EQ(p.GetImage(area, L"1", nullptr, 0, &tile), AcResult::InternalFailure) << call;
    EXPECT_EQ(tile, nullptr) << call;
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success) << call;
    EXPECT_EQ(WholeTileBytes(p, tile), Tile16(0, 0, 0, 0).bytes) << call;
  }
}

// Lines of this process's mappings that name a file in the folder.
std::vector<std::string> MappingsIn(const std::string& folder) {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> found;
  for (std::string line; std::getline(maps, line);)
    if (line.find(folder) != std::string::npos)
      found.push_back(line);
  return found;
}

// Every byte of a document, of a native container and of a container in
// TIFF form is read, never mapped: a mapped file that shrinks or fails turns
// a read error into a signal that ends the host.
TEST(ZylKbtSlide, NoFileOfASlideIsMapped) {
  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  zylsample::Write(dir.File("sample.zyl"));
  zylw::fixtures::HeldInDirectory1({std::string(256, 'a'), std::string(256, 'b'), std::string(256, 'c')})
      .Write(dir.File("held.zyl"));
  Slide tiff(32, 32, 1);
  kbtwriter::WriteOmeTiff(tiff.Folder() + "/frame_t.tif", {{32, 32, true, 16, 16, 0}}, "");
  std::vector<void*> docs;
  for (const std::string& path : {dir.File("sample.zyl"), dir.File("held.zyl")}) {
    const std::wstring wide = ToWide(path);
    void* doc = nullptr;
    ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success) << path;
    docs.push_back(doc);
  }
  std::vector<void*> groups;
  for (void* doc : docs) {
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    groups.push_back(group);
  }
  groups.push_back(tiff.Group());
  for (void* group : groups) {
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
    void* tile = nullptr;
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(WholeTileBytes(p, tile).empty());
  }
  int32_t size = 0;
  EXPECT_EQ(p.GetThumbnailData(docs[0], nullptr, 0, &size), AcResult::Success);
  EXPECT_EQ(MappingsIn(dir.Path()), std::vector<std::string>{});
  EXPECT_EQ(MappingsIn(tiff.Folder()), std::vector<std::string>{});
  for (void* doc : docs)
    EXPECT_EQ(p.Close(doc), AcResult::Success);
}

// Threads reading one document share its model, built on their first
// requests under the document's lock, and read the records' bytes beside
// each other; threads on documents of their own share nothing.
class ZylKbtReadingThreads : public ::testing::Test {
protected:
  static constexpr int kThreads = 8;
  static constexpr int kSide = 8;  // tiles a side at level 0

  // Two channels of kSide x kSide tiles of 16 x 16 bytes, then level 1.
  static kbtwriter::Native Container() {
    std::vector<kbtwriter::Record> records;
    for (int32_t r = 0; r < kSide; ++r)
      for (int32_t c = 0; c < kSide; ++c)
        for (int32_t ch = 0; ch < 2; ++ch)
          records.push_back(Tile16(c, r, ch, 0));
    records.push_back(Tile16(0, 0, 0, 1));
    records.push_back(Tile16(0, 0, 1, 1));
    return Tiles16(records);
  }

  // Every tile of level 0, both channels, whole and as a rectangle, read as a
  // host does; false at the first that is not as written.
  static bool ReadsEveryTile(void* group, int pass) {
    Plugin& p = ShippedPlugin();
    for (int n = 0; n < kSide * kSide; ++n) {
      const int index = (n + pass * 5) % (kSide * kSide);
      void* area = nullptr;
      if (p.GetArea(group, 0, static_cast<uint64_t>(index), &area) != AcResult::Success)
        return false;
      for (int32_t ch = 0; ch < 2; ++ch) {
        void* tile = nullptr;
        if (p.GetImage(area, ch == 0 ? L"0" : L"1", nullptr, 0, &tile) != AcResult::Success || tile == nullptr)
          return false;
        const std::string stored = Tile16(index % kSide, index / kSide, ch, 0).bytes;
        std::string bytes(stored.size(), '\0');
        tagAC_RECT whole{0, 0, 0, 0};
        uint64_t filled = 0;
        if (p.GetImageBody(tile, &whole, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled) !=
                AcResult::Success ||
            bytes != stored)
          return false;
        tagAC_RECT part{3, 5, 4, 2};
        std::string rows(8, '\0');
        if (p.GetImageBody(tile, &part, reinterpret_cast<uint8_t*>(&rows[0]), rows.size(), &filled) !=
                AcResult::Success ||
            rows != stored.substr(5 * 16 + 3, 4) + stored.substr(6 * 16 + 3, 4))
          return false;
      }
    }
    return true;
  }

  static void* Group(void* doc) {
    void* group = nullptr;
    EXPECT_EQ(ShippedPlugin().GetGroup(doc, 0, &group), AcResult::Success);
    return group;
  }
};

TEST_F(ZylKbtReadingThreads, EightThreadsReadEveryTileOfOneDocument) {
  Slide slide(kSide * 16, kSide * 16, 2);
  slide.WriteNative(Container());
  // Nothing is asked before the threads start: they build the model.
  void* group = slide.Group();
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 3; ++pass)
        good[t] += ReadsEveryTile(group, t + pass) ? 1 : 0;
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(good, std::vector<int>(kThreads, 3));
}

TEST_F(ZylKbtReadingThreads, EightThreadsReadEightDocuments) {
  Plugin& p = ShippedPlugin();
  Slide slide(kSide * 16, kSide * 16, 2);
  slide.WriteNative(Container());
  testsupport::TempDir copies;
  std::vector<void*> docs(kThreads, nullptr);
  for (int t = 0; t < kThreads; ++t) {
    const std::string folder = copies.File("copy" + std::to_string(t));
    slide.CopyTo(folder);
    const std::wstring path = ToWide(folder + "/slide.zyl");
    ASSERT_EQ(p.Open(path.c_str(), 0, &docs[t]), AcResult::Success);
  }
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      void* group = Group(docs[t]);
      for (int pass = 0; pass < 3; ++pass)
        good[t] += group != nullptr && ReadsEveryTile(group, pass) ? 1 : 0;
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(good, std::vector<int>(kThreads, 3));
  for (void* doc : docs)
    EXPECT_EQ(p.Close(doc), AcResult::Success);
}

// A channel of 6-byte pixels (three 16-bit components) without display
// limits: its bits in use would be measured from pixels the measurement does
// not read, so its byte count is refused before anything is measured, by
// every request that needs it, in any order, every time; its whole tiles,
// which need no byte count, are served.
TEST(ZylKbtSlide, SixBytePixelsWithoutDisplayLimitsAreRefusedAlikeByEveryRequest) {
  Plugin& p = ShippedPlugin();
  kbtwriter::Native kbt;
  kbt.header.pixelType = 4;
  kbt.header.components = 3;
  kbt.header.colorSpace = 4;
  kbt.header.componentOrder = 1;
  kbt.header.tileWidth = kbt.header.tileHeight = 16;
  for (int32_t c = 0; c < 2; ++c)
    kbt.records.push_back({{c, 0, 0, 0}, Pattern(16 * 16 * 6, static_cast<unsigned>(c))});
  using Ask = std::function<int32_t(void* area, void* tile)>;
  const Ask channelInfo = [&p](void* area, void*) {
    OneParam channel(L"channelId", L"0");
    void* set = nullptr;
    return p.GetAreaProperty(area, L"ChannelInfo", &channel.list, &set);
  };
  const Ask rectangle = [&p](void*, void* tile) {
    tagAC_RECT rect{1, 2, 4, 3};
    std::string bytes(4 * 3 * 6, '\0');
    uint64_t filled = 0;
    return p.GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled);
  };
  const struct {
    const char* name;
    std::vector<Ask> order;
  } cases[] = {
      {"channel information first", {channelInfo, rectangle}},
      {"a rectangle first", {rectangle, channelInfo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Slide slide(32, 16, 1);
    slide.WriteNative(kbt);
    void* area = nullptr;
    void* tile = nullptr;
    ASSERT_EQ(p.GetArea(slide.Group(), 0, 1, &area), AcResult::Success);
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
    for (int round = 0; round < 2; ++round)
      for (const Ask& ask : c.order)
        EXPECT_EQ(ask(area, tile), AcResult::InternalFailure) << round;
    EXPECT_EQ(WholeTileBytes(p, tile), kbt.records[1].bytes);
  }
}

// A container in TIFF form is read through one libtiff handle, whose
// current directory the threads must not change under each other.
TEST_F(ZylKbtReadingThreads, EightThreadsWalkATiffFormContainer) {
  Plugin& p = ShippedPlugin();
  Slide slide(64, 32, 2);
  const std::string xml = kbtwriter::OmeXml({{{{{"TheC", "0"}}, {{"TheC", "1"}}}}});
  kbtwriter::WriteOmeTiff(slide.Folder() + "/frame_t.tif", {{64, 32, true, 16, 16, 0}, {64, 32, true, 16, 16, 0}}, xml);
  void* group = slide.Group();
  std::vector<int> walked(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread walks from an area of its own, so that no two threads
      // move one area's current tile.
      void* area = nullptr;
      void* tile = nullptr;
      if (p.GetArea(group, 0, static_cast<uint64_t>(t), &area) != AcResult::Success ||
          p.GetImage(area, L"0", nullptr, 0, &tile) != AcResult::Success || tile == nullptr)
        return;
      const wchar_t* both[] = {L"0", L"1"};
      do {
        tagAC_RECT whole{0, 0, 0, 0};
        uint64_t filled = 0;
        std::string bytes(256, '\0');
        if (p.GetImageBody(tile, &whole, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled) !=
                AcResult::Success ||
            filled != 256)
          return;
        ++walked[t];
      } while (p.GetNextImage(area, both, 2, nullptr, 0, &tile) == AcResult::Success);
    });
  for (std::thread& thread : threads)
    thread.join();
  // From the first tile of position k: the 16 stored tiles from record 2k on.
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(walked[t], 16 - 2 * t) << t;
}

// Threads that ask a channel's bits in use, which are measured from its
// stored tiles, while another reads tiles of the other channel: every tile
// arrives as stored, and both askers find the same answer in the same set.
TEST_F(ZylKbtReadingThreads, TilesAreReadWhileTheBitsInUseAreMeasured) {
  Plugin& p = ShippedPlugin();
  std::vector<kbtwriter::Record> records;
  for (int32_t r = 0; r < kSide; ++r)
    for (int32_t c = 0; c < kSide; ++c) {
      records.push_back({{c, r, 0, 0}, Pattern(256 * 1024, static_cast<unsigned>(c + kSide * r))});
      records.push_back(Tile16(c, r, 1, 0));
    }
  Slide slide(kSide * 16, kSide * 16, 2);
  slide.WriteNative(Tiles16(records));
  void* group = slide.Group();
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  std::atomic<int> asking{2};
  void* sets[2] = {nullptr, nullptr};
  int32_t results[2] = {-1, -1};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      OneParam channel(L"channelId", L"0");
      results[t] = p.GetAreaProperty(area, L"ChannelInfo", &channel.list, &sets[t]);
      --asking;
    });
  bool good = true;
  int reads = 0;
  threads.emplace_back([&] {
    for (int n = 0; good && (asking > 0 || n < kSide * kSide); ++n) {
      const int index = n % (kSide * kSide);
      void* at = nullptr;
      void* tile = nullptr;
      good = p.GetArea(group, 0, static_cast<uint64_t>(index), &at) == AcResult::Success &&
             p.GetImage(at, L"1", nullptr, 0, &tile) == AcResult::Success && tile != nullptr &&
             WholeTileBytes(p, tile) == Tile16(index % kSide, index / kSide, 1, 0).bytes;
      ++reads;
    }
  });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_TRUE(good) << "after " << reads << " reads";
  ASSERT_EQ(results[0], AcResult::Success);
  ASSERT_EQ(results[1], AcResult::Success);
  EXPECT_EQ(sets[0], sets[1]);
  const std::vector<tagAC_VALUE> bits = Values(sets[0], L"bitCount", p);
  ASSERT_EQ(bits.size(), 1u);
  EXPECT_EQ(bits[0].value.integer, 8);
}

}  // namespace
