/*
 * Sizes, reads and cuts up the stored bytes of a tile or strip. The steps build on each other:
 * StoredStrileSize validates the index and gives the buffer size, ReadRawStrile fills such a
 * buffer, and CopyStoredRows picks rows out of the bytes that are there.
 */
#include "TiffStrile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "CommonUtil/ErrnoKeeper.h"

namespace ZOZ {

StrileCheck StoredStrileSize(TIFF* tif, bool tiled, uint64_t index, uint32_t& size) {
  CErrnoKeeper keeper;
  const uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  // Compared in 64 bits before the cast below, which would turn index 4294967296 into strile 0.
  if (index >= count)
    return StrileCheck::NoSuchStrile;
  const uint32_t strile = static_cast<uint32_t>(index);
  int offsetMissing = 0, byteCountMissing = 0;
  const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strile, &offsetMissing);
  const uint64_t byteCount = TIFFGetStrileByteCountWithErr(tif, strile, &byteCountMissing);
  if (offsetMissing != 0 || byteCountMissing != 0)
    return StrileCheck::NoByteCount;
  if (byteCount == 0 || byteCount > UINT32_MAX)
    return StrileCheck::SizeOutOfRange;
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  // Subtracting avoids an overflow of offset + byteCount: in a file of 1000 bytes with offset 900,
  // 100 bytes pass and 101 do not.
  if (offset > fileSize || byteCount > fileSize - offset)
    return StrileCheck::PastEndOfFile;
  size = static_cast<uint32_t>(byteCount);
  return StrileCheck::Ok;
}

tmsize_t ReadRawStrile(TIFF* tif, bool tiled, uint64_t index, void* into, uint64_t size) {
  CErrnoKeeper keeper;
  // Narrowed without a check, so the index must already have passed StoredStrileSize.
  const uint32_t strile = static_cast<uint32_t>(index);
  return tiled ? TIFFReadRawTile(tif, strile, into, static_cast<tmsize_t>(size))
               : TIFFReadRawStrip(tif, strile, into, static_cast<tmsize_t>(size));
}

void CopyStoredRows(const uint8_t* stored, uint64_t available, const CStoredRows& rows, uint8_t* out) {
  for (uint64_t r = 0; r < rows.rows; ++r) {
    uint8_t* to = out + r * rows.rowBytes;
    const uint64_t from = rows.first + r * rows.stride;
    // With first 10, stride 100, rowBytes 80 and 250 bytes available, row 2 starts at 210: 40
    // bytes are copied and 40 zeroed.
    const uint64_t present = from >= available ? 0 : std::min(rows.rowBytes, available - from);
    if (present != 0)
      std::memcpy(to, stored + from, present);
    std::memset(to + present, 0, rows.rowBytes - present);
  }
}

}  // namespace ZOZ
