/*
 * Exercises how tiles hand out their pixels and where they say they lie, against a fake document
 * built from an image plan that sets size, tile size, levels and compression. A test fetches a
 * tile by key, or constructs one directly where the lookup would get in the way, and then calls
 * PixelBuf or Coords on it. Hooks are made to fail by name through the image's failing map, and
 * such failures come back as false or an empty map with errno set. Broken preconditions raise
 * assertions instead, told apart by source name and number.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "FakeFormat.h"

namespace {

fake::Tile& TileAt(fake::Document& doc, const fake::TileKey& key) {
  // The last three numbers of a key are column, row and level, and the second is the channel. A
  // missing tile throws, because a reference has to be returned and the tests use it at once.
  fake::Tile* tile = fake::FindTile(doc.FakeImage(0), key);
  if (tile == nullptr)
    throw std::runtime_error("no such tile");
  return *tile;
}

fake::ImagePlan Raw512() {
  // The plan keeps its default compression. The tests below count one byte per pixel, so a full
  // tile row is 512 bytes.
  fake::ImagePlan plan;
  plan.width = plan.height = 1024;
  plan.tileWidth = plan.tileHeight = 512;
  return plan;
}

TEST(PixelRect, FieldsMustStayBelow32BitsAllOnes) {
  // 4294967294 is 0xFFFFFFFE, the largest value a field accepts; one more is all ones and is
  // refused.
  CPixelRect rect(4294967294u, 1, 2, 3);
  EXPECT_EQ(rect.X(), 4294967294u);
  // Each entry spoils one field and names the assertion its getter raises. The array is built
  // outside the expectation, so the constructor itself has to accept these values. 0x100000000
  // must not be cut down to 0 on the way in.
  const std::pair<CPixelRect, int> bad[] = {{CPixelRect(0xFFFFFFFFu, 0, 0, 0), 20},
                                            {CPixelRect(0, 0x100000000ull, 0, 0), 26},
                                            {CPixelRect(0, 0, 0xFFFFFFFFu, 0), 32},
                                            {CPixelRect(0, 0, 0, ~0ull), 38}};
  for (const auto& b : bad) {
    const CPixelRect& r = b.first;
    // The comma expression reads the getters from left to right, so the number that comes back
    // shows which field was refused.
    EXPECT_RAISES_ASSERTION((r.X(), r.Y(), r.Width(), r.Height()), "PixelRect", b.second);
  }
  static_assert(sizeof(CPixelRect) == sizeof(tagAC_RECT), "copied to and from the interface's rectangle");
}

TEST(DeepZoomTile, WholeTileForEveryCompression) {
  for (auto compression : {PixelFrameCompressionType::RAW, PixelFrameCompressionType::JPEG}) {
    fake::ImagePlan plan;
    plan.compression = compression;
    fake::Document doc({plan});
    fake::Tile& tile = TileAt(doc, {0, 0, 0, 0, 1, 0, 0});
    fake::LogCapture log;
    // A null start with size 0 is a question for the size only; PixelBuf answers by setting
    // probe.size, and the second call then fills a buffer of that size.
    CArrayStartAndSize<unsigned char> probe(nullptr, 0);
    ASSERT_TRUE(tile.PixelBuf(probe));
    const std::string expected = fake::StoredBytes(plan, tile.Key());
    EXPECT_EQ(probe.size, expected.size());
    std::vector<unsigned char> bytes(probe.size);
    CArrayStartAndSize<unsigned char> buf(bytes.data(), probe.size);
    ASSERT_TRUE(tile.PixelBuf(buf));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // This is accepted for JPEG too, since a rectangle equal to the tile needs no cutting of
    // compressed data.
    CPixelRect exact(0, 0, 256, 256);
    EXPECT_TRUE(tile.PixelBuf(buf, exact)) << "the rectangle of the whole tile is the whole tile";
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST(DeepZoomTile, PartialRectangleOfACompressedTileIsRefusedBeforeTheReader) {
  fake::ImagePlan plan;
  plan.compression = PixelFrameCompressionType::JPEG;
  fake::Document doc({plan});
  fake::Tile& tile = TileAt(doc, {});
  fake::LogCapture log;
  CArrayStartAndSize<unsigned char> buf(nullptr, 0);
  CPixelRect one(0, 0, 1, 1);
  errno = 0;
  EXPECT_FALSE(tile.PixelBuf(buf, one));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(log.Contains(L"Error: partial tile cannot be read for non-RAW formats!"));
  // The refusal has to come before any read, so the count of reads stays at zero.
  EXPECT_EQ(tile.validatedReads, 0);
}

TEST(DeepZoomTile, RectangleOfARawTileMustLieInside) {
  fake::Document doc({Raw512()});
  fake::Tile& tile = TileAt(doc, {});
  CArrayStartAndSize<unsigned char> buf(nullptr, 0);
  // 500 + 12 = 512 ends exactly on the right edge and is allowed.
  CPixelRect edge(500, 0, 12, 512);
  EXPECT_TRUE(tile.PixelBuf(buf, edge));
  EXPECT_EQ(buf.size, 12u * 512u);
  // 500 + 13 = 513 is one column too far. The rectangle below fails the same way downwards, with 1
  // + 512 = 513 rows.
  CPixelRect wide(500, 0, 13, 512);
  EXPECT_RAISES_ASSERTION(tile.PixelBuf(buf, wide), "DeepZoomTile", 62);
  CPixelRect low(0, 1, 512, 512);
  EXPECT_RAISES_ASSERTION(tile.PixelBuf(buf, low), "DeepZoomTile", 63);
  // An empty rectangle lies inside the tile, yet it is refused by an assertion of its own.
  CPixelRect zeroWidth(0, 3, 0, 0);
  EXPECT_RAISES_ASSERTION(tile.PixelBuf(buf, zeroWidth), "DeepZoomTile", 69);
}

TEST(DeepZoomTile, RectangleOfARawTileReadsThoseRows) {
  fake::Document doc({Raw512()});
  fake::Tile& tile = TileAt(doc, {0, 0, 0, 0, 1, 1, 0});
  const std::string stored = fake::StoredBytes(Raw512(), tile.Key());
  std::vector<unsigned char> bytes(6);
  CArrayStartAndSize<unsigned char> buf(bytes.data(), 6);
  CPixelRect rect(10, 20, 3, 2);
  ASSERT_TRUE(tile.PixelBuf(buf, rect));
  EXPECT_EQ(buf.size, 6u);
  // The rectangle starts at row 20, column 10, which is stored byte 20 * 512 + 10 = 10250.
  EXPECT_EQ(bytes[0], static_cast<unsigned char>(stored[20 * 512 + 10]));
  // The result is packed without gaps, three bytes per row, so byte 5 is the second row's third
  // pixel: 21 * 512 + 12 = 10764.
  EXPECT_EQ(bytes[5], static_cast<unsigned char>(stored[21 * 512 + 12]));
}

// A tile size that can no longer be had after the tile was made (a level
// has no grid, and so no tiles, while it cannot be had at first).
TEST(DeepZoomTile, UnknownTileSizeRefusesEveryPartialRectangle) {
  fake::ImagePlan plan;
  plan.levels = {{1, 1}};
  plan.bytes = [](const fake::TileKey&) { return std::string(16, 'x'); };
  fake::Document doc({plan});
  fake::Tile& tile = TileAt(doc, {});
  // The failure is switched on only after the tile has been fetched; from here on the width cannot
  // be had.
  doc.FakeImage(0).failing["DeepZoomTilePixelWidth_init"] = ENOEXEC;
  CArrayStartAndSize<unsigned char> buf(nullptr, 0);
  // Far wider than any tile here would be, but with no known size there is nothing to compare it
  // with, so the answer is false with the hook's errno and not an assertion.
  CPixelRect rect(0, 0, 1000000, 1);
  errno = 0;
  EXPECT_FALSE(tile.PixelBuf(buf, rect));
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_TRUE(tile.PixelBuf(buf)) << "the whole tile needs no size";
  EXPECT_EQ(buf.size, 16u);
  // Nor has it a place: the first cell is placed in tile steps as any other.
  errno = 0;
  EXPECT_TRUE(tile.Coords().empty());
  EXPECT_EQ(errno, ENOEXEC);
  CPixelRect place;
  EXPECT_FALSE(tile.PixelRect(place));
}

TEST(DeepZoomTile, ReaderFailurePassesThrough) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Tile& tile = TileAt(doc, {});
  doc.FakeImage(0).failing["PixelBuf_rValidated"] = ENOENT;
  CArrayStartAndSize<unsigned char> buf(nullptr, 0);
  EXPECT_FALSE(tile.PixelBuf(buf));
  EXPECT_EQ(errno, ENOENT);
}

TEST(DeepZoomTile, PositionInLevelZeroTileSteps) {
  fake::ImagePlan plan;
  plan.width = plan.height = 1024;
  // Two levels of 256 pixel tiles: 4 by 4 covers 1024 pixels, 2 by 2 covers the same image at half
  // the size.
  plan.levels = {{4, 4}, {2, 2}};
  plan.channels = 2;
  fake::Document doc({plan});
  for (unsigned int level : {0u, 1u}) {
    fake::Tile& tile = TileAt(doc, {0, 1, 0, 0, 2 - level, 1, level});
    CCoordMap& coords = tile.Coords();
    // X counts tile steps without scaling by the zoom factor: column 2 of level 0 gives 512, and
    // column 1 of level 1 gives 256.
    EXPECT_EQ(coords.at(DimensionType::X)->Index(), (2 - level) * 256u);
    EXPECT_EQ(coords.at(DimensionType::Y)->Index(), 256u);
    EXPECT_EQ(coords.at(DimensionType::P)->Index(), level);
    EXPECT_EQ(coords.at(DimensionType::C)->Index(), 1u);
    EXPECT_EQ(tile.Channel(), doc.FakeImage(0).Channels().at(1));
    EXPECT_EQ(tile.PixelWidth(), 256u);
    EXPECT_EQ(tile.ZoomoutFactor(), level == 0 ? 1.0 : 2.0);
  }
}

TEST(DeepZoomTile, PositionPastThe32BitPixelSpaceIsRefused) {
  fake::ImagePlan plan;
  plan.width = plan.height = 0xFFFFFF00u;
  plan.tileWidth = 0x60000000u;
  // Four columns make column 3 a legal one, so its refusal below can only come from the size of
  // the product.
  plan.levels = {{4, 1}};
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  // Constructed directly, without a lookup through the frame. 3 * 0x60000000 = 0x120000000 does
  // not fit in 32 bits.
  fake::Tile tile({0, 0, 0, 0, 3, 0, 0}, 0, *image.DeepZoomPyramidLevels().at(0), static_cast<fake::Frame&>(frame),
                  image);
  errno = 0;
  EXPECT_TRUE(tile.Coords().empty());
  EXPECT_EQ(errno, ENOEXEC);
  fake::Tile inside({0, 0, 0, 0, 2, 0, 0}, 0, *image.DeepZoomPyramidLevels().at(0), static_cast<fake::Frame&>(frame),
                    image);
  // 2 * 0x60000000 = 0xC0000000 still fits, so the neighbouring column has a position.
  EXPECT_EQ(inside.Coords().at(DimensionType::X)->Index(), 0xC0000000u);
}

TEST(DeepZoomTile, RowOutsideTheLevelRaises) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  CFrame& frame = *image.Frames().begin()->second;
  // The constructor accepts row 2 unchecked; the row is compared with the level only when Coords
  // is asked. Being outside the grid raises, whereas a position that is too large only sets errno.
  fake::Tile tile({0, 0, 0, 0, 0, 2, 0}, 0, *image.DeepZoomPyramidLevels().at(0), static_cast<fake::Frame&>(frame),
                  image);
  EXPECT_RAISES_ASSERTION(tile.Coords(), "DeepZoomTile", 6);
}

}  // namespace
