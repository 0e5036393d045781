#pragma once
// One resolution level of an image's tile pyramid (0 is full resolution):
// its tile grid, size and zoom-out factor; it hands out its tile positions
// (areas) and walks the image's tiles in stored order.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "AxisIndices.h"
#include "CommonUtil/LazyTable.h"
#include "CommonUtil/Unset.h"
#include "HandleParts.h"
#include "NoxPropsetProvider.h"
#include "ObjThatHasCoords.h"

#include "MultiDimTile.h"

class CMultiDimImage;
class CDeepZoomTile;
class CDimension;
class CImgDocFileUnit;

class CDeepZoomPyramidLevel : public ObjThatHasCoords, public CNoxPropsetProvider {
public:
  // level must be below 100.
  CDeepZoomPyramidLevel(unsigned short level, CMultiDimImage& image);
  // Deletes the areas.
  ~CDeepZoomPyramidLevel() override;

  bool Coords_init(CCoordMap& coords) override;
  // A whole number of tiles: tile size times the column (row) count.
  bool PixelOrRealWorldWidth_init(double& width) override;
  bool PixelOrRealWorldHeight_init(double& height) override;
  bool ZoomoutFactor_init(double& factor) override;
  // The next stored tile of this level after current at the wanted Z, T, L
  // indices whose channel is listed; null at the end of the level.
  virtual CDeepZoomTile* NextDeepZoomTileOnDisk(CDeepZoomTile& current, CCoordMap& coords,
                                                std::vector<unsigned int>& channels);
  // The same; a format whose stored order it can read without making tiles
  // walks it itself.
  virtual CDeepZoomTile* NextDeepZoomTileOnDisk(CDeepZoomTile& current, const CAxisIndices& wanted,
                                                const CChannelList& channels);
  // Whether a tile of the frame of that index is one the walk wants: at
  // every given Z, T and L index the image has an axis for, and of a listed
  // channel.
  bool IsWantedFrame(const CFrameIdx& frame, const CAxisIndices& wanted, const CChannelList& channels);
  // The TIFF directory whose tile size describes this level.
  virtual unsigned short getTiffIfd() = 0;
  virtual bool NumOfCols_init(unsigned int& cols) = 0;
  virtual bool NumOfRows_init(unsigned int& rows) = 0;
  virtual bool DeepZoomTilesAreTogetherOnDisk() = 0;
  // The level property sets.
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) override;

  // kUnset while unknown (asked again next time), also while the tile size
  // of the level or of level 0 cannot be had.
  unsigned int NumOfCols();
  unsigned int NumOfRows();
  // rows x columns in 64 bits; 0 while either count is unknown.
  uint64_t NumOfAreas();
  // The area of row x columns + column, made once and kept. Null with EINVAL
  // for an index outside the grid, ENOEXEC when the grid is unknown or empty,
  // ENOMEM when the grid's table cannot be had.
  CMultiDimTile* MultiDimTile(int index);

  // The image's dimension of that type, null when the image has none (or
  // its dimensions cannot be made); taken from the image's dimensions once
  // they stand, since every tile request asks.
  CDimension* ImageDimension(DimensionType::E type) {
    if (!dimensionsKnown_ && !KnowDimensions())
      return nullptr;
    return type < DimensionType::Count ? dimensions_[type] : nullptr;
  }
  // Whether ImageDimension(type) is not null, asked without reading the
  // dimensions' table.
  bool HasImageAxis(DimensionType::E type) {
    if (!dimensionsKnown_ && !KnowDimensions())
      return false;
    return type < DimensionType::Count && (axes_ >> type & 1u) != 0;
  }
  // A bit per type (bit n for type n) of the image's axes other than X, Y
  // and P; none while the image's dimensions cannot be made.
  unsigned int PlaneAxes() { return dimensionsKnown_ || KnowDimensions() ? planeAxes_ : 0; }
  // Whether a tile request may name this channel number without asking the
  // image's C axis again: every request names one. Known from the first
  // request whose number passed both checks (within the axis's first and
  // last point, and below its number of points), which leave those values
  // made, and they stand once made.
  bool IsKnownChannel(unsigned int number) const { return number < numOfKnownChannels_; }
  // Learns, after such a request, the numbers from 0 on that pass both.
  void KnowChannels();
  // The area of that index when it was made already, else null.
  CMultiDimTile* MadeArea(unsigned int index) const {
    return index < areas_.Size() ? areas_.GetByFirstWord(index) : nullptr;
  }
  // The parts of one of its areas or tiles (a tile by its base), made on
  // the first request and kept as long as the level.
  template <class Owner>
  CHandleParts<Owner>& PartsOf(Owner& owner) {
    std::unique_ptr<ObjThatHasCoords>& parts = parts_[&owner];
    if (!parts)
      parts.reset(new CHandleParts<Owner>(owner));
    return static_cast<CHandleParts<Owner>&>(*parts);
  }

  unsigned short Level() const { return level_; }
  CMultiDimImage& ParentMultiDimImg() const { return *image_; }
  // The file the level's tiles are read from, for a format that reads them
  // from one file it names; null otherwise.
  CImgDocFileUnit* TileFile() const { return tileFile_; }

protected:
  void SetTileFile(CImgDocFileUnit& file) { tileFile_ = &file; }

private:
  bool KnowDimensions();
  unsigned int Count(unsigned int& cell, bool rows);
  bool TileSizesKnown();
  bool LevelSize(double& out, bool height);

  // What every tile request reads of its level, its image, its table of
  // areas, what it knows of the image's axes and the file a tile's bytes
  // are read from, start a cache line of their own, so that a request
  // reads one line of the level.
  alignas(64) CMultiDimImage* image_;
  // One slot per cell of the grid, made with the first area asked for.
  CLazyObjects<CMultiDimTile> areas_;
  CImgDocFileUnit* tileFile_ = nullptr;
  unsigned int numOfKnownChannels_ = 0;
  bool dimensionsKnown_ = false;
  // A bit per type: the axes of non-null dimensions, and the axes other
  // than X, Y and P the image lists.
  static_assert(DimensionType::Count <= 8, "a bit per type fits a byte");
  uint8_t axes_ = 0;
  uint8_t planeAxes_ = 0;
  CDimension* dimensions_[DimensionType::Count] = {};
  unsigned int numOfCols_ = kUnset;
  unsigned int numOfRows_ = kUnset;
  unsigned short level_;
  // By owner: the parts made for its areas and tiles.
  std::unordered_map<const void*, std::unique_ptr<ObjThatHasCoords>> parts_;
};
