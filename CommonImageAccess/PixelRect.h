#pragma once
// A rectangle of pixels in a tile, laid out as the interface's rectangle
// record (four unsigned 64-bit fields). All zero means the whole tile.
#include <cstdint>

class CPixelRect {
public:
  CPixelRect() = default;
  CPixelRect(uint64_t x_, uint64_t y_, uint64_t width_, uint64_t height_)
      : x(x_), y(y_), width(width_), height(height_) {}

  // Each field as 32 bits; a field of UINT32_MAX or more raises.
  unsigned int X() const;
  unsigned int Y() const;
  unsigned int Width() const;
  unsigned int Height() const;
  bool IsAllZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }

  uint64_t x = 0;
  uint64_t y = 0;
  uint64_t width = 0;
  uint64_t height = 0;
};
