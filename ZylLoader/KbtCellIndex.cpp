/*
 * Finds the record a level holds at a cell, by arithmetic for row-by-row runs and through a hash
 * table for others. Make checks the run and fills the table once; until it succeeds, lookups find
 * nothing. Slots hold positions only, so each probe rebuilds the key with CellOf and PlaneOf to
 * compare it.
 */
#include "KbtCellIndex.h"

#include <algorithm>

#include "CommonUtil/FailureKind.h"

uint64_t CKbtCellIndex::NumOfCells() const {
  if (m_Run.count == 0 || m_Run.max.ColIdx < 0 || m_Run.max.RowIdx < 0)
    return 0;
  // Widened before adding 1, since a largest index of 2147483647 would overflow 32 bits.
  return (static_cast<uint64_t>(m_Run.max.ColIdx) + 1) * (static_cast<uint64_t>(m_Run.max.RowIdx) + 1);
}

int32_t CKbtCellIndex::ColOf(size_t position) const {
  if (!m_Run.raster)
    return m_Records->Col(RecordNumber(position));
  // A width of 0 makes the run a single row. With width 5, position 12 is column 2 of row 2.
  return static_cast<int32_t>(m_Run.rasterWidth == 0 ? position : position % m_Run.rasterWidth);
}

int32_t CKbtCellIndex::RowOf(size_t position) const {
  if (!m_Run.raster)
    return m_Records->Row(RecordNumber(position));
  return static_cast<int32_t>(m_Run.rasterWidth == 0 ? 0 : position / m_Run.rasterWidth);
}

uint64_t CKbtCellIndex::CellAt(uint32_t col, uint32_t row) const {
  return uint64_t{row} * (static_cast<uint64_t>(m_Run.max.ColIdx) + 1) + col;
}

uint64_t CKbtCellIndex::CellOf(size_t position) const {
  return CellAt(static_cast<uint32_t>(ColOf(position)), static_cast<uint32_t>(RowOf(position)));
}

// Cells and planes of real slides come in regular patterns; the mix spreads
// them over the slots.
size_t CKbtCellIndex::SlotOf(uint64_t cell, uint32_t plane) const {
  uint64_t x = cell * 0x9E3779B97F4A7C15ull + plane;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return static_cast<size_t>(x) & m_SlotMask;
}

// Records are entered in stored order, so a later record of a key finds the
// earlier one in its slot and takes it.
bool CKbtCellIndex::Make(uint64_t maxCells) {
  if (m_Made)
    return true;
  // Positions are kept in 32 bits, and a negative cell lies in no grid.
  const size_t count = m_Run.count;
  const bool enterable = m_Records != nullptr && count < UINT32_MAX && NumOfCells() <= maxCells &&
                         (count == 0 || (m_Run.min.ColIdx >= 0 && m_Run.min.RowIdx >= 0));
  if (!enterable)
    return RecordFailure(FailureKind::MetadataMissing);
  if (m_Run.raster || count == 0) {
    m_Made = true;
    return true;
  }
  // Leaves at least one slot empty, which ends the probing here and in LastRecordAt. 100 records
  // need 151 slots and get 256; the power of two lets m_SlotMask wrap a slot number.
  size_t slots = 4;
  while (slots < count + count / 2 + 1)
    slots *= 2;
  if (!m_Slots.Allocate(slots) || !m_Replaced.Allocate((count + 63) / 64))
    return RecordFailure(FailureKind::NoMemory);
  m_SlotMask = slots - 1;
  for (size_t position = 0; position < count; ++position) {
    const uint64_t cell = CellOf(position);
    const uint32_t plane = PlaneOf(position);
    size_t slot = SlotOf(cell, plane);
    for (; m_Slots[slot] != 0; slot = (slot + 1) & m_SlotMask) {
      const size_t held = m_Slots[slot] - 1;
      if (CellOf(held) == cell && PlaneOf(held) == plane) {
        // The slot is overwritten below, so equal keys share one slot.
        m_Replaced[held / 64] |= uint64_t{1} << (held % 64);
        break;
      }
    }
    m_Slots[slot] = static_cast<uint32_t>(position + 1);
  }
  m_Made = true;
  return true;
}

int64_t CKbtCellIndex::LastRecordAt(uint32_t col, uint32_t row, uint32_t plane) const {
  // A column past the edge would pass for one of the next row: in a grid 5 wide, column 5 of row 0
  // is cell 5, the same as column 0 of row 1.
  if (!m_Made || m_Run.count == 0 || static_cast<int64_t>(col) > m_Run.max.ColIdx ||
      static_cast<int64_t>(row) > m_Run.max.RowIdx)
    return -1;
  if (m_Run.raster) {
    const int64_t position = m_Run.RasterPosition(col, row);
    return position >= 0 && PlaneOf(static_cast<size_t>(position)) == plane ? position : -1;
  }
  const uint64_t cell = CellAt(col, row);
  for (size_t slot = SlotOf(cell, plane); m_Slots[slot] != 0; slot = (slot + 1) & m_SlotMask) {
    const size_t held = m_Slots[slot] - 1;
    if (CellOf(held) == cell && PlaneOf(held) == plane)
      return static_cast<int64_t>(held);
  }
  return -1;
}

int64_t CKbtCellIndex::LastRecordAt(uint32_t col, uint32_t row, const std::vector<uint32_t>& planes) const {
  int64_t last = -1;
  for (uint32_t plane : planes)
    last = std::max(last, LastRecordAt(col, row, plane));
  return last;
}

bool CKbtCellIndex::IsFoundAtItsCell(size_t position, const std::vector<uint32_t>& planes) const {
  if (!m_Made || position >= m_Run.count)
    return false;
  // Each cell of such a run has one position, and Make allocated no m_Replaced to ask.
  if (m_Run.raster)
    return true;
  if (IsReplaced(position))
    return false;
  if (planes.size() == 1)
    return true;
  // Another plane may hold a later record: with planes 0 and 1 stored at positions 3 and 7 of one
  // cell, only 7 is found.
  return LastRecordAt(static_cast<uint32_t>(ColOf(position)), static_cast<uint32_t>(RowOf(position)), planes) ==
         static_cast<int64_t>(position);
}
