#pragma once
// The pixel format of one channel of a Zyl image stack. Its values come from
// where the stack keeps its pixels: the document's TIFF directory of the
// first frame, the Kbt container's TIFF form, or the native container's
// additional header. Bits in use and the display lookup table come from the
// stack's display metadata, or from the stored pixels themselves.
#include <cstdint>
#include <vector>

#include "CommonImageAccess/PixelFormat.h"

class CPixelFrameFormat;
class CZylMetaDataForDimensionChannel;
class CZylMultiDimImage;

class CZylPixelFormat : public CPixelFormat {
public:
  // The channel's dimension-channel metadata; null for the default channel
  // of a stack without channel dimension. Not owned.
  CZylPixelFormat(CPixelFrameFormat& channel, CZylMetaDataForDimensionChannel* metaData);
  CZylPixelFormat(CPixelFrameFormat& channel, CZylMetaDataForDimensionChannel& metaData)
      : CZylPixelFormat(channel, &metaData) {}
  ~CZylPixelFormat() override;

  bool MaxNumOfUsedBits_init(unsigned int& bits) override;
  bool ColorSpace_init(ColorSpaceType::E& space) override;
  bool ColorLookupTable_init(std::vector<CColor>& table) override;
  bool NumOfBitsPerPixelComponent_init(unsigned int& bits) override;
  bool NumOfPixelComponents_init(unsigned int& count) override;
  bool ComponentFormat_init(PixelComponentFormat::E& format) override;

  // Whether the stack or this channel carries a display lookup table.
  bool HasLutZylDataField();

private:
  CZylMultiDimImage& Image() const;
  // The bits in use of the stored full-resolution pixels of the channel;
  // kUnset when they cannot be measured (compressed, or not unsigned).
  bool MeasuredBits(unsigned int& bits);

  CZylMetaDataForDimensionChannel* m_MetaData;
};

// The pure rules of the pixel format, on values already read.
namespace ZylPixelFormat {
// The TIFF SampleFormat tag (absent: present false) as a component format;
// 4 to 6 raise, other unknown values are taken as unsigned.
PixelComponentFormat::E ComponentFormatOfSampleFormat(bool present, uint16_t sampleFormat);
// A native container's colour-space code and component order; false for a
// code outside the mapping. Contradictions raise.
bool ColorSpaceOfKbtCodes(uint32_t code, int32_t componentOrder, bool hasLut, ColorSpaceType::E& space);
// The largest value from display limits {lower, upper}: upper - 1. Limits
// that are not whole numbers from 0 to below 2^64, or an upper limit of 0,
// raise.
uint64_t MaxValueOfDisplayLimits(const double* limits);
// The number of binary digits of the value.
unsigned int NumOfBitsOf(uint64_t value);
// Raises for a pixel size the measurement does not read (other than 1, 2,
// 3, 4 and 8 bytes).
void CheckBytesPerPixel(unsigned int bytesPerPixel);
// The largest of the whole pixels of bytesPerPixel bytes (little endian);
// a shorter rest at the end is not a pixel. Unsupported pixel sizes raise.
uint64_t MaxPixelValue(const unsigned char* bytes, size_t size, unsigned int bytesPerPixel);
// The largest value a pixel of that many bytes holds.
uint64_t LargestPixelValue(unsigned int bytesPerPixel);
// Entries of three bytes stored blue, green, red; a short tail is dropped.
void AppendLutEntries(const unsigned char* bytes, size_t size, std::vector<CColor>& table);
}  // namespace ZylPixelFormat
