// A stack's size and position, its pyramid levels, tile sizes and channels.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommonImageAccess/Coordinate.h"
#include "CommonImageAccess/DeepZoomPyramidLevel.h"
#include "CommonImageAccess/PixelFrameFormat.h"
#include "InternalErrorText.h"
#include "ZylFramesTestSupport.h"
#include "ZylLoader/ZylChannel.h"
#include "ZylLoader/ZylTiffDeepZoomPyramidLevel.h"

namespace {

using namespace zylframes;
using testsupport::InternalErrorText;

// One channel, one frame; records {column, row, channel, level}.
struct KbtPlan {
  // Origin x and y, then width and height. The loader accepts an origin of 0, 0.
  std::vector<int32_t> boundary = {0, 0, 512, 512};
  // Two columns by two rows of channel 0 on level 0. The order matters, since levels are read from
  // runs of equal level numbers.
  std::vector<std::vector<int32_t>> records = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
  kbtwriter::AdditionalHeader header;
};

// The image is found inside the opened document, so the two travel together and the fixture must
// outlive each use of the pointer. The image is null when nothing could be opened.
struct Fixture {
  zyltest::Opened opened;
  CZylMultiDimImage* image = nullptr;
};

// Opens a stack whose tiles are in a native container. The boundary is passed on as it stands, so
// a plan can hold too few values or negative ones. Tile contents are plain filler, because these
// tests look at positions and sizes.
Fixture OpenKbt(const KbtPlan& plan) {
  kbtwriter::Native kbt;
  kbt.header = plan.header;
  for (const auto& values : plan.records)
    kbt.records.push_back({values, std::string(16, 'x')});
  Stack stack;
  stack.dimensions = {CAxis(1)};
  stack.counts = {1};
  stack.frames = {Volume().Add(Vol(2018, Volume().Add(Int32s(2053, plan.boundary, 0x2003))))};
  Fixture f;
  // OpenStack writes the container to disk before it returns, so a pointer to the local object is
  // enough.
  f.opened = OpenStack(StackDocument(stack, {}), &kbt);
  f.image = Image(f.opened);
  return f;
}

// Opens a stack held in a TIFF directory. The frame's size is passed separately from the
// directory's, so the caller has to keep the two in agreement.
Fixture OpenTiff(const std::vector<TiffDirectory>& directories, uint32_t ifd, uint32_t width, uint32_t height) {
  Stack stack;
  stack.dimensions = {CAxis(1)};
  stack.counts = {1};
  stack.frames = {DocumentFrame(ifd, width, height)};
  Fixture f;
  f.opened = OpenStack(StackDocument(stack, directories));
  f.image = Image(f.opened);
  return f;
}

// The number of strips is the caller's and is not worked out from the height: 1000 rows in strips
// of 16 need 63.
TiffDirectory Stripped(uint32_t width, uint32_t height, uint32_t rowsPerStrip, size_t strips) {
  TiffDirectory d;
  d.width = width;
  d.height = height;
  d.rowsPerStrip = rowsPerStrip;
  d.blocks.assign(strips, std::string());
  for (size_t i = 0; i < strips; ++i) {
    // Gives the last strip its remaining rows: strip 62 starts at row 992 and has 8. The inner
    // minimum stops the unsigned subtraction from wrapping for a strip past the end, which gets 0
    // rows, and the 64-bit product keeps the start row from overflowing.
    uint64_t rows = std::min<uint64_t>(rowsPerStrip, height - std::min<uint64_t>(height, i * uint64_t(rowsPerStrip)));
    d.blocks[i].assign(size_t(rows) * width, 'p');
  }
  return d;
}

TiffDirectory Tiled(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileLength) {
  TiffDirectory d;
  d.width = width;
  d.height = height;
  d.tileWidth = tileWidth;
  d.tileLength = tileLength;
  // Rounds up in both directions, so a width of 1025 with tiles of 256 makes five columns and 1024
  // makes four. The tile sizes must not be 0. Edge tiles are stored at full size, as TIFF
  // requires.
  size_t tiles = ((width + tileWidth - 1) / tileWidth) * ((height + tileLength - 1) / tileLength);
  d.blocks.assign(tiles, std::string(size_t(tileWidth) * tileLength, 't'));
  return d;
}

// --- Size and coordinates ---

TEST(ZylImageSize, TheFirstFramesBoundaryGivesTheSize) {
  KbtPlan plan;
  plan.boundary = {0, 0, 2048, 1536};
  plan.records.clear();
  // One row of eight columns; the expected size is taken from the third and fourth boundary
  // values.
  for (int32_t c = 0; c < 8; ++c)
    plan.records.push_back({c, 0, 0, 0});
  Fixture f = OpenKbt(plan);
  ASSERT_NE(f.image, nullptr);
  EXPECT_EQ(f.image->PixelWidth(), 2048u);
  EXPECT_EQ(f.image->PixelHeight(), 1536u);
  Fixture t = OpenTiff({Tiled(64, 32, 16, 16)}, 0, 64, 32);
  ASSERT_NE(t.image, nullptr);
  EXPECT_EQ(t.image->PixelWidth(), 64u);
  EXPECT_EQ(t.image->PixelHeight(), 32u);
}

TEST(ZylImageSize, ABoundaryOtherThanOriginAndSizeIsRefused) {
  // In turn: an x origin of 16, three values instead of four, a y origin of -1 and a width of -2.
  const std::vector<std::vector<int32_t>> cases = {{16, 0, 512, 512}, {0, 0, 512}, {0, -1, 512, 512}, {0, 0, -2, 512}};
  for (const auto& boundary : cases) {
    KbtPlan plan;
    plan.boundary = boundary;
    Fixture f = OpenKbt(plan);
    ASSERT_NE(f.image, nullptr);
    // The same call serves for all four cases, so a fault in the y origin has to fail it just as
    // one in the width does.
    EXPECT_NE(InternalErrorText([&] { f.image->PixelWidthOrHeight(true); }), "") << boundary.size();
  }
}

TEST(ZylImageCoords, TheOriginOfTheImagePropertiesPlacesTheImage) {
  Fixture f = OpenKbt(KbtPlan());
  ASSERT_NE(f.image, nullptr);
  CCoordMap& coords = f.image->Coords();
  ASSERT_EQ(coords.size(), 2u);
  EXPECT_EQ(coords[DimensionType::X]->Value(), 0.0);
  EXPECT_EQ(coords[DimensionType::Y]->Value(), 0.0);
  EXPECT_EQ(coords[DimensionType::X]->Creator(), f.image);
}

// --- Pyramid levels ---

TEST(ZylImageLevels, RunsOfLevelNumbersBecomeLevelsWithGapsLeftNull) {
  KbtPlan plan;
  // The runs are four records of level 0, two of level 1 and one of level 3. Slot 2 stays null so
  // that a level's position equals its number, which means that users of the list must expect null
  // entries.
  plan.records = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 3}};
  Fixture f = OpenKbt(plan);
  ASSERT_NE(f.image, nullptr);
  std::vector<CDeepZoomPyramidLevel*>& levels = f.image->DeepZoomPyramidLevels();
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_NE(levels[0], nullptr);
  EXPECT_NE(levels[1], nullptr);
  EXPECT_EQ(levels[2], nullptr);
  ASSERT_NE(levels[3], nullptr);
  EXPECT_EQ(levels[3]->Level(), 3u);
  EXPECT_EQ(levels[0]->NumOfCols(), 2u);
  EXPECT_EQ(levels[0]->NumOfRows(), 2u);
}

