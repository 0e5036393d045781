/*
 * Stores tile records as separate columns and rebuilds single records from them. Add settles a
 * record's plane number, its level run, its cell, then its place or directory, and raises the size
 * after that, so the earlier steps see only the records before. Col and Row compute a cell from
 * its run until the column and row lists exist, then read the lists.
 */
#include "KbtTile.h"

#include <algorithm>

#include "CommonUtil/Logging.h"

CKbtLevelRun CKbtLevelRun::Of(const CKbtTile* const* first, size_t count) {
  CKbtLevelRun run;
  for (size_t i = 0; i < count; ++i)
    run.Add(first[i]->m_Idx);
  return run;
}

void CKbtRecords::Reserve(size_t count, bool ome) {
  // Remembered even while the column and row lists are empty, so that they get their full room if
  // a later record brings them into being.
  m_Reserved = m_Size + count;
  if (!m_Cols.empty()) {
    m_Cols.reserve(m_Reserved);
    m_Rows.reserve(m_Reserved);
  }
  if (ome) {
    m_TiffIfds.reserve(m_Reserved);
  } else {
    m_Places.reserve(m_Reserved);
  }
}

uint32_t CKbtRecords::PlaneNumberOf(const CKbtPlane& plane) {
  // The slots start as zeros, so the size check keeps an empty plane list from being read.
  for (uint32_t number : m_Recent)
    if (number < m_Planes.size() && m_Planes[number] == plane)
      return number;
  auto it = m_PlaneIndex.find(plane);
  uint32_t number = 0;
  if (it != m_PlaneIndex.end()) {
    number = it->second;
  } else {
    number = static_cast<uint32_t>(m_Planes.size());
    m_Planes.push_back(plane);
    m_PlaneIndex.emplace(plane, number);
  }
  m_Recent[m_NextRecent] = number;
  m_NextRecent = (m_NextRecent + 1) % kRecentPlanes;
  return number;
}

// The raster's first row ends where the first record of row 1 comes, at
// column 0; any other cell than the raster's next one makes the column and
// row lists, for the records before it too, and ends the run's raster.
void CKbtRecords::AppendCellSlowly(int32_t col, int32_t row) {
  CKbtLevelRun& run = m_Runs.back();
  if (m_Cols.empty() && run.raster && run.rasterWidth == 0 && run.count != 0 && col == 0 && row == 1) {
    // The count does not include the new record yet: after (0, 0), (1, 0) and (2, 0), the cell (0,
    // 1) finds 3 as the width, and (1, 1) is expected next.
    run.rasterWidth = static_cast<uint32_t>(run.count);
    m_NextCol = 1;
    m_NextRow = 1;
    if (run.rasterWidth == 1) {
      m_NextCol = 0;
      m_NextRow = 2;
    }
    return;
  }
  if (m_Cols.empty()) {
    std::vector<int32_t> cols, rows;
    cols.reserve(std::max(m_Reserved, m_Size + 1));
    rows.reserve(std::max(m_Reserved, m_Size + 1));
    // Filled into locals because Col and Row compute from the runs only while m_Cols is empty.
    for (size_t i = 0; i < m_Size; ++i) {
      cols.push_back(Col(i));
      rows.push_back(Row(i));
    }
    m_Cols.swap(cols);
    m_Rows.swap(rows);
  }
  run.raster = false;
  m_Cols.push_back(col);
  m_Rows.push_back(row);
}

// A record of another plane than the first one met makes the list of plane
// numbers, for the records before it too.
void CKbtRecords::Add(const CKbtTile& record) {
  const size_t i = m_Size;
  const CKbtPlane plane = CKbtPlane::Of(record.m_Idx);
  const uint32_t last = i == 0 ? 0 : PlaneNumber(i - 1);
  const uint32_t number = i != 0 && m_Planes[last] == plane ? last : PlaneNumberOf(plane);
  if (number != 0 && m_PlaneNumbers.empty()) {
    m_PlaneNumbers.reserve(std::max(m_Reserved, i + 1));
    // The records so far are all of plane 0, the number the first plane met gets.
    m_PlaneNumbers.assign(i, 0);
  }
  if (!m_PlaneNumbers.empty())
    m_PlaneNumbers.push_back(number);
  if (m_Runs.empty() || m_Runs.back().level != record.m_Idx.PIdx) {
    m_Runs.emplace_back();
    m_Runs.back().first = i;
    m_Runs.back().raster = true;
    m_NextCol = 0;
    m_NextRow = 0;
  }
  // Must come before the run's Add, which counts this record and would make a first row one cell
  // too wide.
  AppendCell(record.m_Idx.ColIdx, record.m_Idx.RowIdx);
  m_Runs.back().Add(record.m_Idx);
  if (record.m_IsOme) {
    m_TiffIfds.push_back(record.m_TiffIfdIdx);
  } else {
    m_Places.push_back(CKbtRecordPlace::Of(record.m_Offset, record.m_Size));
  }
  ++m_Size;
  m_LastPlane = plane;
  m_LastIsOme = record.m_IsOme;
}

const CKbtLevelRun& CKbtRecords::RunOf(size_t i) const {
  ZYL_ASSERT(i < Size(), "KbtTile", 60);
  // Finds the first run that starts after i, so the one before it holds i: with runs starting at
  // 0, 6 and 8, record 6 belongs to the second.
  auto after = std::upper_bound(m_Runs.begin(), m_Runs.end(), i,
                                [](size_t at, const CKbtLevelRun& run) { return at < run.first; });
  return *(after - 1);
}

int32_t CKbtRecords::Col(size_t i) const {
  if (!m_Cols.empty())
    return m_Cols[i];
  const CKbtLevelRun& run = RunOf(i);
  const size_t k = i - run.first;
  // With a width of 3, record 4 of a run is at column 4 % 3 = 1 and row 4 / 3 = 1.
  return static_cast<int32_t>(run.rasterWidth == 0 ? k : k % run.rasterWidth);
}

int32_t CKbtRecords::Row(size_t i) const {
  if (!m_Cols.empty())
    return m_Rows[i];
  const CKbtLevelRun& run = RunOf(i);
  const size_t k = i - run.first;
  return static_cast<int32_t>(run.rasterWidth == 0 ? 0 : k / run.rasterWidth);
}

CKbtTile CKbtRecords::Get(size_t i) const {
  CKbtTile record;
  const CKbtPlane& plane = m_Planes[PlaneNumber(i)];
  record.m_Idx.ColIdx = Col(i);
  record.m_Idx.RowIdx = Row(i);
  record.m_Idx.ZIdx = plane.z;
  record.m_Idx.TIdx = plane.t;
  record.m_Idx.CIdx = plane.c;
  record.m_Idx.LIdx = plane.l;
  record.m_Idx.PIdx = RunOf(i).level;
  record.m_Offset = Offset(i);
  record.m_Size = ByteCount(i);
  record.m_TiffIfdIdx = TiffIfd(i);
  record.m_IsOme = IsOme(i);
  return record;
}
