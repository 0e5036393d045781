// Pixel formats of the channels of written stacks: from a native Kbt
// container's header, from the document's TIFF directories, and the bits in
// use and display lookup tables of the stacks' display metadata.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CommonImageAccess/DeepZoomTile.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonUtil/ThreadSafe.h"
#include "InternalErrorText.h"
#include "LogLines.h"
#include "ReadGate.h"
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

// --- Bits in use measured from a native container's records ---

// A stack of `channels` channels of cols x rows tiles of 16 x 16 pixels, whose
// records are given (index values: column, row, channel, level).
struct MeasuredStack {
  kbtwriter::Native kbt;
  Stack stack;
  unsigned measured = 0;  // the channel asked

  MeasuredStack(unsigned channels, uint32_t cols, uint32_t rows, uint32_t pixelType, uint32_t components = 1) {
    kbt.header.pixelType = pixelType;
    kbt.header.components = components;
    kbt.header.tileWidth = kbt.header.tileHeight = 16;
    if (components == 3) {
      kbt.header.colorSpace = 4;
      kbt.header.componentOrder = 1;
    }
    stack.dimensions = {Channels(std::vector<std::vector<Field>>(channels))};
    stack.counts = {channels};
    for (unsigned c = 0; c < channels; ++c)
      stack.frames.push_back(KbtFrame(16 * cols, 16 * rows));
  }
  void Add(int32_t col, int32_t row, int32_t channel, std::string bytes, int32_t level = 0) {
    kbt.records.push_back({{col, row, channel, level}, std::move(bytes)});
  }
};

// count pixels of width bytes below `below` (little endian), one of them
// `peak`, then `rest` bytes of 0xFF: fewer than a pixel, not a pixel.
std::string PixelBytes(unsigned width, size_t count, uint64_t below, uint64_t peak, size_t peakAt, size_t rest) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t value = i == peakAt ? peak : (i * 2654435761u) % below;
    for (unsigned b = 0; b < width; ++b)
      bytes.push_back(static_cast<char>(value >> (8 * b) & 0xFF));
  }
  return bytes + std::string(rest, '\xFF');
}

// What the pixels give: the last record of each level-0 cell of the
// channel, each record's whole pixels from its own first byte.
unsigned BitsThePixelsGive(const MeasuredStack& s, unsigned width) {
  std::map<std::pair<int32_t, int32_t>, const std::string*> tiles;
  for (const kbtwriter::Record& r : s.kbt.records)
    if (r.values[3] == 0 && r.values[2] == static_cast<int32_t>(s.measured))
      tiles[{r.values[0], r.values[1]}] = &r.bytes;
  uint64_t max = 0;
  for (const auto& tile : tiles)
    for (size_t at = 0; at + width <= tile.second->size(); at += width) {
      uint64_t value = 0;
      for (unsigned b = 0; b < width; ++b)
        value |= uint64_t{static_cast<unsigned char>((*tile.second)[at + b])} << (8 * b);
      max = std::max(max, value);
    }
  unsigned bits = 0;
  while (bits < 64 && (uint64_t{1} << bits) <= max)
    ++bits;
  return bits;
}

