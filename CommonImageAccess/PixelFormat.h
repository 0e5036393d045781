#pragma once
// The pixel format of a channel: bits per component, components per pixel,
// bytes per pixel, bits in use, colour space, component format and colour
// lookup table. Every value comes once from a hook of the format and is
// checked against the others before it is served.
#include <cstdint>
#include <ostream>
#include <vector>

#include "CommonUtil/Unset.h"

class CPixelFrameFormat;

// Values 1, 2, 3 and 6 are those of the TIFF Photometric Interpretation.
class ColorSpaceType {
public:
  enum E : uint32_t {
    Grayscale = 1,
    RGB = 2,
    Palette = 3,
    YCbCr = 6,
    KbtCode5 = 11,
    KbtCode19 = 12,
    BGR = 13,
  };
  static constexpr E Unset = static_cast<E>(kUnset);
};

class PixelComponentFormat {
public:
  enum E : uint32_t { UintOfAnySize = 1, IntOfAnySize = 2, FloatOfAnySize = 3, Unknown = 9999 };
  static constexpr E Unset = static_cast<E>(kUnset);
};

// "PixelComponentFormat_UintOfAnySize" and so on; any other value raises.
std::ostream& operator<<(std::ostream& out, const PixelComponentFormat::E& format);

class PixelFrameCompressionType {
public:
  // JPEG7: JPEG in a TIFF directory of compression 7, its tables apart.
  enum E : uint32_t { RAW = 0, JPEG = 1, J2K = 2, PNG = 3, BMP = 4, JPEG7 = 5 };
  static constexpr E Unset = static_cast<E>(kUnset);
};

// One entry of a colour lookup table.
class CColor {
public:
  CColor() {}
  CColor(int32_t r, int32_t g, int32_t b, int32_t fourth) : red(r), green(g), blue(b), alpha(fourth) {}
  virtual ~CColor() {}
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t alpha = 0;
};

class CPixelFormat {
public:
  explicit CPixelFormat(CPixelFrameFormat& channel);
  virtual ~CPixelFormat();
  CPixelFormat(const CPixelFormat&) = delete;
  CPixelFormat& operator=(const CPixelFormat&) = delete;

  virtual PixelComponentFormat::E ComponentFormat();
  virtual bool MaxNumOfUsedBits_init(unsigned int& bits) = 0;
  virtual bool ColorSpace_init(ColorSpaceType::E& space) = 0;
  virtual bool ColorLookupTable_init(std::vector<CColor>& table) = 0;
  virtual bool NumOfBitsPerPixelComponent_init(unsigned int& bits) = 0;
  virtual bool NumOfPixelComponents_init(unsigned int& count) = 0;
  virtual bool ComponentFormat_init(PixelComponentFormat::E& format) = 0;
  // The bits in use as far as they are known before any stored pixel is
  // read: kUnset where only the pixels can tell. It refuses (raises) or
  // fails wherever MaxNumOfUsedBits_init would before reading, so that the
  // byte count, which checks itself against this answer, is never served
  // for a format the bits in use refuse, and never waits for a measurement
  // (bits measured from pixels of n bytes always fit n bytes). The default
  // is MaxNumOfUsedBits_init itself.
  virtual bool MaxNumOfUsedBitsBeforePixels_init(unsigned int& bits) { return MaxNumOfUsedBits_init(bits); }

  // Each answers kUnset (or Unset, or an empty table) while its hook
  // fails; a value that fails its check raises and stays unset.
  unsigned int NumOfBitsPerPixelComponent();
  unsigned int NumOfPixelComponents();
  unsigned int NumOfBytes();
  unsigned int MaxNumOfUsedBits();
  ColorSpaceType::E ColorSpace();
  std::vector<CColor>& ColorLookupTable();
  CPixelFrameFormat& ParentPixelFrameFormat() const { return channel_; }

  // ceil(components x bits / 8); false with kUnset when a factor is
  // unknown or the product does not fit.
  bool NumOfBytes_init(unsigned int& bytes);
  // The checks of a pair of values, run by the accessor of whichever of the
  // two is made second. A pair that does not fit raises, and neither value
  // is served afterwards.
  void ValidateNumOfPixelComponentsVsColorSpace();
  // The bits in use, rounded up to whole bytes, must fit the bytes per pixel.
  void ValidateNumOfBytesVsMaxNumOfUsedBits(unsigned int usedBits);

private:
  unsigned int numOfBitsPerPixelComponent_ = kUnset;
  unsigned int numOfPixelComponents_ = kUnset;
  unsigned int numOfBytes_ = kUnset;
  unsigned int maxNumOfUsedBits_ = kUnset;
  CPixelFrameFormat& channel_;
  ColorSpaceType::E colorSpace_ = ColorSpaceType::Unset;
  PixelComponentFormat::E componentFormat_ = PixelComponentFormat::Unset;
  std::vector<CColor> colorLookupTable_;
};
