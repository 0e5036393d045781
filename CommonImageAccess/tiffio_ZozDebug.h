#pragma once
// The libtiff calls the model makes, under libtiff's own names. They turn
// libtiff's results into the program's conventions: an outcome that must not
// happen raises an internal error, a tag that may be missing answers 0, and
// the calls that move through the file keep the caller's errno when they
// succeed. Handles opened here report libtiff's warnings and errors to the
// log, never to the host's stderr.
#include <cstdint>
#include <string>

#include <tiffio.h>

namespace ZOZ {

// The path with backslashes turned into slashes, as UTF-8; null when the file
// cannot be opened or the path cannot be converted. A file read is read as
// it stores its strips: libtiff does not cut a single large uncompressed
// strip into pieces of its own choosing.
TIFF* TIFFOpenW(const std::wstring& path, const char* mode);
void TIFFClose(TIFF* tif);
// Raises for a file without directories or with more than a 16-bit index
// can reach.
uint16_t TIFFNumberOfDirectories(TIFF* tif);
// Raises unless the directory was made current.
int TIFFSetDirectory(TIFF* tif, uint16_t dirIdx);
// The output arguments are those libtiff expects for the tag. Raises when the
// tag cannot be read.
int TIFFGetField(TIFF* tif, uint32_t tag, ...);
// 0 for a tag the directory lacks.
int TIFFGetField_mayFail(TIFF* tif, uint32_t tag, ...);
int TIFFIsTiled(TIFF* tif);
uint32_t TIFFNumberOfStrips(TIFF* tif);
// raster holds width x height 32-bit pixels. Raises when the read fails.
int TIFFReadRGBAImageOriented(TIFF* tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation,
                              int stopOnError);

}  // namespace ZOZ
