// Tile requests longer than the usual few channel IDs and axis records.
#include <gtest/gtest.h>

#include <vector>

#include "FakeFormat.h"
#include "PluginHost.h"
#include "ResultCodes.h"

TEST(GetNextImage, ALongChannelListWithRepeatsMatchesLikeAShortOne) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 width=512 height=256 channels=3 levels=2x1\n");
  void* area = file.Area(0, 0, 0);
  // Fetching the channel 0 tile first gives both walks the same starting point, since GetNextImage
  // goes on from the tile last fetched in the area.
  const auto walk = [&](std::vector<const wchar_t*> ids) {
    EXPECT_NE(file.Tile(area, L"0"), nullptr);
    std::vector<void*> tiles;
    void* tile = nullptr;
    while (p.GetNextImage(area, ids.data(), static_cast<int32_t>(ids.size()), nullptr, 0, &tile) == AcResult::Success)

      tiles.push_back(tile);
    return tiles;
  };
  std::vector<const wchar_t*> many(40, L"2");
  many.push_back(L"0");
  const std::vector<void*> expected = walk({L"0", L"2"});
  // Two tile places with channels 0 and 2 make four tiles; less the one the walk starts from,
  // three are left.
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(walk(many), expected);
  // A bad ID far down the list is still refused.
  many.push_back(L"7");
  void* tile = nullptr;
  EXPECT_EQ(p.GetNextImage(area, many.data(), static_cast<int32_t>(many.size()), nullptr, 0, &tile),
            AcResult::InvalidParameter);
}

// Three records for the same Z axis are not an error: the last one, 2, decides. Comparing handles
// shows that the very same tile comes back as for the single record.
TEST(GetImage, ALaterAxisRecordReplacesAnEarlierOne) {
  FakeDoc file("image id=0 width=512 height=256 channels=2 z=3 levels=2x1\n");
  void* area = file.Area(0, 0, 0);
  void* direct = file.Tile(area, L"1", {Axis(AC_AT_Z, 2)});
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(file.Tile(area, L"1", {Axis(AC_AT_Z, 0), Axis(AC_AT_Z, 1), Axis(AC_AT_Z, 2)}), direct);
}