TEST(ZylImageLevels, LevelNumbersMustStartAtZeroRiseAndStayBelowAHundred) {
  // In turn: the first level is not 0, the number falls back to 0, it reaches 100, it is 65536,
  // which would pass for 0 if cut to 16 bits, and it is negative.
  const std::vector<std::vector<std::vector<int32_t>>> cases = {
      {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 2}},
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}},
      {{0, 0, 0, 0}, {0, 0, 0, 100}},
      {{0, 0, 0, 0}, {0, 0, 0, 65536}},
      {{0, 0, 0, 0}, {0, 0, 0, -1}},
  };
  for (const auto& records : cases) {
    KbtPlan plan;
    plan.boundary = {0, 0, 256, 256};
    plan.records = records;
    Fixture f = OpenKbt(plan);
    ASSERT_NE(f.image, nullptr);
    f.image->Dimensions();
    // A local list is handed to the initialiser, so the test can see that the level 0 records read
    // before the bad one leave nothing behind.
    std::vector<CDeepZoomPyramidLevel*> levels;
    EXPECT_NE(InternalErrorText([&] { f.image->DeepZoomPyramidLevels_init(levels); }), "") << records.size();
    EXPECT_TRUE(levels.empty());
  }
}

TEST(ZylImageLevels, AStackInTheDocumentHasOneLevelOverItsDirectoryGrid) {
  const struct {
    TiffDirectory dir;
    uint32_t width, height;
    unsigned cols, rows;
  } cases[] = {
      {Tiled(1000, 32, 256, 16), 1000, 32, 4, 2},
      {Tiled(1024, 32, 256, 16), 1024, 32, 4, 2},
      {Tiled(1025, 32, 256, 16), 1025, 32, 5, 2},
      {Stripped(8, 1000, 16, 63), 8, 1000, 1, 63},
  };
  for (const auto& c : cases) {
    Fixture f = OpenTiff({c.dir}, 0, c.width, c.height);
    ASSERT_NE(f.image, nullptr);
    std::vector<CDeepZoomPyramidLevel*>& levels = f.image->DeepZoomPyramidLevels();
    ASSERT_EQ(levels.size(), 1u);
    auto* level = dynamic_cast<CZylTiffDeepZoomPyramidLevel*>(levels[0]);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getTiffIfd(), 0u);
    EXPECT_TRUE(level->DeepZoomTilesAreTogetherOnDisk());
    EXPECT_EQ(level->NumOfCols(), c.cols) << c.width;
    EXPECT_EQ(level->NumOfRows(), c.rows) << c.width;
  }
}

