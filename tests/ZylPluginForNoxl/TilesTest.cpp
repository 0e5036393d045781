// Finding tiles through an area and reading them.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "CommonUtil/TextHelpers.h"
#include "FakeFormat.h"
#include "PluginHost.h"
#include "ResultCodes.h"

namespace {
// Two channels, 3 Z planes, 2 time points, 2 x 2 tiles of 256 x 256.
const char* const kStack = "image id=0 width=512 height=512 channels=2 z=3 t=2 levels=2x2\n";

// Asks twice: a null buffer of size 0 yields the number of records, then a buffer of that length
// is filled. The checks are EXPECT because an ASSERT can't be used in a function that returns a
// value.
std::vector<tagAC_AXIS_INFO> AxesOf(void* tile) {
  int32_t count = -1;
  EXPECT_EQ(FakePlugin().GetImageAxis(tile, nullptr, 0, &count), AcResult::Success);
  std::vector<tagAC_AXIS_INFO> axes(static_cast<size_t>(count));
  EXPECT_EQ(FakePlugin().GetImageAxis(tile, axes.data(), count, &count), AcResult::Success);
  return axes;
}

// The size reported by the first call counts the terminating null, so an ID of one digit needs 2
// characters.
std::wstring ChannelOf(void* tile) {
  int32_t size = 0;
  EXPECT_EQ(FakePlugin().GetImageChannelId(tile, nullptr, 0, &size), AcResult::Success);
  // Filled with '#' so that characters the second call leaves unwritten show up in the comparison.
  std::wstring text(static_cast<size_t>(size), L'#');
  EXPECT_EQ(FakePlugin().GetImageChannelId(tile, &text[0], size, &size), AcResult::Success);
  // Going through c_str() ends the result at the terminator. Returned as it is, the string would
  // keep the null as a character and never equal L"1".
  return text.c_str();
}

// Returns the bytes of a rectangle of the tile. The default rectangle, all zeros, stands for the
// whole tile.
std::string Body(void* tile, tagAC_RECT rect = {}) {
  uint64_t size = 0;
  EXPECT_EQ(FakePlugin().GetImageBody(tile, &rect, nullptr, 0, &size), AcResult::Success);
  std::string bytes(size, '\0');
  EXPECT_EQ(FakePlugin().GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&bytes[0]), size, &size),
            AcResult::Success);
  return bytes;
}
}  // namespace

TEST(GetImage, FindsTheTileOfOneFrameAndKeepsItsHandle) {
  FakeDoc file(kStack);
  // In the 2 x 2 grid, area 3 is the last cell, column 1 and row 1, hence the origin of 256, 256
  // expected below.
  void* area = file.Area(0, 0, 3);
  const std::vector<tagAC_AXIS_INFO> axes = {Axis(AC_AT_Z, 2), Axis(AC_AT_TIME, 1)};
  void* tile = file.Tile(area, L"1", axes);
  ASSERT_NE(tile, nullptr);
  // The same request must give the same pointer, not merely an equal tile: a host may compare
  // handles.
  EXPECT_EQ(file.Tile(area, L"1", axes), tile);
  EXPECT_EQ(ChannelOf(tile), L"1");
  const std::vector<tagAC_AXIS_INFO> found = AxesOf(tile);
  // Z and time come back as axis records, in that order. The channel is not among them and is read
  // by its own call.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].type, AC_AT_Z);
  EXPECT_EQ(found[0].number, 2);
  EXPECT_EQ(found[1].type, AC_AT_TIME);
  EXPECT_EQ(found[1].number, 1);
  tagAC_RECT rect{};
  ASSERT_EQ(FakePlugin().GetImageSize(tile, &rect), AcResult::Success);
  EXPECT_EQ(rect.x, 256u);
  EXPECT_EQ(rect.y, 256u);
  EXPECT_EQ(rect.width, 256u);
  EXPECT_EQ(rect.height, 256u);
}

