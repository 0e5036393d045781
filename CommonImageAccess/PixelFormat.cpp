#include "PixelFormat.h"

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"

namespace {
bool IsKnownColorSpace(uint32_t space) {
  switch (space) {
    case ColorSpaceType::Grayscale:
    case ColorSpaceType::RGB:
    case ColorSpaceType::Palette:
    case ColorSpaceType::YCbCr:
    case ColorSpaceType::KbtCode5:
    case ColorSpaceType::KbtCode19:
    case ColorSpaceType::BGR: return true;
    default: return false;
  }
}

// The components a colour space needs and the line its mismatch reports.
struct Requirement {
  unsigned int components;
  int line;
};

bool RequirementOf(ColorSpaceType::E space, Requirement& out) {
  switch (space) {
    case ColorSpaceType::Palette: out = {1, 191}; return true;
    case ColorSpaceType::RGB: out = {3, 194}; return true;
    case ColorSpaceType::YCbCr: out = {3, 197}; return true;
    case ColorSpaceType::KbtCode5: out = {3, 200}; return true;
    case ColorSpaceType::KbtCode19: out = {3, 203}; return true;
    case ColorSpaceType::Grayscale: out = {1, 206}; return true;
    case ColorSpaceType::BGR: out = {3, 209}; return true;
    default: return false;
  }
}

[[noreturn]] void CannotCompareWithColorSpace() {
  pw_flf(false, __FILE__, "ValidateNumOfPixelComponentsVsColorSpace", L"abort() called.", 212);
  oldAbortCommonUtil();
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const PixelComponentFormat::E& format) {
  switch (format) {
    case PixelComponentFormat::UintOfAnySize: return out << "PixelComponentFormat_UintOfAnySize";
    case PixelComponentFormat::IntOfAnySize: return out << "PixelComponentFormat_IntOfAnySize";
    case PixelComponentFormat::FloatOfAnySize: return out << "PixelComponentFormat_FloatOfAnySize";
    case PixelComponentFormat::Unknown: return out << "PixelComponentFormat_Unknown";
    default: ZYL_ABORT();
  }
}

CPixelFormat::CPixelFormat(CPixelFrameFormat& channel) : channel_(channel) {}

CPixelFormat::~CPixelFormat() {}

// Each accessor hands its own member to the hook and checks it in place: a
// check that asks for the same value again then finds it set. A hook or a
// check that raises leaves the member unset, so that a value that failed
// its checks is never served.
PixelComponentFormat::E CPixelFormat::ComponentFormat() {
  return Lazily(componentFormat_, PixelComponentFormat::Unset,
                [this](PixelComponentFormat::E& format) { return ComponentFormat_init(format); });
}

unsigned int CPixelFormat::NumOfBitsPerPixelComponent() {
  return Lazily(numOfBitsPerPixelComponent_, kUnset,
                [this](unsigned int& bits) { return NumOfBitsPerPixelComponent_init(bits); });
}

unsigned int CPixelFormat::NumOfPixelComponents() {
  return Lazily(
      numOfPixelComponents_, kUnset, [this](unsigned int& count) { return NumOfPixelComponents_init(count); },
      [this](unsigned int) { ValidateNumOfPixelComponentsVsColorSpace(); });
}

ColorSpaceType::E CPixelFormat::ColorSpace() {
  return Lazily(
      colorSpace_, ColorSpaceType::Unset, [this](ColorSpaceType::E& space) { return ColorSpace_init(space); },
      [this](ColorSpaceType::E space) {
        if (!IsKnownColorSpace(space))
          AssertionFailed("PixelFormat", 126);
        ValidateNumOfPixelComponentsVsColorSpace();
      });
}

void CPixelFormat::ValidateNumOfPixelComponentsVsColorSpace() {
  const unsigned int components = NumOfPixelComponents();
  Requirement required{};
  if (!RequirementOf(ColorSpace(), required))
    CannotCompareWithColorSpace();
  if (components != required.components) {
    // Neither value of a pair that does not fit is ever served.
    numOfPixelComponents_ = kUnset;
    colorSpace_ = ColorSpaceType::Unset;
    AssertionFailed("PixelFormat", required.line);
  }
}

std::vector<CColor>& CPixelFormat::ColorLookupTable() {
  return LazilyFilled(colorLookupTable_, [this](std::vector<CColor>& table) { return ColorLookupTable_init(table); });
}

bool CPixelFormat::NumOfBytes_init(unsigned int& bytes) {
  const unsigned int bits = NumOfBitsPerPixelComponent();
  const unsigned int components = NumOfPixelComponents();
  const unsigned long long total = (static_cast<unsigned long long>(bits) * components + 7) / 8;
  if (bits == kUnset || components == kUnset || total >= kUnset) {
    bytes = kUnset;
    return false;
  }
  bytes = static_cast<unsigned int>(total);
  return true;
}

// The byte count checks itself against the bits in use that are known
// without reading pixels: a known value, or what the format says before it
// reads any (which refuses the formats the bits in use refuse).
unsigned int CPixelFormat::NumOfBytes() {
  return Lazily(
      numOfBytes_, kUnset, [this](unsigned int& bytes) { return NumOfBytes_init(bytes); },
      [this](unsigned int) {
        unsigned int bits = maxNumOfUsedBits_;
        if (bits == kUnset && !MaxNumOfUsedBitsBeforePixels_init(bits))
          bits = kUnset;
        ValidateNumOfBytesVsMaxNumOfUsedBits(bits);
      });
}

unsigned int CPixelFormat::MaxNumOfUsedBits() {
  return Lazily(
      maxNumOfUsedBits_, kUnset, [this](unsigned int& bits) { return MaxNumOfUsedBits_init(bits); },
      [this](unsigned int bits) { ValidateNumOfBytesVsMaxNumOfUsedBits(bits); });
}

void CPixelFormat::ValidateNumOfBytesVsMaxNumOfUsedBits(unsigned int usedBits) {
  if (usedBits == kUnset)
    return;
  // Whole bytes: 17 bits in use need 3 bytes. An unknown byte count passes.
  const unsigned long long usedBytes = (static_cast<unsigned long long>(usedBits) + 7) / 8;
  if (usedBytes > NumOfBytes()) {
    maxNumOfUsedBits_ = kUnset;
    numOfBytes_ = kUnset;
    AssertionFailed("PixelFormat", 255);
  }
}
