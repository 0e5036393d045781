// A codec library for the registry's tests: plain LZ4 blocks, told apart from
// the built-in codec by a bound that is larger by TEST_CODEC_BOUND_EXTRA.
#include <lz4.h>

#include <cstdint>

#define TEST_CODEC_EXPORT extern "C" __attribute__((visibility("default")))

TEST_CODEC_EXPORT int32_t GetEncodeBound(int32_t inputSize, int32_t& bound) {
  const int32_t plain = LZ4_compressBound(inputSize);
  bound = plain > 0 ? plain + TEST_CODEC_BOUND_EXTRA : 0;
  return bound;
}

TEST_CODEC_EXPORT int32_t Encode(const void* source, int32_t sourceSize, void* destination, int32_t capacity,
                                 int32_t& written) {
  if (sourceSize < 0 || capacity < 0)
    return written = 0;
  written =
      LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination), sourceSize, capacity);
  return written;
}

#ifndef TEST_CODEC_WITHOUT_DECODE
TEST_CODEC_EXPORT int32_t Decode(const void* source, int32_t sourceSize, void* destination, int32_t capacity,
                                 int32_t& written) {
  if (sourceSize < 0 || capacity < 0)
    return written = -1;
  written =
      LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), sourceSize, capacity);
  return written;
}
#endif
