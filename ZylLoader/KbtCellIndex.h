#pragma once
// Which record of a pyramid level a frame finds at a cell of the level's
// grid. A level is a run of a container's records; a record is known here by
// its position in the run (0 for the run's first record) and its plane by
// the plane's number among the container's planes.
//
// The index keys each record by (cell, plane). Where a key is stored more
// than once, the last record stored wins: it is the one found at the cell,
// and every earlier record of the key is "replaced". A run that lists its
// cells row by row needs no table: a cell's position is its row times the
// width plus its column. Any other run gets an open-addressed table with a
// power of two of slots, at most two thirds of them used; a slot holds the
// position + 1 of the last record of its key, 0 when empty, and a bit per
// position tells whether the record was replaced.
//
// A lookup costs a hash and a few probes on average, whatever the number of
// planes at the cell; the table costs about 6 to 12 bytes per record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CommonUtil/LazyTable.h"
#include "KbtTile.h"

class CKbtCellIndex {
public:
  // Over a run of the container's records; null records for a level of
  // loose records, which gets no table.
  CKbtCellIndex(const CKbtRecords* records, const CKbtLevelRun& run) : m_Records(records), m_Run(run) {}
  CKbtCellIndex(const CKbtCellIndex&) = delete;
  CKbtCellIndex& operator=(const CKbtCellIndex&) = delete;

  // Enters every record, in one pass. Done once. False with ENOEXEC
  // without records, for a grid of more cells than maxCells (what the file
  // can back) or for records that lie in no grid (a negative cell); ENOMEM
  // when the table cannot be had.
  bool Make(uint64_t maxCells);
  bool IsMade() const { return m_Made; }

  // The position of the last record of the plane at the cell, or -1 (also
  // while the index is not made).
  int64_t LastRecordAt(uint32_t col, uint32_t row, uint32_t plane) const;
  // The last record at the cell of any of the planes (the planes of one
  // frame), or -1.
  int64_t LastRecordAt(uint32_t col, uint32_t row, const std::vector<uint32_t>& planes) const;
  // Whether the record at the position is the one a frame of these planes
  // (the record's own among them) finds at its cell: neither replaced nor
  // stored before a record of another of the planes there. False while the
  // index is not made.
  bool IsFoundAtItsCell(size_t position, const std::vector<uint32_t>& planes) const;

  // Rows x columns of the records' grid from (0, 0), in 64 bits; 0 without
  // records.
  uint64_t NumOfCells() const;
  const CKbtLevelRun& Run() const { return m_Run; }
  size_t NumOfRecords() const { return m_Run.count; }
  // The container's records; null for a level of loose records.
  const CKbtRecords* Records() const { return m_Records; }
  // The number among the container's records of the record at a position,
  // and back.
  size_t RecordNumber(size_t position) const { return m_Run.first + position; }
  size_t PositionOf(size_t recordNumber) const { return recordNumber - m_Run.first; }
  int32_t ColOf(size_t position) const;
  int32_t RowOf(size_t position) const;
  uint32_t PlaneOf(size_t position) const { return m_Records->PlaneNumber(RecordNumber(position)); }

private:
  // Row x columns + column, for a position of a made table.
  uint64_t CellOf(size_t position) const;
  uint64_t CellAt(uint32_t col, uint32_t row) const;
  size_t SlotOf(uint64_t cell, uint32_t plane) const;
  bool IsReplaced(size_t position) const { return (m_Replaced[position / 64] >> (position % 64) & 1) != 0; }

  const CKbtRecords* m_Records;
  CKbtLevelRun m_Run;
  bool m_Made = false;
  CZeroedArray<uint32_t> m_Slots;
  size_t m_SlotMask = 0;
  CZeroedArray<uint64_t> m_Replaced;
};
