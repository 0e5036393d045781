#pragma once
// The tile records of a Kbt container: where each tile sits in the image and
// where its stored bytes are (an offset and size in a native container, a
// TIFF directory in the OME-TIFF form).
//
// CKbtTile is one record as a value. The container keeps its records in a
// CKbtRecords, column by column, in the order it made them (the order of the
// tiles on disk), so that a container of a million records keeps only a few
// bytes of each: the plane (Z, T, C and L) is kept once per distinct plane,
// the level once per run of records of one level, and the column and row
// not at all while every run lists its cells row by row from the first.
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/Unset.h"
#include "DecompressedKbtTileIdx.h"

class CKbtTile {
public:
  CKbtTile() = default;
  // A record of the native form.
  CKbtTile(const CDecompressedKbtTileIdx& idx, uint64_t offset, uint32_t size)
      : m_Idx(idx), m_Size(size), m_Offset(offset) {}

  CDecompressedKbtTileIdx m_Idx;
  // Native form only.
  uint32_t m_Size = 0;
  uint64_t m_Offset = 0;
  // OME-TIFF form only.
  uint16_t m_TiffIfdIdx = 0;
  bool m_IsOme = false;
};

// A run of records of one level that follow each other in a container, and
// the smallest and largest value of every slot over them.
struct CKbtLevelRun {
  uint32_t level = 0;
  size_t first = 0;
  size_t count = 0;
  CDecompressedKbtTileIdx min;
  CDecompressedKbtTileIdx max;
  // Whether the run's records list their cells row by row from (0, 0), each
  // once: record k is then at column k % width and row k / width. A width
  // of 0 is a single row.
  bool raster = false;
  uint32_t rasterWidth = 0;

  // The bounds of count records from first on.
  static CKbtLevelRun Of(const CKbtTile* const* first, size_t count);
  // Takes the next record of the run into its bounds.
  void Add(const CDecompressedKbtTileIdx& idx) {
    if (count++ == 0) {
      level = idx.PIdx;
      min = max = idx;
      return;
    }
    Widen(min.ColIdx, max.ColIdx, idx.ColIdx);
    Widen(min.RowIdx, max.RowIdx, idx.RowIdx);
    Widen(min.ZIdx, max.ZIdx, idx.ZIdx);
    Widen(min.TIdx, max.TIdx, idx.TIdx);
    Widen(min.CIdx, max.CIdx, idx.CIdx);
    Widen(min.LIdx, max.LIdx, idx.LIdx);
    Widen(min.PIdx, max.PIdx, idx.PIdx);
  }
  // Takes the next record of the run, of the plane of the one before, into
  // its bounds.
  void AddCell(int32_t col, int32_t row) {
    ++count;
    Widen(min.ColIdx, max.ColIdx, col);
    Widen(min.RowIdx, max.RowIdx, row);
  }
  // Whether every record of the run has the same Z, T, C and L index.
  bool HasOnePlane() const {
    return min.ZIdx == max.ZIdx && min.TIdx == max.TIdx && min.CIdx == max.CIdx && min.LIdx == max.LIdx;
  }
  // For a raster run: the position of the record at the cell, or -1.
  int64_t RasterPosition(uint32_t col, uint32_t row) const {
    const uint64_t width = rasterWidth == 0 ? count : rasterWidth;
    const uint64_t position = uint64_t{row} * width + col;
    return col < width && position < count ? static_cast<int64_t>(position) : -1;
  }

private:
  template <typename T>
  static void Widen(T& low, T& high, T value) {
    if (value < low)
      low = value;
    if (value > high)
      high = value;
  }
};

// The Z, T, C and L index of a record.
struct CKbtPlane {
  uint32_t z = 0, t = 0, c = 0, l = 0;
  bool operator==(const CKbtPlane& o) const { return z == o.z && t == o.t && c == o.c && l == o.l; }
  bool operator<(const CKbtPlane& o) const { return std::tie(z, t, c, l) < std::tie(o.z, o.t, o.c, o.l); }
  static CKbtPlane Of(const CDecompressedKbtTileIdx& idx) { return CKbtPlane{idx.ZIdx, idx.TIdx, idx.CIdx, idx.LIdx}; }
};

// Where a native record of a container keeps its values: the byte position
// of each slot's value (kNone for a slot no value fills), of the offset and
// of the size, for records of count values.
struct CKbtRecordLayout {
  static constexpr uint32_t kNone = kUnset;
  uint32_t count = 0;
  uint32_t slot[7] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Where a native record's bytes lie: the offset, kept in two halves so
// that a place is 12 bytes without 8-byte alignment, and the byte count,
// side by side, so that a tile's read finds both in one cache line.
struct CKbtRecordPlace {
  uint32_t offsetLow = 0;
  uint32_t offsetHigh = 0;
  uint32_t byteCount = 0;
  static CKbtRecordPlace Of(uint64_t offset, uint32_t byteCount) {
    return CKbtRecordPlace{static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32), byteCount};
  }
  uint64_t Offset() const { return uint64_t{offsetHigh} << 32 | offsetLow; }
};

