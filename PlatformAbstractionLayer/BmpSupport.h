#pragma once
// A device-independent bitmap held in memory: one block with the 40-byte
// information header, the palette and the pixel rows, in BMP file order, so
// that Save is a file header plus one copy.
#include <cstdint>
#include <cstdlib>
#include <memory>

class CImage {
public:
  CImage() = default;
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // Returns 1, or 0 (image unchanged) when the sizes cannot be represented in
  // a BMP file or the block cannot be allocated. A bad compression (only 0
  // and 3 are accepted, both stored as 0), a zero size or an unsupported bit
  // depth raises an internal error. Palette and pixels start zeroed.
  int32_t CreateEx(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t compression,
                   const uint32_t* bitMasks = nullptr, uint32_t flags = 0);
  int32_t Create(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags = 0);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetBPP() const { return bitsPerPixel_; }
  uint8_t* GetBits() const { return pixels_; }
  // Rows in block order: with a negative creation height y = 0 is the top row.
  // Neither coordinate is range-checked.
  uint8_t* GetPixelAddress(int32_t x, int32_t y) const;
  uint8_t* GetPalette() const;
  uint32_t GetPaletteSize() const { return 4 * paletteEntries_; }
  // The block: the BMP file without its 14-byte file header.
  uint32_t GetSize() const { return kInfoHeaderSize + GetPaletteSize() + imageSize_; }
  bool IsDIBSection() const { return true; }
  bool IsNull() const { return false; }

  // size: in, the buffer's capacity; out, always the size of the BMP file.
  // Writes the file and returns 1 when it fits, else returns 0 untouched.
  int32_t Save(uint8_t* buffer, uint32_t& size);

  static constexpr uint32_t kFileHeaderSize = 14;
  static constexpr uint32_t kInfoHeaderSize = 40;

private:
  struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  void FillInfoHeader(int32_t signedHeight, uint32_t imageSize);

  uint8_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  int32_t bitsPerPixel_ = 0;
  uint32_t paletteEntries_ = 0;
  uint32_t imageSize_ = 0;
  uint8_t infoHeader_[kInfoHeaderSize] = {};
  std::unique_ptr<uint8_t, FreeBlock> block_;
};
