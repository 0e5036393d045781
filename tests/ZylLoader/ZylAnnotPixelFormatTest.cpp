// Pixel formats of the channels of written stacks: from a native Kbt
// container's header, from the document's TIFF directories, and the bits in
// use and display lookup tables of the stacks' display metadata.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommonImageAccess/PixelFrameFormat.h"
#include "InternalErrorText.h"
#include "ZylFramesTestSupport.h"

namespace {
using namespace zylframes;
using testsupport::InternalErrorText;

constexpr uint32_t kDisplayLimits = 2003;
constexpr uint32_t kDisplayLut = 2004;

// 16-bit little-endian pixels of one value, with one larger pixel.
std::string Pixels16(size_t count, uint16_t fill, uint16_t peak) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t v = i == count / 2 ? peak : fill;
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  }
  return bytes;
}

// A channel dimension whose dimension channels carry the given extra fields.
Field Channels(const std::vector<std::vector<Field>>& extras) {
  Volume dim;
  for (size_t i = 0; i < extras.size(); ++i) {
    Volume channel;
    channel.Add(Int32(2023, 4)).Add(Text(2021, L"Channel " + std::to_wstring(i)));
    for (const Field& f : extras[i])
      channel.Add(f);
    dim.Add(Vol(2008, channel));
  }
  return Vol(2007, dim);
}

// Two channels of 512 x 256 16-bit pixels in a native container; level 0 of
// channel 0 peaks at 1000, of channel 1 at 4095; the level-1 tiles, which
// are not measured, hold larger values.
struct NativeStack {
  kbtwriter::Native kbt;
  Stack stack;
  std::vector<Field> props;

  NativeStack() {
    kbt.header.pixelType = 4;
    const size_t pixels = 256 * 256;
    kbt.records.push_back({{0, 0, 0, 0}, Pixels16(pixels, 7, 1000)});
    kbt.records.push_back({{1, 0, 0, 0}, Pixels16(pixels, 7, 999)});
    kbt.records.push_back({{0, 0, 1, 0}, Pixels16(pixels, 0, 4095)});
    kbt.records.push_back({{1, 0, 1, 0}, Pixels16(pixels, 0, 3)});
    kbt.records.push_back({{0, 0, 0, 1}, Pixels16(pixels, 0, 65535)});
    kbt.records.push_back({{0, 0, 1, 1}, Pixels16(pixels, 0, 65535)});
    stack.dimensions = {Channels({{}, {}})};
    stack.counts = {2};
    stack.frames = {KbtFrame(512, 256), KbtFrame(512, 256)};
  }
};

Document WithProps(const Stack& stack, const std::vector<Field>& props, std::vector<TiffDirectory> dirs = {}) {
  Document doc = StackDocument(stack, std::move(dirs));
  Volume& coll = doc.root.children[0].nested[0];
  for (Field& f : coll.children)
    if (f.tag == 2001)
      for (Field& g : f.nested[0].children)
        if (g.tag == 2005)
          for (const Field& p : props)
            g.nested[0].Add(p);
  return doc;
}

class PixelFormats : public ::testing::Test {
protected:
  CZylMultiDimImage& Open(const Document& doc, const kbtwriter::Native* kbt) {
    opened = OpenStack(doc, kbt);
    CZylMultiDimImage* image = Image(opened);
    if (image == nullptr)
      throw std::runtime_error("no image: " + opened.internalError);
    EXPECT_FALSE(image->Dimensions().empty());
    return *image;
  }
  CPixelFormat& FormatOf(CZylMultiDimImage& image, unsigned id) {
    CPixelFormat* format = image.Channels().at(id)->PixelFormat();
    EXPECT_NE(nullptr, format);
    return *format;
  }
  zyltest::Opened opened;
};

TEST_F(PixelFormats, NativeContainerHeaderAndMeasuredBits) {
  NativeStack fixture;
  CZylMultiDimImage& image = Open(StackDocument(fixture.stack, {}), &fixture.kbt);
  for (unsigned id : {0u, 1u}) {
    CPixelFormat& format = FormatOf(image, id);
    EXPECT_EQ(16u, format.NumOfBitsPerPixelComponent());
    EXPECT_EQ(1u, format.NumOfPixelComponents());
    EXPECT_EQ(2u, format.NumOfBytes());
    EXPECT_EQ(PixelComponentFormat::UintOfAnySize, format.ComponentFormat());
    EXPECT_EQ(ColorSpaceType::Grayscale, format.ColorSpace());
    EXPECT_TRUE(format.ColorLookupTable().empty());
  }
  EXPECT_EQ(10u, FormatOf(image, 0).MaxNumOfUsedBits());
  EXPECT_EQ(12u, FormatOf(image, 1).MaxNumOfUsedBits());
}

