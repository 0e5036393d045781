#pragma once
// The pixel format of one channel of a Zyl image stack. Its values come from
// where the stack keeps its pixels: the document's TIFF directory of the
// first frame, the Kbt container's TIFF form, or the native container's
// additional header. Bits in use and the display lookup table come from the
// stack's display metadata, or from the stored pixels themselves.
#include <cstdint>
#include <vector>

#include "CommonImageAccess/PixelFormat.h"
#include "CommonUtil/ThreadSafe.h"

class CPixelFrameFormat;
class CZylFrame;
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
  bool MaxNumOfUsedBitsBeforePixels_init(unsigned int& bits) override;
  bool ColorSpace_init(ColorSpaceType::E& space) override;
  bool ColorLookupTable_init(std::vector<CColor>& table) override;
  bool NumOfBitsPerPixelComponent_init(unsigned int& bits) override;
  bool NumOfPixelComponents_init(unsigned int& count) override;
  bool ComponentFormat_init(PixelComponentFormat::E& format) override;

  // Whether the stack or this channel carries a display lookup table.
  bool HasLutZylDataField();

private:
  // The stored full-resolution pixels of the channel that its bits in use
  // are measured from.
  struct CPixels {
    std::vector<CZylFrame*> frames;
    unsigned int bytesPerPixel = 0;
    // Whether any of the frames stores a level-0 tile to read.
    bool any = false;
  };

  CZylMultiDimImage& Image() const;
  // The bits in use from the display limits; where they do not say, what
  // the stored pixels give: for pixels that can be read, pixels.any is set
  // and bits is left to the measurement. Every check that can refuse the
  // format runs here, under the document's lock, before any pixel is read.
  bool PlannedBits(unsigned int& bits, CPixels& pixels);
  // The same for a channel without usable display limits: kUnset when the
  // pixels cannot be measured (compressed, or not unsigned), 0 when the
  // channel stores no level-0 tile.
  bool PlannedMeasurement(unsigned int& bits, CPixels& pixels);
  // The bits in use of the planned pixels. Called only from the bits-in-use
  // hook, with the document's lock held and nothing left half made up the
  // stack: the plan has run, every value it asked for is checked, and the
  // byte count's own check never comes here (it asks the bits known before
  // the pixels). The records of a native container are then read with the
  // lock given up, touching nothing of the model, unless the calling thread
  // holds the lock more deeply. A thread that asks the same meanwhile waits
  // for that reading's outcome (its value, or its failure with its kind, or
  // what it raised) and takes it. The answer is handed back, and kept by
  // the accessor, under the lock. Tiles that libtiff reads are read under
  // the lock throughout.
  bool MeasuredBits(const CPixels& pixels, unsigned int& bits);

  CZylMetaDataForDimensionChannel* m_MetaData;
  // The largest pixel value of the native container's records, shared by
  // the threads that ask at once.
  CSharedAnswer<uint64_t> m_Measurement;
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