TEST(ZylImageLevels, WidthsHalveRoundingUpAndTheCroppedSizesFollow) {
  KbtPlan plan;
  plan.boundary = {0, 0, 1001, 601};
  plan.records.clear();
  // Twelve records cover level 0 with four columns and three rows; levels 1 to 3 get one record
  // each below, enough for the level to exist.
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t r = 0; r < 3; ++r)
      plan.records.push_back({c, r, 0, 0});
  for (int32_t level = 1; level < 4; ++level)
    plan.records.push_back({0, 0, 0, level});
  Fixture f = OpenKbt(plan);
  ASSERT_NE(f.image, nullptr);
  // Each width is (previous + 1) / 2, so 1001 gives 501 and 1 stays 1. The widths go on past level
  // 3, the last one of this image, because they are calculated and not looked up.
  const unsigned widths[] = {1001, 501, 251, 126, 63, 32, 16, 8, 4, 2, 1, 1};
  for (unsigned n = 0; n < 12; ++n)
    EXPECT_EQ(f.image->PixelWidthForLevel(n), widths[n]) << n;
  // Widths are rounded up as above, but heights come out rounded down: 601 leads to 300, 150 and
  // 75, where rounding up would give 301, 151 and 76.
  const int sizes[4][2] = {{1001, 601}, {501, 300}, {251, 150}, {126, 75}};
  for (unsigned level = 0; level < 4; ++level) {
    // The value -9 cannot be a real result, so an entry that was not written stands out.
    int out[4] = {-9, -9, -9, -9};
    ASSERT_TRUE(f.image->GetCroppedLevelImageSize(level, out)) << level;
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], sizes[level][0]) << level;
    EXPECT_EQ(out[3], sizes[level][1]) << level;
  }
  // A level the image does not have is refused, not read.
  int out[4] = {-9, -9, -9, -9};
  // Cleared first, because a successful call need not reset errno and an old value could pass for
  // the new one.
  errno = 0;
  EXPECT_FALSE(f.image->GetCroppedLevelImageSize(4, out));
  EXPECT_EQ(errno, ENODATA);
  EXPECT_EQ(out[2], -9);
}

// --- Tile sizes ---

TEST(ZylImageTileSize, ANativeContainerStatesItsTileSize) {
  KbtPlan plan;
  plan.header.tileWidth = 512;
  plan.header.tileHeight = 512;
  plan.records = {{0, 0, 0, 0}};
  Fixture f = OpenKbt(plan);
  ASSERT_NE(f.image, nullptr);
  f.image->Dimensions();
  // The argument makes no difference here: the container has one tile size, whichever directory is
  // named.
  for (unsigned short ifd : {0, 3}) {
    EXPECT_EQ(f.image->DeepZoomTilePixelWidth(ifd), 512u);
    EXPECT_EQ(f.image->DeepZoomTilePixelHeight(ifd), 512u);
  }
  unsigned int set = 7;
  // With a native container the size does not come through the initialiser, so calling it directly
  // raises.
  EXPECT_NE(InternalErrorText([&] { f.image->DeepZoomTilePixelWidth_init(set, 0); }), "");
}

