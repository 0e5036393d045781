#include "KbtDeepZoomPyramidLevel.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/Logging.h"
#include "KbtFileImage.h"
#include "KbtTile.h"

namespace {
// The first of the records when they follow each other in memory, as a run
// of a container's records does; null otherwise.
CKbtTile* RunStart(const std::vector<CKbtTile*>& records) {
  if (records.empty())
    return nullptr;
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i] != records[0] + i)
      return nullptr;
  return records[0];
}
}  // namespace

CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image,
                                                   std::vector<CKbtTile*> records)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()), m_First(RunStart(records)), m_Count(records.size()) {
  ZYL_ASSERT(m_First != nullptr || m_Count == 0, "KbtDeepZoomPyramidLevel", 30);
  CheckRecordsAgainstAxes(image);
}

CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, CKbtTile* first,
                                                   size_t count)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()), m_First(first), m_Count(count) {
  CheckRecordsAgainstAxes(image);
}

CKbtDeepZoomPyramidLevel::~CKbtDeepZoomPyramidLevel() {}

// The point counts are asked once, not once per record.
void CKbtDeepZoomPyramidLevel::CheckRecordsAgainstAxes(CKbtImage& image) {
  std::vector<std::pair<DimensionType::E, unsigned int>> frameAxes;
  for (auto& [type, dimension] : image.MultiDimImage().Dimensions())
    if (type != DimensionType::X && type != DimensionType::Y && type != DimensionType::P)
      frameAxes.emplace_back(dimension->Type(), dimension->NumOfPoints());
  for (size_t i = 0; i < m_Count; ++i) {
    const CDecompressedKbtTileIdx& idx = m_First[i].m_Idx;
    for (const auto& [type, numOfPoints] : frameAxes)
      ZYL_ASSERT(numOfPoints > idx.IdxOnDimension(type), "KbtDeepZoomPyramidLevel", 56);
    m_MaxCol = std::max(m_MaxCol, idx.ColIdx);
    m_MaxRow = std::max(m_MaxRow, idx.RowIdx);
  }
}

unsigned short CKbtDeepZoomPyramidLevel::getTiffIfd() { return m_Count == 0 ? 0 : m_First[0].m_TiffIfdIdx; }

bool CKbtDeepZoomPyramidLevel::NumOfCols_init(unsigned int& cols) { return GridCount(cols, false); }
bool CKbtDeepZoomPyramidLevel::NumOfRows_init(unsigned int& rows) { return GridCount(rows, true); }

uint64_t CKbtDeepZoomPyramidLevel::NumOfCellsOfRecords() const {
  if (m_MaxCol < 0 || m_MaxRow < 0)
    return 0;
  return (static_cast<uint64_t>(m_MaxCol) + 1) * (static_cast<uint64_t>(m_MaxRow) + 1);
}

bool CKbtDeepZoomPyramidLevel::GridCount(unsigned int& out, bool rows) {
  if (m_Count == 0)
    return false;
  int32_t largest = INT32_MIN;
  int32_t smallest = INT32_MAX;
  for (size_t i = 0; i < m_Count; ++i) {
    const int32_t idx = rows ? m_First[i].m_Idx.RowIdx : m_First[i].m_Idx.ColIdx;
    largest = std::max(largest, idx);
    smallest = std::min(smallest, idx);
  }
  // The grid starts at 0, or at the smallest index when that is negative.
  const int64_t count = int64_t{largest} + 1 - std::min<int64_t>(smallest, 0);
  ZYL_ASSERT(count < 0xFFFFFFFF, "KbtDeepZoomPyramidLevel", 95);
  out = static_cast<unsigned int>(count);
  if (Level() != 0)
    return true;
  CMultiDimImage& image = ParentMultiDimImg();
  const int64_t tile = rows ? image.DeepZoomTilePixelHeight(0) : image.DeepZoomTilePixelWidth(0);
  const int64_t covered = tile * count;
  const int64_t excess = covered - (rows ? image.PixelHeight() : image.PixelWidth());
  if (!rows) {
    ZYL_ASSERT(excess >= 0, "KbtDeepZoomPyramidLevel", 107);
    if (tile > 0 && excess >= tile) {
      LOG_A(L"STRANGE: Level 0's last %u column(s) are completely transparent?",
            static_cast<unsigned int>(excess / tile));
      LOG_A(L"Reporting back %u columns and ignoring the completely transparent ones.", out);
    }
  } else if (tile > 0 && excess >= tile) {
    LOG_A(L"STRANGE: Level 0's last rows(s) are completely transparent?");
  }
  return true;
}

// Records are prepended to their cell's chain, so a cell's chain runs from
// the last record stored there back to the first, and a lookup meets the
// record that a later one of the same key replaces only after that one.
bool CKbtDeepZoomPyramidLevel::MakeCellTable(uint64_t maxCells) {
  if (m_CellTableMade)
    return true;
  // Positions are kept in 32 bits, and a negative cell lies in no grid.
  const uint64_t cells = NumOfCellsOfRecords();
  bool enterable = m_Count < UINT32_MAX && cells <= maxCells && cells <= SIZE_MAX / sizeof(uint32_t);
  for (size_t i = 0; i < m_Count && enterable; ++i)
    enterable = m_First[i].m_Idx.ColIdx >= 0 && m_First[i].m_Idx.RowIdx >= 0;
  if (!enterable) {
    errno = ENOEXEC;
    return false;
  }
  if (!m_Cells.Allocate(static_cast<size_t>(cells)) || !m_Tiles.Allocate(m_Count)) {
    errno = ENOMEM;
    return false;
  }
  const uint64_t cols = static_cast<uint64_t>(m_MaxCol) + 1;
  for (size_t i = 0; i < m_Count; ++i) {
    CKbtTile& record = m_First[i];
    uint32_t& last = m_Cells[static_cast<size_t>(uint64_t(record.m_Idx.RowIdx) * cols + record.m_Idx.ColIdx)];
    record.m_EarlierInCell = last;
    last = static_cast<uint32_t>(i + 1);
  }
  m_CellTableMade = true;
  return true;
}

CZylDeepZoomTile* CKbtDeepZoomPyramidLevel::TileOfRecord(size_t position, CFrame& frame) {
  ZYL_ASSERT(m_CellTableMade && position < m_Count, "KbtDeepZoomPyramidLevel", 140);
  if (CZylDeepZoomTile* tile = m_Tiles.Get(position))
    return tile;
  CKbtTile& record = m_First[position];
  return &m_Tiles.Make(position, record.m_Idx.ColIdx, record.m_Idx.RowIdx, *this, frame, record);
}
