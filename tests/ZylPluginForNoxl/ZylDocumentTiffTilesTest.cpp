// An image stack whose pixels lie in the document's own TIFF directory,
// opened through the shipped plug-in: each area hands out its stored strip
// or tile.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "ZylFixtures.h"

namespace {

using namespace zylw;

// Byte i is i * 3 + seed * 41, cut to 8 bits, so seeds 0, 1 and 2 start at 0, 41 and 82. Blocks of
// nearby seeds differ at each position, and a strip or tile handed out for the wrong area fails
// the comparison.
std::string Block(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 3 + seed * 41);
  return bytes;
}

class ZylDocumentTiffTiles : public ::testing::Test {
protected:
  // Runs after a failed assertion too, and before dir is destroyed; doc stays null when the test
  // opened nothing.
  void TearDown() override {
    if (doc != nullptr) {
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
  }
  void Open(const Document& written) {
    written.Write(dir.File("held.zyl"));
    const std::wstring path = ToWide(dir.File("held.zyl"));
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  }
  // Returns a value, so it can't use ASSERT; a null tile gives an empty string, which matches no
  // stored block.
  std::string AreaBytes(uint64_t areaId) {
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(group, 0, areaId, &area), AcResult::Success);
    void* tile = nullptr;
    EXPECT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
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
  // The image is 32 x 24 pixels of one byte, so each strip of 256 bytes holds 8 rows.
  const std::vector<std::string> strips = {Block(256, 0), Block(256, 1), Block(256, 2)};
  Open(fixtures::HeldInDirectory1(strips, 0));
  int32_t levels = -1, areas = -1;
  ASSERT_EQ(p.GetNumOfLevels(group, &levels), AcResult::Success);
  EXPECT_EQ(levels, 1);
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
  ASSERT_EQ(areas, 3);
  for (uint64_t a = 0; a < 3; ++a)
    EXPECT_EQ(AreaBytes(a), strips[a]) << a;
}

// A single strip is handed out as the file stores it, however large.
TEST_F(ZylDocumentTiffTiles, ALargeSingleStripIsOneArea) {
  const std::string strip = Block(128 * 128, 7);
  Document doc = fixtures::HeldInDirectory1({strip}, 0, 128, 128);
  // Equal to the image's height, so the 16384 bytes form one strip.
  doc.directories[1].rowsPerStrip = 128;
  Open(doc);
  int32_t areas = -1;
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
  ASSERT_EQ(areas, 1);
  EXPECT_EQ(AreaBytes(0), strip);
}

TEST_F(ZylDocumentTiffTiles, EachTileIsAnAreaRowByRow) {
  std::vector<std::string> tiles;
  for (unsigned t = 0; t < 4; ++t)
    tiles.push_back(Block(256, 10 + t));
  Open(fixtures::HeldInDirectory1(tiles, 16));  // 2 x 2 tiles, the last row half outside
  int32_t areas = -1;
  ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
  ASSERT_EQ(areas, 4);
  // Areas 0 and 1 are the upper tiles, 2 and 3 the lower. Each gives all 16 x 16 = 256 bytes,
  // including the lower tiles' 8 rows beyond the image's 24.
  for (uint64_t a = 0; a < 4; ++a)
    EXPECT_EQ(AreaBytes(a), tiles[a]) << a;
}

}  // namespace
