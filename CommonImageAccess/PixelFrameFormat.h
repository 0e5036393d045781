#pragma once
// One channel of an image: its ID, name, pixel format and the compression of
// its stored tiles, each from a hook of the format on first use.
#include <cstdint>

#include "CommonUtil/Unset.h"
#include "PixelFormat.h"

class CMultiDimImage;

class CPixelFrameFormat {
public:
  explicit CPixelFrameFormat(CMultiDimImage& image);
  // Deletes the pixel format.
  virtual ~CPixelFrameFormat();
  CPixelFrameFormat(const CPixelFrameFormat&) = delete;
  CPixelFrameFormat& operator=(const CPixelFrameFormat&) = delete;

  virtual bool ID_init(unsigned int& id) = 0;
  // The text must outlive the channel.
  virtual bool Name_init(const wchar_t*& name) = 0;
  // Creates the pixel format, whose ownership passes to the channel.
  virtual bool PixelFormat_init(CPixelFormat*& format) = 0;
  virtual bool CompressionType_init(PixelFrameCompressionType::E& type) = 0;
  virtual bool CompressionQuality_init(unsigned int& quality) = 0;

  // kUnset, null or Unset while the hook fails.
  unsigned int ID();
  const wchar_t* Name();
  CPixelFormat* PixelFormat();
  PixelFrameCompressionType::E CompressionType();
  CMultiDimImage& ParentMultiDimImg() const { return image_; }

private:
  unsigned int id_ = kUnset;
  const wchar_t* name_ = nullptr;
  CMultiDimImage& image_;
  CPixelFormat* pixelFormat_ = nullptr;
  PixelFrameCompressionType::E compressionType_ = PixelFrameCompressionType::Unset;
  // Kept with its hook for formats that state it; no request asks for it.
  [[maybe_unused]] unsigned int compressionQuality_ = kUnset;
};
