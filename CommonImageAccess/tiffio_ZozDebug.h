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

namespace CommonUtil {
class CBinaryFileReader;
}

namespace ZOZ {

// libtiff reads every file through the project's reader, at a position of
// the handle's own: it never maps a file and never opens one by path, so a
// file that shrinks or fails under an open handle gives failed reads, never
// a fault in the process. A file is read as it stores its strips: libtiff
// does not cut a single large uncompressed strip into pieces of its own
// choosing. No single allocation of libtiff's may pass a bound that grows
// with the file's size, so a directory that claims more values than the
// file could hold fails the open or the selection instead of allocating
// them. Only read modes ("r") are accepted.
//
// A handle on a reader's open file. Handles on one reader (and the reader's
// own reads) do not disturb each other; the reader must outlive the handle.
// Null when the file is no TIFF file.
TIFF* TIFFClientOpen(const CommonUtil::CBinaryFileReader& reader, const char* mode);
// A handle on a reader of its own on the path, closed with the handle; null
// when the file cannot be opened (errno as the reader leaves it) or is no
// TIFF file.
TIFF* TIFFOpenW(const std::wstring& path, const char* mode);
void TIFFClose(TIFF* tif);
// Raises for a file without directories or with more than a 16-bit index
// can reach.
uint16_t TIFFNumberOfDirectories(TIFF* tif);
// Raises unless the directory was made current; a directory that is
// current already is not read again.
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
