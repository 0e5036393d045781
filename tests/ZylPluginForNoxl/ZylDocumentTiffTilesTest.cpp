// An image stack whose pixels lie in the document's own TIFF directory,
// opened through the shipped plug-in: each area hands out its stored strip
// or tile.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ZylWriter.h"

namespace {

using namespace zylw;

// One frame in directory 1 of the document, 32 x 24 pixels of 8-bit grey
// unless said otherwise, in strips of 8 rows or in square tiles.
Document OneFrameInDirectory1(const std::vector<std::string>& blocks, uint32_t tileSize, uint32_t width = 32,
                              uint32_t height = 24) {
  Volume props;
  props.Add(Text(2030, L"In the document"))
      .Add(Doubles(2018, {0.0, 0.0}, 11))
      .Add(Doubles(2019, {1.0, 1.0}, 11))
      .Add(Text(2020, L"10^-6m^1"));
  Volume frame;
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  frame.Add(TiffIfd(2016, 1)).Add(Vol(2037, Volume().Add(Int32s(2053, {0, 0, w, h}, 0x103))));
  Volume stack;
  stack.Add(Vol(2005, props)).Add(Vol(2002, frame));
  Volume coll;
  coll.Add(UInt32s(2035, {4, 123})).Add(Vol(2001, stack).WithSecondTag(5));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  doc.directories.resize(2);
  doc.directories[0].width = 4;
  doc.directories[0].height = 2;
  doc.directories[0].blocks = {"abcdefgh"};
  doc.directories[1].width = width;
  doc.directories[1].height = height;
  doc.directories[1].rowsPerStrip = 8;
  doc.directories[1].tileWidth = doc.directories[1].tileLength = tileSize;
  doc.directories[1].blocks = blocks;
  return doc;
}

std::string Block(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 3 + seed * 41);
  return bytes;
}

class ZylDocumentTiffTiles : public ::testing::Test {
protected:
  void TearDown() override {
    if (doc != nullptr) {
      EXPECT_EQ(p.Close(doc), 0);
    }
  }
  void Open(const Document& written) {
    written.Write(dir.File("held.zyl"));
    const std::wstring path = ToWide(dir.File("held.zyl"));
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), 0);
    ASSERT_EQ(p.GetGroup(doc, 0, &group), 0);
  }
  std::string AreaBytes(uint64_t areaId) {
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(group, 0, areaId, &area), 0);
    void* tile = nullptr;
    EXPECT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), 0);
    if (tile == nullptr)
      return "";
    return WholeTileBytes(p, tile);
  }

  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  void* doc = nullptr;
  void* group = nullptr;
};

TEST_F(ZylDocumentTiffTiles, EachStripIsAnArea) {
  const std::vector<std::string> strips = {Block(256, 0), Block(256, 1), Block(256, 2)};
  Open(OneFrameInDirectory1(strips, 0));
  int32_t levels = -1, areas = -1;
  ASSERT_EQ(p.GetNumOfLevels(group, &levels), 0);
  EXPECT_EQ(levels, 1);
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), 0);
  ASSERT_EQ(areas, 3);
  for (uint64_t a = 0; a < 3; ++a)
    EXPECT_EQ(AreaBytes(a), strips[a]) << a;
}

// A single strip is handed out as the file stores it, however large.
TEST_F(ZylDocumentTiffTiles, ALargeSingleStripIsOneArea) {
  const std::string strip = Block(128 * 128, 7);
  Document doc = OneFrameInDirectory1({strip}, 0, 128, 128);
  doc.directories[1].rowsPerStrip = 128;
  Open(doc);
  int32_t areas = -1;
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), 0);
  ASSERT_EQ(areas, 1);
  EXPECT_EQ(AreaBytes(0), strip);
}

TEST_F(ZylDocumentTiffTiles, EachTileIsAnAreaRowByRow) {
  std::vector<std::string> tiles;
  for (unsigned t = 0; t < 4; ++t)
    tiles.push_back(Block(256, 10 + t));
  Open(OneFrameInDirectory1(tiles, 16));  // 2 x 2 tiles, the last row half outside
  int32_t areas = -1;
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), 0);
  ASSERT_EQ(areas, 4);
  for (uint64_t a = 0; a < 4; ++a)
    EXPECT_EQ(AreaBytes(a), tiles[a]) << a;
}

}  // namespace
