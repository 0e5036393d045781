/*
 * Counts a level's grid from the bounds of its records and makes one tile object per record on
 * request. The constructors first hold the records' largest indexes against the image's axes. For
 * a container's run, MakeCellTable must succeed before tiles are asked for, because TileOfRecord
 * turns to MakeTileOfRecord, which raises while the table is not ready.
 */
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

// With null records m_Index.Make refuses, so such a level gets no cell table.
CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image,
                                                   std::vector<CKbtTile*> records)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()),
      m_Index(nullptr, CKbtLevelRun::Of(records.data(), records.size())),
      m_FirstTiffIfd(records.empty() ? 0 : records[0]->m_TiffIfdIdx) {
  CheckRecordsAgainstAxes(image);
}

CKbtDeepZoomPyramidLevel::CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, CKbtFile& container,
                                                   const CKbtLevelRun& run)
    : CDeepZoomPyramidLevel(level, image.MultiDimImage()),
      m_Index(&container.Records(), run),
      m_FirstTiffIfd(run.count == 0 ? 0 : container.Records().TiffIfd(run.first)) {
  SetTileFile(container);
  CheckRecordsAgainstAxes(image);
}

CKbtDeepZoomPyramidLevel::~CKbtDeepZoomPyramidLevel() {}

// A record beyond an axis shows as a largest index beyond it.
void CKbtDeepZoomPyramidLevel::CheckRecordsAgainstAxes(CKbtImage& image) {
  const CKbtLevelRun& run = m_Index.Run();
  if (run.count == 0)
    return;
  // An axis of 10 points accepts a largest index of 9 and raises at 10.
  for (auto& [type, dimension] : image.MultiDimImage().Dimensions())
    if (type != DimensionType::X && type != DimensionType::Y && type != DimensionType::P)
      ZYL_ASSERT(dimension->NumOfPoints() > run.max.IdxOnDimension(dimension->Type()), "KbtDeepZoomPyramidLevel", 56);
}

bool CKbtDeepZoomPyramidLevel::NumOfCols_init(unsigned int& cols) { return GridCount(cols, false); }
bool CKbtDeepZoomPyramidLevel::NumOfRows_init(unsigned int& rows) { return GridCount(rows, true); }

bool CKbtDeepZoomPyramidLevel::GridCount(unsigned int& out, bool rows) {
  const CKbtLevelRun& run = m_Index.Run();
  if (run.count == 0)
    return false;
  // Columns 3 to 5 count as 6, and columns -2 to 5 as 8. The sum below is done in 64 bits because
  // the largest index plus 1 can overflow 32.
  const int32_t largest = rows ? run.max.RowIdx : run.max.ColIdx;
  const int32_t smallest = rows ? run.min.RowIdx : run.min.ColIdx;
  // The grid starts at 0, or at the smallest index when that is negative.
  const int64_t count = int64_t{largest} + 1 - std::min<int64_t>(smallest, 0);
  ZYL_ASSERT(count < UINT32_MAX, "KbtDeepZoomPyramidLevel", 95);
  // Written only once level 0's checks passed.
  if (Level() != 0) {
    out = static_cast<unsigned int>(count);
    return true;
  }
  CMultiDimImage& image = ParentMultiDimImg();
  // With tiles 256 wide, 5 columns cover 1280 pixels: an image 1100 wide leaves an excess of 180,
  // less than a tile, while one 700 wide leaves 580, so 2 columns are logged as transparent.
  const int64_t tile = rows ? image.DeepZoomTilePixelHeight(0) : image.DeepZoomTilePixelWidth(0);
  const int64_t covered = tile * count;
  const int64_t excess = covered - (rows ? image.PixelHeight() : image.PixelWidth());
  if (!rows) {
    ZYL_ASSERT(excess >= 0, "KbtDeepZoomPyramidLevel", 107);
    // Testing for a positive tile size keeps the division below from dividing by zero. The count
    // stays as it is, whatever gets logged.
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

bool CKbtDeepZoomPyramidLevel::MakeCellTable(uint64_t maxCells) {
  if (m_TilesReady)
    return true;
  // The index remembers its success, so a call after a failed allocation of m_Tiles retries only
  // that.
  if (!m_Index.Make(maxCells))
    return false;
  if (!m_Tiles.Allocate(m_Index.NumOfRecords()))
    return RecordFailure(FailureKind::NoMemory);
  m_TilesReady = true;
  return true;
}

CDeepZoomTile* CKbtDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                                                const CChannelList& channels) {
  // Loose records have no container order to walk, so the base class answers.
  if (m_Index.Records() == nullptr)
    return CDeepZoomPyramidLevel::NextDeepZoomTileOnDisk(current, wanted, channels);
  // Every tile of a container's level is a record's tile.
  return static_cast<CZylDeepZoomTile&>(current).NextWantedTileOnDisk(*this, wanted, channels);
}

CZylDeepZoomTile* CKbtDeepZoomPyramidLevel::MakeTileOfRecord(size_t position, CZylFrame& frame) {
  ZYL_ASSERT(m_TilesReady && position < m_Index.NumOfRecords(), "KbtDeepZoomPyramidLevel", 140);
  // Tiles are kept by position in the run but are given their number in the container: in a run
  // starting at record 1000, position 5 is record 1005.
  return &m_Tiles.Make(position, *this, frame, static_cast<uint32_t>(m_Index.RecordNumber(position)));
}
