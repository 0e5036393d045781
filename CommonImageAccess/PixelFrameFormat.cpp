#include "PixelFrameFormat.h"

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"

CPixelFrameFormat::CPixelFrameFormat(CMultiDimImage& image) : image_(image) {}

CPixelFrameFormat::~CPixelFrameFormat() { delete pixelFormat_; }

// Each hook fills its member in place; one that fails or raises leaves it
// unset, so that the next call asks again rather than serving what a failed
// hook wrote.
unsigned int CPixelFrameFormat::ID() {
  if (id_ != kUnset)
    return id_;
  COnRaise unset([this] { id_ = kUnset; });
  if (!ID_init(id_))
    id_ = kUnset;
  return id_;
}

const wchar_t* CPixelFrameFormat::Name() {
  if (name_ != nullptr)
    return name_;
  COnRaise unset([this] { name_ = nullptr; });
  if (!Name_init(name_))
    name_ = nullptr;
  return name_;
}

CPixelFormat* CPixelFrameFormat::PixelFormat() {
  if (pixelFormat_ != nullptr)
    return pixelFormat_;
  COnRaise unmade([this] {
    delete pixelFormat_;
    pixelFormat_ = nullptr;
  });
  if (!PixelFormat_init(pixelFormat_)) {
    pw_flf(false, __FILE__, "PixelFormat", L"Error, returning NULL", 47);
    // A hook that failed after creating the format still handed it over.
    delete pixelFormat_;
    pixelFormat_ = nullptr;
  }
  return pixelFormat_;
}

PixelFrameCompressionType::E CPixelFrameFormat::CompressionType() {
  if (compressionType_ != PixelFrameCompressionType::Unset)
    return compressionType_;
  COnRaise unset([this] { compressionType_ = PixelFrameCompressionType::Unset; });
  if (!CompressionType_init(compressionType_))
    compressionType_ = PixelFrameCompressionType::Unset;
  return compressionType_;
}
