#pragma once
// Little-endian decoding of a container's structures from bytes already read
// into memory, in file order.
#include <cstddef>
#include <cstdint>

#include "CommonUtil/Logging.h"

class CKbtByteCursor {
public:
  CKbtByteCursor(const unsigned char* bytes, size_t size) : at_(bytes), end_(bytes + size) {}

  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Unsigned(8); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  void Copy(unsigned char* out, size_t count) {
    const unsigned char* from = Take(count);
    for (size_t i = 0; i < count; ++i)
      out[i] = from[i];
  }
  void Skip(size_t count) { Take(count); }
  size_t Left() const { return static_cast<size_t>(end_ - at_); }

private:
  uint64_t Unsigned(size_t width) {
    const unsigned char* from = Take(width);
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;)
      value = value << 8 | from[i];
    return value;
  }
  // Moves past count bytes; the callers size every buffer for what they
  // decode, so running out is a fault of this program.
  const unsigned char* Take(size_t count) {
    ZYL_ASSERT(count <= Left(), "KbtFile", 20);
    const unsigned char* from = at_;
    at_ += count;
    return from;
  }

  const unsigned char* at_;
  const unsigned char* end_;
};