TEST(GetImage, TheLastRecordForAnAxisDecides) {
  FakeDoc file(kStack);
  void* area = file.Area(0, 0, 0);
  // Z is given twice, first 0 and then 2, with time between them. The later record replaces the
  // earlier one, so the tile found is that of Z 2.
  void* tile = file.Tile(area, L"0", {Axis(AC_AT_Z, 0), Axis(AC_AT_TIME, 0), Axis(AC_AT_Z, 2)});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(AxesOf(tile)[0].number, 2);
}

TEST(GetImage, RefusesChannelIdsThatAreNotPlainDecimalOrOutOfRange) {
  FakeDoc file(kStack);
  void* area = file.Area(0, 0, 0);
  const tagAC_AXIS_INFO axes[] = {Axis(AC_AT_Z, 0), Axis(AC_AT_TIME, 0)};
  // Leading zeros, signs, blanks, prefixes, trailing letters and the empty string are refused, and
  // so is 4294967296, which is 2 to the power of 32 and one more than 32 unsigned bits can hold.
  for (const wchar_t* id : {L"01", L"+1", L" 1", L"0x1", L"1a", L"", L"4294967296"}) {
    HostLog log;
    // A marker that is no real handle: a refused channel ID must leave the caller's variable
    // untouched, neither set to null nor to a tile.
    void* tile = reinterpret_cast<void*>(0x99);
    EXPECT_EQ(FakePlugin().GetImage(area, id, const_cast<tagAC_AXIS_INFO*>(axes), 2, &tile), AcResult::InvalidParameter)
        << id;
    EXPECT_TRUE(log.Contains(L"Channel ID '" + std::wstring(id) + L"' cannot be converted to integer!")) << id;
    EXPECT_EQ(tile, reinterpret_cast<void*>(0x99));
  }
  HostLog log;
  void* tile = nullptr;
  // Refused before any request of the level passed, and after one did (the
  // level then knows the channels that pass, and asks the axis no more).
  for (const wchar_t* passed : {L"", L"1"}) {
    if (*passed != L'\0') {
      ASSERT_NE(file.Tile(area, passed, {Axis(AC_AT_Z, 0), Axis(AC_AT_TIME, 0)}), nullptr);
    }
    // Without this, the message logged in the first round would satisfy the check in the second.
    log.Clear();
    // "2" is well-formed, but two channels allow only 0 and 1, so the range message is expected
    // instead of the conversion one.
    EXPECT_EQ(FakePlugin().GetImage(area, L"2", const_cast<tagAC_AXIS_INFO*>(axes), 2, &tile),
              AcResult::InvalidParameter);
    EXPECT_TRUE(log.Contains(L"Channel ID lies outside the acceptable range!")) << passed;
  }
  EXPECT_EQ(FakePlugin().GetImage(area, nullptr, const_cast<tagAC_AXIS_INFO*>(axes), 2, &tile),
            AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: channel ID cannot be NULL!"));
}

TEST(GetImage, ChecksEveryAxisRecord) {
  // The image has no time axis and Z runs from 0 to 2. The cases depend on both.
  FakeDoc file("image id=0 channels=2 z=3\n");
  void* area = file.Area(0, 0, 0);
  struct Case {
    tagAC_AXIS_INFO axis;
    int32_t result;
    // Null when the case checks the result alone.
    const wchar_t* message;
  };
  // The records fail for different reasons: an unknown type, a time index other than 0 on an image
  // without time, Z below 0, and Z 3 where 2 is the last. The largest value of 32 unsigned bits is
  // answered as an internal failure, not as a bad parameter.
  const Case cases[] = {
      {Axis(static_cast<tagAC_AxisType>(3), 0), AcResult::InvalidParameter,
       L"ztlCoords: Unrecognized Noxl dimension type 3!"},
      {Axis(AC_AT_TIME, 1), AcResult::InvalidParameter,
       L"ztlCoords: Noxl dimension type T invalid for this Noxl Group!"},
      {Axis(AC_AT_Z, -1), AcResult::InvalidParameter,
       L"ztlCoords: Negative coordinate index '-1' for Noxl dimension type 1!"},
      {Axis(AC_AT_Z, 3), AcResult::InvalidParameter,
       L"ztlCoords: Invalid coordinate index '3' for Noxl dimension type 1!"},
      {Axis(AC_AT_Z, 4294967295ll), AcResult::InternalFailure, nullptr},
  };
  for (const Case& c : cases) {
    HostLog log;
    void* tile = nullptr;
    // A copy, because the case is const and GetImage takes a pointer to records that are not.
    tagAC_AXIS_INFO axis = c.axis;
    EXPECT_EQ(FakePlugin().GetImage(area, L"0", &axis, 1, &tile), c.result) << axis.number;
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << axis.number;
    }
  }
  // An axis the image lacks is tolerated at index 0.
  EXPECT_NE(file.Tile(area, L"1", {Axis(AC_AT_TIME, 0), Axis(AC_AT_Z, 1)}), nullptr);
}

