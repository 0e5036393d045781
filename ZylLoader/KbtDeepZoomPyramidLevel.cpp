#include "KbtDeepZoomPyramidLevel.h"

#include <algorithm>
#include <cstdint>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/MultiDimImage.h"
#include "CommonUtil/Logging.h"
#include "KbtFileImage.h"
#include "KbtTile.h"

namespace {
// The records chain through the level in stored order: walking from the
// first record meets every other one, in vector order, before any record of
// another level.
bool RecordsAreContiguous(const std::vector<CKbtTile*>& records) {
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i - 1]->m_NextOnDisk != records[i])
      return false;
  return true;
}
}  // namespace

CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image,
                                                   std::vector<CKbtTile*> records)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()), m_KbtTiles(std::move(records)) {
  std::vector<CDimension*> frameAxes;
  for (auto& [type, dimension] : image.MultiDimImage().Dimensions())
    if (type != DimensionType::X && type != DimensionType::Y && type != DimensionType::P)
      frameAxes.push_back(dimension);
  for (const CKbtTile* record : m_KbtTiles)
    for (CDimension* axis : frameAxes) {
      const uint32_t idx = record->m_Idx.IdxOnDimension(axis->Type());
      ZYL_ASSERT(axis->NumOfPoints() > idx, "KbtDeepZoomPyramidLevel", 56);
    }
  m_TogetherOnDisk = RecordsAreContiguous(m_KbtTiles);
}

CKbtDeepZoomPyramidLevel::~CKbtDeepZoomPyramidLevel() {}

unsigned short CKbtDeepZoomPyramidLevel::getTiffIfd() {
  return m_KbtTiles.empty() ? 0 : m_KbtTiles.front()->m_TiffIfdIdx;
}

bool CKbtDeepZoomPyramidLevel::NumOfCols_init(unsigned int& cols) { return GridCount(cols, false); }
bool CKbtDeepZoomPyramidLevel::NumOfRows_init(unsigned int& rows) { return GridCount(rows, true); }

bool CKbtDeepZoomPyramidLevel::GridCount(unsigned int& out, bool rows) {
  if (m_KbtTiles.empty())
    return false;
  int32_t largest = INT32_MIN;
  int32_t smallest = INT32_MAX;
  for (const CKbtTile* record : m_KbtTiles) {
    const int32_t idx = rows ? record->m_Idx.RowIdx : record->m_Idx.ColIdx;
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
