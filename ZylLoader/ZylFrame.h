#pragma once
// One frame of a Zyl image stack: the plane at one Z, T, L and C position,
// bound to the frame volume (tag 2002) that describes it. Its tiles are the
// container's records of this plane, or the tiles or strips of the frame's
// own TIFF directory in the document; each tile object is made on its first
// request.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "CommonImageAccess/Frame.h"
#include "CommonUtil/LazyTable.h"
#include "CommonUtil/Unset.h"
#include "DecompressedKbtTileIdx.h"
#include "KbtTile.h"
#include "ZylMultiDimImage.h"
#include "ZylTiffTile.h"

class CKbtFile;
class CZylMetaDataForImgFrame;

class CZylFrame : public CFrame {
public:
  // Takes over the heap-allocated index (also when the index check raises).
  CZylFrame(CZylMultiDimImage& image, CFrameIdx& idx, CZylMetaDataForImgFrame& metaData);
  ~CZylFrame() override;

  bool DeepZoomTiles_init(uint64_t& numOfStoredTiles) override;
  CDeepZoomTile* DeepZoomTile_init(const CDeepZoomTileIdx& idx) override;
  void AllDeepZoomTiles_init(CDeepZoomTileMap& tiles) override;
  CArrayStartAndSize<unsigned char> JpegTables_init() override;
  CArrayStartAndSize<unsigned char> JpegTablesOfTile(CDeepZoomTile& tile) override;

  // Whether a container record with this index is of this frame's plane.
  bool IsOfThisFrame(const CDecompressedKbtTileIdx& idx);
  // The document's handle with this frame's directory selected anew.
  TIFF* TiffFilePtr();
  CZylMetaDataForImgFrame& MetaData() const { return m_MetaData; }
  // Counted by the image's one pass over its container's records.
  void CountKbtRecords(uint64_t count) { m_NumOfKbtRecords += count; }
  // The numbers of the container's planes whose records are this frame's,
  // told by the image once, when it maps the records to frames.
  void AddKbtPlane(uint32_t number) { m_KbtPlanes.push_back(number); }
  const std::vector<uint32_t>& KbtPlanes() const { return m_KbtPlanes; }

  // The frame's image, which its constructor takes as a Zyl image: the
  // base keeps it where a tile request reads it anyway.
  CZylMultiDimImage& ZylImage() const { return static_cast<CZylMultiDimImage&>(ParentMultiDimImg()); }

private:
  bool KbtTiles_init(uint64_t& numOfStoredTiles);
  bool TiffTiles_init(uint64_t& numOfStoredTiles);
  void LearnPlane();
  // IsOfThisFrame for a plane of the container's records, once the plane is
  // learnt: no coordinates are asked.
  bool HoldsPlane(const CKbtPlane& plane) const;
  // The number of the record of the frame's tile at its smallest key; false
  // when the frame's tiles cannot be had or it stores none.
  bool FirstKbtRecord(size_t& record);
  // The handle of the image's container in TIFF form; null with ENOEXEC for
  // any other container.
  TIFF* JpegTablesContainer(CKbtFile*& kbt);

  CZylMetaDataForImgFrame& m_MetaData;
  // Known once the tiles are ready: the image's levels, when its tiles lie
  // in a container (null for a frame held in the document).
  std::vector<CDeepZoomPyramidLevel*>* m_KbtLevels = nullptr;
  uint64_t m_NumOfKbtRecords = 0;
  // This frame's index on each plane axis the image has (a bit per axis:
  // 1 Z, 2 T, 4 C, 8 L); no plane is held by a frame on the dummy axis.
  CKbtPlane m_Plane;
  unsigned int m_PlaneAxes = 0;
  bool m_HoldsNoPlane = false;
  bool m_PlaneKnown = false;
  std::vector<uint32_t> m_KbtPlanes;
  // The tiles of a frame held in the document: one slot per cell of the
  // directory's grid.
  uint32_t m_TiffCols = 0;
  uint32_t m_TiffRows = 0;
  CLazyObjects<CZylTiffTile> m_TiffTiles;
  // The tables of each directory of a container in TIFF form that holds
  // tiles of this frame (one per level), read on first request.
  struct CFreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
  };
  struct CKeptTables {
    std::unique_ptr<unsigned char, CFreeBytes> bytes;
    uint32_t size = 0;
  };
  std::map<uint16_t, CKeptTables> m_JpegTablesByIfd;
};