TEST(GetImage, NullArgumentsAndTheCountOfAxisRecords) {
  FakeDoc file("image id=0 channels=1\n");
  void* area = file.Area(0, 0, 0);
  void* tile = nullptr;
  // No records at all is a valid request for an image without axes. A null pointer is refused only
  // once the count is not 0.
  EXPECT_EQ(FakePlugin().GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
  EXPECT_NE(tile, nullptr);
  HostLog log;
  EXPECT_EQ(FakePlugin().GetImage(area, L"0", nullptr, 1, &tile), AcResult::InvalidParameter);
  EXPECT_EQ(FakePlugin().GetImage(area, L"0", nullptr, -1, &tile), AcResult::InvalidParameter);
  EXPECT_EQ(FakePlugin().GetImage(nullptr, L"0", nullptr, 0, &tile), AcResult::InvalidParameter);
  EXPECT_EQ(FakePlugin().GetImage(area, L"0", nullptr, 0, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hMultiDimTile or ztlCoordIndexes or phDeepZoomTile are NULL"));
}

TEST(GetImage, AFrameWithoutATileHereIsSuccessWithANullHandle) {
  FakeDoc file("image id=0 channels=2 levels=2x1 missingTiles=1 omit=0.1.0.0.1.0.0\n");
  void* area = file.Area(0, 0, 1);
  void* first = file.Tile(area, L"0");
  ASSERT_NE(first, nullptr);
  // Starts as something other than null, so that the null expected below must have been written by
  // the call.
  void* tile = reinterpret_cast<void*>(0x99);
  EXPECT_EQ(FakePlugin().GetImage(area, L"1", nullptr, 0, &tile), AcResult::Success);
  EXPECT_EQ(tile, nullptr);
  // The current tile stays: the walk goes on from channel 0's tile to the
  // next stored one, channel 1's tile at column 0.
  const wchar_t* both[] = {L"0", L"1"};
  ASSERT_EQ(FakePlugin().GetNextImage(area, both, 2, nullptr, 0, &tile), AcResult::Success);
  EXPECT_EQ(ChannelOf(tile), L"1");
}

// A frame whose tiles cannot be had is a failure of its kind, never success
// with a null tile, and the same on every request: the failed build is
// kept, and what the tile-count check refused is not handed out later.
TEST(GetImage, AFrameWhoseTilesCannotBeHadAnswersItsKindOnEveryCall) {
  // In the last case a frame should have 2 + 1 = 3 tiles over its two levels. Two of channel 1's
  // are omitted, which leaves 1 tile for 2 levels.
  const struct {
    const char* name;
    // A std::string because the errno values are put into the text at run time.
    std::string description;
    const wchar_t* channel;
    int32_t result;
  } cases[] = {
      {"hook fails with ENOEXEC", "image id=0 fail=DeepZoomTiles_init:" + std::to_string(ENOEXEC) + "\n", L"0",
       AcResult::MetadataMissing},
      {"hook fails with EIO", "image id=0 fail=DeepZoomTiles_init:" + std::to_string(EIO) + "\n", L"0",
       AcResult::InternalFailure},
      {"fewer tiles than levels",
       "image id=0 channels=2 levels=2x1,1x1 missingTiles=1 omit=0.1.0.0.0.0.0/0.1.0.0.1.0.0\n", L"1",
       AcResult::InternalFailure},

  };
  for (const auto& c : cases) {
    // Each case opens its own document, so a failure kept by one cannot answer for another.
    FakeDoc file(c.description);
    void* area = file.Area(0, 0, 0);
    for (int call = 0; call < 3; ++call) {
      void* tile = nullptr;
      EXPECT_EQ(FakePlugin().GetImage(area, c.channel, nullptr, 0, &tile), c.result) << c.name << " call " << call;
      EXPECT_EQ(tile, nullptr) << c.name;
    }
  }
}

TEST(GetNextImage, WalksTheLevelInStoredOrderThenEnds) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 width=512 height=256 channels=2 z=2 levels=2x1,1x1\n");
  void* area = file.Area(0, 0, 0);
  const wchar_t* both[] = {L"0", L"1"};
  void* tile = reinterpret_cast<void*>(0x99);
  // The walk needs a starting point, which a successful GetImage on the area sets. Before that the
  // call has its own result code and writes null over the marker.
  EXPECT_EQ(p.GetNextImage(area, both, 2, nullptr, 0, &tile), AcResult::NoCurrentTile) << "no current tile yet";
  EXPECT_EQ(tile, nullptr);
  ASSERT_NE(file.Tile(area, L"0", {Axis(AC_AT_Z, 0)}), nullptr);
  // Stored order: frame by frame (Z, then C), column by column inside.
  std::vector<std::pair<int64_t, std::wstring>> walk;
  int32_t result = 0;
  while ((result = p.GetNextImage(area, both, 2, nullptr, 0, &tile)) == AcResult::Success) {
    walk.emplace_back(AxesOf(tile)[0].number, ChannelOf(tile));
    // Stops a walk that never ends; only 7 tiles are due.
    ASSERT_LT(walk.size(), 20u);
  }
  // Reaching the end also forgets the current tile, so the call after it, at the end of this test,
  // answers NoCurrentTile and not NoFurtherTile again.
  EXPECT_EQ(result, AcResult::NoFurtherTile);
  EXPECT_EQ(tile, nullptr);
  // Level 0 holds 2 Z x 2 channels x 2 columns = 8 tiles. The walk starts after the tile GetImage
  // found, so 7 remain, the first being column 1 of Z 0, channel 0. The tiles of level 1 do not
  // appear.
  const std::vector<std::pair<int64_t, std::wstring>> expected = {{0, L"0"}, {0, L"1"}, {0, L"1"}, {1, L"0"},
                                                                  {1, L"0"}, {1, L"1"}, {1, L"1"}};
  EXPECT_EQ(walk, expected);
  EXPECT_EQ(p.GetNextImage(area, both, 2, nullptr, 0, &tile), AcResult::NoCurrentTile);
}

TEST(GetNextImage, MatchesTheGivenAxesAndChannelsOnly) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 width=512 height=256 channels=2 z=2 levels=2x1\n");
  void* area = file.Area(0, 0, 0);
  void* otherArea = file.Area(0, 0, 1);
  // The starting tile belongs to channel 0 although the walk asks for channel 1: the current tile
  // only marks the position and need not match the filter.
  ASSERT_NE(file.Tile(area, L"0", {Axis(AC_AT_Z, 0)}), nullptr);
  // Starts at Z 1. By the time this area is walked, the other area's walk has ended and lost its
  // place, so a shared current tile would give NoCurrentTile there.
  void* otherCurrent = file.Tile(otherArea, L"0", {Axis(AC_AT_Z, 1)});
  const wchar_t* one[] = {L"1"};
  tagAC_AXIS_INFO z0 = Axis(AC_AT_Z, 0);
  void* tile = nullptr;
  int count = 0;
  while (p.GetNextImage(area, one, 1, &z0, 1, &tile) == AcResult::Success) {
    EXPECT_EQ(ChannelOf(tile), L"1");
    EXPECT_EQ(AxesOf(tile)[0].number, 0);
    ++count;
  }
  EXPECT_EQ(count, 2) << "both positions of channel 1 at Z 0";
  // Another area keeps its own current tile.
  EXPECT_EQ(p.GetNextImage(otherArea, one, 1, nullptr, 0, &tile), AcResult::Success);
  EXPECT_NE(tile, otherCurrent);
}

TEST(GetNextImage, ArgumentChecks) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 channels=2\n");
  // No tile is requested on this area, so results other than NoCurrentTile show that the arguments
  // are checked before the current tile.
  void* area = file.Area(0, 0, 0);
  const wchar_t* ids[] = {L"0"};
  void* tile = nullptr;
  HostLog log;
  EXPECT_EQ(p.GetNextImage(area, nullptr, 1, nullptr, 0, &tile), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetNextImage(area, ids, -1, nullptr, 0, &tile), AcResult::InvalidParameter);
  // These two refusals log nothing, unlike the null checks of GetImage.
  EXPECT_EQ(log.Size(), 0u);
  EXPECT_EQ(p.GetNextImage(area, ids, 0, nullptr, 0, &tile), AcResult::InternalFailure);
  // One bad ID refuses the whole list, even after a good one.
  const wchar_t* bad[] = {L"0", L"01"};
  EXPECT_EQ(p.GetNextImage(area, bad, 2, nullptr, 0, &tile), AcResult::InvalidParameter);
}

