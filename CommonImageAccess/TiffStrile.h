#pragma once
// The stored bytes of one tile or strip ("strile") of a TIFF handle's
// current directory, as the tile readers hand them out: how many there are,
// reading them raw, and cutting a rectangle's rows out of them. The readers
// keep their own assertions and failure kinds; these helpers only say what
// went wrong.
#include <cstdint>

#include <tiffio.h>

namespace ZOZ {

// Why a tile or strip cannot be handed out.
enum class StrileCheck {
  Ok,
  NoSuchStrile,    // the index lies beyond the directory's tiles or strips
  NoByteCount,     // the directory gives no offset or byte count for it
  SizeOutOfRange,  // 0 bytes, or more than a 32-bit buffer view counts
  PastEndOfFile,   // its bytes do not lie within the file
};

// The stored byte count of tile or strip `index` (a tile when `tiled`).
// Anything but Ok leaves size alone; errno stays as the caller had it.
StrileCheck StoredStrileSize(TIFF* tif, bool tiled, uint64_t index, uint32_t& size);

// Reads at most size stored bytes of tile or strip `index` into `into`:
// the count read, or -1. errno stays as the caller had it.
tmsize_t ReadRawStrile(TIFF* tif, bool tiled, uint64_t index, void* into, uint64_t size);

// Where a rectangle's rows lie in stored pixels of `stride` bytes a row: the
// first row starts at `first` and is `rowBytes` long; `rows` rows.
struct CStoredRows {
  uint64_t first;
  uint64_t stride;
  uint64_t rowBytes;
  uint64_t rows;
};

// Copies the rows out of the `available` stored bytes at `stored`, one
// after another into `out`; whatever lies past the stored bytes (a short
// last strip) is given as zeros.
void CopyStoredRows(const uint8_t* stored, uint64_t available, const CStoredRows& rows, uint8_t* out);

}  // namespace ZOZ
