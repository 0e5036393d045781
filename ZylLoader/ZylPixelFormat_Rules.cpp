// The rules of a channel's pixel format on values already read: kept apart
// from the readers so that they hold no reference to the image.
#include <cmath>
#include <cstring>

#include "CommonUtil/Logging.h"
#include "ZylPixelFormat.h"

namespace {
const char kSource[] = "ZylPixelFormat";
// 2^64 itself, which a double holds exactly. The largest uint64_t has no exact double, so the
// range test is a strict less-than against this value.
constexpr double kTwoTo64 = 18446744073709551616.0;

// A NaN fails the first comparison and an infinity one of the first two, so a value that passes
// can be cast to uint64_t without loss.
bool IsWholeInRange(double value) { return value >= 0 && value < kTwoTo64 && std::floor(value) == value; }
}  // namespace

// Without a sample format the answer is Unknown. Values 4 to 6 abort, while any other value
// outside 1 to 3, such as 0 or 7, is logged and taken as unsigned.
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

// The code picks the space and the component order then confirms or refines it: code 4 with order
// 1 ends as BGR, with order 2 as RGB, and with order 0 or -1 it fails the assertion. An unknown
// code answers false before the order is looked at and leaves space unchanged.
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

// The upper limit is exclusive: 4096 gives 4095. A zero limit is refused because subtracting 1
// would wrap round to the largest uint64_t. The lower limit is checked but does not enter the
// result.
uint64_t ZylPixelFormat::MaxValueOfDisplayLimits(const double* limits) {
  ZYL_ASSERT(IsWholeInRange(limits[0]), kSource, 138);
  ZYL_ASSERT(IsWholeInRange(limits[1]) && limits[1] != 0, kSource, 139);
  return static_cast<uint64_t>(limits[1]) - 1;
}

// Counts up until a power of two exceeds the value: 0 gives 0, 255 gives 8 and 256 gives 9.
unsigned int ZylPixelFormat::NumOfBitsOf(uint64_t value) {
  unsigned int bits = 0;
  while (std::ldexp(1.0, static_cast<int>(bits)) <= static_cast<double>(value))
    ++bits;
  return bits;
}

// Only 1, 2, 3, 4 and 8 return; every other size ends in an abort.
void ZylPixelFormat::CheckBytesPerPixel(unsigned int bytesPerPixel) {
  if (bytesPerPixel == 6) {
    LOG_A(L"TODO");
    ZYL_ABORT();
  }
  if (bytesPerPixel == 0 || bytesPerPixel == 5 || bytesPerPixel == 7 || bytesPerPixel > 8) {
    LOG_A(L"Unexpected/unhandled numOfBytesPerPixel %u!", bytesPerPixel);
    ZYL_ABORT();
  }
}

namespace {
// The values are compared in blocks of a fixed number of lanes, a loop the
// compiler turns into vector instructions: a whole level's pixels are
// scanned at the speed they are read.
template <typename T>
uint64_t MaxOfValues(const unsigned char* bytes, size_t count) {
  // A block is 64 bytes whatever the type: 64 lanes of one byte, 8 lanes of eight.
  constexpr size_t kLanes = 64 / sizeof(T);
  T lanes[kLanes] = {};
  size_t i = 0;
  // i never passes count, so the unsigned difference cannot wrap. 100 two-byte values make three
  // blocks of 32 and leave 4 for the loop below.
  for (; count - i >= kLanes; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) {
      T value;
      // Copied rather than read through a T pointer, since a record may start at any byte of the
      // caller's buffer.
      std::memcpy(&value, bytes + (i + k) * sizeof(T), sizeof(T));
      lanes[k] = value > lanes[k] ? value : lanes[k];
    }
  T best = 0;
  for (; i < count; ++i) {
    T value;
    std::memcpy(&value, bytes + i * sizeof(T), sizeof(T));
    best = value > best ? value : best;
  }
  // Each lane holds the maximum of its own column only, so the lanes are folded into the tail's
  // result. With no values at all the answer is 0.
  for (T lane : lanes)
    best = lane > best ? lane : best;
  return best;
}

uint64_t MaxOfThreeByteValues(const unsigned char* bytes, size_t count) {
  uint32_t best = 0;
  for (size_t i = 0; i < count; ++i, bytes += 3) {
    // Lowest byte first: the bytes 1, 2, 3 make 0x030201.
    const uint32_t value = bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
    best = value > best ? value : best;
  }
  return best;
}
}  // namespace

uint64_t ZylPixelFormat::MaxPixelValue(const unsigned char* bytes, size_t size, unsigned int bytesPerPixel) {
  // Must come before the division below, which a size of 0 would break.
  CheckBytesPerPixel(bytesPerPixel);
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are stored little-endian");
  // Rounds down, so the bytes of an incomplete last pixel are ignored: 7 bytes of two-byte pixels
  // count as 3.
  const size_t count = size / bytesPerPixel;
  switch (bytesPerPixel) {
    case 1: return MaxOfValues<uint8_t>(bytes, count);
    case 2: return MaxOfValues<uint16_t>(bytes, count);
    case 3: return MaxOfThreeByteValues(bytes, count);
    case 4: return MaxOfValues<uint32_t>(bytes, count);
    default: return MaxOfValues<uint64_t>(bytes, count);
  }
}

uint64_t ZylPixelFormat::LargestPixelValue(unsigned int bytesPerPixel) {
  // Eight bytes are a case of their own because shifting a 64-bit value by 64 is undefined. Two
  // bytes give 65535.
  return bytesPerPixel >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * bytesPerPixel)) - 1;
}

void ZylPixelFormat::AppendLutEntries(const unsigned char* bytes, size_t size, std::vector<CColor>& table) {
  table.reserve(table.size() + size / 3);
  // Each entry's three bytes are passed in reverse order. One or two bytes left over at the end
  // add no entry, and entries already in the table stay.
  for (size_t at = 0; size - at >= 3; at += 3)
    table.emplace_back(bytes[at + 2], bytes[at + 1], bytes[at], 1);
}
