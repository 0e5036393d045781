/*
 * Checks how JPEG strips of a TIFF directory become one JPEG stream. The small builders make
 * single segments, Join runs Apply_Huffman_On_JPEG on a strip put together from them, and the
 * JpegJoin tests compare the output byte by byte. The JpegDirectory tests go through PixelBuf
 * instead, which places the directory's shared tables before the joined strip and an end marker
 * after it. They use files written by libtiff tools, whose pixels are compared with libtiff's own
 * decoding, and hand-made files for inputs such tools would not write.
 */
#include "TiffDeepZoomTile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "JpegDecoding.h"
#include "TestSupport.h"
#include "TiffTestFiles.h"
#include "ZylWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A segment with a length: FF code, 16-bit big-endian length, payload.
Bytes Segment(uint8_t code, const Bytes& payload) {
  // The length counts its own two bytes but not the marker: a payload of 65 gives 67, stored as 00
  // 43.
  const size_t length = payload.size() + 2;
  Bytes s{0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
  s.insert(s.end(), payload.begin(), payload.end());
  return s;
}

const Bytes kSoi{0xFF, 0xD8};
const Bytes kEoi{0xFF, 0xD9};

// The payload is precision 8, lines, samples and the number of components, then three bytes for
// each: id, sampling factors (horizontal in the high half, vertical in the low) and table 0. One
// component gives a length of 11, three give 17.
Bytes Sof(uint8_t code, uint16_t lines, uint16_t samples, const Bytes& samplings) {
  Bytes p{8,
          static_cast<uint8_t>(lines >> 8),
          static_cast<uint8_t>(lines),
          static_cast<uint8_t>(samples >> 8),
          static_cast<uint8_t>(samples),
          static_cast<uint8_t>(samplings.size())};
  for (size_t i = 0; i < samplings.size(); ++i)
    p.insert(p.end(), {static_cast<uint8_t>(i + 1), samplings[i], 0});
  return Segment(code, p);
}

// Describes three components and is also used behind one-component frames. That is fine here
// because the tests that use it compare bytes and do not decode the scan.
const Bytes kSos = Segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
// Holds FF 00, the escaped form of a data byte FF, which must pass through unchanged and not be
// taken for a marker.
const Bytes kData{0x12, 0x34, 0xFF, 0x00, 0x56, 0x78};

// The last byte tells decoders the colour transform: 0 for none, 1 for YCbCr.
Bytes App14(uint8_t transform) {
  return {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, transform};
}

// The interval counts MCUs, the blocks of pixels that are coded together.
Bytes Dri(uint16_t interval) {
  return {0xFF, 0xDD, 0x00, 0x04, static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval)};
}

// Runs the join on a strip into an output of exactly the given capacity.
Bytes Join(const Bytes& strip, uint32_t stripNo, uint32_t imageLength, bool* reachedScan = nullptr,
           uint32_t capacity = 4096, uint8_t transform = 0) {
  // The vector has exactly the promised capacity, so a write beyond it leaves the allocation and a
  // sanitizer can see it.
  Bytes out(capacity);
  // Must start at 0, since the join adds to this value and does not overwrite it.
  uint32_t outLen = 0;
  const uint32_t len = static_cast<uint32_t>(strip.size());
  const bool reached = CTiffDeepZoomTile::Apply_Huffman_On_JPEG(strip.data(), &len, out.data(), &outLen, stripNo,
                                                                imageLength, capacity, transform);
  if (reachedScan)
    *reachedScan = reached;
  out.resize(outLen);
  return out;
}