// A tiled directory gives its tile size. A stripped one gives the image width and the rows per
// strip, so 8 x 1000 pixels in strips of 16 have tiles of 8 x 16, and a single strip makes one
// tile of 8 x 1000.
TEST(ZylImageTileSize, TheFirstFramesDirectoryGivesTheDocumentsTileSize) {
  const struct {
    TiffDirectory dir;
    uint32_t height;
    unsigned width, tileHeight;
  } cases[] = {
      {Tiled(64, 32, 32, 16), 32, 32, 16},
      {Stripped(8, 1000, 16, 63), 1000, 8, 16},
      {Stripped(8, 1000, 1000, 1), 1000, 8, 1000},
  };
  for (const auto& c : cases) {
    Fixture f = OpenTiff({c.dir}, 0, c.dir.width, c.height);
    ASSERT_NE(f.image, nullptr);
    f.image->Dimensions();
    EXPECT_EQ(f.image->DeepZoomTilePixelWidth(0), c.width);
    EXPECT_EQ(f.image->DeepZoomTilePixelHeight(0), c.tileHeight);
  }
}

// --- Channels and compression ---

struct ChannelCase {
  const char* what;
  std::vector<Field> dimensions;
  // One count for each dimension, in the same order. For the channel dimension it is the number of
  // channels expected, which may be lower than the number described.
  std::vector<uint32_t> counts;
  std::vector<std::wstring> names;  // empty: the call raises
};

// Makes one channel for each flag, named ch0, ch1 and so on, and adds a wavelength where the flag
// is true. Passing std::nullopt leaves the meaning entry out altogether, which differs from giving
// it another value.
Field ChannelDim(const std::vector<bool>& wavelengths, std::optional<int32_t> meaning = 4) {
  Volume dim;
  for (size_t i = 0; i < wavelengths.size(); ++i) {
    Volume channel;
    channel.Add(Text(2021, L"ch" + std::to_wstring(i)));
    if (meaning)
      channel.Add(Int32(2023, *meaning));
    if (wavelengths[i])
      channel.Add(Vol(2417, Volume().Add(Double(0x10000002, 500.0)).Add(Text(0x10000000, L"10^-9m^1"))));
    dim.Add(Vol(2008, channel));
  }
  return Vol(2007, dim);
}

TEST(ZylImageChannels, TheChannelDimensionsChannelsBecomeTheImagesChannels) {
  // When more channels are described than expected, those with a wavelength are kept, provided
  // that their number fits: flags 1, 0, 1 with two expected keep ch0 and ch2, while 1, 0, 0 leaves
  // one and raises. IDs are given anew, so ch2 becomes channel 1. An empty dimension on either
  // side does not disturb the search.
  const std::vector<ChannelCase> cases = {
      {"no channel dimension", {ZAxis()}, {1}, {L"Channel ID 0 (Single Channel)"}},
      {"three, all expected", {ChannelDim({false, true, false})}, {3}, {L"ch0", L"ch1", L"ch2"}},
      {"three, two expected, two with wavelength", {ChannelDim({true, false, true})}, {2}, {L"ch0", L"ch2"}},
      {"three, two expected, one with wavelength", {ChannelDim({true, false, false})}, {2}, {}},
      {"a named channel without meaning", {ChannelDim({false, false}, std::nullopt)}, {2}, {L"ch0", L"ch1"}},
      {"an empty dimension before the channels",
       {Vol(2007, Volume()), ChannelDim({false, false})},
       {1, 2},
       {L"ch0", L"ch1"}},
      {"an empty dimension after the channels",
       {ChannelDim({false, false}), Vol(2007, Volume())},
       {2, 1},
       {L"ch0", L"ch1"}},
  };
  for (const ChannelCase& c : cases) {
    SCOPED_TRACE(c.what);
    Stack stack;
    stack.dimensions = c.dimensions;
    stack.counts = c.counts;
    stack.frames = {DocumentFrame(0, 64, 32)};
    zyltest::Opened opened = OpenStack(StackDocument(stack, {Tiled(64, 32, 16, 16)}));
    CZylMultiDimImage* image = Image(opened);
    ASSERT_NE(image, nullptr);
    // An error from Dimensions() is dropped here, so that the outcome of Channels_init decides the
    // case.
    InternalErrorText([&] { image->Dimensions(); });
    std::map<unsigned int, CPixelFrameFormat*> channels;
    std::string error = InternalErrorText([&] { image->Channels_init(channels); });
    if (c.names.empty()) {
      EXPECT_NE(error, "");
      // The map holds raw pointers, so a failed call must leave none in it; this path has nothing
      // to delete.
      EXPECT_TRUE(channels.empty());
      continue;
    }
    ASSERT_EQ(error, "");
    ASSERT_EQ(channels.size(), c.names.size());
    for (auto& entry : channels) {
      EXPECT_EQ(entry.second->ID(), entry.first);
      EXPECT_STREQ(entry.second->Name(), c.names[entry.first].c_str());
      // Channels_init was called on a local map, which does not free its entries, so the test
      // deletes them.
      delete entry.second;
    }
  }
}

