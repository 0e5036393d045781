#pragma once
// One pyramid level of an image whose tiles live in a Kbt container: the
// level's tile records (a run of the container's records), the tile grid
// they span, the index of which record a frame finds at each cell, and the
// tile objects made for its records.
#include <cstdint>
#include <vector>

#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonUtil/LazyTable.h"
#include "KbtCellIndex.h"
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

  // Makes the level's cell index (see CKbtCellIndex::Make) and readies the
  // table of its tiles. Done once; false with the kind the index gave, or
  // ENOMEM.
  bool MakeCellTable(uint64_t maxCells);
  // Which record a frame finds at a cell; for a level of a container's run.
  const CKbtCellIndex& CellIndex() const { return m_Index; }
  // The tile object of the record at that position, made with the frame on
  // the first request; every request names the record's own frame.
  CZylDeepZoomTile* TileOfRecord(size_t position, CZylFrame& frame) {
    if (m_TilesReady && position < m_Index.NumOfRecords())
      if (CZylDeepZoomTile* tile = m_Tiles.Get(position))
        return tile;
    return MakeTileOfRecord(position, frame);
  }

private:
  CZylDeepZoomTile* MakeTileOfRecord(size_t position, CZylFrame& frame);
  void CheckRecordsAgainstAxes(CKbtImage& image);
  bool GridCount(unsigned int& out, bool rows);

  CKbtCellIndex m_Index;
  uint16_t m_FirstTiffIfd = 0;
  bool m_TilesReady = false;
  CLazyObjects<CZylDeepZoomTile> m_Tiles;
};
