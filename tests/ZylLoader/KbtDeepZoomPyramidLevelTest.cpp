// Pyramid levels over Kbt tile records: their tile grid, the table from
// each cell to its records, and the run of records they are made from.
#include <gtest/gtest.h>

#include <tuple>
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
    for (int c = from; c <= to; ++c)
      out.push_back(Add(c, 0, level));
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
    for (int r = 0; r <= c.lastRow; ++r)
      list.push_back(records.Add(0, r));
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

// Levels over loose records answer their grid, but hold no cell table: only
// a run of a container's records can be looked up.
TEST(KbtDeepZoomPyramidLevelTest, ALevelOverLooseRecordsHasNoCellTable) {
  Level0 l;
  Records records;
  CKbtTile* a = records.Add(0, 0, 0);
  CKbtTile* b = records.Add(1, 0, 0);
  CKbtDeepZoomPyramidLevel level(0, l.image, {b, a});
  EXPECT_TRUE(level.DeepZoomTilesAreTogetherOnDisk());
  EXPECT_EQ(level.CellIndex().NumOfCells(), 2u);
  errno = 0;
  EXPECT_FALSE(level.MakeCellTable(100));
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(level.CellIndex().LastRecordAt(0, 0, 0u), -1);
}

// The planes of the records whose Z (or C, on a stack without Z) is z.
std::vector<uint32_t> PlanesOn(const CKbtRecords& records, bool onZ, uint32_t z) {
  std::vector<uint32_t> planes;
  for (uint32_t p = 0; p < records.NumOfPlanes(); ++p)
    if ((onZ ? records.Plane(p).z : records.Plane(p).c) == z)
      planes.push_back(p);
  return planes;
}

// A level of a container's run: a lookup finds the last record of a plane
// at a cell, so a later record of the same key takes the earlier one's
// place; a run that lists its cells row by row finds them by position.
TEST(KbtDeepZoomPyramidLevelTest, TheCellTableFindsTheLastRecordOfAPlaneAtACell) {
  // Index values: column, row, Z (or C, on a stack without Z), level.
  kbtwriter::Native scattered;
  scattered.records = {
      {{0, 0, 0, 0}, "a"}, {{1, 0, 0, 0}, "b"}, {{0, 0, 1, 0}, "c"}, {{0, 1, 0, 0}, "d"}, {{0, 0, 0, 0}, "e"}};
  kbtwriter::Native rows;
  rows.records = {{{0, 0, 0, 0}, "a"}, {{1, 0, 0, 0}, "b"}, {{0, 1, 0, 0}, "c"}};
  const struct {
    const char* name;
    kbtwriter::Native kbt;
    unsigned int z;
    bool raster;
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t, int64_t>> lookups;  // col, row, Z, position
    std::vector<bool> found;  // by position, for the frame of its own plane
  } cases[] = {
      {"scattered",
       scattered,
       2,
       false,
       {{0, 0, 0, 4}, {0, 0, 1, 2}, {1, 0, 0, 1}, {1, 0, 1, -1}, {0, 1, 0, 3}, {1, 1, 0, -1}, {2, 0, 0, -1}},
       {false, true, true, true, true}},
      {"row by row",
       rows,
       0,
       true,
       {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 2}, {1, 1, 0, -1}, {0, 0, 1, -1}, {2, 0, 0, -1}},
       {true, true, true}},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    fake::ImagePlan plan;
    plan.width = 512;
    plan.height = 512;
    plan.z = c.z;
    fake::Document doc;
    kbttest::Image image(plan, doc, {c.z != 0 ? DT::Z : DT::C});
    const kbttest::Opened opened = kbttest::OpenKbtBytes(image, dir, kbtwriter::NativeBytes(c.kbt));
    ASSERT_TRUE(opened.registered) << c.name << opened.internalError;
    const CKbtRecords& records = opened.kbt->Records();
    ASSERT_EQ(records.LevelRuns().size(), 1u) << c.name;
    EXPECT_EQ(records.LevelRuns()[0].raster, c.raster) << c.name;
    CKbtDeepZoomPyramidLevel level(0, image, *opened.kbt, records.LevelRuns()[0]);
    EXPECT_FALSE(level.CellIndex().IsFoundAtItsCell(0, {0})) << c.name << ": no table yet";
    ASSERT_TRUE(level.MakeCellTable(4)) << c.name;
    ASSERT_TRUE(level.MakeCellTable(0)) << c.name << ": made once";
    for (const auto& [col, row, z, position] : c.lookups) {
      const std::vector<uint32_t> planes = PlanesOn(records, c.z != 0, z);
      EXPECT_EQ(level.CellIndex().LastRecordAt(col, row, planes), position)
          << c.name << " " << col << "," << row << " z " << z;
      if (planes.size() == 1) {
        EXPECT_EQ(level.CellIndex().LastRecordAt(col, row, planes[0]), position) << c.name << " " << col << "," << row;
      }
    }
    for (size_t i = 0; i < records.Size(); ++i) {
      EXPECT_EQ(records.Col(i), c.kbt.records[i].values[0]) << c.name << " " << i;
      EXPECT_EQ(records.Row(i), c.kbt.records[i].values[1]) << c.name << " " << i;
      EXPECT_EQ(level.CellIndex().IsFoundAtItsCell(i, {records.PlaneNumber(i)}), c.found[i]) << c.name << " " << i;
    }
  }
}

