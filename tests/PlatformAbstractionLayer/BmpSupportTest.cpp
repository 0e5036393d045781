/*
 * Checks the in-memory bitmap class CImage from three sides: the layout of its block, the bytes
 * that Save produces, and its handling of unusable arguments. SaveAll is the common path: it asks
 * Save for the size, then saves into a buffer that the tests read with U32At and U16At or hand to
 * ImageMagick. Expected sizes follow from rows padded to four bytes, a 40-byte information header
 * and the 14-byte file header that only the saved form carries. An image must be created before
 * its palette, pixels or file can be used, and creating it again replaces its block.
 */
#include "PlatformAbstractionLayer/BmpSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "TestSupport.h"

namespace {

// Reads a little-endian value whatever the host's byte order. The top byte is widened to uint32_t
// first, because a byte is promoted to int and a value of 0x80 or more shifted by 24 would not fit
// one. The caller must leave four bytes from the offset on.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t U16At(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// Save works in two steps: with a null buffer it returns 0 and sets the needed size, with a large
// enough buffer it returns 1. The 0xEE fill makes a byte that Save skipped visible, since the
// layout test expects zeros in palette, pixels and padding.
std::vector<uint8_t> SaveAll(CImage& img) {
  uint32_t size = 0;
  EXPECT_EQ(img.Save(nullptr, size), 0);
  std::vector<uint8_t> out(size, 0xEE);
  EXPECT_EQ(img.Save(out.data(), size), 1);
  EXPECT_EQ(size, out.size());
  return out;
}

// The internal error's text names the asserting source line.
std::string InternalErrorOf(int32_t w, int32_t h, int32_t bpp, uint32_t compression) {
  CImage img;
  return testsupport::InternalErrorText([&] { img.CreateEx(w, h, bpp, compression, nullptr, 0); });
}

}  // namespace

// One image shape and the numbers worked out from it. The stride is the row's bits rounded up to
// 32: width 33 at 1 bpp gives (33 + 31) / 32 * 4 = 8 bytes. With 2 rows and 2 palette entries the
// pixels take 16 bytes and start at 14 + 40 + 8 = 62, so the file has 78.
struct Geometry {
  int32_t width, height, bpp;
  int32_t stride;
  uint32_t paletteEntries, imageSize, fileSize, pixelOffset;
};

class BmpGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(BmpGeometry, HeaderFieldsAndFileLayout) {
  const Geometry g = GetParam();
  CImage img;
  ASSERT_EQ(img.Create(g.width, g.height, g.bpp, 1), 1);
  EXPECT_EQ(img.GetWidth(), g.width);
  // The getter drops the sign of a top-down height; the sign survives only in the saved header,
  // checked at offset 22 below.
  EXPECT_EQ(img.GetHeight(), std::abs(g.height));
  EXPECT_EQ(img.GetBPP(), g.bpp);
  EXPECT_EQ(img.GetPaletteSize(), 4 * g.paletteEntries);
  // The block in memory is the file without its 14-byte file header.
  EXPECT_EQ(img.GetSize(), g.fileSize - 14);
  // The palette ends where the pixels begin, so without a palette both addresses are the same.
  EXPECT_EQ(img.GetPalette() + 4 * g.paletteEntries, img.GetBits());
  EXPECT_EQ(img.GetPixelAddress(0, 1), img.GetBits() + g.stride);

  const std::vector<uint8_t> f = SaveAll(img);
  ASSERT_EQ(f.size(), g.fileSize);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(U32At(f, 2), g.fileSize);
  EXPECT_EQ(U32At(f, 6), 0u);
  EXPECT_EQ(U32At(f, 10), g.pixelOffset);
  EXPECT_EQ(U32At(f, 14), 40u);
  EXPECT_EQ(static_cast<int32_t>(U32At(f, 18)), g.width);
  // A negative height is stored in two's complement, so the unsigned reading has to be cast back
  // before it is compared.
  EXPECT_EQ(static_cast<int32_t>(U32At(f, 22)), g.height);
  EXPECT_EQ(U16At(f, 26), 1);
  EXPECT_EQ(U16At(f, 28), g.bpp);
  EXPECT_EQ(U32At(f, 30), 0u);
  EXPECT_EQ(U32At(f, 34), g.imageSize);
  EXPECT_EQ(U32At(f, 38), 0u);
  EXPECT_EQ(U32At(f, 42), 0u);
  EXPECT_EQ(U32At(f, 46), g.paletteEntries);
  EXPECT_EQ(U32At(f, 50), 0u);
  // Nothing was written: palette, pixels and row padding are all zero.
  for (size_t i = 54; i < f.size(); ++i)
    ASSERT_EQ(f[i], 0) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpGeometry,
                         ::testing::Values(Geometry{2, 2, 24, 8, 0, 16, 70, 54}, Geometry{3, -2, 32, 12, 0, 24, 78, 54},
                                           Geometry{1, 1, 1, 4, 2, 4, 66, 62}, Geometry{33, 2, 1, 8, 2, 16, 78, 62},
                                           Geometry{5, 3, 4, 4, 16, 12, 130, 118},
                                           Geometry{7, -3, 8, 8, 256, 24, 1102, 1078},
                                           Geometry{3, 2, 16, 8, 0, 16, 70, 54}));

