#pragma once
// One pyramid level of an image whose tiles live in a Kbt container: the
// level's tile records (owned by the container), the tile grid they span,
// a table from each cell of the grid to the records stored there, and the
// tile objects made for its records.
#include <cstdint>
#include <vector>

#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonUtil/LazyTable.h"
#include "KbtTile.h"
#include "ZylDeepZoomTile.h"

class CKbtImage;
class CFrame;

class CKbtDeepZoomPyramidLevel : public CDeepZoomPyramidLevel {
public:
  // The records are one run of the container's records, in the container's
  // order (an image's levels are). Every record's Z, T, L and C index must
  // lie on the image's axes; other axes than X, Y, P and those raise.
  CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, std::vector<CKbtTile*> records);
  CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, CKbtTile* first, size_t count);
  ~CKbtDeepZoomPyramidLevel() override;

  // The directory of the first record; 0 for a level without records.
  unsigned short getTiffIfd() override;
  // From column (row) 0 to the largest one; false without records. At
  // level 0 the columns must cover the image's width.
  bool NumOfCols_init(unsigned int& cols) override;
  bool NumOfRows_init(unsigned int& rows) override;
  // A run of records holds no record of another level.
  bool DeepZoomTilesAreTogetherOnDisk() override { return true; }

  // Rows x columns of the records' grid, in 64 bits, as the records give it
  // (before any check against the image).
  uint64_t NumOfCellsOfRecords() const;

  // Enters every record into the cell table, in one pass: a cell names the
  // last record stored there, each record the one stored there before it.
  // Done once. False with ENOEXEC for a grid of more than maxCells cells
  // (what the file can back) or records that lie in no grid, ENOMEM when
  // the table cannot be had.
  bool MakeCellTable(uint64_t maxCells);
  bool HasCellTable() const { return m_CellTableMade; }
  // The position of the last record at the cell for which holds(record) is
  // true, or -1; the cell table must be made.
  template <typename Holds>
  int64_t LastRecordAt(uint32_t col, uint32_t row, Holds holds) const;

  size_t NumOfRecords() const { return m_Count; }
  CKbtTile& Record(size_t position) const { return m_First[position]; }
  // The position in the level of one of its records.
  size_t PositionOf(const CKbtTile& record) const { return static_cast<size_t>(&record - m_First); }
  // The tile object of the record at that position, made with the frame on
  // the first request; every request names the record's own frame.
  CZylDeepZoomTile* TileOfRecord(size_t position, CFrame& frame);

private:
  void CheckRecordsAgainstAxes(CKbtImage& image);
  bool GridCount(unsigned int& out, bool rows);

  CKbtTile* m_First = nullptr;
  size_t m_Count = 0;
  int32_t m_MaxCol = -1;
  int32_t m_MaxRow = -1;
  bool m_CellTableMade = false;
  // Cell (row x columns + column) -> position + 1 of its last record, 0 none.
  CZeroedArray<uint32_t> m_Cells;
  CLazyObjects<CZylDeepZoomTile> m_Tiles;
};

template <typename Holds>
int64_t CKbtDeepZoomPyramidLevel::LastRecordAt(uint32_t col, uint32_t row, Holds holds) const {
  if (static_cast<int64_t>(col) > m_MaxCol || static_cast<int64_t>(row) > m_MaxRow)
    return -1;
  const uint64_t cell = uint64_t{row} * (static_cast<uint64_t>(m_MaxCol) + 1) + col;
  for (uint32_t at = m_Cells[static_cast<size_t>(cell)]; at != 0; at = m_First[at - 1].m_EarlierInCell)
    if (holds(m_First[at - 1]))
      return at - 1;
  return -1;
}
