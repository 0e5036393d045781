#pragma once
// One pyramid level of an image whose tiles live in a Kbt container: the
// level's tile records (a run of the container's records), the tile grid
// they span, a table from each cell and plane of the grid to the last record
// stored there, and the tile objects made for its records.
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
  // pass: a slot per cell and plane names the last record stored there (a
  // run that lists its cells row by row needs no table: its cell gives the
  // position). Done once. False with ENOEXEC for a level over loose records,
  // a grid of more cells than maxCells (what the file can back) or records
  // that lie in no grid, ENOMEM when the table cannot be had.
  bool MakeCellTable(uint64_t maxCells);
  bool HasCellTable() const { return m_CellTableMade; }
  // The position of the last record of the plane (its number among the
  // container's planes) at the cell, or -1 (also while there is no cell
  // table). The cost does not depend on how many planes the cell holds.
  int64_t LastRecordAt(uint32_t col, uint32_t row, uint32_t plane) const;
  // The last record at the cell of any of the planes (the planes of one
  // frame), or -1.
  int64_t LastRecordAt(uint32_t col, uint32_t row, const std::vector<uint32_t>& planes) const;
  // Whether the record at the position is the one a frame of these planes
  // (the record's own among them) finds at its cell: no later record of
  // those planes is stored at the same cell. Needs the cell table.
  bool IsFoundAtItsCell(size_t position, const std::vector<uint32_t>& planes) const;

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
  // The cell (row x columns + column) and plane of the record at a position.
  uint64_t CellOf(size_t position) const;
  uint32_t PlaneOf(size_t position) const { return m_Records->PlaneNumber(RecordNumber(position)); }
  size_t SlotOf(uint64_t cell, uint32_t plane) const;
  bool GridCount(unsigned int& out, bool rows);

  CKbtFile* m_Container = nullptr;
  const CKbtRecords* m_Records = nullptr;
  // The bounds of every slot over the records, and where they start.
  CKbtLevelRun m_Bounds;
  uint16_t m_FirstTiffIfd = 0;
  bool m_CellTableMade = false;
  // Open addressing over (cell, plane): a slot holds position + 1 of the
  // last record of its key, 0 when empty; a power of two of slots, at most
  // two thirds used. Made only for a run that is not a raster.
  CZeroedArray<uint32_t> m_Slots;
  size_t m_SlotMask = 0;
  // A bit per position: set when a later record of the same cell and plane
  // took the record's slot.
  CZeroedArray<uint64_t> m_Replaced;
  CLazyObjects<CZylDeepZoomTile> m_Tiles;
};