TEST_F(PixelFormats, BitsInUseAreThoseOfTheLargestWholePixelOfTheChannelsTiles) {
  struct Case {
    const char* name;
    unsigned width;  // bytes a pixel
    unsigned bits;   // the answer, worked out by hand
    std::function<MeasuredStack()> make;
  };
  const Case cases[] = {
      {"1 byte", 1, 7,
       [] {
         MeasuredStack s(1, 2, 1, 2);
         s.Add(0, 0, 0, PixelBytes(1, 256, 60, 90, 17, 0));
         s.Add(1, 0, 0, PixelBytes(1, 256, 60, 117, 255, 0));
         s.Add(0, 0, 0, PixelBytes(1, 256, 250, 255, 3, 0), 1);  // level 1 is not measured
         return s;
       }},
      {"2 bytes, with a byte over", 2, 10,
       [] {
         MeasuredStack s(1, 2, 1, 4);
         s.Add(0, 0, 0, PixelBytes(2, 256, 600, 1000, 0, 1));
         s.Add(1, 0, 0, PixelBytes(2, 256, 600, 999, 200, 1));
         return s;
       }},
      {"3 bytes, with two over", 3, 21,
       [] {
         MeasuredStack s(1, 2, 1, 2, 3);
         s.Add(0, 0, 0, PixelBytes(3, 256, 0x10000, 0x1F0001, 9, 2));
         s.Add(1, 0, 0, PixelBytes(3, 256, 0x10000, 0x0F0000, 0, 2));
         return s;
       }},
      {"4 bytes, with three over", 4, 17,
       [] {
         MeasuredStack s(1, 2, 1, 6);
         s.Add(0, 0, 0, PixelBytes(4, 256, 60000, 70000, 255, 3));
         s.Add(1, 0, 0, PixelBytes(4, 256, 60000, 100, 1, 3));
         return s;
       }},
      {"8 bytes, with seven over", 8, 41,
       [] {
         MeasuredStack s(1, 2, 1, 8);
         s.Add(0, 0, 0, PixelBytes(8, 256, 1000, (uint64_t{1} << 40) + 5, 128, 7));
         s.Add(1, 0, 0, PixelBytes(8, 256, 1000, 7, 0, 7));
         return s;
       }},
      {"a channel among several, stored cell by cell", 2, 12,
       [] {
         MeasuredStack s(3, 2, 2, 4);
         s.measured = 1;
         for (int32_t row = 0; row < 2; ++row)
           for (int32_t col = 0; col < 2; ++col)
             for (int32_t c = 0; c < 3; ++c)
               s.Add(col, row, c, PixelBytes(2, 256, 2000, c == 1 ? 4000 - col - 2 * row : 65535, 7, 0));
         return s;
       }},
      {"a missing tile", 2, 9,
       [] {
         MeasuredStack s(2, 2, 2, 4);
         for (int32_t cell = 0; cell < 4; ++cell) {
           s.Add(cell % 2, cell / 2, 1, PixelBytes(2, 256, 1000, 60000, 5, 0));
           if (cell != 3)
             s.Add(cell % 2, cell / 2, 0, PixelBytes(2, 256, 300, 256 + cell, 5, 0));
         }
         return s;
       }},
      {"a cell stored twice: the later record counts", 1, 6,
       [] {
         MeasuredStack s(1, 2, 1, 2);
         s.Add(0, 0, 0, PixelBytes(1, 256, 200, 255, 0, 0));
         s.Add(1, 0, 0, PixelBytes(1, 256, 40, 50, 0, 0));
         s.Add(0, 0, 0, PixelBytes(1, 256, 40, 63, 0, 0));
         return s;
       }},
      {"records far apart and out of order", 2, 15,
       [] {
         MeasuredStack s(2, 3, 1, 4);
         const uint64_t peaks[] = {20000, 9000, 5000};
         // The other channel's large records lie between the measured ones.
         for (int32_t col = 0; col < 3; ++col) {
           s.Add(col, 0, 0, PixelBytes(2, 300, 4000, peaks[col], 100, 1));
           s.Add(col, 0, 1, PixelBytes(2, 40000, 1000, 65535, 2, 0));
         }
         // The first two measured records name each other's bytes (of one
         // size), so the first is read after the second.
         const uint64_t start = kbtwriter::kFileHeaderSize + kbtwriter::kAdditionalHeaderSize + 6 * (4 + 16 + 16);
         s.kbt.records[0].offset = start + s.kbt.records[0].bytes.size() + s.kbt.records[1].bytes.size();
         s.kbt.records[2].offset = start;
         return s;
       }},
      {"a record larger than the read buffer", 3, 24,
       [] {
         MeasuredStack s(1, 2, 1, 2, 3);
         // The peak is the pixel that straddles the buffer's first fill; the
         // others are small, so that pixels read out of step are small too.
         s.Add(0, 0, 0, PixelBytes(3, (size_t{1} << 20) / 3 + 5, 0x10, 0x800000, (size_t{1} << 20) / 3, 0));
         s.Add(1, 0, 0, PixelBytes(3, 10, 0x1000, 0x1000, 0, 0));
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredStack s = c.make();
    ASSERT_EQ(BitsThePixelsGive(s, c.width), c.bits);
    CZylMultiDimImage& image = Open(StackDocument(s.stack, {}), &s.kbt);
    CPixelFormat& format = FormatOf(image, s.measured);
    EXPECT_EQ(format.NumOfBytes(), c.width);
    errno = 0;
    EXPECT_EQ(format.MaxNumOfUsedBits(), c.bits);
    EXPECT_EQ(errno, 0);
  }
}

// A record that cannot be read fails the measurement with its kind, on every
// request; a pixel size the measurement does not read raises once there is a
// tile to read.
TEST_F(PixelFormats, BitsInUseOfRecordsThatCannotBeMeasured) {
  struct Case {
    const char* name;
    std::function<void(MeasuredStack&)> damage;
    int error;
    std::string raised;
  };
  const Case cases[] = {
      {"bytes past the end", [](MeasuredStack& s) { s.kbt.records[2].size = 1u << 30; }, EIO, ""},
      {"no bytes", [](MeasuredStack& s) { s.kbt.records[2].size = 0; }, EIO, ""},
      {"a record in no grid", [](MeasuredStack& s) { s.Add(-1, 0, 1, "x"); }, ENOEXEC, ""},
      // The other channel makes a second level; the measured frame stores
      // one tile for two levels.
      {"a frame whose tiles cannot be had",
       [](MeasuredStack& s) {
         s.kbt.records.erase(s.kbt.records.begin() + 2);
         s.Add(0, 0, 1, PixelBytes(1, 256, 100, 100, 0, 0), 1);
       },
       0, "Assertion failed: file Frame, line 108"},
      {"six bytes a pixel",
       [](MeasuredStack& s) {
         s.kbt.header.pixelType = 4;
         s.kbt.header.components = 3;
         s.kbt.header.colorSpace = 4;
         s.kbt.header.componentOrder = 1;
       },
       0, "abort() called."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredStack s(2, 2, 1, 2);
    for (int32_t col = 0; col < 2; ++col)
      for (int32_t channel = 0; channel < 2; ++channel)
        s.Add(col, 0, channel, PixelBytes(1, 256, 100, 100, 0, 0));
    c.damage(s);
    CZylMultiDimImage& image = Open(StackDocument(s.stack, {}), &s.kbt);
    CPixelFormat& format = FormatOf(image, 0);
    for (int ask = 0; ask < 2; ++ask) {
      errno = 0;
      unsigned bits = 0;
      EXPECT_EQ(InternalErrorText([&] { bits = format.MaxNumOfUsedBits(); }), c.raised) << ask;
      if (c.raised.empty()) {
        EXPECT_EQ(bits, 0xFFFFFFFFu) << ask;
        EXPECT_EQ(errno, c.error) << ask;
      }
    }
  }
}

// The measurement reads with the document's lock given up, as an export
// holds it: another thread's tile request is served meanwhile, and a thread
// that asks the same meanwhile takes the measuring thread's answer. The
// measurement's first read is held where it is until the other thread has
// come as far as the test needs.
class ZylBitsInUseThreads : public PixelFormats {
protected:
  // 8 x 8 tiles of 512 KiB: the measurement reads them in pieces of at
  // least a record, larger than any other read.
  static MeasuredStack Large() {
    MeasuredStack s(1, 8, 8, 2);
    for (int32_t cell = 0; cell < 64; ++cell)
      s.Add(cell % 8, cell / 8, 0, PixelBytes(1, 512 * 1024, 100, cell == 41 ? 200 : 100, 7 * cell, 0));
    return s;
  }
  static bool MeasurementRead(size_t size, uint64_t) { return size >= 512 * 1024; }
};

TEST_F(ZylBitsInUseThreads, ATileRequestIsServedWhileTheBitsAreMeasured) {
  const MeasuredStack s = Large();
  CZylMultiDimImage& image = Open(StackDocument(s.stack, {}), &s.kbt);
  CPixelFormat& format = FormatOf(image, 0);
  CFrame* frame = image.Frames().at(CFrameIdx(0, 0, 0, 0));
  CMyMutex& lock = image.ParentImgDoc().ThreadSafetyMutex();
  readgate::CWatch watch(MeasurementRead);
  std::atomic<bool> measured{false};
  bool servedDuring = false;
  std::string bytes;
  std::thread other([&] {
    const bool held = watch.AwaitHeld();
    // The lock is free: the measuring thread gave it up to read.
    CLock taken(lock);
    watch.Release();
    servedDuring = held && !measured;
    CDeepZoomTile* tile = frame->DeepZoomTile(CDeepZoomTileIdx(3, 2, 0));
    CArrayStartAndSize<unsigned char> probe(nullptr, 0);
    if (tile != nullptr && tile->PixelBuf(probe)) {
      bytes.assign(probe.size, '\0');
      CArrayStartAndSize<unsigned char> into(reinterpret_cast<unsigned char*>(&bytes[0]), probe.size);
      if (!tile->PixelBuf(into))
        bytes.clear();
    }
  });
  unsigned bits = 0;
  {
    CLock held(lock);
    bits = format.MaxNumOfUsedBits();
    measured = true;
  }
  other.join();
  EXPECT_TRUE(servedDuring);
  EXPECT_EQ(bits, 8u);
  EXPECT_EQ(bytes, s.kbt.records[2 * 8 + 3].bytes);
}

TEST_F(ZylBitsInUseThreads, TwoThreadsThatAskAtOnceFindTheSame) {
  const MeasuredStack s = Large();
  CZylMultiDimImage& image = Open(StackDocument(s.stack, {}), &s.kbt);
  CPixelFormat& format = FormatOf(image, 0);
  CMyMutex& lock = image.ParentImgDoc().ThreadSafetyMutex();
  readgate::CWatch watch(MeasurementRead);
  testsupport::CLogLines log(
      testsupport::CLogLines::On(L"being measured by another thread", [&watch] { watch.Release(); }));
  unsigned bits[2] = {0, 0};
  const uint64_t before = readgate::BytesRead();
  std::thread first([&] {
    CLock held(lock);
    bits[0] = format.MaxNumOfUsedBits();
  });
  EXPECT_TRUE(watch.AwaitHeld());
  std::thread second([&] {
    {
      CLock held(lock);
      bits[1] = format.MaxNumOfUsedBits();
    }
    watch.Release();
  });
  first.join();
  second.join();
  EXPECT_EQ(bits[0], 8u);
  EXPECT_EQ(bits[1], 8u);
  // The records read once (and the container's table), not twice.
  const uint64_t records = 64 * 512 * 1024u;
  EXPECT_GE(readgate::BytesRead() - before, records);
  EXPECT_LT(readgate::BytesRead() - before, 2 * records);
  EXPECT_EQ(format.MaxNumOfUsedBits(), 8u);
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
