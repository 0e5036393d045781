#pragma once
// A libtiff handle on a file unit's own file, opened read-only on first use
// and closed with the object.
#include <string>
#include <vector>

#include <tiffio.h>

#include "PixelFormat.h"

namespace CommonUtil {
class CBinaryFileReader;
}

class CTiffImageDoc {
public:
  // Takes the arguments of the file-unit base beside it and that unit's
  // reader, through which libtiff then reads the file the unit has open, so
  // that the unit and its handle share one open file. Without a reader (an
  // object that is no file unit) the handle opens the path through a reader
  // of its own. Opens nothing.
  CTiffImageDoc(std::wstring path, std::vector<std::wstring>& acceptedExtensions, bool readerFlag, bool strictMode,
                const CommonUtil::CBinaryFileReader* reader = nullptr);
  virtual ~CTiffImageDoc();
  CTiffImageDoc(const CTiffImageDoc&) = delete;
  CTiffImageDoc& operator=(const CTiffImageDoc&) = delete;

  // The open handle; null while the file cannot be opened (tried again on
  // the next call).
  TIFF* TiffFilePtr();

private:
  TIFF* tif_ = nullptr;
  std::wstring path_;
  const CommonUtil::CBinaryFileReader* reader_;
};

// The Compression tag of the handle's current directory as the model's type:
// COMPRESSION_NONE RAW, COMPRESSION_OJPEG JPEG, COMPRESSION_JPEG JPEG7,
// COMPRESSION_JP2000 J2K. Any other value is not supported and raises after
// "abort() called.".
PixelFrameCompressionType::E GetPixelFrameCompressionTypeOfCurrentTiffIfd(TIFF* tif);
