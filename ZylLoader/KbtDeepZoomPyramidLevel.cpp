#include "KbtDeepZoomPyramidLevel.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "KbtFile.h"
#include "KbtFileImage.h"
#include "ZylFrame.h"

CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image,
                                                   std::vector<CKbtTile*> records)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()),
      m_Bounds(CKbtLevelRun::Of(records.data(), records.size())),
      m_FirstTiffIfd(records.empty() ? 0 : records[0]->m_TiffIfdIdx) {
  CheckRecordsAgainstAxes(image);
}

CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, CKbtFile& container,
                                                   const CKbtLevelRun& run)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()),
      m_Container(&container),
      m_Records(&container.Records()),
      m_Bounds(run),
      m_FirstTiffIfd(run.count == 0 ? 0 : container.Records().TiffIfd(run.first)) {
  CheckRecordsAgainstAxes(image);
}

CKbtDeepZoomPyramidLevel::~CKbtDeepZoomPyramidLevel() {}

// A record beyond an axis shows as a largest index beyond it.
void CKbtDeepZoomPyramidLevel::CheckRecordsAgainstAxes(CKbtImage& image) {
  if (m_Bounds.count == 0)
    return;
  for (auto& [type, dimension] : image.MultiDimImage().Dimensions())
    if (type != DimensionType::X && type != DimensionType::Y && type != DimensionType::P)
      ZYL_ASSERT(dimension->NumOfPoints() > m_Bounds.max.IdxOnDimension(dimension->Type()), "KbtDeepZoomPyramidLevel",
                 56);
}

bool CKbtDeepZoomPyramidLevel::NumOfCols_init(unsigned int& cols) { return GridCount(cols, false); }
bool CKbtDeepZoomPyramidLevel::NumOfRows_init(unsigned int& rows) { return GridCount(rows, true); }

uint64_t CKbtDeepZoomPyramidLevel::NumOfCellsOfRecords() const {
  if (m_Bounds.count == 0 || m_Bounds.max.ColIdx < 0 || m_Bounds.max.RowIdx < 0)
    return 0;
  return (static_cast<uint64_t>(m_Bounds.max.ColIdx) + 1) * (static_cast<uint64_t>(m_Bounds.max.RowIdx) + 1);
}

bool CKbtDeepZoomPyramidLevel::GridCount(unsigned int& out, bool rows) {
  if (m_Bounds.count == 0)
    return false;
  const int32_t largest = rows ? m_Bounds.max.RowIdx : m_Bounds.max.ColIdx;
  const int32_t smallest = rows ? m_Bounds.min.RowIdx : m_Bounds.min.ColIdx;
  // The grid starts at 0, or at the smallest index when that is negative.
  const int64_t count = int64_t{largest} + 1 - std::min<int64_t>(smallest, 0);
  ZYL_ASSERT(count < UINT32_MAX, "KbtDeepZoomPyramidLevel", 95);
  // Written only once level 0's checks passed.
  if (Level() != 0) {
    out = static_cast<unsigned int>(count);
    return true;
  }
  CMultiDimImage& image = ParentMultiDimImg();
  const int64_t tile = rows ? image.DeepZoomTilePixelHeight(0) : image.DeepZoomTilePixelWidth(0);
  const int64_t covered = tile * count;
  const int64_t excess = covered - (rows ? image.PixelHeight() : image.PixelWidth());
  if (!rows) {
    ZYL_ASSERT(excess >= 0, "KbtDeepZoomPyramidLevel", 107);
    if (tile > 0 && excess >= tile) {
      LOG_A(L"STRANGE: Level 0's last %u column(s) are completely transparent?",
            static_cast<unsigned int>(excess / tile));
      LOG_A(L"Reporting back %u columns and ignoring the completely transparent ones.",
            static_cast<unsigned int>(count));
    }
  } else if (tile > 0 && excess >= tile) {
    LOG_A(L"STRANGE: Level 0's last rows(s) are completely transparent?");
  }
  out = static_cast<unsigned int>(count);
  return true;
}

uint64_t CKbtDeepZoomPyramidLevel::CellOf(size_t position) const {
  const size_t number = RecordNumber(position);
  const uint64_t cols = static_cast<uint64_t>(m_Bounds.max.ColIdx) + 1;
  return static_cast<uint64_t>(m_Records->Row(number)) * cols + static_cast<uint64_t>(m_Records->Col(number));
}