TEST(ZylImageChannels, ChannelsAskedBeforeTheDimensionsRaise) {
  Stack stack;
  stack.dimensions = {ChannelDim({false})};
  stack.counts = {1};
  stack.frames = {DocumentFrame(0, 64, 32)};
  zyltest::Opened opened = OpenStack(StackDocument(stack, {Tiled(64, 32, 16, 16)}));
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  std::map<unsigned int, CPixelFrameFormat*> channels;
  // The channels depend on the dimensions having been read. The failed call does no lasting harm:
  // once Dimensions() has run, the same image gives its channel.
  EXPECT_NE(InternalErrorText([&] { image->Channels_init(channels); }), "");
  image->Dimensions();
  EXPECT_EQ(image->Channels().size(), 1u);
}

TEST(ZylImageChannels, CompressionComesFromTheContainerOrTheDirectories) {
  const struct {
    uint32_t code;
    PixelFrameCompressionType::E type;
    unsigned quality;
  } cases[] = {{0, PixelFrameCompressionType::RAW, 0},
               {8, PixelFrameCompressionType::PNG, 90},
               {5, PixelFrameCompressionType::JPEG7, 80}};
  for (const auto& c : cases) {
    KbtPlan plan;
    plan.header.compression = c.code;
    plan.header.quality = c.quality;
    Fixture f = OpenKbt(plan);
    ASSERT_NE(f.image, nullptr);
    f.image->Dimensions();
    CPixelFrameFormat* channel = f.image->Channels().at(0);
    EXPECT_EQ(channel->CompressionType(), c.type) << c.code;
    unsigned int quality = 0;
    // Raw pixels have no quality, so asking for one raises. The other codes return the quality
    // written in the container's header.
    if (c.code == 0) {
      EXPECT_NE(InternalErrorText([&] { channel->CompressionQuality_init(quality); }), "");
    } else {
      EXPECT_TRUE(channel->CompressionQuality_init(quality));
      EXPECT_EQ(quality, c.quality);
    }
  }
  // Without a container the compression comes from the directory. Tiled() sets none, so the
  // channel is raw and again has no quality.
  Fixture t = OpenTiff({Tiled(64, 32, 16, 16)}, 0, 64, 32);
  ASSERT_NE(t.image, nullptr);
  t.image->Dimensions();
  CPixelFrameFormat* channel = t.image->Channels().at(0);
  EXPECT_EQ(channel->CompressionType(), PixelFrameCompressionType::RAW);
  unsigned int quality = 0;
  EXPECT_NE(InternalErrorText([&] { channel->CompressionQuality_init(quality); }), "");
}

// --- The document's first directory ---

TEST(ZylImageStackIfd0, OnlyAStackOnDirectoryZeroUsesIt) {
  for (uint32_t ifd : {0u, 3u}) {
    // The four directories are alike, so nothing but the index can tell them apart.
    std::vector<TiffDirectory> dirs(4, Tiled(64, 32, 16, 16));
    Fixture f = OpenTiff(dirs, ifd, 64, 32);
    ASSERT_NE(f.image, nullptr);
    f.image->Dimensions();
    EXPECT_EQ(f.image->DbgDoesNotUseIFD0(), ifd != 0);
    TIFF* tif = f.image->TiffFilePtr();
    ASSERT_NE(tif, nullptr);
    // TiffFilePtr() must leave the file on the stack's own directory, so for a stack in directory
    // 3 it may not stay at the first one, where libtiff starts after opening.
    EXPECT_EQ(TIFFCurrentDirectory(tif), ifd);
  }
}

}  // namespace
