// Pyramid levels over Kbt tile records: their tile grid, the table from
// each cell to its records, and the run of records they are made from.
#include <gtest/gtest.h>

#include <vector>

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

// Records one after another in the order they are added, as a container
// keeps them.
class Records {
public:
  Records() { store_.reserve(64); }
  CKbtTile* Add(int col, int row, uint32_t level = 0, uint32_t z = 0) {
    EXPECT_LT(store_.size(), store_.capacity()) << "the records must not move";
    CKbtTile& tile = store_.emplace_back();
    tile.m_Idx.ColIdx = col;
    tile.m_Idx.RowIdx = row;
    tile.m_Idx.PIdx = level;
    tile.m_Idx.ZIdx = z;
    tile.m_TiffIfdIdx = static_cast<uint16_t>(10 + store_.size());
    return &tile;
  }
  std::vector<CKbtTile*> Columns(int from, int to, uint32_t level = 0) {
    std::vector<CKbtTile*> out;
    for (int c = from; c <= to; ++c) out.push_back(Add(c, 0, level));
    return out;
  }

private:
  std::vector<CKbtTile> store_;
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

// A level is one run of the container's records: records of another level
// cannot lie between its own, so a walk over the level ends at the first
// record of another.
TEST(KbtDeepZoomPyramidLevelTest, ALevelIsOneRunOfRecords) {
  Level0 l;
  Records records;
  CKbtTile* a = records.Add(0, 0, 0);
  CKbtTile* b = records.Add(1, 0, 0);
  CKbtTile* other = records.Add(0, 0, 1);
  CKbtTile* c = records.Add(2, 0, 0);
  EXPECT_TRUE(CKbtDeepZoomPyramidLevel(0, l.image, {a, b}).DeepZoomTilesAreTogetherOnDisk());
  EXPECT_TRUE(CKbtDeepZoomPyramidLevel(1, l.image, {other}).DeepZoomTilesAreTogetherOnDisk());
  EXPECT_RAISES_ASSERTION(CKbtDeepZoomPyramidLevel(0, l.image, {a, b, c}), "KbtDeepZoomPyramidLevel", 30);
  EXPECT_RAISES_ASSERTION(CKbtDeepZoomPyramidLevel(0, l.image, {b, a}), "KbtDeepZoomPyramidLevel", 30);
}

// Each cell names the last record stored there; a lookup walks back from it
// to the first, so a later record of the same key is met first.
TEST(KbtDeepZoomPyramidLevelTest, TheCellTableFindsTheLastRecordOfAPlaneAtACell) {
  Level0 l;
  Records records;
  std::vector<CKbtTile*> list = {records.Add(0, 0, 0, 0), records.Add(1, 0, 0, 0), records.Add(0, 0, 0, 1),
                                 records.Add(0, 1, 0, 0), records.Add(0, 0, 0, 0)};
  CKbtDeepZoomPyramidLevel level(0, l.image, list);
  EXPECT_EQ(level.NumOfCellsOfRecords(), 4u);
  ASSERT_TRUE(level.MakeCellTable(4));
  ASSERT_TRUE(level.MakeCellTable(0)) << "made once";
  auto onZ = [](uint32_t z) { return [z](const CKbtTile& record) { return record.m_Idx.ZIdx == z; }; };
  const struct {
    uint32_t col, row, z;
    int64_t position;
  } cases[] = {{0, 0, 0, 4}, {0, 0, 1, 2}, {1, 0, 0, 1}, {1, 0, 1, -1}, {0, 1, 0, 3},
               {1, 1, 0, -1}, {2, 0, 0, -1}, {0, 2, 0, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(level.LastRecordAt(c.col, c.row, onZ(c.z)), c.position) << c.col << "," << c.row << " z " << c.z;
  EXPECT_EQ(level.PositionOf(*list[3]), 3u);
  EXPECT_EQ(&level.Record(2), list[2]);
}

// The grid the table spans is the records' own, whatever the image says:
// a grid of more cells than the file can back, or records outside any
// grid, are refused before anything is allocated for them.
TEST(KbtDeepZoomPyramidLevelTest, ACellTableTheFileCannotBackIsRefused) {
  Level0 l;
  Records records;
  std::vector<CKbtTile*> far = {records.Add(0, 0), records.Add(0x7FFFFFFE, 0x7FFFFFFE)};
  std::vector<CKbtTile*> negative = {records.Add(-1, 0)};
  const struct {
    const char* name;
    std::vector<CKbtTile*> list;
    uint64_t maxCells;
    bool made;
  } cases[] = {{"far apart", far, 1000, false},
               {"one cell more than allowed", {far[0]}, 0, false},
               {"exactly allowed", {far[0]}, 1, true},
               {"negative column", negative, 1000, false}};
  for (const auto& c : cases) {
    CKbtDeepZoomPyramidLevel level(1, l.image, c.list);
    errno = 0;
    EXPECT_EQ(level.MakeCellTable(c.maxCells), c.made) << c.name;
    EXPECT_EQ(errno, c.made ? 0 : ENOEXEC) << c.name;
    EXPECT_EQ(level.HasCellTable(), c.made) << c.name;
  }
}

}  // namespace
