#pragma once
// One pyramid level of an image whose tiles live in a Kbt container: the
// level's tile records (owned by the container) and the tile grid they span.
#include <vector>

#include "CommonImageAccess/DeepZoomPyramidLevel.h"

class CKbtImage;
class CKbtTile;

class CKbtDeepZoomPyramidLevel : public CDeepZoomPyramidLevel {
public:
  // Every record's Z, T, L and C index must lie on the image's axes; other
  // axes than X, Y, P and those raise.
  CKbtDeepZoomPyramidLevel(unsigned short level, CKbtImage& image, std::vector<CKbtTile*> records);
  ~CKbtDeepZoomPyramidLevel() override;

  // The directory of the first record; 0 for a level without records.
  unsigned short getTiffIfd() override;
  // From column (row) 0 to the largest one; false without records. At
  // level 0 the columns must cover the image's width.
  bool NumOfCols_init(unsigned int& cols) override;
  bool NumOfRows_init(unsigned int& rows) override;
  // Whether the level's records follow each other in stored order with no
  // record of another level between them.
  bool DeepZoomTilesAreTogetherOnDisk() override { return m_TogetherOnDisk; }

  const std::vector<CKbtTile*>& KbtTiles() const { return m_KbtTiles; }

private:
  bool GridCount(unsigned int& out, bool rows);

  std::vector<CKbtTile*> m_KbtTiles;
  bool m_TogetherOnDisk = true;
};