TEST_F(PixelFormats, DisplayLimitsDecideTheBitsInUse) {
  struct Case {
    std::vector<double> limits;
    unsigned bits;  // of channel 0
    bool raises;
    int error;  // of a false answer
  };
  const Case cases[] = {
      {{0, 4096}, 12, false, 0},
      {{0, 256}, 8, false, 0},
      {{0, 257}, 9, false, 0},
      {{0, 1}, 10, false, 0},
      {{0, 0}, 0, true, 0},
      {{0.5, 4096}, 0, true, 0},
      {{0, 1, 2}, 0xFFFFFFFFu, false, ENOEXEC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limits.size() > 1 ? c.limits[1] : -1);
    NativeStack fixture;
    // Three limits need an array code of their own.
    const uint32_t code = c.limits.size() == 3 ? 0x105 : 0x104;
    fixture.stack.dimensions = {Channels({{Doubles(kDisplayLimits, c.limits, code)}, {}})};
    CZylMultiDimImage& image = Open(StackDocument(fixture.stack, {}), &fixture.kbt);
    CPixelFormat& format = FormatOf(image, 0);
    unsigned bits = 0;
    errno = 0;
    const std::string error = InternalErrorText([&] { bits = format.MaxNumOfUsedBits(); });
    EXPECT_EQ(c.raises, !error.empty()) << error;
    if (c.raises)
      continue;
    EXPECT_EQ(c.bits, bits);
    EXPECT_EQ(c.error, errno);
  }
}

TEST_F(PixelFormats, CompressedChannelsHaveUndeterminedBits) {
  NativeStack fixture;
  fixture.kbt.header.compression = 2;
  CZylMultiDimImage& image = Open(StackDocument(fixture.stack, {}), &fixture.kbt);
  EXPECT_EQ(0xFFFFFFFFu, FormatOf(image, 0).MaxNumOfUsedBits());
  EXPECT_EQ(0xFFFFFFFFu, FormatOf(image, 0).MaxNumOfUsedBits());
}

TEST_F(PixelFormats, NativeColourSpaces) {
  struct Case {
    uint32_t colorSpace;
    uint32_t components;
    int32_t order;
    ColorSpaceType::E space;
  };
  const Case cases[] = {
      {4, 3, 1, ColorSpaceType::BGR},
      {4, 3, 2, ColorSpaceType::RGB},
      {5, 3, 0, ColorSpaceType::KbtCode5},
      {7, 1, 0, ColorSpaceType::Unset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colorSpace);
    NativeStack fixture;
    fixture.kbt.header.pixelType = 2;
    fixture.kbt.header.colorSpace = c.colorSpace;
    fixture.kbt.header.components = c.components;
    fixture.kbt.header.componentOrder = c.order;
    // Uncompressed pixels of several components must name their order.
    if (c.order == 0 && c.components > 1)
      fixture.kbt.header.compression = 2;
    CZylMultiDimImage& image = Open(StackDocument(fixture.stack, {}), &fixture.kbt);
    errno = 0;
    EXPECT_EQ(c.space, FormatOf(image, 0).ColorSpace());
    EXPECT_EQ(0, errno);
  }
}

TEST_F(PixelFormats, LookupTablesOfChannelAndImage) {
  std::string channelTable(768, '\0');
  channelTable[0] = 10;
  channelTable[1] = 20;
  channelTable[2] = 30;
  NativeStack fixture;
  fixture.stack.dimensions = {Channels({{Bytes(kDisplayLut, channelTable)}, {}})};
  const std::vector<Field> props = {Vol(kDisplayLut, Volume().Add(Bytes(0x10000002, std::string(6, '\x05'))))};
  CZylMultiDimImage& image = Open(WithProps(fixture.stack, props), &fixture.kbt);
  std::vector<CColor>& own = FormatOf(image, 0).ColorLookupTable();
  ASSERT_EQ(256u, own.size());
  EXPECT_EQ(30, own[0].red);
  EXPECT_EQ(20, own[0].green);
  EXPECT_EQ(10, own[0].blue);
  EXPECT_EQ(1, own[0].alpha);
  // Channel 1 has none of its own: the image's table, two whole entries.
  EXPECT_EQ(2u, FormatOf(image, 1).ColorLookupTable().size());
}

TEST_F(PixelFormats, ATableOnAChannelThatIsNotGreyIsAnInternalError) {
  NativeStack fixture;
  fixture.kbt.header.colorSpace = 5;
  fixture.kbt.header.components = 3;
  fixture.kbt.header.pixelType = 2;
  fixture.kbt.header.compression = 2;
  const std::vector<Field> props = {Bytes(kDisplayLut, std::string(6, '\x01'))};
  CZylMultiDimImage& image = Open(WithProps(fixture.stack, props), &fixture.kbt);
  EXPECT_EQ("Assertion failed: file ZylPixelFormat, line 107",
            InternalErrorText([&] { FormatOf(image, 0).ColorSpace(); }));
}

