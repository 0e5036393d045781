#pragma once
// A tile, or a strip, of one frame's TIFF directory. Its bytes are handed
// out as stored, read with libtiff; a rectangle of an uncompressed tile is
// cut out row by row. A one-strip directory of JPEG with its tables kept
// apart is joined with the tables into one complete JPEG stream instead.
// The format class supplies the handle with the frame's directory current.
#include <cstdint>

#include <tiffio.h>

#include "DeepZoomTile.h"
#include "PixelFormat.h"

class CFrame;

class CTiffDeepZoomTile : public CDeepZoomTileAtCell {
public:
  // The frame's image must have exactly one pyramid level.
  CTiffDeepZoomTile(CFrame& frame, unsigned int col, unsigned int row);

  bool PixelBuf_rValidated(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect) override;
  // The open handle of the file that holds the tile, its directory current.
  virtual TIFF* TiffFilePtr() = 0;

  // Appends the segments of one abbreviated JPEG strip to out (from *outLen,
  // which is advanced; nothing is written at or past outCapacity). Strip 0
  // also gets the APP14 segment (with the given colour transform), its frame
  // header with imageLength lines and a restart interval of the whole strip;
  // later strips get a restart marker instead of their headers. True once
  // the scan was reached. A segment that does not lie within the strip, or a
  // sampling factor of 0, raises. A null out only counts: *outLen is
  // advanced as if the segments were written.
  static bool Apply_Huffman_On_JPEG(const uint8_t* strip, const uint32_t* stripLen, uint8_t* out, uint32_t* outLen,
                                    uint32_t stripNo, uint32_t imageLength, uint32_t outCapacity,
                                    uint8_t colourTransform);

private:
  TIFF* Handle();
  PixelFrameCompressionType::E ChannelCompression();
  uint64_t TileNumber();
  bool ReadPart(CArrayStartAndSize<unsigned char>& buf, CPixelRect& rect, uint32_t capacity);
  bool ReadWholeTile(TIFF* tif, CArrayStartAndSize<unsigned char>& buf, uint32_t capacity,
                     PixelFrameCompressionType::E compression);
  bool ReadWholeStrip(TIFF* tif, CArrayStartAndSize<unsigned char>& buf, uint32_t capacity,
                      PixelFrameCompressionType::E compression);
  bool AssembleJpeg(TIFF* tif, CArrayStartAndSize<unsigned char>& buf, uint32_t capacity);
};
