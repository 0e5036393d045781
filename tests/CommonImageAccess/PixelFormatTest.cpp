/*
 * Checks the consistency rules of CPixelFormat and the lazy accessors of its channel. The fakes
 * answer from fields and count hook calls, so a test can tell a kept value from one asked for
 * again. Values that depend on each other, such as colour space with component count and byte
 * count with bits in use, are requested in both orders, because whichever comes first triggers the
 * shared check. A failing hook yields an unset, null or empty answer that is not kept, while a
 * contradiction raises.
 */
#include "PixelFormat.h"

#include <sstream>

#include <gtest/gtest.h>

#include "DimsTestDoubles.h"
#include "DimsTestImage.h"

namespace {
// The members depend on each other in declaration order: the image comes from the document, the
// channel refers to the image and the format to the channel. Reordering them would bind references
// to objects not yet initialised.
class PixelFormatTest : public ::testing::Test {
protected:
  DimsDocument doc;
  DimsImage& image = doc.AddImage(1);
  FakeChannel channel{image};
  FakePixelFormat format{channel};

  void Set(uint32_t space, unsigned int components, unsigned int bits, unsigned int used) {
    format.space = space;
    format.components = components;
    format.bitsPerComponent = bits;
    format.usedBits = used;
  }
};
}  // namespace

TEST_F(PixelFormatTest, ComponentCountMustFitTheColourSpace) {
  struct Case {
    uint32_t space;
    unsigned int components;
    int line;  // 0: accepted
  } cases[] = {
      {ColorSpaceType::RGB, 1, 194},     {ColorSpaceType::Grayscale, 3, 206}, {ColorSpaceType::Palette, 3, 191},
      {ColorSpaceType::YCbCr, 1, 197},   {ColorSpaceType::KbtCode5, 1, 200},  {ColorSpaceType::KbtCode19, 4, 203},
      {ColorSpaceType::BGR, 1, 209},     {ColorSpaceType::Palette, 1, 0},     {ColorSpaceType::BGR, 3, 0},
      {ColorSpaceType::Grayscale, 1, 0}, {ColorSpaceType::RGB, 3, 0},
  };
  for (const Case& c : cases) {
    // Either accessor may be the first to compare the pair, and both must raise at the same
    // number. Each pass needs a new format, since an accepted value is kept and would hide the
    // second order.
    for (bool spaceFirst : {true, false}) {
      FakePixelFormat f(channel);
      f.space = c.space;
      f.components = c.components;
      if (c.line == 0) {
        EXPECT_EQ(spaceFirst ? f.ColorSpace() : static_cast<uint32_t>(f.NumOfPixelComponents()),
                  spaceFirst ? c.space : c.components);
        EXPECT_EQ(f.ColorSpace(), c.space);
        EXPECT_EQ(f.NumOfPixelComponents(), c.components);
        // Each value was requested more than once, directly and by the check of the other one, yet
        // its hook ran a single time.
        EXPECT_EQ(f.spaceCalls, 1);
        EXPECT_EQ(f.componentCalls, 1);
        continue;
      }
      if (spaceFirst)
        EXPECT_RAISES_ASSERTION(f.ColorSpace(), "PixelFormat", c.line);
      else
        EXPECT_RAISES_ASSERTION(f.NumOfPixelComponents(), "PixelFormat", c.line);
      // The pair that failed is never served afterwards.
      EXPECT_RAISES_ASSERTION(f.ColorSpace(), "PixelFormat", c.line);
      EXPECT_RAISES_ASSERTION(f.NumOfPixelComponents(), "PixelFormat", c.line);
    }
  }
}

// A refused colour space is not remembered as refused either: the second request asks the hook
// again, hence two calls, and raises again.
TEST_F(PixelFormatTest, UnknownColourSpacesAreRefusedAndNotKept) {
  for (uint32_t space : {0u, 4u, 5u, 7u, 8u, 9u, 10u, 14u, 0x7FFFFFFFu}) {
    FakePixelFormat f(channel);
    f.space = space;
    EXPECT_RAISES_ASSERTION(f.ColorSpace(), "PixelFormat", 126);
    EXPECT_RAISES_ASSERTION(f.ColorSpace(), "PixelFormat", 126);
    EXPECT_EQ(f.spaceCalls, 2);
  }
}

