#include "PixelFrameFormat.h"

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"

CPixelFrameFormat::CPixelFrameFormat(CMultiDimImage& image) : image_(image) {}

CPixelFrameFormat::~CPixelFrameFormat() { delete pixelFormat_; }

// Each hook fills its member in place; one that fails or raises leaves it
// unset, so that the next call asks again rather than serving what a failed
// hook wrote.
unsigned int CPixelFrameFormat::ID() {
  return Lazily(id_, kUnset, [this](unsigned int& id) { return ID_init(id); });
}

const wchar_t* CPixelFrameFormat::Name() {
  return Lazily<const wchar_t*>(name_, nullptr, [this](const wchar_t*& name) { return Name_init(name); });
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
  return Lazily(compressionType_, PixelFrameCompressionType::Unset,
                [this](PixelFrameCompressionType::E& type) { return CompressionType_init(type); });
}