TEST(ImageBody, WholeTileInTwoCalls) {
  FakeDoc file("image id=0 channels=1 compression=1\n");
  void* tile = file.Tile(file.Area(0, 0, 3), L"0");
  fake::ImagePlan plan;
  // Must agree with the compression in the description, as the expected bytes are computed from
  // this plan. A JPEG tile is handed out as stored, not decoded.
  plan.compression = PixelFrameCompressionType::JPEG;
  const std::string stored = fake::StoredBytes(plan, fake::TileKey{0, 0, 0, 0, 1, 1, 0});
  EXPECT_EQ(Body(tile), stored);
  // The whole tile named by its size is the whole tile too.
  EXPECT_EQ(Body(tile, tagAC_RECT{0, 0, 256, 256}), stored);
  // One byte short: the size, nothing copied.
  std::string buffer(stored.size(), '#');
  tagAC_RECT whole{};
  uint64_t size = 0;
  // A buffer that is too small still answers Success. The caller learns of it only by comparing
  // the size reported with its own.
  EXPECT_EQ(FakePlugin().GetImageBody(tile, &whole, reinterpret_cast<uint8_t*>(&buffer[0]), stored.size() - 1, &size),
            AcResult::Success);
  EXPECT_EQ(size, stored.size());
  EXPECT_EQ(buffer, std::string(stored.size(), '#'));
}