TEST_F(PixelFormatTest, FailingHooksAnswerUnsetAndAreAskedAgain) {
  format.space = kUnset;
  EXPECT_EQ(format.ColorSpace(), ColorSpaceType::Unset);
  EXPECT_EQ(format.ColorSpace(), ColorSpaceType::Unset);
  EXPECT_EQ(format.spaceCalls, 2);
  // Components cannot be compared with a colour space that is not there.
  EXPECT_INTERNAL_ERROR(format.NumOfPixelComponents());

  FakePixelFormat noComponents(channel);
  // An unknown component count is passed on as kUnset rather than raised, and the hook is asked
  // again next time.
  noComponents.components = kUnset;
  EXPECT_EQ(noComponents.NumOfPixelComponents(), kUnset);
  EXPECT_EQ(noComponents.NumOfPixelComponents(), kUnset);
  EXPECT_EQ(noComponents.componentCalls, 2);
}

TEST_F(PixelFormatTest, BytesPerPixelRoundUp) {
  // Bytes are components times bits, divided by 8 and rounded up: 3 * 12 = 36 bits take 5 bytes,
  // and a single bit takes 1. Unknown bits in use do not prevent a byte count.
  struct Case {
    uint32_t space;
    unsigned int components, bits, bytes;
  } cases[] = {
      {ColorSpaceType::RGB, 3, 8, 3},        {ColorSpaceType::RGB, 3, 12, 5},
      {ColorSpaceType::Grayscale, 1, 1, 1},  {ColorSpaceType::Grayscale, 1, 12, 2},
      {ColorSpaceType::Grayscale, 1, 16, 2},
  };
  for (const Case& c : cases) {
    FakePixelFormat f(channel);
    f.space = c.space;
    f.components = c.components;
    f.bitsPerComponent = c.bits;
    f.usedBits = kUnset;
    EXPECT_EQ(f.NumOfBytes(), c.bytes) << c.components << "x" << c.bits;
  }
}

TEST_F(PixelFormatTest, UnknownFactorsGiveNoByteCount) {
  Set(ColorSpaceType::RGB, 3, kUnset, kUnset);
  unsigned int bytes = 0;
  EXPECT_FALSE(format.NumOfBytes_init(bytes));
  EXPECT_EQ(bytes, kUnset);
  EXPECT_EQ(format.NumOfBytes(), kUnset);

  // The bit product is not cut to 32 bits before it becomes bytes.
  FakePixelFormat huge(channel);
  huge.space = ColorSpaceType::RGB;
  huge.components = 3;
  // 3 * 0xF0000000 is 12079595520 bits, or 1509949440 bytes. Cut to 32 bits first, the product
  // would give 436207616 bytes.
  huge.bitsPerComponent = 0xF0000000u;
  EXPECT_TRUE(huge.NumOfBytes_init(bytes));
  EXPECT_EQ(bytes, 1509949440u);
}

TEST_F(PixelFormatTest, BitsInUseMustFitWholeBytes) {
  // The limit is the whole bytes of a pixel, not the 12 bits of its component: 12 bits take 2
  // bytes, so 16 bits in use still fit and 17 do not.
  struct Case {
    unsigned int used;
    bool fits;
  } cases[] = {{16, true}, {12, true}, {1, true}, {17, false}, {24, false}, {0xFFFFFFFEu, false}};
  for (const Case& c : cases) {
    // NumOfBytes() and MaxNumOfUsedBits() check each other, so the contradiction must surface from
    // whichever is called first, and again from both on later requests.
    for (bool bytesFirst : {true, false}) {
      FakePixelFormat f(channel);
      f.space = ColorSpaceType::Grayscale;
      f.components = 1;
      f.bitsPerComponent = 12;
      f.usedBits = c.used;
      if (c.fits) {
        EXPECT_EQ(bytesFirst ? f.NumOfBytes() : f.MaxNumOfUsedBits(), bytesFirst ? 2u : c.used);
        EXPECT_EQ(f.MaxNumOfUsedBits(), c.used);
        EXPECT_EQ(f.NumOfBytes(), 2u);
        continue;
      }
      if (bytesFirst)
        EXPECT_RAISES_ASSERTION(f.NumOfBytes(), "PixelFormat", 255) << c.used;
      else
        EXPECT_RAISES_ASSERTION(f.MaxNumOfUsedBits(), "PixelFormat", 255) << c.used;
      EXPECT_RAISES_ASSERTION(f.MaxNumOfUsedBits(), "PixelFormat", 255) << c.used;
      EXPECT_RAISES_ASSERTION(f.NumOfBytes(), "PixelFormat", 255) << c.used;
    }
  }
}