// The address is the row's start plus the whole bytes before the pixel: pixel 3 at 4 bpp lies 12
// bits in, so byte 1, and pixel 9 at 1 bpp is in byte 1 too. Pixels that share a byte share an
// address, and the caller must pick out the bits.
TEST(BmpSupport, PixelAddressUsesStrideAndBitOffset) {
  CImage img;
  ASSERT_EQ(img.Create(5, 2, 4, 0), 1);
  EXPECT_EQ(img.GetPixelAddress(3, 1), img.GetBits() + 4 + 1);
  ASSERT_EQ(img.Create(10, 2, 1, 0), 1);
  EXPECT_EQ(img.GetPixelAddress(9, 1), img.GetBits() + 4 + 1);
  ASSERT_EQ(img.Create(3, -2, 32, 0), 1);
  EXPECT_EQ(img.GetPixelAddress(2, 1), img.GetBits() + 12 + 8);
}

TEST(BmpSupport, SaveNeedsTheWholeFile) {
  CImage img;
  ASSERT_EQ(img.Create(2, 2, 24, 0), 1);
  std::vector<uint8_t> buf(70, 0x5A);
  // One byte less than 14 + 40 + 16 = 70. Save must answer 0, correct the size and leave the
  // buffer as it was, not write part of a file.
  uint32_t size = 69;
  EXPECT_EQ(img.Save(buf.data(), size), 0);
  EXPECT_EQ(size, 70u);
  EXPECT_EQ(buf, std::vector<uint8_t>(70, 0x5A));
  size = 70;
  EXPECT_EQ(img.Save(buf.data(), size), 1);
  EXPECT_EQ(size, 70u);
  EXPECT_EQ(buf[0], 'B');
}

// The masks describe the usual order of blue, green and red in a 32-bit pixel, so they add no
// information. Equal bytes mean that neither the masks nor the compression value 3 shows in the
// saved file.
TEST(BmpSupport, BitfieldCompressionGivesTheSameBytesAsNone) {
  const uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
  CImage plain, bitfields;
  ASSERT_EQ(plain.CreateEx(3, -2, 32, 0, nullptr, 0), 1);
  ASSERT_EQ(bitfields.CreateEx(3, -2, 32, 3, masks, 0), 1);
  EXPECT_EQ(SaveAll(plain), SaveAll(bitfields));
}

TEST(BmpSupport, BadArgumentsRaiseInTheirOrder) {
  struct Case {
    int32_t w, h, bpp;
    uint32_t compression;
    int line;
  };
  // Rows with several bad values fix the order of the checks: {0, 0, 0, 1} must stop at the
  // compression and {0, 2, 2, 0} at the size, before the bit depth is looked at. The last number
  // is the asserting line in BmpSupport, so moving those lines changes the expected values.
  const Case cases[] = {
      {2, 2, 24, 1, 20}, {2, 2, 24, 2, 20}, {0, 0, 0, 1, 20},  // compression first
      {0, 2, 24, 0, 21}, {2, 0, 24, 0, 21}, {0, 2, 2, 0, 21},  // then the size
      {2, 2, 0, 0, 31},  {2, 2, 2, 0, 31},  {2, 2, 12, 0, 31}, {2, 2, 33, 0, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InternalErrorOf(c.w, c.h, c.bpp, c.compression),
              "Assertion failed: file BmpSupport, line " + std::to_string(c.line))
        << c.w << "x" << c.h << " bpp " << c.bpp << " compression " << c.compression;
  }
}

// Sizes come from image files: a negative width or a byte count that does not
// fit the BMP file's 32-bit fields is refused before anything is allocated,
// and the image keeps what it had.
TEST(BmpSupport, UnrepresentableSizesAreRefused) {
  struct Case {
    int32_t w, h, bpp;
  };
  // 40000 x 30000 at 32 bpp needs 4,800,000,000 bytes, above the 32-bit limit of 4,294,967,295.
  // The last case has a row of 4,294,967,292 bytes, which would still fit unsigned, but not with
  // the headers added. INT_MIN has no positive counterpart in int32_t.
  const Case cases[] = {
      {-1, 1, 32},           {-5, -5, 8},         {1, INT_MIN, 32}, {INT_MAX, 1, 32},  // stride beyond int32
      {65536, 65536, 32},    {40000, -30000, 32},                                      // > 4 GiB
      {INT_MAX, INT_MAX, 1}, {1073741823, 1, 32},
  };
  CImage img;
  ASSERT_EQ(img.Create(3, -2, 32, 0), 1);
  uint8_t* bits = img.GetBits();
  for (const Case& c : cases) {
    EXPECT_EQ(img.Create(c.w, c.h, c.bpp, 0), 0) << c.w << "x" << c.h << " bpp " << c.bpp;
    // An unchanged address shows that the old block was kept, not freed and allocated anew.
    EXPECT_EQ(img.GetBits(), bits);
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_EQ(img.GetHeight(), 2);
    EXPECT_EQ(img.GetSize(), 40u + 24u);
  }
}