TEST(JpegJoin, FirstStripBecomesACompleteStream) {
  struct Case {
    const char* name;
    Bytes samplings;
    uint16_t interval;  // for 100 lines of 50 samples
  } cases[] = {
      {"4:2:0", {0x22, 0x11, 0x11}, 7 * 4},   // ceil(100 / 16) x ceil(50 / 16)
      {"4:4:4", {0x11, 0x11, 0x11}, 13 * 7},  // ceil(100 / 8) x ceil(50 / 8)
  };
  // The frame header gets the height of the whole image, 300, while the restart interval comes
  // from the strip's own 100 lines. With factors 0x22 an MCU covers 16 x 16 pixels, so 7 rows of 4
  // make 28; with 0x11 it covers 8 x 8, so 13 rows of 7 make 91.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes dqt = Segment(0xDB, Bytes(65, 1));
    bool reached = false;
    // The strip's start and end markers are missing from the result. They belong to the whole
    // stream and are supplied by the caller.
    const Bytes out = Join(Cat({kSoi, dqt, Sof(0xC0, 100, 50, c.samplings), kSos, kData, kEoi}), 0, 300, &reached);
    EXPECT_TRUE(reached);
    EXPECT_EQ(out, Cat({App14(0), dqt, Sof(0xC0, 300, 50, c.samplings), Dri(c.interval), kSos, kData}));
  }
}

TEST(JpegJoin, SegmentsAreKeptDroppedOrWalkedWhole) {
  // Length 402 is 01 92, so a walk that looked at only one length byte would lose its place.
  const Bytes bigDht = Segment(0xC4, Bytes(400, 7));  // several tables in one segment
  const Bytes app0 = Segment(0xE0, {'J', 'F', 'I', 'F', 0});
  const Bytes com = Segment(0xFE, {'h', 'i'});
  const Bytes sof = Sof(0xC1, 16, 16, {0x11});
  // The APP0 and comment segments are dropped, the table segment is kept whole. 16 x 16 pixels
  // with factor 1 make 2 x 2 MCUs, hence the interval of 4.
  const Bytes out = Join(Cat({kSoi, app0, com, bigDht, sof, kSos, kData, kEoi}), 0, 16, nullptr, 4096, 1);
  EXPECT_EQ(out, Cat({App14(1), bigDht, sof, Dri(4), kSos, kData}));
}

TEST(JpegJoin, StripWithoutScanEndsAfterItsHeaders) {
  // Starts as true so that the false below must have been written by the call.
  bool reached = true;
  const Bytes sof = Sof(0xC0, 8, 8, {0x11});
  // The restart interval follows the frame header directly and does not wait for a scan.
  EXPECT_EQ(Join(Cat({kSoi, sof, kEoi}), 0, 8, &reached), Cat({App14(0), sof, Dri(1)}));
  EXPECT_FALSE(reached);
  EXPECT_EQ(Join({0xFF}, 0, 8, &reached), Bytes{});
  EXPECT_FALSE(reached);
  EXPECT_EQ(Join({}, 0, 8, &reached), Bytes{});
  EXPECT_FALSE(reached);
}

TEST(JpegJoin, LaterStripsGetARestartMarkerInsteadOfHeaders) {
  const Bytes dqt = Segment(0xDB, Bytes(65, 2));
  const Bytes strip = Cat({kSoi, dqt, Sof(0xC0, 8, 8, {0x11}), kSos, kData, kEoi});
  for (uint32_t n : {1u, 3u, 8u, 9u}) {
    // Restart markers count from D0 to D7 and start over: strip 1 gets D0, strip 3 D2, strip 8 D7
    // and strip 9 D0 again.
    const uint8_t rst = static_cast<uint8_t>(0xD0 + (n - 1) % 8);
    // Frame and scan header are left out, as the first strip has already given them. Tables are
    // still copied, ahead of the restart marker.
    EXPECT_EQ(Join(strip, n, 8), Cat({dqt, {0xFF, rst}, kData})) << n;
  }
}

TEST(JpegJoin, ScanWithoutTrailingEndMarkerKeepsAllItsData) {
  const Bytes sof = Sof(0xC0, 8, 8, {0x11});
  EXPECT_EQ(Join(Cat({kSoi, sof, kSos, kData}), 0, 8), Cat({App14(0), sof, Dri(1), kSos, kData}));
  // A scan of a single byte is shorter than an end marker, so looking for one must not reach back
  // before the data.
  EXPECT_EQ(Join(Cat({kSoi, sof, kSos, {0x42}}), 0, 8), Cat({App14(0), sof, Dri(1), kSos, {0x42}}));
}