TEST_F(PixelFormats, AMissingContainerFailsEveryValue) {
  NativeStack fixture;
  CZylMultiDimImage& image = Open(StackDocument(fixture.stack, {}), nullptr);
  CPixelFormat& format = FormatOf(image, 0);
  const std::function<void()> calls[] = {
      [&] { format.NumOfBitsPerPixelComponent(); },
      [&] { format.NumOfPixelComponents(); },
      [&] { format.ComponentFormat(); },
      [&] { format.ColorSpace(); },
  };
  for (const auto& call : calls) {
    errno = 0;
    EXPECT_EQ("TODO: handle missing KBT file using 'coarse data'", InternalErrorText(call));
    EXPECT_EQ(ENOEXEC, errno);
  }
}

TEST_F(PixelFormats, ContainerInTiffFormTakesTheDirectoryTags) {
  Stack stack;
  stack.frames = {KbtFrame(32, 32)};
  opened = OpenStack(StackDocument(stack, {}));
  const std::filesystem::path folder =
      std::filesystem::path(opened.dir->Path()) / "_doc_" / ("stack" + std::to_string(kStackId));
  std::filesystem::create_directories(folder);
  kbtwriter::WriteOmeTiff((folder / "frame_t.tif").string(), {{32, 32, true, 16, 16, 0}}, "");
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(nullptr, image);
  ASSERT_FALSE(image->Dimensions().empty());
  CPixelFormat& format = FormatOf(*image, 0);
  EXPECT_EQ(8u, format.NumOfBitsPerPixelComponent());
  EXPECT_EQ(1u, format.NumOfPixelComponents());
  EXPECT_EQ(ColorSpaceType::Grayscale, format.ColorSpace());
  // The writer stores no SampleFormat, so the pixels are not measured.
  EXPECT_EQ(PixelComponentFormat::Unknown, format.ComponentFormat());
  EXPECT_EQ(0xFFFFFFFFu, format.MaxNumOfUsedBits());
}

// --- Pixels in the document's own directories ---

TiffDirectory Directory(uint16_t bits, uint16_t photometric, std::optional<uint16_t> sampleFormat) {
  TiffDirectory dir;
  dir.width = 8;
  dir.height = 4;
  dir.bitsPerSample = bits;
  dir.photometric = photometric;
  std::string bytes(8 * 4 * (bits / 8), '\0');
  bytes[3] = '\x64';  // one pixel of 100 (8-bit) or 25600 (16-bit)
  dir.blocks = {bytes};
  if (sampleFormat)
    dir.extraEntries.push_back({339, 3, 1, zylw::U16(*sampleFormat)});
  return dir;
}

Document DocumentStack(const TiffDirectory& dir, const std::vector<Field>& props = {}) {
  Stack stack;
  stack.frames = {DocumentFrame(1, 8, 4)};
  TiffDirectory thumb;
  thumb.width = 4;
  thumb.height = 2;
  thumb.blocks = {"abcdefgh"};
  return WithProps(stack, props, {thumb, dir});
}

TEST_F(PixelFormats, DocumentDirectoryTags) {
  struct Case {
    uint16_t bits;
    std::optional<uint16_t> sampleFormat;
    PixelComponentFormat::E format;
    unsigned usedBits;
  };
  const Case cases[] = {
      {8, std::nullopt, PixelComponentFormat::Unknown, 0xFFFFFFFFu},
      {16, 1, PixelComponentFormat::UintOfAnySize, 15},
      {8, 1, PixelComponentFormat::UintOfAnySize, 7},
      {16, 2, PixelComponentFormat::IntOfAnySize, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    CZylMultiDimImage& image = Open(DocumentStack(Directory(c.bits, 1, c.sampleFormat)), nullptr);
    CPixelFormat& format = FormatOf(image, 0);
    EXPECT_EQ(c.bits, format.NumOfBitsPerPixelComponent());
    EXPECT_EQ(1u, format.NumOfPixelComponents());
    EXPECT_EQ(ColorSpaceType::Grayscale, format.ColorSpace());
    EXPECT_EQ(c.format, format.ComponentFormat());
    EXPECT_EQ(c.usedBits, format.MaxNumOfUsedBits());
  }
}

TEST_F(PixelFormats, DefaultChannelTakesTheImageWideLimits) {
  CZylMultiDimImage& image =
      Open(DocumentStack(Directory(16, 1, 1), {Doubles(kDisplayLimits, {0, 4095}, 11)}), nullptr);
  EXPECT_EQ(12u, FormatOf(image, 0).MaxNumOfUsedBits());
}

TEST_F(PixelFormats, DocumentPhotometricOutsideGreyAndRgbIsAnInternalError) {
  CZylMultiDimImage& image = Open(DocumentStack(Directory(8, 5, std::nullopt)), nullptr);
  EXPECT_EQ("Assertion failed: file ZylPixelFormat, line 263",
            InternalErrorText([&] { FormatOf(image, 0).ColorSpace(); }));
}

}  // namespace
