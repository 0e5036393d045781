// What a TIFF directory of the document states about its strips and tiles,
// as a host sees it through the shipped plug-in: a size is answered only for
// bytes a read can deliver, and a directory without RowsPerStrip is one
// strip of the whole image.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "ZylFixtures.h"
#include "ZylStackDocument.h"

namespace {

using namespace zylw;

using zylframes::Pattern;

// One document opened strictly; closed with the object.
class Held {
public:
  explicit Held(const Document& written) {
    written.Write(dir_.File("held.zyl"));
    const std::wstring path = ToWide(dir_.File("held.zyl"));
    EXPECT_EQ(p.Open(path.c_str(), 0, &doc_), AcResult::Success);
    if (doc_ != nullptr) {
      EXPECT_EQ(p.GetGroup(doc_, 0, &group), AcResult::Success);
    }
  }
  ~Held() {
    if (doc_ != nullptr) {
      EXPECT_EQ(p.Close(doc_), AcResult::Success);
    }
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  void* Tile(uint64_t areaId) { return Level0Tile(p, group, areaId); }
  // A size query: no buffer, no capacity.
  int32_t Needed(void* tile, tagAC_RECT rect, uint64_t& needed) {
    needed = 77;
    return p.GetImageBody(tile, &rect, nullptr, 0, &needed);
  }
  int32_t Read(void* tile, tagAC_RECT rect, std::string& bytes) {
    uint64_t filled = 0;
    return p.GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled);
  }

  Plugin& p = ShippedPlugin();
  void* group = nullptr;

private:
  testsupport::TempDir dir_;
  void* doc_ = nullptr;
};

constexpr uint32_t kWide = 134217736;  // 2 rows of it: 256 MiB

// A directory whose strip or tile is wider than the few bytes the file
// holds: the size query of a rectangle fails as the read that would follow
// it fails, instead of asking the host for hundreds of megabytes. Where the
// whole tile's query fails, the rectangle's fails the same way.
TEST(ZylDocumentDirectoryClaims, ARectanglesSizeIsAnsweredOnlyWhereTheStoredBytesHoldIt) {
  struct Case {
    const char* what;
    Document doc;
    tagAC_RECT rect;
    int32_t wholeResult;
    int32_t partResult;
    uint64_t partNeeded;
  };
  auto stripped = [&](std::vector<uint32_t> stated, uint32_t width = kWide) {
    Document doc = fixtures::HeldInDirectory1({Pattern(256, 0), Pattern(256, 1), Pattern(256, 2)}, 0, width, 24);
    doc.directories[1].statedByteCounts = std::move(stated);
    return doc;
  };
  auto tiled = [&](uint32_t tileWidth) {
    Document doc = fixtures::HeldInDirectory1({Pattern(256, 3)}, 0, tileWidth, 2);
    doc.directories[1].tileWidth = tileWidth;
    doc.directories[1].tileLength = 2;
    doc.directories[1].statedByteCounts = {tileWidth * 2};
    return doc;
  };
  Case cases[] = {
      {"strips that state the bytes of their width, past the file's end",
       stripped({kWide * 8, kWide * 8, kWide * 8}),
       {0, 0, kWide, 2},
       AcResult::InternalFailure,
       AcResult::InternalFailure,
       77},
      {"strips that state the 256 bytes they hold",
       stripped({}),
       {0, 0, kWide, 2},
       AcResult::Success,
       AcResult::InternalFailure,
       77},
      {"a rectangle within the 256 stored bytes of such a strip",
       stripped({}),
       {10, 0, 200, 1},
       AcResult::Success,
       AcResult::Success,
       200},
      {"strips 0x7FFFFFF8 wide that state the 256 bytes they hold",
       stripped({}, 0x7FFFFFF8),
       {0, 0, 0x7FFFFFF8, 2},
       AcResult::Success,
       AcResult::InternalFailure,
       77},
      {"a tile of 2^27 x 2 pixels past the file's end",
       tiled(134217728),
       {0, 0, 134217728, 1},
       AcResult::InternalFailure,
       AcResult::InternalFailure,
       77},
      {"a tile of 0x7FFFFFF0 x 2 pixels past the file's end",
       tiled(0x7FFFFFF0),
       {0, 0, 0x7FFFFFF0, 1},
       AcResult::InternalFailure,
       AcResult::InternalFailure,
       77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Held held(c.doc);
    void* tile = held.Tile(0);
    ASSERT_NE(tile, nullptr);
    for (int request = 0; request < 2; ++request) {
      uint64_t needed = 0;
      EXPECT_EQ(held.Needed(tile, tagAC_RECT{}, needed), c.wholeResult);
      EXPECT_EQ(held.Needed(tile, c.rect, needed), c.partResult);
      if (c.partResult == AcResult::Success)
        EXPECT_EQ(needed, c.partNeeded);
      else
        EXPECT_TRUE(needed == 0 || needed == 77) << needed;
    }
    if (c.partResult == AcResult::Success) {
      std::string bytes(c.partNeeded, '\0');
      ASSERT_EQ(held.Read(tile, c.rect, bytes), AcResult::Success);
      EXPECT_EQ(bytes, Pattern(256, 0).substr(c.rect.x, c.partNeeded));
    }
  }
}

// Without RowsPerStrip a stripped directory is one strip of all the image's
// rows, as the TIFF default has it: the level, its one area and the strip's
// bytes are served. A directory that does state it keeps to it.
TEST(ZylDocumentDirectoryClaims, AStripWithoutRowsPerStripIsTheWholeImage) {
  struct Case {
    const char* what;
    bool withRowsPerStrip;
    uint32_t rowsPerStrip;
    int32_t areas;
  };
  const Case cases[] = {
      {"no tag 278", false, 0, 1},
      {"tag 278 of the image's height", true, 24, 1},
      {"tag 278 of 2^32 - 1", true, 0xFFFFFFFF, 1},
  };
  const std::string strip = Pattern(32 * 24, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = fixtures::HeldInDirectory1({strip});
    doc.directories[1].withRowsPerStrip = c.withRowsPerStrip;
    doc.directories[1].rowsPerStrip = c.rowsPerStrip;
    Held held(doc);
    for (int request = 0; request < 2; ++request) {
      tagAC_RECT size{};
      ASSERT_EQ(held.p.GetLevelImageSize(held.group, 0, &size), AcResult::Success);
      EXPECT_EQ(size.width, 32u);
      EXPECT_EQ(size.height, 24u);
      int32_t areas = -1;
      ASSERT_EQ(held.p.GetNumOfArea(held.group, 0, &areas), AcResult::Success);
      EXPECT_EQ(areas, c.areas);
      void* area = nullptr;
      ASSERT_EQ(held.p.GetArea(held.group, 0, 0, &area), AcResult::Success);
      tagAC_RECT position{};
      ASSERT_EQ(held.p.GetAreaPosition(area, &position), AcResult::Success);
      EXPECT_EQ(position.x, 0u);
      EXPECT_EQ(position.y, 0u);
      EXPECT_EQ(position.width, 32u);
      EXPECT_EQ(position.height, 24u);
      void* tile = held.Tile(0);
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(WholeTileBytes(held.p, tile), strip);
    }
  }
}

}  // namespace
