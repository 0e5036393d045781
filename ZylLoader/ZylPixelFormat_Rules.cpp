// The rules of a channel's pixel format on values already read: kept apart
// from the readers so that they hold no reference to the image.
#include <cmath>

#include "CommonUtil/Logging.h"
#include "ZylPixelFormat.h"

namespace {
const char kSource[] = "ZylPixelFormat";
constexpr double kTwoTo64 = 18446744073709551616.0;

bool IsWholeInRange(double value) { return value >= 0 && value < kTwoTo64 && std::floor(value) == value; }
}  // namespace

PixelComponentFormat::E ZylPixelFormat::ComponentFormatOfSampleFormat(bool present, uint16_t sampleFormat) {
  if (!present)
    return PixelComponentFormat::Unknown;
  switch (sampleFormat) {
    case 1: return PixelComponentFormat::UintOfAnySize;
    case 2: return PixelComponentFormat::IntOfAnySize;
    case 3: return PixelComponentFormat::FloatOfAnySize;
    case 4:
    case 5:
    case 6:
      LOG_A(L"ERROR: unexpected/unhandled TIFF Pixel Component Format type %d!", static_cast<int>(sampleFormat));
      ZYL_ABORT();
    default:
      LOG_A(L"Warning: unexpected/unhandled TIFF Pixel Component Format type %u!Considering this as "
            L"garbage/unitialized value and assuming the format to be the most common type (UintOfAnySize)...",
            static_cast<unsigned>(sampleFormat));
      return PixelComponentFormat::UintOfAnySize;
  }
}

bool ZylPixelFormat::ColorSpaceOfKbtCodes(uint32_t code, int32_t componentOrder, bool hasLut,
                                          ColorSpaceType::E& space) {
  ZYL_ASSERT(code == 1 || !hasLut, kSource, 107);
  switch (code) {
    case 1: space = ColorSpaceType::Grayscale; break;
    case 4: space = ColorSpaceType::RGB; break;
    case 5: space = ColorSpaceType::KbtCode5; break;
    case 19: space = ColorSpaceType::KbtCode19; break;
    case 2: LOG_A(L"TODO"); ZYL_ABORT();
    default: return false;
  }
  switch (componentOrder) {
    case -1:
    case 0: ZYL_ASSERT(space != ColorSpaceType::RGB, kSource, 122); break;
    case 1:
      ZYL_ASSERT(space == ColorSpaceType::RGB, kSource, 125);
      space = ColorSpaceType::BGR;
      break;
    case 2: ZYL_ASSERT(space == ColorSpaceType::RGB, kSource, 129); break;
    default: AssertionFailed(kSource, 132);
  }
  return true;
}

uint64_t ZylPixelFormat::MaxValueOfDisplayLimits(const double* limits) {
  ZYL_ASSERT(IsWholeInRange(limits[0]), kSource, 138);
  ZYL_ASSERT(IsWholeInRange(limits[1]) && limits[1] != 0, kSource, 139);
  return static_cast<uint64_t>(limits[1]) - 1;
}

unsigned int ZylPixelFormat::NumOfBitsOf(uint64_t value) {
  unsigned int bits = 0;
  while (std::ldexp(1.0, static_cast<int>(bits)) <= static_cast<double>(value))
    ++bits;
  return bits;
}

uint64_t ZylPixelFormat::MaxPixelValue(const unsigned char* bytes, size_t size, unsigned int bytesPerPixel) {
  if (bytesPerPixel == 6) {
    LOG_A(L"TODO");
    ZYL_ABORT();
  }
  if (bytesPerPixel == 0 || bytesPerPixel == 5 || bytesPerPixel == 7 || bytesPerPixel > 8) {
    LOG_A(L"Unexpected/unhandled numOfBytesPerPixel %u!", bytesPerPixel);
    ZYL_ABORT();
  }
  uint64_t maxValue = 0;
  for (size_t at = 0; size - at >= bytesPerPixel; at += bytesPerPixel) {
    uint64_t value = 0;
    for (unsigned int i = bytesPerPixel; i-- > 0;)
      value = (value << 8) | bytes[at + i];
    if (value > maxValue)
      maxValue = value;
  }
  return maxValue;
}

void ZylPixelFormat::AppendLutEntries(const unsigned char* bytes, size_t size, std::vector<CColor>& table) {
  table.reserve(table.size() + size / 3);
  for (size_t at = 0; size - at >= 3; at += 3)
    table.emplace_back(bytes[at + 2], bytes[at + 1], bytes[at], 1);
}