// Cells of many planes, stored cell by cell or plane by plane, with some
// keys stored twice: every (cell, plane) finds its last record, and one
// frame of several planes finds the last of them.
TEST(KbtDeepZoomPyramidLevelTest, ALookupAmongManyPlanesFindsItsOwn) {
  constexpr int kCols = 5, kRows = 3;
  constexpr uint32_t kPlanes = 40;
  for (bool cellByCell : {true, false}) {
    SCOPED_TRACE(cellByCell ? "cell by cell" : "plane by plane");
    kbtwriter::Native kbt;
    auto add = [&](int col, int row, uint32_t c) {
      kbt.records.push_back({{col, row, static_cast<int32_t>(c), 0}, std::string(1, static_cast<char>(c))});
    };
    for (int outer = 0; outer < (cellByCell ? kCols * kRows : static_cast<int>(kPlanes)); ++outer)
      for (int inner = 0; inner < (cellByCell ? static_cast<int>(kPlanes) : kCols * kRows); ++inner) {
        const int cell = cellByCell ? outer : inner;
        add(cell % kCols, cell / kCols, static_cast<uint32_t>(cellByCell ? inner : outer));
      }
    // Stored again later: plane 7 at cell (2, 1), plane 0 at cell (0, 0).
    add(2, 1, 7);
    add(0, 0, 0);
    testsupport::TempDir dir;
    fake::ImagePlan plan;
    plan.width = 512;
    plan.height = 512;
    plan.channels = kPlanes;
    fake::Document doc;
    kbttest::Image image(plan, doc, {DT::C});
    const kbttest::Opened opened = kbttest::OpenKbtBytes(image, dir, kbtwriter::NativeBytes(kbt));
    ASSERT_TRUE(opened.registered) << opened.internalError;
    const CKbtRecords& records = opened.kbt->Records();
    CKbtDeepZoomPyramidLevel level(0, image, *opened.kbt, records.LevelRuns()[0]);
    ASSERT_TRUE(level.MakeCellTable(kCols * kRows));
    const int64_t n = static_cast<int64_t>(kbt.records.size());
    for (int cell = 0; cell < kCols * kRows; ++cell)
      for (uint32_t c = 0; c < kPlanes; ++c) {
        const int64_t expected = cell == 7 && c == 7   ? n - 2
                                 : cell == 0 && c == 0 ? n - 1
                                 : cellByCell          ? cell * kPlanes + c
                                                       : c * (kCols * kRows) + cell;
        const std::vector<uint32_t> planes = PlanesOn(records, false, c);
        ASSERT_EQ(planes.size(), 1u);
        EXPECT_EQ(level.CellIndex().LastRecordAt(cell % kCols, cell / kCols, planes[0]), expected)
            << cell << " c " << c;
      }
    EXPECT_EQ(level.CellIndex().LastRecordAt(kCols, 0, 0u), -1);
    EXPECT_EQ(level.CellIndex().LastRecordAt(0, kRows, 0u), -1);
    size_t found = 0;
    for (size_t i = 0; i < records.Size(); ++i)
      found += level.CellIndex().IsFoundAtItsCell(i, {records.PlaneNumber(i)});
    EXPECT_EQ(found, records.Size() - 2);
    // A frame of planes 3 and 9 finds, at each cell, the later of the two.
    const std::vector<uint32_t> both = {PlanesOn(records, false, 3)[0], PlanesOn(records, false, 9)[0]};
    EXPECT_EQ(level.CellIndex().LastRecordAt(1, 0, both), cellByCell ? 1 * kPlanes + 9 : 9 * (kCols * kRows) + 1);
    const int64_t ofThree = level.CellIndex().LastRecordAt(1, 0, both[0]);
    EXPECT_FALSE(level.CellIndex().IsFoundAtItsCell(static_cast<size_t>(ofThree), both));
    EXPECT_TRUE(
        level.CellIndex().IsFoundAtItsCell(static_cast<size_t>(level.CellIndex().LastRecordAt(1, 0, both[1])), both));
  }
}

// The grid the table spans is the records' own, whatever the image says:
// a grid of more cells than the file can back is refused before anything
// is allocated for it.
TEST(KbtDeepZoomPyramidLevelTest, ACellTableTheFileCannotBackIsRefused) {
  testsupport::TempDir dir;
  fake::ImagePlan plan;
  plan.width = 512;
  plan.height = 512;
  fake::Document doc;
  kbttest::Image image(plan, doc, {DT::C});
  kbtwriter::Native kbt;
  kbt.records = {{{0, 0, 0, 0}, "a"}, {{1, 1, 0, 0}, "b"}};
  const kbttest::Opened opened = kbttest::OpenKbtBytes(image, dir, kbtwriter::NativeBytes(kbt));
  ASSERT_TRUE(opened.registered) << opened.internalError;
  const CKbtRecords& records = opened.kbt->Records();
  for (const auto& [maxCells, made] : {std::pair<uint64_t, bool>{3, false}, {4, true}}) {
    CKbtDeepZoomPyramidLevel level(0, image, *opened.kbt, records.LevelRuns()[0]);
    EXPECT_EQ(level.CellIndex().NumOfCells(), 4u);
    errno = 0;
    EXPECT_EQ(level.MakeCellTable(maxCells), made) << maxCells;
    EXPECT_EQ(errno, made ? 0 : ENOEXEC) << maxCells;
    EXPECT_EQ(level.CellIndex().IsMade(), made) << maxCells;
  }
}

}  // namespace
