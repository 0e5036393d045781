/*
 * Opens a TIFF handle on demand and translates its compression tag into the model's type. The
 * first successful TiffFilePtr call opens the handle, through the borrowed reader or by path, and
 * later calls return the same one until the destructor closes it. The compression lookup is a free
 * function that works on whichever directory is current in the handle it gets, so the directory
 * must be selected beforehand.
 */
#include "TiffImageDoc.h"

#include <cstdint>

#include "CommonUtil/Logging.h"
#include "tiffio_ZozDebug.h"

CTiffImageDoc::CTiffImageDoc(std::wstring path, std::vector<std::wstring>&, bool, bool,
                             const CommonUtil::CBinaryFileReader* reader)
    : path_(std::move(path)), reader_(reader) {}

// The handle is still null if it was never asked for or never opened. A borrowed reader is left to
// its owner.
CTiffImageDoc::~CTiffImageDoc() {
  if (tif_ != nullptr)
    ZOZ::TIFFClose(tif_);
}

TIFF* CTiffImageDoc::TiffFilePtr() {
  if (tif_ == nullptr)
    tif_ = reader_ != nullptr ? ZOZ::TIFFClientOpen(*reader_, "r") : ZOZ::TIFFOpenW(path_, "r");
  return tif_;
}

namespace {

// What the model makes of each TIFF compression: a type, or, for the ones
// it does not read, the source line that the refusal names in the log.
struct CTiffCompression {
  uint16_t tiff;
  PixelFrameCompressionType::E model;
  // 0 marks a compression the model reads; any other value makes the lookup refuse the row.
  int unsupportedLine;
};

constexpr CTiffCompression kCompressions[] = {
    {COMPRESSION_NONE, PixelFrameCompressionType::RAW, 0},
    {COMPRESSION_OJPEG, PixelFrameCompressionType::JPEG, 0},
    {COMPRESSION_JPEG, PixelFrameCompressionType::JPEG7, 0},
    {COMPRESSION_JP2000, PixelFrameCompressionType::J2K, 0},
    {COMPRESSION_CCITTRLE, PixelFrameCompressionType::Unset, 104},
    {COMPRESSION_CCITTFAX3, PixelFrameCompressionType::Unset, 107},
    {COMPRESSION_CCITTFAX4, PixelFrameCompressionType::Unset, 110},
    {COMPRESSION_LZW, PixelFrameCompressionType::Unset, 113},
    {COMPRESSION_NEXT, PixelFrameCompressionType::Unset, 122},
    {COMPRESSION_CCITTRLEW, PixelFrameCompressionType::Unset, 125},
    {COMPRESSION_PACKBITS, PixelFrameCompressionType::Unset, 128},
    {COMPRESSION_THUNDERSCAN, PixelFrameCompressionType::Unset, 131},
    {COMPRESSION_IT8CTPAD, PixelFrameCompressionType::Unset, 134},
    {COMPRESSION_IT8LW, PixelFrameCompressionType::Unset, 137},
    {COMPRESSION_IT8MP, PixelFrameCompressionType::Unset, 140},
    {COMPRESSION_IT8BL, PixelFrameCompressionType::Unset, 143},
    {COMPRESSION_PIXARFILM, PixelFrameCompressionType::Unset, 146},
    {COMPRESSION_PIXARLOG, PixelFrameCompressionType::Unset, 149},
    {COMPRESSION_DEFLATE, PixelFrameCompressionType::Unset, 152},
    {COMPRESSION_ADOBE_DEFLATE, PixelFrameCompressionType::Unset, 155},
    {COMPRESSION_DCS, PixelFrameCompressionType::Unset, 158},
    {COMPRESSION_JBIG, PixelFrameCompressionType::Unset, 161},
    {COMPRESSION_SGILOG, PixelFrameCompressionType::Unset, 164},
    {COMPRESSION_SGILOG24, PixelFrameCompressionType::Unset, 167},
};
// Any compression the table does not name.
constexpr int kOtherCompressionLine = 183;

}  // namespace

PixelFrameCompressionType::E GetPixelFrameCompressionTypeOfCurrentTiffIfd(TIFF* tif) {
  uint16_t compression = 0;
  // Raises if the tag cannot be read, so the initial 0 is never looked up. libtiff stores this tag
  // through a uint16_t pointer, which fixes the variable's type.
  ZOZ::TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  // Stands unless a row matches: COMPRESSION_LZW replaces it with 113, while a value absent from
  // the table is logged with 183.
  int line = kOtherCompressionLine;
  for (const CTiffCompression& row : kCompressions)
    if (row.tiff == compression) {
      if (row.unsupportedLine == 0)
        return row.model;
      line = row.unsupportedLine;
      break;
    }
  pw_flf(false, "TiffImageDoc.cpp", "GetPixelFrameCompressionTypeOfCurrentTiffIfd", L"abort() called.", line);
  // Raises instead of returning, which is why no return value follows.
  oldAbortCommonUtil();
}