TEST(JpegJoin, DamagedStripsAreRefused) {
  const Bytes sof = Sof(0xC0, 8, 8, {0x11});
  Bytes shortSof = sof;
  // Changes the low byte of the length only. The bytes stay in place, but the header now claims to
  // end before its component does.
  shortSof[3] = 8 + 2;  // Nf = 1 needs a length of 11
  // The frame header with too little payload has 5 bytes where 6 come before the first component.
  // Sampling 0x10 has a vertical factor of 0, from which no MCU height can be derived.
  struct Case {
    const char* name;
    Bytes strip;
    int line;
  } cases[] = {
      {"first byte not FF", {0x00, 0xD8}, 140},
      {"marker without FF", Cat({kSoi, {0x00, 0xDB, 0x00, 0x04, 0, 0}}), 141},
      {"length cut off", Cat({kSoi, {0xFF, 0xDB, 0x00}}), 142},
      {"length below 2", Cat({kSoi, {0xFF, 0xDB, 0x00, 0x01, 0, 0}}), 143},
      {"segment past the end", Cat({kSoi, {0xFF, 0xDB, 0x00, 0x40, 0, 0}}), 143},
      {"scan header past the end", Cat({kSoi, sof, {0xFF, 0xDA, 0x00, 0x0C, 1}}), 143},
      {"frame header too short", Cat({kSoi, Segment(0xC0, {8, 0, 8, 0, 8}), kSos, kData}), 130},
      {"components past the header", Cat({kSoi, shortSof, kSos, kData}), 131},
      {"sampling factor 0", Cat({kSoi, Sof(0xC0, 8, 8, {0x10}), kSos, kData}), 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument is the number the raised assertion must carry, so each case has to fail in
    // its own check and not just anywhere.
    EXPECT_RAISES_ASSERTION(Join(c.strip, 0, 8), "TiffDeepZoomTile", c.line);
  }
}

TEST(JpegJoin, OutputIsNeverWrittenPastItsCapacity) {
  const Bytes strip = Cat({kSoi, Sof(0xC0, 8, 8, {0x11}), kSos, kData, kEoi});
  // 16 bytes for APP14, 13 for the frame header, 6 for the interval, 14 for the scan header and 6
  // of data: 55. Capacities 0 to 54 must raise wherever the output happens to be cut, and 55 must
  // do.
  const size_t full = Join(strip, 0, 8).size();
  for (size_t capacity = 0; capacity < full; ++capacity)
    EXPECT_RAISES_ASSERTION(Join(strip, 0, 8, nullptr, static_cast<uint32_t>(capacity)), "TiffDeepZoomTile", 120);
  EXPECT_EQ(Join(strip, 0, 8, nullptr, static_cast<uint32_t>(full)).size(), full);
}

// Without an output the join only counts: the same length, the same refusals.
TEST(JpegJoin, CountingWithoutAnOutputGivesTheBuiltLength) {
  // One strip with an end marker, one without, and one that has no scan at all.
  const Bytes strips[] = {Cat({kSoi, Sof(0xC0, 8, 8, {0x11}), kSos, kData, kEoi}),
                          Cat({kSoi, Sof(0xC0, 8, 8, {0x11}), kSos, kData}),
                          Cat({kSoi, Sof(0xC0, 8, 8, {0x11}), kEoi})};
  for (const Bytes& strip : strips) {
    for (uint32_t stripNo : {0u, 3u}) {
      const uint32_t len = static_cast<uint32_t>(strip.size());
      // A start value other than 0 shows that the count is added to what is there.
      uint32_t counted = 5;
      bool reached = false;
      const bool countedReached =
          CTiffDeepZoomTile::Apply_Huffman_On_JPEG(strip.data(), &len, nullptr, &counted, stripNo, 8, 4096, 0);
      const Bytes built = Join(strip, stripNo, 8, &reached);
      EXPECT_EQ(counted, 5 + built.size());
      EXPECT_EQ(countedReached, reached);
    }
  }
  const uint32_t len = static_cast<uint32_t>(strips[0].size());
  uint32_t counted = 0;
  // The capacity of 10 holds for counting too, although nothing is written.
  EXPECT_RAISES_ASSERTION(
      CTiffDeepZoomTile::Apply_Huffman_On_JPEG(strips[0].data(), &len, nullptr, &counted, 0, 8, 10, 0),
      "TiffDeepZoomTile", 120);
}

// --- whole directories -----------------------------------------------------

using Decoded = testsupport::DecodedJpeg;
using testsupport::DecodeJpeg;

// The pixels libtiff decodes from the first strip of the file, as RGB or grey.
Bytes DecodeWithLibtiff(const std::string& path) {
  // For YCbCr files libtiff is told to deliver RGB, and this has to happen before the strip size
  // is asked for, because the size depends on the colour mode. A failed read gives an empty
  // result, which the caller's size check catches.
  TIFF* t = TIFFOpen(path.c_str(), "r");
  uint16_t photometric = 0;
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  if (photometric == PHOTOMETRIC_YCBCR)
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  Bytes pixels(static_cast<size_t>(TIFFStripSize(t)));
  const tmsize_t n = TIFFReadEncodedStrip(t, 0, pixels.data(), static_cast<tmsize_t>(pixels.size()));
  pixels.resize(n > 0 ? static_cast<size_t>(n) : 0);
  TIFFClose(t);
  return pixels;
}

class JpegDirectory : public testing::Test {
protected:
  std::string File(const std::string& name) const { return dir_.File(name); }
  // A fake image of one strip of the directory's size, channel type 5.
  static fake::ImagePlan OneStrip(uint32_t width, uint32_t height, uint32_t components) {
    // The tile is as large as the image, so the level has one column and one row. Bytes per pixel
    // equal the components, which means 8 bits per sample.
    fake::ImagePlan plan;
    plan.width = width;
    plan.height = height;
    plan.tileWidth = width;
    plan.tileHeight = height;
    plan.bytesPerPixel = components;
    plan.compression = PixelFrameCompressionType::JPEG7;
    plan.levels = {fake::LevelPlan{1, 1, true}};
    return plan;
  }
  testsupport::TempDir dir_;
};

TEST_F(JpegDirectory, AssembledStreamDecodesToLibtiffsPixels) {
  // Plain "jpeg" makes tiffcp convert RGB to YCbCr, while "jpeg:r" keeps RGB. The transform byte
  // must follow the file's photometric value, or a decoder would convert the colours wrongly.
  struct Case {
    const char* name;
    uint16_t samples, photometric;
    const char* codec;
    uint16_t wantPhotometric;
    uint8_t wantTransform;
  } cases[] = {
      {"grey", 1, PHOTOMETRIC_MINISBLACK, "jpeg", PHOTOMETRIC_MINISBLACK, 0},
      {"RGB", 3, PHOTOMETRIC_RGB, "jpeg:r", PHOTOMETRIC_RGB, 0},
      {"YCbCr", 3, PHOTOMETRIC_RGB, "jpeg", PHOTOMETRIC_YCBCR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tifftest::Layout l;
    // Neither 70 nor 45 is a multiple of 8, so the blocks at the right and lower edge are only
    // partly filled.
    l.width = 70;
    l.height = 45;
    l.samples = c.samples;
    l.photometric = c.photometric;
    l.rowsPerStrip = 45;
    tifftest::Write(File("src.tif"), {l});
    // The -r 45 keeps the picture in a single strip. The test needs tiffcp on the path and fails
    // at the next check without it.
    const std::string command =
        "tiffcp -c " + std::string(c.codec) + " -r 45 '" + File("src.tif") + "' '" + File("jpeg.tif") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    tifftest::TileSource source(File("jpeg.tif"), OneStrip(70, 45, c.samples));
    uint16_t photometric = 0, compression = 0;
    TIFFGetField(source.Tif(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(source.Tif(), TIFFTAG_COMPRESSION, &compression);
    // These checks concern the file tiffcp wrote: with another layout the comparison below would
    // test something else.
    ASSERT_EQ(photometric, c.wantPhotometric);
    ASSERT_EQ(compression, COMPRESSION_JPEG);
    ASSERT_EQ(TIFFNumberOfStrips(source.Tif()), 1u);

    const Bytes stream = tifftest::ReadAll(source.At(0, 0));
    // Guards the iterator arithmetic below, which takes two bytes from either end.
    ASSERT_GT(stream.size(), 4u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 2), kSoi);
    EXPECT_EQ(Bytes(stream.end() - 2, stream.end()), kEoi);
    const Bytes app14 = App14(c.wantTransform);
    EXPECT_NE(std::search(stream.begin(), stream.end(), app14.begin(), app14.end()), stream.end());

    Decoded decoded;
    ASSERT_TRUE(DecodeJpeg(stream, decoded));
    EXPECT_EQ(decoded.width, 70u);
    EXPECT_EQ(decoded.height, 45u);
    EXPECT_EQ(decoded.components, c.samples);
    const Bytes reference = DecodeWithLibtiff(File("jpeg.tif"));
    ASSERT_EQ(reference.size(), decoded.pixels.size());
    // Compared as one bool, because EXPECT_EQ would print from buffers of up to 70 * 45 * 3 = 9450
    // bytes on a mismatch.
    EXPECT_TRUE(reference == decoded.pixels);
  }
}

TEST_F(JpegDirectory, SizeQueryBuildsTheStreamAndASmallBufferStaysUntouched) {
  tifftest::Layout l;
  l.width = 32;
  l.height = 24;
  l.rowsPerStrip = 24;
  l.compression = COMPRESSION_JPEG;
  l.photometric = PHOTOMETRIC_YCBCR;
  tifftest::Write(File("j.tif"), {l});
  tifftest::TileSource source(File("j.tif"), OneStrip(32, 24, 3));
  tifftest::Tile& tile = source.At(0, 0);
  // A null buffer of size 0 asks for the size only.
  CArrayStartAndSize<unsigned char> query(nullptr, 0);
  ASSERT_TRUE(tile.PixelBuf(query));
  const uint32_t needed = query.size;
  Bytes small(needed - 1, 0xAB);
  CArrayStartAndSize<unsigned char> buf(small.data(), needed - 1);
  // A buffer that is too small is no failure: the call returns true, reports the needed size and
  // writes nothing. Callers must therefore compare the sizes before using the bytes.
  EXPECT_TRUE(tile.PixelBuf(buf));
  EXPECT_EQ(buf.size, needed);
  EXPECT_EQ(small, Bytes(needed - 1, 0xAB));
  Bytes exact(needed);
  CArrayStartAndSize<unsigned char> full(exact.data(), needed);
  EXPECT_TRUE(tile.PixelBuf(full));
  EXPECT_EQ(full.size, needed);
  Decoded decoded;
  EXPECT_TRUE(DecodeJpeg(exact, decoded));
}

// A little-endian TIFF, compression 7, whose JPEGTables and strips hold the
// given bytes as stored.
std::string CraftJpegTiff(const Bytes& tables, const std::vector<Bytes>& strips) {
  // The length is explicit because of the zero bytes. The last four are a placeholder for the
  // directory's offset, filled in once it is known.
  std::string s("II*\0\0\0\0\0", 8);
  // The current end of the string is the file offset of whatever is appended next.
  auto at = [&] { return static_cast<uint32_t>(s.size()); };
  auto put = [&](const Bytes& b) { s.append(b.begin(), b.end()); };
  auto u16 = [&](uint32_t v) { zylw::PutU16(s, static_cast<uint16_t>(v)); };
  auto u32 = [&](uint32_t v) { zylw::PutU32(s, v); };
  const uint32_t tablesAt = at();
  put(tables);
  std::vector<uint32_t> offsets, counts;
  for (const Bytes& strip : strips) {
    offsets.push_back(at());
    counts.push_back(static_cast<uint32_t>(strip.size()));
    put(strip);
  }
  const uint32_t n = static_cast<uint32_t>(strips.size());
  // A single offset or count fits into the entry's own value field. Two or more are written as
  // arrays and the entry points to them. There must be at least one strip, since element 0 is read
  // here.
  uint32_t offsetsAt = offsets[0], countsAt = counts[0];
  if (n > 1) {
    offsetsAt = at();
    for (uint32_t o : offsets)
      u32(o);
    countsAt = at();
    for (uint32_t c : counts)
      u32(c);
  }
  // TIFF wants a directory to begin at an even offset.
  if (s.size() % 2)
    s += '\0';
  const uint32_t ifd = at();
  s.replace(4, 4,
            std::string{static_cast<char>(ifd & 0xFF), static_cast<char>((ifd >> 8) & 0xFF),
                        static_cast<char>((ifd >> 16) & 0xFF), static_cast<char>(ifd >> 24)});
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    u32(value);
  };
  // The number must match the entry calls below, which are in ascending tag order as TIFF
  // requires.
  u16(10);
  entry(256, 3, 1, 8);
  // Each strip holds 8 rows, so two strips make an image of 16 lines.
  entry(257, 3, 1, 8 * n);
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 7);
  entry(262, 3, 1, 1);
  entry(273, 4, n, offsetsAt);
  entry(277, 3, 1, 1);
  entry(278, 3, 1, 8);
  entry(279, 4, n, countsAt);
  entry(347, 7, static_cast<uint32_t>(tables.size()), tablesAt);
  u32(0);
  return s;
}

// 2 + 69 + 2 = 73 bytes. Built from kSoi and kEoi, so it must stay below them to be initialised
// after them.
const Bytes kTables = Cat({kSoi, Segment(0xDB, Bytes(65, 3)), kEoi});

TEST_F(JpegDirectory, TinyStripFitsTheOutputWithEverythingAdded) {
  // The strip has 4 bytes, but the 16 of APP14 alone are more than that, so an output sized by the
  // strip would be too small.
  testsupport::WriteFile(File("tiny.tif"), [] { return CraftJpegTiff(kTables, {Cat({kSoi, kEoi})}); }());
  tifftest::TileSource source(File("tiny.tif"), OneStrip(8, 8, 1));
  const Bytes stream = tifftest::ReadAll(source.At(0, 0));
  // The tables give up their end marker, the strip's start marker gives way to APP14, and a single
  // end marker closes the stream: 71 + 16 + 2 = 89 bytes. Without a frame header there is no
  // restart interval.
  EXPECT_EQ(stream, Cat({Bytes(kTables.begin(), kTables.end() - 2), App14(0), kEoi}));
}

// A size query is enough to raise, since it already walks the tables and the strip. The last case
// fails in the join's own check, the same 140 as in the JpegJoin test.
TEST_F(JpegDirectory, DirectoriesThatCannotBeJoinedRaise) {
  const Bytes strip = Cat({kSoi, Sof(0xC0, 8, 8, {0x11}), kSos, kData, kEoi});
  struct Case {
    const char* name;
    Bytes tables;
    std::vector<Bytes> strips;
    int line;
  } cases[] = {
      {"two strips", kTables, {strip, strip}, 100},
      {"tables of 4 bytes", Cat({kSoi, kEoi}), {strip}, 101},
      {"tables without their end marker", Cat({kSoi, Segment(0xDB, Bytes(65, 3))}), {strip}, 102},
      {"strip not starting with FF", kTables, {Cat({{0x00}, strip})}, 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(File("bad.tif"), CraftJpegTiff(c.tables, c.strips));
    fake::ImagePlan plan = OneStrip(8, 8 * static_cast<uint32_t>(c.strips.size()), 1);
    plan.tileHeight = 8;
    // One column with a row for each strip, so the plan agrees with the file and the two-strip
    // case fails because of its strips and not because of a size mismatch.
    plan.levels = {fake::LevelPlan{1, static_cast<unsigned int>(c.strips.size()), true}};
    tifftest::TileSource source(File("bad.tif"), plan);
    CArrayStartAndSize<unsigned char> query(nullptr, 0);
    EXPECT_RAISES_ASSERTION(source.At(0, 0).PixelBuf(query), "TiffDeepZoomTile", c.line);
  }
}

}  // namespace