TEST(ImageBody, RectanglesAreCheckedBeforeAnythingIsRead) {
  FakeDoc file("image id=0 channels=2 compression=1 z=1\nimage id=1 channels=1\n");
  void* jpeg = file.Tile(file.Area(0, 0, 0), L"0");
  void* raw = file.Tile(file.Area(1, 0, 0), L"0");
  struct Case {
    void* tile;
    tagAC_RECT rect;
    const wchar_t* message;
  };
  // Zeros mean the whole tile only when all four values are 0, so {5, 0, 0, 0} is refused. {255,
  // 0, 2, 1} starts inside but ends at 255 + 2 = 257, beyond the width of 256.
  const Case cases[] = {
      {jpeg, {0, 0, 255, 256}, L"For non-raw formats, we do not support returning part of a deepzoom tile!"},
      {jpeg, {5, 0, 0, 0}, L"Error: height or width is 0, but remaining parameters are not all 0"},
      {raw, {0, 0, 257, 1}, L"Error: The rectangle specified does not lie entirely within the tile!"},
      {raw, {255, 0, 2, 1}, L"Error: The rectangle specified does not lie entirely within the tile!"},
      {raw, {4294967295ull, 0, 1, 1}, L"Error: we don't expect a tile's x, y, width or height specification"},
      {raw, {0, 0, 1, 1ull << 40}, L"Error: we don't expect a tile's x, y, width or height specification"},
  };
  for (const Case& c : cases) {
    HostLog log;
    // Must still be 77 afterwards: a refused rectangle reports no size.
    uint64_t size = 77;
    tagAC_RECT rect = c.rect;
    EXPECT_EQ(FakePlugin().GetImageBody(c.tile, &rect, nullptr, 0, &size), AcResult::InvalidParameter)
        << rect.x << "," << rect.width;
    EXPECT_TRUE(log.Contains(c.message)) << rect.x << "," << rect.width;
    EXPECT_EQ(size, 77u);
  }
  uint64_t size = 0;
  tagAC_RECT whole{};
  EXPECT_EQ(FakePlugin().GetImageBody(raw, &whole, nullptr, 0xFFFFFFFFull, &size), AcResult::InternalFailure);
  HostLog log;
  // The whole tile is asked for with a zeroed rectangle, not with a null pointer.
  EXPECT_EQ(FakePlugin().GetImageBody(raw, nullptr, nullptr, 0, &size), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hDeepZoomTile or pRect or sizeFilledOrNeeded are NULL!"));
}

TEST(ImageBody, ARectangleOfARawTileIsItsRowsOneAfterAnother) {
  FakeDoc file("image id=0 channels=1\n");
  void* tile = file.Tile(file.Area(0, 0, 0), L"0");
  const std::string stored = fake::StoredBytes(fake::ImagePlan{}, fake::TileKey{});
  const std::string part = Body(tile, tagAC_RECT{2, 3, 4, 5});
  // One byte per pixel, so 4 x 5 = 20 bytes. ASSERT, because substr below throws when it starts
  // past the end.
  ASSERT_EQ(part.size(), 20u);
  // Rows are packed without gaps in the answer but lie 256 bytes apart in the tile: row 0 comes
  // from offset 3 * 256 + 2 = 770.
  for (size_t row = 0; row < 5; ++row)
    EXPECT_EQ(part.substr(row * 4, 4), stored.substr((3 + row) * 256 + 2, 4)) << row;
}

TEST(TileCalls, BufferProtocolsAndNullChecks) {
  Plugin& p = FakePlugin();
  // Thirteen channels make "12" a valid ID, whose two digits and terminator need 3 characters, one
  // more than the first buffer offers.
  FakeDoc file("image id=0 channels=13 z=2 t=2\n");
  void* tile = file.Tile(file.Area(0, 0, 0), L"12", {Axis(AC_AT_Z, 1), Axis(AC_AT_TIME, 0)});
  int32_t size = 0;
  wchar_t text[3] = {L'#', L'#', L'#'};
  EXPECT_EQ(p.GetImageChannelId(tile, text, 2, &size), AcResult::Success);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(text[0], L'#');
  EXPECT_EQ(p.GetImageChannelId(tile, text, 3, &size), AcResult::Success);
  EXPECT_STREQ(text, L"12");
  // Values the tile does not have, so that any copying into the short buffer would be seen.
  tagAC_AXIS_INFO axes[2] = {Axis(AC_AT_LAMBDA, 9), Axis(AC_AT_LAMBDA, 9)};
  int32_t count = 0;
  EXPECT_EQ(p.GetImageAxis(tile, axes, 1, &count), AcResult::Success);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(axes[0].number, 9) << "too small: nothing copied";
  HostLog log;
  EXPECT_EQ(p.GetImageAxis(tile, axes, 2, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hDeepZoomTile or filledOrNeededNumOfEles are NULL!"));
  EXPECT_EQ(p.GetImageChannelId(nullptr, text, 3, &size), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hDeepZoomTile or channelIdSize are NULL!"));
  EXPECT_EQ(p.GetImageSize(tile, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"One of the parameters hImage or pRect, are NULL!"));
  // A tile without axes is no error: the count, still 2 from above, must become 0.
  FakeDoc flat("image id=0 channels=1\n");
  EXPECT_EQ(p.GetImageAxis(flat.Tile(flat.Area(0, 0, 0), L"0"), nullptr, 0, &count), AcResult::Success);
  EXPECT_EQ(count, 0);
}
