// The slots of a Kbt tile index and the position map of native records.
#include <gtest/gtest.h>

#include "KbtTestImage.h"
#include "ZylLoader/DecompressedKbtTileIdx.h"

namespace {

using DT = DimensionType;

// Checks how an axis kind becomes a slot number, how an index prints, and how an image's
// point-count list becomes a map from the position of a value in a native record to its slot. The
// map uses the same slot numbers as the first test. A fake image supplies the lists, and kinds or
// lists that have no place raise assertions, which are matched by file and line.
TEST(KbtTileIdxTest, SlotOfEachAxis) {
  const std::pair<DT::E, uint32_t> slots[] = {{DT::X, 0}, {DT::Y, 1}, {DT::Z, 2}, {DT::T, 3},
                                              {DT::L, 5}, {DT::C, 4}, {DT::P, 6}};
  for (const auto& [type, slot] : slots)
    EXPECT_EQ(CDecompressedKbtTileIdx::Idx(type), slot) << type;
  // A kind without a slot raises here, whereas a dummy entry in a point-count list is legal and
  // maps to kKbtNoSlot.
  EXPECT_RAISES_ASSERTION(CDecompressedKbtTileIdx::Idx(DT::Dummy), "DecompressedKbtTileIdx", 69);
  EXPECT_RAISES_ASSERTION(CDecompressedKbtTileIdx::Idx(static_cast<DT::E>(9)), "DecompressedKbtTileIdx", 69);
}

TEST(KbtTileIdxTest, ToString) {
  CDecompressedKbtTileIdx idx;
  EXPECT_EQ(idx.ToString(), "{ColIdx=0, RowIdx=0, ZIdx=0, TIdx=0, CIdx=0, LIdx=0, PIdx=0}");
  idx.ColIdx = -1;
  idx.RowIdx = 3;
  idx.CIdx = 2;
  idx.PIdx = 1;
  // Column and row are signed but the other indexes are not, so this prints as 4294967295 while
  // the column prints as -1.
  idx.ZIdx = 0xFFFFFFFFu;
  EXPECT_EQ(idx.ToString(), "{ColIdx=-1, RowIdx=3, ZIdx=4294967295, TIdx=0, CIdx=2, LIdx=0, PIdx=1}");
}

TEST(KbtTileIdxTest, PositionMapFollowsThePointCountList) {
  struct Case {
    std::vector<DT::E> kinds;
    // Two cell positions, one per list entry, and the level: three kinds make 6. An empty list
    // still takes one position, which makes 4.
    uint32_t expectedN;
    std::vector<uint32_t> map;
  } cases[] = {
      {{DT::Z, DT::C, DT::T}, 6, {0, 1, 2, 4, 3, 6}},           {{DT::Dummy, DT::Z}, 5, {0, 1, kKbtNoSlot, 2, 6}},
      {{DT::Z, DT::Dummy}, 5, {0, 1, 2, kKbtNoSlot, 6}},        {{}, 4, {0, 1, kKbtNoSlot, 6}},
      {{DT::L, DT::C, DT::T, DT::Z}, 7, {0, 1, 5, 4, 3, 2, 6}},
  };
  for (const Case& c : cases) {
    fake::Document doc;
    kbttest::Image image(fake::ImagePlan{}, doc, c.kinds);
    EXPECT_EQ(CDecompressedKbtTileIdx::ExpectedNumOfElesInKbtTileIdx(image), c.expectedN);
    CKbtPositionMap map;
    // A marker that is no slot number, so that a write past the expected entries is noticed.
    for (uint32_t& entry : map)
      entry = 0xABCDu;
    CDecompressedKbtTileIdx::Populate__IndexesInTileIndexToCopyTo(image, map);
    EXPECT_EQ(std::vector<uint32_t>(map, map + c.map.size()), c.map);
    for (size_t i = c.map.size(); i < kKbtMaxIndexValues; ++i)
      EXPECT_EQ(map[i], 0xABCDu) << "entry " << i << " written";
  }
}

// Lists the seven positions cannot hold are refused before the map is
// touched.
TEST(KbtTileIdxTest, ListsThatDoNotFitAreRefused) {
  fake::Document doc;
  // Five entries would need 2 + 5 + 1 = 8 positions, one more than there are.
  kbttest::Image tooLong(fake::ImagePlan{}, doc, {DT::Z, DT::C, DT::T, DT::L, DT::Dummy});
  CKbtPositionMap map = {};
  EXPECT_RAISES_ASSERTION(CDecompressedKbtTileIdx::Populate__IndexesInTileIndexToCopyTo(tooLong, map),
                          "DecompressedKbtTileIdx", 150);
  kbttest::Image noList(fake::ImagePlan{}, doc, {});
  // The constructor derives these axes from the kinds, so the contradiction of a Z axis with an
  // empty list has to be set afterwards.
  noList.SetZtlc({DT::Z});
  EXPECT_RAISES_ASSERTION(CDecompressedKbtTileIdx::Populate__IndexesInTileIndexToCopyTo(noList, map),
                          "DecompressedKbtTileIdx", 151);
  // A map filled even in part would hold 1 at position 1.
  for (uint32_t entry : map)
    EXPECT_EQ(entry, 0u);
}

}  // namespace