// Cells and planes of real slides come in regular patterns; the mix spreads
// them over the slots.
size_t CKbtDeepZoomPyramidLevel::SlotOf(uint64_t cell, uint32_t plane) const {
  uint64_t x = cell * 0x9E3779B97F4A7C15ull + plane;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return static_cast<size_t>(x) & m_SlotMask;
}

// A later record of a key takes the slot of the earlier one, which a lookup
// then no longer finds, as a later record of a key takes its place among a
// frame's tiles.
bool CKbtDeepZoomPyramidLevel::MakeCellTable(uint64_t maxCells) {
  if (m_CellTableMade)
    return true;
  // Positions are kept in 32 bits, and a negative cell lies in no grid.
  const size_t count = m_Bounds.count;
  const uint64_t cells = NumOfCellsOfRecords();
  const bool enterable = m_Records != nullptr && count < UINT32_MAX && cells <= maxCells &&
                         (count == 0 || (m_Bounds.min.ColIdx >= 0 && m_Bounds.min.RowIdx >= 0));
  if (!enterable)
    return RecordFailure(FailureKind::MetadataMissing);
  if (!m_Tiles.Allocate(count))
    return RecordFailure(FailureKind::NoMemory);
  if (m_Bounds.raster || count == 0) {
    m_CellTableMade = true;
    return true;
  }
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
        m_Replaced[held / 64] |= uint64_t{1} << (held % 64);
        break;
      }
    }
    m_Slots[slot] = static_cast<uint32_t>(position + 1);
  }
  m_CellTableMade = true;
  return true;
}

int64_t CKbtDeepZoomPyramidLevel::LastRecordAt(uint32_t col, uint32_t row, uint32_t plane) const {
  if (!m_CellTableMade || m_Bounds.count == 0 || static_cast<int64_t>(col) > m_Bounds.max.ColIdx ||
      static_cast<int64_t>(row) > m_Bounds.max.RowIdx)
    return -1;
  if (m_Bounds.raster) {
    const int64_t position = m_Bounds.RasterPosition(col, row);
    return position >= 0 && PlaneOf(static_cast<size_t>(position)) == plane ? position : -1;
  }
  const uint64_t cell = uint64_t{row} * (static_cast<uint64_t>(m_Bounds.max.ColIdx) + 1) + col;
  for (size_t slot = SlotOf(cell, plane); m_Slots[slot] != 0; slot = (slot + 1) & m_SlotMask) {
    const size_t held = m_Slots[slot] - 1;
    if (CellOf(held) == cell && PlaneOf(held) == plane)
      return static_cast<int64_t>(held);
  }
  return -1;
}

int64_t CKbtDeepZoomPyramidLevel::LastRecordAt(uint32_t col, uint32_t row, const std::vector<uint32_t>& planes) const {
  int64_t last = -1;
  for (uint32_t plane : planes)
    last = std::max(last, LastRecordAt(col, row, plane));
  return last;
}

bool CKbtDeepZoomPyramidLevel::IsFoundAtItsCell(size_t position, const std::vector<uint32_t>& planes) const {
  if (!m_CellTableMade || position >= m_Bounds.count)
    return false;
  if (m_Bounds.raster)
    return true;
  if ((m_Replaced[position / 64] >> (position % 64) & 1) != 0)
    return false;
  if (planes.size() == 1)
    return true;
  const size_t number = RecordNumber(position);
  return LastRecordAt(static_cast<uint32_t>(m_Records->Col(number)), static_cast<uint32_t>(m_Records->Row(number)),
                      planes) == static_cast<int64_t>(position);
}

CDeepZoomTile* CKbtDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                                                const CChannelList& channels) {
  if (m_Records == nullptr)
    return CDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(current, wanted, channels);
  // Every tile of a container's level is a record's tile.
  return static_cast<CZylDeepZoomTile&>(current).NextWantedTileOnDisk(*this, wanted, channels);
}

CZylDeepZoomTile* CKbtDeepZoomPyramidLevel::MakeTileOfRecord(size_t position, CZylFrame& frame) {
  ZYL_ASSERT(m_CellTableMade && position < m_Bounds.count, "KbtDeepZoomPyramidLevel", 140);
  const size_t number = RecordNumber(position);
  return &m_Tiles.Make(position, m_Records->Col(number), m_Records->Row(number), *this, frame,
                       static_cast<uint32_t>(number));
}
