// The data-codec registry with whatever the plugin folder holds: every "LZ4"
// served here speaks the plain LZ4 block format (the built-in codec, or the
// test codec library while CodecPluginTest has put it in the folder).
#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_codec.h"

namespace {
// The modulus 15 leaves out the literal's terminating zero. Every 97 bytes the text is shifted by
// 0, 1 or 2, which varies the data yet keeps it repetitive enough to compress, and the same size
// gives the same bytes on every run.
std::vector<char> Compressible(size_t size) {
  std::vector<char> data(size);
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>("zyl tile bytes "[i % 15] + (i / 97) % 3);
  return data;
}

// Buffers are sized by asking the registry, since the bound depends on which library serves "LZ4"
// at the time. A failed query is reported and yields 0.
int32_t Bound(int32_t size) {
  int32_t bound = 0;
  EXPECT_EQ(0, PAL_GetEncodeBound(L"LZ4", size, &bound));
  return bound;
}
}  // namespace

// The codec name is the part before the marker, in upper case, and the marker is found whatever
// its letter case. A file with no marker, or with nothing before it, gives an empty name. What
// follows the marker does not count, as the doubled ending shows.
TEST(CodecNameTest, FileNamesGiveCodecNames) {
  const struct {
    const wchar_t* file;
    const wchar_t* codec;
  } cases[] = {
      {L"lz4datacodec.so", L"LZ4"},
      {L"packerPlugin_ForHDF5.so", L"PACKER"},
      {L"squeezedll.so", L"SQUEEZE"},
      {L"readme.so", L""},
      {L"DataCodec.so", L""},
      {L"zstdDataCodec.so.so", L"ZSTD"},
      {L"l\u00e9geDataCodec.so", L"L\u00e9GE"},  // only ASCII letters change case
      {L"lz4datacodec.dll", L"LZ4"},
      {L"plain", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::wstring(c.codec), GetDataCodecName(c.file)) << c.file;
}

// Two refusals are kept apart: 1 for a null argument and 2 for a codec name that is not
// registered. Names are matched by case, so "lz4" counts as unknown.
TEST(CodecArgumentsTest, NullArgumentsAndUnknownNames) {
  char buffer[64] = {};
  int32_t n = 0;
  bool supported = false;
  EXPECT_EQ(1, PAL_Encode(L"LZ4", buffer, 8, nullptr, 64, &n));
  EXPECT_EQ(1, PAL_Encode(L"LZ4", nullptr, 8, buffer, 64, &n));
  EXPECT_EQ(1, PAL_Encode(nullptr, buffer, 8, buffer, 64, &n));
  EXPECT_EQ(1, PAL_Encode(L"LZ4", buffer, 8, buffer + 32, 32, nullptr));
  EXPECT_EQ(1, PAL_Decode(L"LZ4", buffer, 8, nullptr, 64, &n));
  EXPECT_EQ(1, PAL_Decode(L"LZ4", buffer, 8, buffer, 64, nullptr));
  EXPECT_EQ(1, PAL_GetEncodeBound(nullptr, 8, &n));
  EXPECT_EQ(1, PAL_GetEncodeBound(L"LZ4", 8, nullptr));
  EXPECT_EQ(1, PAL_IsSupportedDataCodec(nullptr, &supported));
  EXPECT_EQ(1, GetDataCodecApi(L"LZ4", buffer, nullptr));

  EXPECT_EQ(2, PAL_Encode(L"XYZ", buffer, 8, buffer + 32, 32, &n));
  EXPECT_EQ(2, PAL_Decode(L"XYZ", buffer, 8, buffer + 32, 32, &n));
  EXPECT_EQ(2, PAL_GetEncodeBound(L"lz4", 8, &n));
  EXPECT_EQ(2, GetDataCodecApi(L"XYZ", buffer, buffer));
  // The same buffer is passed for both pointers, so only the returned code is of interest here,
  // not what the buffer holds afterwards.
  EXPECT_EQ(0, GetDataCodecApi(L"LZ4", buffer, buffer));
}

TEST(CodecArgumentsTest, SupportIsAskedByExactName) {
  bool supported = false;
  // "NONE" is answered as supported although no codec library is involved; like the others it must
  // be written in this exact case.
  EXPECT_EQ(0, PAL_IsSupportedDataCodec(L"NONE", &supported));
  EXPECT_TRUE(supported);
  EXPECT_EQ(0, PAL_IsSupportedDataCodec(L"LZ4", &supported));
  EXPECT_TRUE(supported);
  EXPECT_EQ(0, PAL_IsSupportedDataCodec(L"lz4", &supported));
  EXPECT_FALSE(supported);
  EXPECT_EQ(0, PAL_IsSupportedDataCodec(L"none", &supported));
  EXPECT_FALSE(supported);
}

TEST(CodecLz4Test, EncodedBlocksAreReadByLiblz4) {
  const std::vector<char> data = Compressible(1000);
  std::vector<char> encoded(Bound(1000));
  int32_t written = 0;
  ASSERT_EQ(0, PAL_Encode(L"LZ4", data.data(), 1000, encoded.data(), int32_t(encoded.size()), &written));
  ASSERT_GT(written, 0);
  // Less than the input proves that the data was really compressed and not just stored.
  ASSERT_LT(written, 1000);
  std::vector<char> decoded(1000);
  ASSERT_EQ(1000, LZ4_decompress_safe(encoded.data(), decoded.data(), written, 1000));
  EXPECT_EQ(data, decoded);

  int32_t back = 0;
  // Without clearing, the result of the liblz4 call above would still be in the buffer, and a
  // PAL_Decode that wrote nothing would pass.
  std::fill(decoded.begin(), decoded.end(), 0);
  ASSERT_EQ(0, PAL_Decode(L"LZ4", encoded.data(), written, decoded.data(), 1000, &back));
  EXPECT_EQ(1000, back);
  EXPECT_EQ(data, decoded);
}

// 70000 bytes exceed the 64 KB distance that an LZ4 match can reach back, so the decoder is also
// tried on a block larger than that window.
TEST(CodecLz4Test, Liblz4BlocksAreDecoded) {
  const std::vector<char> data = Compressible(70000);
  std::vector<char> encoded(LZ4_compressBound(70000));
  const int size = LZ4_compress_default(data.data(), encoded.data(), 70000, int(encoded.size()));
  ASSERT_GT(size, 0);
  std::vector<char> decoded(70000);
  int32_t written = 0;
  ASSERT_EQ(0, PAL_Decode(L"LZ4", encoded.data(), size, decoded.data(), 70000, &written));
  EXPECT_EQ(70000, written);
  EXPECT_EQ(data, decoded);
}

// The arguments here are neither null nor unknown names, so the calls reach the codec, and its
// failure is answered with 4.
TEST(CodecLz4Test, FailuresAnswer4) {
  const std::vector<char> data = Compressible(1000);
  std::vector<char> encoded(Bound(1000));
  int32_t written = 0;
  ASSERT_EQ(0, PAL_Encode(L"LZ4", data.data(), 1000, encoded.data(), int32_t(encoded.size()), &written));
  const int32_t size = written;

  std::vector<char> decoded(1000);
  int32_t back = 0;
  PAL_LogCapture log;
  EXPECT_EQ(4, PAL_Decode(L"LZ4", encoded.data(), size, decoded.data(), 999, &back));  // one byte short
  // The entries are checked right after the first failure, because the decodes that follow fail as
  // well and would add to the log.
  ASSERT_EQ(1u, log.Entries().size());
  EXPECT_TRUE(log.Entries()[0].isError);
  EXPECT_EQ(1, log.Entries()[0].kind);
  EXPECT_EQ(1u, log.Count(L"PAL_Decode() failed.", 453));
  EXPECT_EQ(4, PAL_Decode(L"LZ4", encoded.data(), size - 3, decoded.data(), 1000, &back));  // truncated
  EXPECT_EQ(4, PAL_Decode(L"LZ4", encoded.data(), -1, decoded.data(), 1000, &back));
  // In LZ4 a byte of 0xff announces a long literal run whose length goes on in the next bytes for
  // as long as they are 0xff, so this input ends before the length does.
  std::vector<char> noise(200, '\xff');
  EXPECT_EQ(4, PAL_Decode(L"LZ4", noise.data(), 200, decoded.data(), 1000, &back));

  std::vector<char> tiny(4);
  EXPECT_EQ(4, PAL_Encode(L"LZ4", data.data(), 1000, tiny.data(), 4, &written));
  // The count still held the size of the successful encode above, so 0 shows that the failed call
  // reset it.
  EXPECT_EQ(0, written);
  EXPECT_EQ(1u, log.Count(L"PAL_Encode() failed.", 423));
  EXPECT_EQ(4, PAL_Encode(L"LZ4", data.data(), -5, encoded.data(), int32_t(encoded.size()), &written));
  int32_t bound = 0;
  EXPECT_EQ(4, PAL_GetEncodeBound(L"LZ4", -1, &bound));
  // One byte above the largest input LZ4 accepts, where its own bound function answers 0. With the
  // negative size before it, this makes the two log entries counted next.
  EXPECT_EQ(4, PAL_GetEncodeBound(L"LZ4", LZ4_MAX_INPUT_SIZE + 1, &bound));
  EXPECT_EQ(2u, log.Count(L"PAL_GetEncodeBound() failed.", 392));
}

// Release may be called twice in a row, and no call is needed to start the registry again: the
// next query registers the codecs by itself.
TEST(CodecLz4Test, ReleaseRegistersAgainOnNextCall) {
  int32_t bound = 0;
  ASSERT_EQ(0, PAL_GetEncodeBound(L"LZ4", 100, &bound));
  EXPECT_EQ(0, PAL_ReleaseDataCodec());
  EXPECT_EQ(0, PAL_ReleaseDataCodec());  // nothing left to release
  bool supported = false;
  EXPECT_EQ(0, PAL_IsSupportedDataCodec(L"LZ4", &supported));
  EXPECT_TRUE(supported);
  EXPECT_EQ(0, PAL_GetEncodeBound(L"LZ4", 100, &bound));
}
