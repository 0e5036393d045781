// The compact keeping of a container's records: whatever shape a table
// has, every record reads back as it was added, and runs of one level that
// list their cells row by row are known as such.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZylLoader/KbtTile.h"

namespace {

// Puts small hand-written tables into CKbtRecords and reads them back, both as whole tiles through
// Get and through the accessors for single values. A Rec row goes through Native to become a tile,
// and tiles are added in table order, because that order decides both the record's index and the
// runs. Consecutive records of one level form a run, which is a raster only if its cells start at
// the origin and fill each row before the next. The later tests look up cells in such runs and
// check records that carry a directory instead of an offset.
struct Rec {
  int32_t col, row;
  uint32_t z, level;
};

// The size is one more than the offset, such as 201 for offset 200, so that a mix-up of the two
// fields shows in each record. T, C and L keep their defaults.
CKbtTile Native(const Rec& r, uint64_t offset) {
  CDecompressedKbtTileIdx idx;
  idx.ColIdx = r.col;
  idx.RowIdx = r.row;
  idx.ZIdx = r.z;
  idx.PIdx = r.level;
  return CKbtTile(idx, offset, static_cast<uint32_t>(offset + 1));
}

TEST(KbtRecords, EveryRecordReadsBackAsAdded) {
  const struct {
    const char* name;
    std::vector<Rec> records;
    // One flag per expected run, in order, so the length of this list is also the expected number
    // of runs.
    std::vector<bool> rasterRuns;
  } cases[] = {
      {"one row", {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}}, {true}},
      {"rows, the last one short", {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 2, 0, 0}}, {true}},
      {"one column", {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}}, {true}},
      {"two levels, both rows", {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}}, {true, true}},
      {"not from the first cell", {{1, 0, 0, 0}, {0, 0, 0, 0}}, {false}},
      {"a row wider than the first", {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}}, {false}},
      {"a cell twice", {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, {false}},
      {"column by column", {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}, {false}},
      {"a raster, then a scattered level", {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 1}}, {true, false}},
      {"a scattered level, then rows", {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}}, {false, false}},
      {"planes taking turns", {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}}, {false}},
      {"a second plane later", {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 1}}, {true, true}},
  };
  for (const auto& c : cases) {
    CKbtRecords records;
    // Reserving is no precondition of Add: the other tests add to a container that reserved
    // nothing.
    records.Reserve(c.records.size(), false);
    for (size_t i = 0; i < c.records.size(); ++i)
      records.Add(Native(c.records[i], 100 * i));
    ASSERT_EQ(records.Size(), c.records.size()) << c.name;
    for (size_t i = 0; i < c.records.size(); ++i) {
      const Rec& r = c.records[i];
      const CKbtTile got = records.Get(i);
      EXPECT_EQ(records.Col(i), r.col) << c.name << " " << i;
      EXPECT_EQ(records.Row(i), r.row) << c.name << " " << i;
      EXPECT_EQ(got.m_Idx.ZIdx, r.z) << c.name << " " << i;
      EXPECT_EQ(got.m_Idx.PIdx, r.level) << c.name << " " << i;
      // A record reaches its plane by number. With planes taking turns, records 1 and 3 must both
      // lead to a plane with z 1.
      EXPECT_EQ(records.Plane(records.PlaneNumber(i)).z, r.z) << c.name << " " << i;
      EXPECT_EQ(got.m_Offset, 100 * i) << c.name;
      EXPECT_EQ(got.m_Size, 100 * i + 1) << c.name;
      EXPECT_FALSE(got.m_IsOme) << c.name;
    }
    // This has to stop the test on a mismatch, since the loop below indexes the runs by the
    // expected count.
    ASSERT_EQ(records.LevelRuns().size(), c.rasterRuns.size()) << c.name;
    for (size_t k = 0; k < c.rasterRuns.size(); ++k)
      EXPECT_EQ(records.LevelRuns()[k].raster, c.rasterRuns[k]) << c.name << " run " << k;
  }
}

// The position of a cell in a run that lists its cells row by row.
TEST(KbtRecords, ARasterRunFindsACellByPosition) {
  CKbtRecords records;
  for (const Rec& r : std::vector<Rec>{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}})
    records.Add(Native(r, 0));
  // All five records are of level 0, so they make a single run.
  const CKbtLevelRun& run = records.LevelRuns()[0];
  ASSERT_TRUE(run.raster);
  EXPECT_EQ(run.rasterWidth, 3u);
  // The width 3 comes from the first row, so a cell lies at row * 3 + column: (1, 1) is at 4. For
  // (2, 1) that gives 5, past the last record, hence -1. For (3, 0) it gives 3, which belongs to
  // (0, 1), so the column has to be checked against the width as well.
  const struct {
    uint32_t col, row;
    int64_t position;
  } cells[] = {{0, 0, 0}, {2, 0, 2}, {0, 1, 3}, {1, 1, 4}, {2, 1, -1}, {3, 0, -1}, {0, 2, -1}};
  for (const auto& cell : cells)
    EXPECT_EQ(run.RasterPosition(cell.col, cell.row), cell.position) << cell.col << "," << cell.row;

  CKbtRecords row;
  row.Add(Native({0, 0, 0, 0}, 0));
  row.Add(Native({1, 0, 0, 0}, 0));
  EXPECT_EQ(row.LevelRuns()[0].rasterWidth, 0u) << "one row: the width is the run's count";
  EXPECT_EQ(row.LevelRuns()[0].RasterPosition(1, 0), 1);
  EXPECT_EQ(row.LevelRuns()[0].RasterPosition(2, 0), -1);
  EXPECT_EQ(row.LevelRuns()[0].RasterPosition(0, 1), -1);
}

// A container of the TIFF form keeps each record's directory.
TEST(KbtRecords, RecordsOfTheTiffFormKeepTheirDirectory) {
  CKbtRecords records;
  for (uint16_t d = 0; d < 3; ++d) {
    CKbtTile record;
    record.m_IsOme = true;
    // Directories 7, 8 and 9 differ from the record indexes 0, 1 and 2, so returning the index by
    // mistake would fail.
    record.m_TiffIfdIdx = static_cast<uint16_t>(7 + d);
    record.m_Idx.ColIdx = d;
    records.Add(record);
  }
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(records.IsOme(i));
    EXPECT_EQ(records.TiffIfd(i), 7 + i);
    EXPECT_EQ(records.Get(i).m_Offset, 0u);
    EXPECT_EQ(records.Get(i).m_Size, 0u);
    EXPECT_EQ(records.Col(i), static_cast<int32_t>(i));
  }
}

}  // namespace