TEST(BmpSupport, SaveWritesTheImagesOwnHeader) {
  CImage img;
  ASSERT_EQ(img.Create(1, 1, 8, 0), 1);
  // A stray write over the block's copy of the header must not reach the file.
  img.GetPalette()[-40] = 0x77;
  const std::vector<uint8_t> f = SaveAll(img);
  // Forty bytes before the palette is the start of the information header, whose first field is
  // its own size. Had Save copied the block's header, this would read 0x77 = 119.
  EXPECT_EQ(U32At(f, 14), 40u);
}

TEST(BmpSupport, RecreatingReplacesTheBlock) {
  CImage img;
  ASSERT_EQ(img.Create(4, 4, 8, 0), 1);
  img.GetPalette()[5] = 9;
  ASSERT_EQ(img.Create(2, 2, 8, 0), 1);  // the first block is freed (LeakSanitizer)
  // The 9 written into the first block must be gone, as a new block starts zeroed. Its size is the
  // header, 256 palette entries of 4 bytes and two rows of 4.
  EXPECT_EQ(img.GetPalette()[5], 0);
  EXPECT_EQ(img.GetSize(), 40u + 1024u + 8u);
}

// ImageMagick, an independent BMP reader, decodes what Save writes.
class BmpDecodes : public ::testing::Test {
protected:
  // Returns the picture as 8-bit RGB, top row first.
  std::string Decode(CImage& img) {
    const std::vector<uint8_t> f = SaveAll(img);
    const std::string bmp = dir_.File("t.bmp"), raw = dir_.File("t.rgb");
    testsupport::WriteFile(bmp, std::string(f.begin(), f.end()));
    const std::string cmd = "convert '" + bmp + "' -depth 8 'rgb:" + raw + "' 2>/dev/null";
    // If convert is absent or rejects the file, the returned text differs from the expected pixels
    // and the calling test fails.
    if (std::system(cmd.c_str()) != 0)
      return "convert failed";
    return testsupport::ReadFile(raw);
  }
  testsupport::TempDir dir_;
};

TEST_F(BmpDecodes, TopDown32Bit) {
  CImage img;
  ASSERT_EQ(img.Create(3, -2, 32, 1), 1);
  std::string expected;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // With a negative height, row 0 in memory is the picture's top, so y needs no flipping. The
      // fourth byte has no place in the RGB output and is left out of the expected text.
      uint8_t* p = img.GetPixelAddress(x, y);
      const uint8_t r = static_cast<uint8_t>(10 + x), g = static_cast<uint8_t>(100 + y), b = 200;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = 255;
      expected += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
  }
  EXPECT_EQ(Decode(img), expected);
}

TEST_F(BmpDecodes, BottomUp24BitWithRowPadding) {
  CImage img;
  ASSERT_EQ(img.Create(3, 2, 24, 0), 1);  // 9 pixel bytes + 3 padding per row
  std::string expected;
  for (int row = 0; row < 2; ++row) {  // row 0 is the picture's top
    for (int x = 0; x < 3; ++x) {
      // Rows are stored bottom first for a positive height, so the picture's top row is memory row
      // 1 - 0 = 1.
      uint8_t* p = img.GetPixelAddress(x, 1 - row);
      const uint8_t r = static_cast<uint8_t>(50 * x), g = static_cast<uint8_t>(30 + row), b = 7;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      expected += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    }
  }
  EXPECT_EQ(Decode(img), expected);
}

TEST_F(BmpDecodes, PalettedEightBit) {
  CImage img;
  ASSERT_EQ(img.Create(2, -2, 8, 0), 1);
  uint8_t* pal = img.GetPalette();
  for (int i = 0; i < 4; ++i) {  // entries are blue, green, red, reserved
    pal[4 * i + 0] = static_cast<uint8_t>(i * 60);
    pal[4 * i + 1] = static_cast<uint8_t>(255 - i * 60);
    pal[4 * i + 2] = static_cast<uint8_t>(i * 20);
  }
  // The four pixels use the four filled entries once each. Index 3 holds blue 180, green 75, red
  // 60 in the palette and must come out as 60, 75, 180.
  const uint8_t index[2][2] = {{3, 0}, {1, 2}};
  std::string expected;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      *img.GetPixelAddress(x, y) = index[y][x];
      const int i = index[y][x];
      expected += {static_cast<char>(i * 20), static_cast<char>(255 - i * 60), static_cast<char>(i * 60)};
    }
  }
  EXPECT_EQ(Decode(img), expected);
}