class CKbtRecords {
public:
  size_t Size() const { return m_Size; }
  bool Empty() const { return m_Size == 0; }
  // Room for count more records of the form (every record of a container
  // is of one form).
  void Reserve(size_t count, bool ome);
  // Appends a record after the last one.
  void Add(const CKbtTile& record);
  // Appends the native record at `at` when it is one of the short way: of
  // the expected count, in the grid, of the form, level and plane of the
  // record before. False, with nothing changed, for any other record.
  bool TryAddNative(const unsigned char* at, const CKbtRecordLayout& layout) {
    if (m_Runs.empty() || m_LastIsOme || Load32(at) != layout.count)
      return false;
    const int32_t col = static_cast<int32_t>(Load32(at, layout.slot[0]));
    const int32_t row = static_cast<int32_t>(Load32(at, layout.slot[1]));
    const CKbtPlane plane{Load32(at, layout.slot[2]), Load32(at, layout.slot[3]), Load32(at, layout.slot[4]),
                          Load32(at, layout.slot[5])};
    if ((col | row) < 0 || Load32(at, layout.slot[6]) != m_Runs.back().level || !(plane == m_LastPlane))
      return false;
    if (!m_PlaneNumbers.empty())
      m_PlaneNumbers.push_back(m_PlaneNumbers.back());
    AppendCell(col, row);
    m_Runs.back().AddCell(col, row);
    m_Places.push_back(
        CKbtRecordPlace::Of(CommonUtil::LoadLittleEndian<uint64_t>(at + layout.offset), Load32(at + layout.size)));
    ++m_Size;
    return true;
  }

  // The record as a value.
  CKbtTile Get(size_t i) const;
  int32_t Col(size_t i) const;
  int32_t Row(size_t i) const;
  uint64_t Offset(size_t i) const { return i < m_Places.size() ? m_Places[i].Offset() : 0; }
  uint32_t ByteCount(size_t i) const { return i < m_Places.size() ? m_Places[i].byteCount : 0; }
  uint16_t TiffIfd(size_t i) const { return i < m_TiffIfds.size() ? m_TiffIfds[i] : 0; }
  bool IsOme(size_t i) const { return i < m_TiffIfds.size(); }
  // The number of the record's plane, and a plane by its number.
  uint32_t PlaneNumber(size_t i) const { return m_PlaneNumbers.empty() ? 0 : m_PlaneNumbers[i]; }
  const CKbtPlane& Plane(uint32_t number) const { return m_Planes[number]; }
  size_t NumOfPlanes() const { return m_Planes.size(); }
  // The runs of records of one level, in order, with their bounds.
  const std::vector<CKbtLevelRun>& LevelRuns() const { return m_Runs; }
  // The run that holds record i.
  const CKbtLevelRun& RunOf(size_t i) const;

private:
  static uint32_t Load32(const unsigned char* at) { return CommonUtil::LoadLittleEndian<uint32_t>(at); }
  static uint32_t Load32(const unsigned char* at, uint32_t position) {
    return position == CKbtRecordLayout::kNone ? 0 : Load32(at + position);
  }
  // The cell of the next record of the last run: kept in the raster while
  // it is the raster's next cell, else in the column and row lists.
  void AppendCell(int32_t col, int32_t row) {
    if (m_Cols.empty() && col == m_NextCol && row == m_NextRow) {
      CKbtLevelRun& run = m_Runs.back();
      ++m_NextCol;
      if (run.rasterWidth != 0 && static_cast<uint32_t>(m_NextCol) == run.rasterWidth) {
        m_NextCol = 0;
        ++m_NextRow;
      }
      return;
    }
    AppendCellSlowly(col, row);
  }
  void AppendCellSlowly(int32_t col, int32_t row);
  uint32_t PlaneNumberOf(const CKbtPlane& plane);

  // What a tile's read asks of every record, its form and its place,
  // starts a cache line of its own.
  alignas(64) std::vector<CKbtRecordPlace> m_Places;
  std::vector<uint16_t> m_TiffIfds;
  size_t m_Size = 0;
  // Empty while every run is a raster.
  std::vector<int32_t> m_Cols;
  std::vector<int32_t> m_Rows;
  int32_t m_NextCol = 0;
  int32_t m_NextRow = 0;
  // Empty while every record is of plane 0.
  std::vector<uint32_t> m_PlaneNumbers;
  std::vector<CKbtPlane> m_Planes;
  std::map<CKbtPlane, uint32_t> m_PlaneIndex;
  // Records mostly come in runs of a few planes: the planes met last are
  // tried before the index.
  static constexpr size_t kRecentPlanes = 8;
  uint32_t m_Recent[kRecentPlanes] = {};
  size_t m_NextRecent = 0;
  std::vector<CKbtLevelRun> m_Runs;
  CKbtPlane m_LastPlane;
  bool m_LastIsOme = false;
  size_t m_Reserved = 0;
};
