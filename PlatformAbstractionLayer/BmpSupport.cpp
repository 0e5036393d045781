#include "PlatformAbstractionLayer/BmpSupport.h"

#include <cstring>
#include <limits>

#include "CommonUtil/Logging.h"

namespace {

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

uint32_t PaletteEntriesFor(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

bool IsSupportedDepth(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

}  // namespace

int32_t CImage::CreateEx(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t compression,
                         const uint32_t* /*bitMasks*/, uint32_t /*flags*/) {
  ZYL_ASSERT(compression == 0 || compression == 3, "BmpSupport", 20);
  ZYL_ASSERT(width != 0 && height != 0, "BmpSupport", 21);
  ZYL_ASSERT(IsSupportedDepth(bitsPerPixel), "BmpSupport", 31);

  // The sizes come from files, so every byte count is computed in 64 bits and
  // must fit the 32-bit fields of a BMP file (and the int32 stride) before
  // anything is allocated; a wrapped count would let row copies overrun.
  const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  const uint32_t entries = PaletteEntriesFor(bitsPerPixel);
  const int64_t stride = (static_cast<int64_t>(bitsPerPixel) * width + 31) / 32 * 4;
  const int64_t imageSize = stride * rows;
  const int64_t fileSize = kFileHeaderSize + kInfoHeaderSize + 4 * int64_t{entries} + imageSize;
  if (width < 0 || rows > std::numeric_limits<int32_t>::max() || stride > std::numeric_limits<int32_t>::max() ||
      fileSize > std::numeric_limits<uint32_t>::max()) {
    LOG_A(L"Refusing a bitmap of %d x %d at %d bits per pixel: its size does not fit a BMP file", width, height,
          bitsPerPixel);
    return 0;
  }

  // Zeroed, so that palette entries and row padding the caller leaves alone
  // never carry stale heap bytes to the host.
  const size_t blockSize = static_cast<size_t>(fileSize - kFileHeaderSize);
  std::unique_ptr<uint8_t, FreeBlock> block(static_cast<uint8_t*>(std::calloc(blockSize, 1)));
  if (!block) {
    LOG_A(L"Cannot allocate %llu bytes for a bitmap", static_cast<unsigned long long>(blockSize));
    return 0;
  }

  width_ = width;
  height_ = static_cast<int32_t>(rows);
  bitsPerPixel_ = bitsPerPixel;
  paletteEntries_ = entries;
  stride_ = static_cast<int32_t>(stride);
  imageSize_ = static_cast<uint32_t>(imageSize);
  FillInfoHeader(height, imageSize_);
  block_ = std::move(block);
  std::memcpy(block_.get(), infoHeader_, kInfoHeaderSize);
  pixels_ = block_.get() + kInfoHeaderSize + GetPaletteSize();
  return 1;
}

int32_t CImage::Create(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t /*flags*/) {
  return CreateEx(width, height, bitsPerPixel, 0, nullptr, 0);
}

void CImage::FillInfoHeader(int32_t signedHeight, uint32_t imageSize) {
  uint8_t* h = infoHeader_;
  std::memset(h, 0, kInfoHeaderSize);
  PutU32(h + 0, kInfoHeaderSize);
  PutU32(h + 4, static_cast<uint32_t>(width_));
  PutU32(h + 8, static_cast<uint32_t>(signedHeight));
  PutU16(h + 12, 1);
  PutU16(h + 14, static_cast<uint32_t>(bitsPerPixel_));
  // Bit-field masks are never stored, so the pixels are plain RGB whatever
  // compression was asked for.
  PutU32(h + 16, 0);
  PutU32(h + 20, imageSize);
  PutU32(h + 32, paletteEntries_);
}

uint8_t* CImage::GetPixelAddress(int32_t x, int32_t y) const {
  const int64_t offset = int64_t{y} * stride_ + int64_t{bitsPerPixel_} * x / 8;
  return pixels_ + offset;
}

uint8_t* CImage::GetPalette() const { return block_ ? block_.get() + kInfoHeaderSize : nullptr; }

int32_t CImage::Save(uint8_t* buffer, uint32_t& size) {
  const uint32_t capacity = size;
  const uint32_t blockSize = GetSize();
  const uint32_t needed = kFileHeaderSize + blockSize;
  size = needed;
  if (capacity < needed)
    return 0;
  if (!block_)
    return 0;

  // The image's own copy of the header is the authoritative one: whatever a
  // caller did to the block's first bytes, the file carries the real header.
  std::memcpy(block_.get(), infoHeader_, kInfoHeaderSize);
  buffer[0] = 'B';
  buffer[1] = 'M';
  PutU32(buffer + 2, needed);
  PutU32(buffer + 6, 0);
  PutU32(buffer + 10, kFileHeaderSize + kInfoHeaderSize + GetPaletteSize());
  std::memcpy(buffer + kFileHeaderSize, block_.get(), blockSize);
  return 1;
}
