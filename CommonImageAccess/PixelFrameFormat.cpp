#include "PixelFrameFormat.h"

#include "CommonUtil/Logging.h"

CPixelFrameFormat::CPixelFrameFormat(CMultiDimImage& image) : image_(image) {}

CPixelFrameFormat::~CPixelFrameFormat() { delete pixelFormat_; }

unsigned int CPixelFrameFormat::ID() {
  if (id_ == kUnset && !ID_init(id_))
    id_ = kUnset;
  return id_;
}

const wchar_t* CPixelFrameFormat::Name() {
  if (name_ == nullptr && !Name_init(name_))
    name_ = nullptr;
  return name_;
}

CPixelFormat* CPixelFrameFormat::PixelFormat() {
  if (pixelFormat_ != nullptr)
    return pixelFormat_;
  if (!PixelFormat_init(pixelFormat_)) {
    pw_flf(false, __FILE__, "PixelFormat", L"Error, returning NULL", 47);
    // A hook that failed after creating the format still handed it over.
    delete pixelFormat_;
    pixelFormat_ = nullptr;
  }
  return pixelFormat_;
}

PixelFrameCompressionType::E CPixelFrameFormat::CompressionType() {
  if (compressionType_ == PixelFrameCompressionType::Unset && !CompressionType_init(compressionType_))
    compressionType_ = PixelFrameCompressionType::Unset;
  return compressionType_;
}
