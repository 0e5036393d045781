#include "TiffImageDoc.h"

#include <cstdint>

#include "CommonUtil/Logging.h"
#include "tiffio_ZozDebug.h"

CTiffImageDoc::CTiffImageDoc(std::wstring path, std::vector<std::wstring>&, bool, bool,
                             const CommonUtil::CBinaryFileReader* reader)
    : path_(std::move(path)), reader_(reader) {}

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

// The source line that names each unsupported compression in the log.
int UnsupportedCompressionLine(uint16_t compression) {
  switch (compression) {
    case 2: return 104;
    case 3: return 107;
    case 4: return 110;
    case 5: return 113;
    case 32766: return 122;
    case 32771: return 125;
    case 32773: return 128;
    case 32809: return 131;
    case 32895: return 134;
    case 32896: return 137;
    case 32897: return 140;
    case 32898: return 143;
    case 32908: return 146;
    case 32909: return 149;
    case 32946: return 152;
    case 8: return 155;
    case 32947: return 158;
    case 34661: return 161;
    case 34676: return 164;
    case 34677: return 167;
    default: return 183;
  }
}

}  // namespace

PixelFrameCompressionType::E GetPixelFrameCompressionTypeOfCurrentTiffIfd(TIFF* tif) {
  uint16_t compression = 0;
  ZOZ::TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  switch (compression) {
    case 1: return PixelFrameCompressionType::RAW;
    case 6: return PixelFrameCompressionType::JPEG;
    case 7: return PixelFrameCompressionType::JPEG7;
    case 34712: return PixelFrameCompressionType::J2K;
    default: break;
  }
  pw_flf(false, "TiffImageDoc.cpp", "GetPixelFrameCompressionTypeOfCurrentTiffIfd", L"abort() called.",
         UnsupportedCompressionLine(compression));
  oldAbortCommonUtil();
}
