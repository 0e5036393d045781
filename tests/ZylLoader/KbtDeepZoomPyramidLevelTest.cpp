// Pyramid levels over Kbt tile records: their tile grid and whether their
// records lie together in stored order.
#include <gtest/gtest.h>

#include <deque>

#include "KbtTestImage.h"
#include "ZylLoader/KbtDeepZoomPyramidLevel.h"

namespace {

using DT = DimensionType;

fake::ImagePlan Plan1000() {
  fake::ImagePlan plan;
  plan.width = 1000;
  plan.height = 1000;
  plan.z = 2;
  return plan;
}

// Records chained in the order they are added, as a container links them.
class Records {
public:
  CKbtTile* Add(int col, int row, uint32_t level = 0, uint32_t z = 0) {
    CKbtTile& tile = store_.emplace_back();
    tile.m_Idx.ColIdx = col;
    tile.m_Idx.RowIdx = row;
    tile.m_Idx.PIdx = level;
    tile.m_Idx.ZIdx = z;
    tile.m_TiffIfdIdx = static_cast<uint16_t>(10 + store_.size());
    if (store_.size() > 1)
      store_[store_.size() - 2].m_NextOnDisk = &tile;
    return &tile;
  }
  std::vector<CKbtTile*> Columns(int from, int to, uint32_t level = 0) {
    std::vector<CKbtTile*> out;
    for (int c = from; c <= to; ++c) out.push_back(Add(c, 0, level));
    return out;
  }

private:
  std::deque<CKbtTile> store_;
};

struct Level0 {
  fake::Document doc;
  kbttest::Image image{Plan1000(), doc, {DT::Z}};
};

TEST(KbtDeepZoomPyramidLevelTest, GridSpansFromZeroToTheLargestIndex) {
  struct Case {
    int from, to;
    unsigned int cols;
  } cases[] = {{0, 9, 10}, {-2, 9, 12}, {3, 3, 4}, {0, 0, 1}};
  for (const Case& c : cases) {
    Level0 l;
    Records records;
    CKbtDeepZoomPyramidLevel level(1, l.image, records.Columns(c.from, c.to, 1));
    EXPECT_EQ(level.NumOfCols(), c.cols) << c.from << ".." << c.to;
    EXPECT_EQ(level.NumOfRows(), 1u);
  }
}

TEST(KbtDeepZoomPyramidLevelTest, Level0ColumnsMustCoverTheImage) {
  {
    Level0 l;
    Records records;
    CKbtDeepZoomPyramidLevel level(0, l.image, records.Columns(0, 3));
    fake::LogCapture log;
    EXPECT_EQ(level.NumOfCols(), 4u);
    EXPECT_FALSE(log.Contains(L"STRANGE"));
  }
  {
    Level0 l;
    Records records;
    CKbtDeepZoomPyramidLevel level(0, l.image, records.Columns(0, 4));
    fake::LogCapture log;
    EXPECT_EQ(level.NumOfCols(), 5u);
    EXPECT_TRUE(log.Contains(L"STRANGE: Level 0's last 1 column(s) are completely transparent?"));
    EXPECT_TRUE(log.Contains(L"Reporting back 5 columns and ignoring the completely transparent ones."));
  }
  {
    Level0 l;
    Records records;
    CKbtDeepZoomPyramidLevel level(0, l.image, records.Columns(0, 2));
    EXPECT_RAISES_ASSERTION(level.NumOfCols_init(*std::make_unique<unsigned int>()), "KbtDeepZoomPyramidLevel", 107);
  }
  {
    // 4 columns of 2^30 pixels cover 2^32 pixels, which 32 bits would wrap.
    fake::ImagePlan plan = Plan1000();
    plan.tileWidth = 1u << 30;
    fake::Document doc;
    kbttest::Image image(plan, doc, {DT::Z});
    Records records;
    CKbtDeepZoomPyramidLevel level(0, image, records.Columns(0, 3));
    fake::LogCapture log;
    EXPECT_EQ(level.NumOfCols(), 4u);
    EXPECT_TRUE(log.Contains(L"STRANGE: Level 0's last 3 column(s) are completely transparent?"));
  }
  {
    // Other levels are not checked.
    Level0 l;
    Records records;
    CKbtDeepZoomPyramidLevel level(2, l.image, records.Columns(0, 0, 2));
    EXPECT_EQ(level.NumOfCols(), 1u);
  }
}

TEST(KbtDeepZoomPyramidLevelTest, Level0RowsOnlyNoteSurplus) {
  struct Case {
    int lastRow;
    bool note;
  } cases[] = {{3, false}, {4, true}, {2, false}};
  for (const Case& c : cases) {
    Level0 l;
    Records records;
    std::vector<CKbtTile*> list;
    for (int r = 0; r <= c.lastRow; ++r) list.push_back(records.Add(0, r));
    CKbtDeepZoomPyramidLevel level(0, l.image, list);
    fake::LogCapture log;
    unsigned int rows = 0;
    EXPECT_TRUE(level.NumOfRows_init(rows));
    EXPECT_EQ(rows, static_cast<unsigned int>(c.lastRow + 1));
    EXPECT_EQ(log.Contains(L"STRANGE: Level 0's last rows(s) are completely transparent?"), c.note) << c.lastRow;
  }
}

TEST(KbtDeepZoomPyramidLevelTest, LevelWithoutRecordsHasNoGrid) {
  Level0 l;
  CKbtDeepZoomPyramidLevel level(0, l.image, {});
  EXPECT_EQ(level.NumOfCols(), 0xFFFFFFFFu);
  EXPECT_EQ(level.NumOfRows(), 0xFFFFFFFFu);
  EXPECT_EQ(level.getTiffIfd(), 0u);
}

TEST(KbtDeepZoomPyramidLevelTest, RecordsMustLieOnTheImageAxes) {
  Level0 l;
  Records records;
  std::vector<CKbtTile*> list = {records.Add(0, 0, 0, 1)};
  CKbtDeepZoomPyramidLevel fits(0, l.image, list);
  EXPECT_EQ(fits.getTiffIfd(), 11u);
  list.push_back(records.Add(1, 0, 0, 2));
  EXPECT_EQ(fake::InternalErrorOf([&] { CKbtDeepZoomPyramidLevel level(0, l.image, list); }),
            fake::Assertion("KbtDeepZoomPyramidLevel", 56));
}

// A level whose records are interleaved with another level's is not
// together on disk, so a walk over it passes the other level's tiles
// instead of stopping at them.
TEST(KbtDeepZoomPyramidLevelTest, TogetherOnDiskFollowsTheRecords) {
  Level0 l;
  Records records;
  CKbtTile* a = records.Add(0, 0, 0);
  CKbtTile* b = records.Add(1, 0, 0);
  CKbtTile* other = records.Add(0, 0, 1);
  CKbtTile* c = records.Add(2, 0, 0);
  CKbtTile* d = records.Add(3, 0, 0);
  EXPECT_TRUE(CKbtDeepZoomPyramidLevel(0, l.image, {a, b}).DeepZoomTilesAreTogetherOnDisk());
  EXPECT_TRUE(CKbtDeepZoomPyramidLevel(1, l.image, {other}).DeepZoomTilesAreTogetherOnDisk());
  EXPECT_FALSE(CKbtDeepZoomPyramidLevel(0, l.image, {a, b, c, d}).DeepZoomTilesAreTogetherOnDisk());
}

// The same from a container whose table interleaves two levels.
TEST(KbtDeepZoomPyramidLevelTest, InterleavedContainerLevelsAreNotTogether) {
  testsupport::TempDir dir;
  fake::ImagePlan plan;
  plan.width = 512;
  plan.height = 256;
  fake::Document doc;
  kbttest::Image image(plan, doc, {DT::C});
  kbtwriter::Native kbt;
  kbt.records = {{{0, 0, 0, 0}, "a"}, {{0, 0, 0, 1}, "b"}, {{1, 0, 0, 0}, "c"}};
  const kbttest::Opened opened = kbttest::OpenKbtBytes(image, dir, kbtwriter::NativeBytes(kbt));
  ASSERT_TRUE(opened.registered) << opened.internalError;
  std::vector<CKbtTile*> level0, level1;
  for (CKbtTile* tile : opened.kbt->KbtTiles()) (tile->m_Idx.PIdx == 0 ? level0 : level1).push_back(tile);
  CKbtDeepZoomPyramidLevel zero(0, image, level0);
  CKbtDeepZoomPyramidLevel one(1, image, level1);
  EXPECT_FALSE(zero.DeepZoomTilesAreTogetherOnDisk());
  EXPECT_TRUE(one.DeepZoomTilesAreTogetherOnDisk());
  EXPECT_EQ(zero.NumOfCols(), 2u);
  EXPECT_EQ(zero.NumOfRows(), 1u);
}

}  // namespace