// Covers the recursion between the two accessors: the first request runs the hook, the byte count
// inside it runs the hook a second time, and there the nesting must stop. The result is then kept,
// so the last request leaves the count at 2.
TEST_F(PixelFormatTest, NestedBitsInUseHookEndsAndIsValidated) {
  Set(ColorSpaceType::Grayscale, 1, 12, 16);
  EXPECT_EQ(format.MaxNumOfUsedBits(), 16u);
  // The hook asks NumOfBytes(), whose check asks for the bits in use again.
  EXPECT_EQ(format.usedBitsCalls, 2);
  EXPECT_EQ(format.MaxNumOfUsedBits(), 16u);
  EXPECT_EQ(format.usedBitsCalls, 2);
}

TEST_F(PixelFormatTest, LookupTableIsEmptiedWhenItsHookFails) {
  format.table_ = {CColor(1, 2, 3, 1), CColor(4, 5, 6, 1)};
  // With the hook failing, callers see an empty table in spite of the two colours set above, and
  // each request tries again. After the first success the table is kept, so the three later uses
  // add one call.
  format.tableOk = false;
  EXPECT_TRUE(format.ColorLookupTable().empty());
  EXPECT_TRUE(format.ColorLookupTable().empty());
  EXPECT_EQ(format.tableCalls, 2);
  format.tableOk = true;
  ASSERT_EQ(format.ColorLookupTable().size(), 2u);
  EXPECT_EQ(format.ColorLookupTable()[1].green, 5);
  EXPECT_EQ(format.tableCalls, 3);
}

TEST(PixelComponentFormat, StreamNames) {
  struct Case {
    uint32_t value;
    const char* name;
  } cases[] = {
      {1, "PixelComponentFormat_UintOfAnySize"},
      {2, "PixelComponentFormat_IntOfAnySize"},
      {3, "PixelComponentFormat_FloatOfAnySize"},
      {9999, "PixelComponentFormat_Unknown"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToString(static_cast<PixelComponentFormat::E>(c.value)), c.name);
  // The value 4 lies just past the named ones and has no name, unlike 9999, so converting it is an
  // internal error rather than a fallback text.
  EXPECT_INTERNAL_ERROR(ToString(static_cast<PixelComponentFormat::E>(4)));
}

TEST_F(PixelFormatTest, ChannelAccessors) {
  // A null name means not known yet: it is requested anew each time until the hook supplies one,
  // which is then kept. The pixel format below follows the same pattern.
  EXPECT_EQ(channel.Name(), nullptr);
  EXPECT_EQ(channel.Name(), nullptr);
  EXPECT_EQ(channel.nameCalls, 2);
  channel.name_ = L"DAPI";
  EXPECT_STREQ(channel.Name(), L"DAPI");
  EXPECT_STREQ(channel.Name(), L"DAPI");
  EXPECT_EQ(channel.nameCalls, 3);

  EXPECT_EQ(channel.PixelFormat(), nullptr);
  EXPECT_EQ(channel.PixelFormat(), nullptr);
  EXPECT_EQ(channel.formatCalls, 2);
  // The factory allocates the format and the test does not delete it; that is left to the channel,
  // which hands out the same pointer from then on.
  channel.makeFormat = [](CPixelFrameFormat& ch) { return new FakePixelFormat(ch); };
  CPixelFormat* made = channel.PixelFormat();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(channel.PixelFormat(), made);
  EXPECT_EQ(&made->ParentPixelFrameFormat(), &channel);
  EXPECT_EQ(channel.formatCalls, 3);

  channel.compression = PixelFrameCompressionType::JPEG7;
  EXPECT_EQ(channel.CompressionType(), PixelFrameCompressionType::JPEG7);
  EXPECT_EQ(channel.ID(), 0u);
  EXPECT_EQ(&channel.ParentMultiDimImg(), &image);
}
