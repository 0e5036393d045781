#pragma once
// One pyramid level of an image whose tiles live in a Kbt container: the
// level's tile records (a run of the container's records), the tile grid
// they span, a table from each cell of the grid to the records stored
// there, and the tile objects made for its records.
#include <cstdint>
#include <vector>

#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonUtil/LazyTable.h"
#include "KbtTile.h"
#include "ZylDeepZoomTile.h"

class CKbtImage;
class CKbtFile;
class CZylFrame;

class CKbtDeepZoomPyramidLevel : public CDeepZoomPyramidLevel {
public:
  // A level over loose records, which answers its grid only. Every
  // record's Z, T, L and C index must lie on the image's axes; other axes
  // than X, Y, P and those raise.
  CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, std::vector<CKbtTile*> records);
  // The level of a run of the container's records, checked the same way.
  CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, CKbtFile& container, const CKbtLevelRun& run);
  ~CKbtDeepZoomPyramidLevel() override;

  // The directory of the first record; 0 for a level without records.
  unsigned short getTiffIfd() override { return m_FirstTiffIfd; }
  // From column (row) 0 to the largest one; false without records. At
  // level 0 the columns must cover the image's width.
  bool NumOfCols_init(unsigned int& cols) override;
  bool NumOfRows_init(unsigned int& rows) override;
  // A run of records holds no record of another level.
  bool DeepZoomTilesAreTogetherOnDisk() override { return true; }
  // For a level of a container's run, the walk goes over the container's
  // records: a record of a frame the walk does not want is passed over
  // without its tile or its frame's tiles being made.
  CDeepZoomTile* NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                        const CChannelList& channels) override;
  using CDeepZoomPyramidLevel::NextDeepZoomTileOnDisk;

  // Rows x columns of the records' grid, in 64 bits, as the records give it
  // (before any check against the image).
  uint64_t NumOfCellsOfRecords() const;

  // Enters every record of a container's run into the cell table, in one
  // pass: a cell names the last record stored there, each record the one
  // stored there before it (a run that lists its cells row by row needs no
  // table: its cell gives the position). Done once. False with ENOEXEC for a
  // level over loose records, a grid of more than maxCells cells (what the
  // file can back) or records that lie in no grid, ENOMEM when the table
  // cannot be had.
  bool MakeCellTable(uint64_t maxCells);
  bool HasCellTable() const { return m_CellTableMade; }
  // The position of the last record at the cell whose plane number passes
  // holds(number), or -1 (also while there is no cell table).
  template <typename Holds>
  int64_t LastRecordAt(uint32_t col, uint32_t row, Holds holds) const;

  size_t NumOfRecords() const { return m_Bounds.count; }
  // Whether all records are of one plane (Z, T, C and L).
  bool HasOnePlane() const { return m_Bounds.HasOnePlane(); }
  // For a level of a container's run: the container's records, and the
  // number there of the level's record at a position, and back.
  const CKbtRecords* Records() const { return m_Records; }
  // The container, for a level of a container's run; null otherwise.
  CKbtFile* Container() const { return m_Container; }
  size_t RecordNumber(size_t position) const { return m_Bounds.first + position; }
  size_t PositionOf(size_t recordNumber) const { return recordNumber - m_Bounds.first; }
  // The tile object of the record at that position, made with the frame on
  // the first request; every request names the record's own frame.
  CZylDeepZoomTile* TileOfRecord(size_t position, CZylFrame& frame) {
    if (m_CellTableMade && position < m_Bounds.count)
      if (CZylDeepZoomTile* tile = m_Tiles.Get(position))
        return tile;
    return MakeTileOfRecord(position, frame);
  }

private:
  CZylDeepZoomTile* MakeTileOfRecord(size_t position, CZylFrame& frame);
  void CheckRecordsAgainstAxes(CKbtImage& image);
  bool GridCount(unsigned int& out, bool rows);

  CKbtFile* m_Container = nullptr;
  const CKbtRecords* m_Records = nullptr;
  // The bounds of every slot over the records, and where they start.
  CKbtLevelRun m_Bounds;
  uint16_t m_FirstTiffIfd = 0;
  bool m_CellTableMade = false;
  // Cell (row x columns + column) -> position + 1 of its last record, 0 none.
  CZeroedArray<uint32_t> m_Cells;
  // Position -> position + 1 of the record before it in its cell, 0 none;
  // written only for a cell that holds more than one record.
  CZeroedArray<uint32_t> m_EarlierInCell;
  CLazyObjects<CZylDeepZoomTile> m_Tiles;
};

template <typename Holds>
int64_t CKbtDeepZoomPyramidLevel::LastRecordAt(uint32_t col, uint32_t row, Holds holds) const {
  if (!m_CellTableMade || m_Bounds.count == 0 || static_cast<int64_t>(col) > m_Bounds.max.ColIdx ||
      static_cast<int64_t>(row) > m_Bounds.max.RowIdx)
    return -1;
  if (m_Bounds.raster) {
    const int64_t position = m_Bounds.RasterPosition(col, row);
    return position >= 0 && holds(m_Records->PlaneNumber(RecordNumber(static_cast<size_t>(position)))) ? position : -1;
  }
  const uint64_t cell = uint64_t{row} * (static_cast<uint64_t>(m_Bounds.max.ColIdx) + 1) + col;
  for (uint32_t at = m_Cells[static_cast<size_t>(cell)]; at != 0; at = m_EarlierInCell[at - 1])
    if (holds(m_Records->PlaneNumber(RecordNumber(at - 1))))
      return at - 1;
  return -1;
}
