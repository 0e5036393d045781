// Frame volumes mapped to frame indexes, frames of stacks held in the
// document's TIFF directories and their tiles in order on disk.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CommonImageAccess/Frame.h"
#include "InternalErrorText.h"
#include "ZylFramesTestSupport.h"
#include "ZylLoader/ZylFormat.h"
#include "ZylLoader/ZylFrame.h"

namespace {

using namespace zylframes;
using testsupport::InternalErrorText;

// Builds small documents in memory, opens them and checks how the loader ties frame volumes, frame
// indexes and TIFF directories together. Each test describes a Stack, turns it into a Document
// with StackDocument, opens it with OpenStack and takes the stack out with Image, which gives null
// when the document or stack is missing; hence the null assertion before the image is used. The
// map tests compare positions in the stored list of frame volumes, while the directory tests
// follow NextFrameOnDisk and NextTileOnDisk and compare tile bytes with the patterns written. A
// raised error is read as text through InternalErrorText, where an empty text means that nothing
// was raised.
struct MapCase {
  const char* name;
  std::vector<char> kinds;  // 'Z', 'T', 'C' with their counts below
  std::vector<uint32_t> counts;
  unsigned frames;
  // For each index (z, c, t) the expected frame volume; empty: the build raises.
  std::vector<std::vector<unsigned>> expected;  // {z, c, t, volume}
};

// The number of frame volumes comes from c.frames and is not derived from the counts, so a case
// can describe a layout whose counts and volumes disagree. A kind other than 'Z' or 'T' becomes a
// channel axis, the one axis that is given its count here.
Stack KbtStack(const MapCase& c) {
  Stack stack;
  for (size_t i = 0; i < c.kinds.size(); ++i)
    stack.dimensions.push_back(c.kinds[i] == 'Z' ? ZAxis() : c.kinds[i] == 'T' ? TAxis() : CAxis(c.counts[i]));
  stack.counts = c.counts;
  for (unsigned f = 0; f < c.frames; ++f)
    stack.frames.push_back(KbtFrame(256, 256));
  return stack;
}

// With Z3 T2 the volume is z + 3 * t, so z 1, t 1 is volume 4. With Z3 C2 and six volumes it is z
// + 3 * c, so z 2, c 1 is volume 5. With three volumes the channel drops out, and both channels of
// a z share one volume.
TEST(ZylFrameVolumeMap, MapsIndexesToStoredVolumesFirstKindFastest) {
  const std::vector<MapCase> cases = {
      {"Z3 T2, six volumes",
       {'Z', 'T'},
       {3, 2},
       6,
       {{0, 0, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 2}, {0, 0, 1, 3}, {1, 0, 1, 4}, {2, 0, 1, 5}}},
      {"Z3 C2, three volumes: channels inside frames",
       {'Z', 'C'},
       {3, 2},
       3,
       {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 2}, {2, 1, 0, 2}}},
      {"Z3 C2, six volumes: C an ordinary axis",
       {'Z', 'C'},
       {3, 2},
       6,
       {{0, 0, 0, 0}, {2, 0, 0, 2}, {0, 1, 0, 3}, {2, 1, 0, 5}}},
      {"C2 alone, one volume", {'C'}, {2}, 1, {{0, 0, 0, 0}, {0, 1, 0, 0}}},
      {"no axis, one volume", {}, {}, 1, {{0, 0, 0, 0}}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    zyltest::Opened opened = OpenStack(StackDocument(KbtStack(c), {}));
    CZylMultiDimImage* image = Image(opened);
    ASSERT_NE(image, nullptr);
    image->Dimensions();
    const auto& volumes = *image->MetaData()->ImgFrames();
    auto& map = image->ZylMetaDataForImgFrames();
    for (const auto& e : c.expected) {
      // The index takes z, c, a third axis and then t. The third stays 0 because no case has an
      // axis of that kind.
      auto it = map.find(CFrameIdx(e[0], e[1], 0, e[2]));
      ASSERT_NE(it, map.end()) << e[0] << " " << e[1] << " " << e[2];
      // Comparing with the entry at the stored position catches swapped frames, which a check of
      // the map's size would miss.
      EXPECT_EQ(it->second, volumes[e[3]]);
    }
  }
}

// A layout fits when the volumes equal the product of the counts, or that product without a last
// C. Z3 C2 allows 6 or 3, so 4 fails; a C count of 0 does not make 4 fit either; no axis at all
// allows a single volume. C2 Z3 has the 3 volumes of its Z, but C comes first.
TEST(ZylFrameVolumeMap, UnsupportedOrMismatchedLayoutsRaiseAndLeaveNoPartialMap) {
  const std::vector<MapCase> cases = {
      {"C2 Z3, three volumes: channels inside frames with C not last", {'C', 'Z'}, {2, 3}, 3, {}},
      {"Z3 C2, four volumes", {'Z', 'C'}, {3, 2}, 4, {}},
      {"Z3 C0, four volumes", {'Z', 'C'}, {3, 0}, 4, {}},
      {"no axis, two volumes", {}, {}, 2, {}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    zyltest::Opened opened = OpenStack(StackDocument(KbtStack(c), {}));
    CZylMultiDimImage* image = Image(opened);
    ASSERT_NE(image, nullptr);
    // Dimensions() may raise for such a layout. Its text is dropped so that the test still reaches
    // the map, whose own error is what counts.
    InternalErrorText([&] { image->Dimensions(); });
    EXPECT_NE(InternalErrorText([&] { image->ZylMetaDataForImgFrames(); }), "");
    // A second request fails the same way rather than finding a partial map.
    EXPECT_NE(InternalErrorText([&] { image->ZylMetaDataForImgFrames(); }), "");
  }
}

// Three Z frames in directories 4, 2 and 7 of the document, each 32 x 24
// pixels in three strips of 8 rows.
struct DocumentHeld {
  // The position in this list is the z index, the value is the directory. They are out of order so
  // that frame order and disk order differ: z 0 is in directory 4, z 1 in directory 2.
  std::vector<uint32_t> ifds = {4, 2, 7};
  // Empty until Make() has run, then indexed by directory and by strip.
  std::vector<std::vector<std::string>> strips;  // by directory

  // Reads ifds when called, so a test that wants other directories must set them first. The Z
  // count follows the length of that list.
  Document Make() {
    Stack stack;
    stack.dimensions = {ZAxis()};
    stack.counts = {static_cast<uint32_t>(ifds.size())};
    for (uint32_t ifd : ifds)
      stack.frames.push_back(DocumentFrame(ifd, 32, 24));
    // Directories 0 to 7 exist, so an entry of ifds must stay below 8. Those without a frame are
    // filled as well, so a walk that strays into one yields a tile too many instead of failing to
    // read.
    std::vector<TiffDirectory> dirs(8);
    strips.assign(8, {});
    for (unsigned d = 0; d < dirs.size(); ++d) {
      dirs[d].width = 32;
      dirs[d].height = 24;
      dirs[d].rowsPerStrip = 8;
      // The seed d * 3 + s differs for each strip of the document: directory 2, strip 1 has 7,
      // directory 7, strip 2 has 23. Bytes from a wrong strip or directory are therefore noticed.
      for (unsigned s = 0; s < 3; ++s)
        strips[d].push_back(Pattern(32 * 8, d * 3 + s));
      dirs[d].blocks = strips[d];
    }
    return StackDocument(stack, dirs);
  }
};

// Reads a tile in two calls to PixelBuf: the first has no buffer and asks for the size, the second
// fills a buffer of that size. The string is then cut to the size the second call reports, in case
// that is smaller.
std::string Bytes(CDeepZoomTile& tile) {
  CArrayStartAndSize<unsigned char> probe{nullptr, 0};
  EXPECT_TRUE(tile.PixelBuf(probe));
  std::string bytes(probe.size, '\0');
  CArrayStartAndSize<unsigned char> buf{reinterpret_cast<unsigned char*>(&bytes[0]), probe.size};
  EXPECT_TRUE(tile.PixelBuf(buf));
  bytes.resize(buf.size);
  return bytes;
}

// The cast is to a reference, so a frame of another class throws std::bad_cast instead of giving a
// null pointer.
uint32_t IfdOf(CFrame& frame) { return dynamic_cast<CZylFrame&>(frame).MetaData().FrameTiffIfd()->IdxOfTiffIfd(); }

TEST(ZylDocumentHeldFrames, FramesFollowEachOtherByDirectoryIndex) {
  DocumentHeld held;
  zyltest::Opened opened = OpenStack(held.Make());
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  auto& frames = image->Frames();
  ASSERT_EQ(frames.size(), 3u);
  // After directory 2 comes 4, which is z 0, although the frame in directory 2 is z 1. The order
  // by index plays no part.
  EXPECT_EQ(image->NextFrameOnDisk(2), frames.at(CFrameIdx(0, 0, 0, 0)));
  EXPECT_EQ(image->NextFrameOnDisk(4), frames.at(CFrameIdx(2, 0, 0, 0)));
  EXPECT_EQ(image->NextFrameOnDisk(7), nullptr);
  // Directory 5 exists but holds no frame of the stack. Asking from there raises instead of moving
  // on to 7.
  EXPECT_EQ(InternalErrorText([&] { image->NextFrameOnDisk(5); }),
            zyltest::AssertionText("ZylMultiDimImage_Frame", 120));
  // The first frame volume's directory, not the smallest one.
  EXPECT_EQ(TIFFCurrentDirectory(image->TiffFilePtrSetToIfdOf1stFrame()), 4);
}

TEST(ZylDocumentHeldFrames, StripsAreWalkedInDirectoryOrderWithTheirStoredBytes) {
  DocumentHeld held;
  zyltest::Opened opened = OpenStack(held.Make());
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  CFrame* first = image->Frames().at(CFrameIdx(1, 0, 0, 0));  // directory 2
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->DeepZoomTiles().size(), 3u);
  std::vector<std::pair<uint32_t, int>> walked;
  // Starts at the first tile of the frame in directory 2 and must cross into the frames of 4 and 7
  // by itself, since the chain ends with null only after the last frame's last tile.
  for (CDeepZoomTile* tile = first->DeepZoomTiles().begin()->second; tile != nullptr; tile = tile->NextTileOnDisk()) {
    const uint32_t ifd = IfdOf(tile->ParentFrame());
    walked.emplace_back(ifd, tile->RowIdx());
    EXPECT_EQ(tile->ColIdx(), 0);
    // A strip spans the full width, so the row index is also the strip index within its directory.
    EXPECT_EQ(Bytes(*tile), held.strips[ifd][tile->RowIdx()]) << ifd << "/" << tile->RowIdx();
    // Nine tiles are expected. The limit ends the loop if the chain runs in a circle.
    ASSERT_LT(walked.size(), 10u);
  }
  const std::vector<std::pair<uint32_t, int>> expected = {{2, 0}, {2, 1}, {2, 2}, {4, 0}, {4, 1},
                                                          {4, 2}, {7, 0}, {7, 1}, {7, 2}};
  EXPECT_EQ(walked, expected);
}

TEST(ZylDocumentHeldFrames, TilesOfATiledDirectoryGoRowByRow) {
  Stack stack;
  stack.frames = {DocumentFrame(1, 32, 32)};
  std::vector<TiffDirectory> dirs(2);
  dirs[1].width = dirs[1].height = 32;
  dirs[1].tileWidth = dirs[1].tileLength = 16;
  for (unsigned t = 0; t < 4; ++t)
    dirs[1].blocks.push_back(Pattern(256, 40 + t));
  zyltest::Opened opened = OpenStack(StackDocument(stack, dirs));
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  CFrame& frame = *image->Frames().at(CFrameIdx(0, 0, 0, 0));
  ASSERT_EQ(frame.DeepZoomTiles().size(), 4u);
  std::vector<std::pair<int, int>> walked;
  for (CDeepZoomTile* tile = frame.DeepZoomTiles().begin()->second; tile != nullptr; tile = tile->NextTileOnDisk()) {
    walked.emplace_back(tile->ColIdx(), tile->RowIdx());
    // Blocks are stored row by row with two tiles to a row, so column 1, row 1 is block 3.
    EXPECT_EQ(Bytes(*tile), dirs[1].blocks[tile->RowIdx() * 2 + tile->ColIdx()]);
    ASSERT_LT(walked.size(), 5u);
  }
  const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  EXPECT_EQ(walked, expected);
}

TEST(ZylDocumentHeldFrames, ADirectoryIndexBeyond16BitsIsRefusedBeforeAnySelection) {
  Stack stack;
  // 65536 cut to 16 bits would be 0 and would select the first directory without notice, so the
  // index has to be refused before it is narrowed.
  stack.frames = {DocumentFrame(65536, 4, 2)};
  zyltest::Opened opened = OpenStack(StackDocument(stack, {}));
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(InternalErrorText([&] { image->TiffFilePtrSetToIfdOf1stFrame(); }),
            zyltest::AssertionText("ZylMultiDimImage_Frame", 85));
}

// Each frame's directory must have the grid of the image's single level
// before any tile is made for it.
TEST(ZylDocumentHeldFrames, AFrameWhoseDirectoryDiffersFromTheLevelMakesNoTiles) {
  DocumentHeld held;
  held.ifds = {1, 2};
  Document doc = held.Make();
  doc.directories[2].height = 40;  // five strips where the level has three
  // resize adds blocks 3 and 4 and leaves the first three as they were; 40 rows in strips of 8
  // make five.
  doc.directories[2].blocks.resize(5, Pattern(32 * 8, 1));
  zyltest::Opened opened = OpenStack(doc);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  // The first frame matches the level and still gets its tiles. The mismatch stops the second
  // frame alone.
  EXPECT_EQ(image->Frames().at(CFrameIdx(0, 0, 0, 0))->DeepZoomTiles().size(), 3u);
  EXPECT_EQ(InternalErrorText([&] { image->Frames().at(CFrameIdx(1, 0, 0, 0))->DeepZoomTiles(); }),
            zyltest::AssertionText("ZylFrame", 54));
}

TEST(ZylDocumentHeldFrames, OfTwoFramesInOneDirectoryTheLaterIsFound) {
  DocumentHeld held;
  // z 0 and z 1 share directory 2. Both stay in Frames(), but the lookup by directory has room for
  // one of them, which makes two entries for three frames.
  held.ifds = {2, 2, 4};
  zyltest::Opened opened = OpenStack(held.Make());
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  auto& frames = image->Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(image->FramesByIdxOfTiffIfd().size(), 2u);
  EXPECT_EQ(image->FramesByIdxOfTiffIfd().at(2), frames.at(CFrameIdx(1, 0, 0, 0)));
  EXPECT_EQ(image->MaxIdxOfTiffIfd(), 4u);
  // The next frame is the one in directory 4, not the other frame of directory 2.
  EXPECT_EQ(image->NextFrameOnDisk(2), frames.at(CFrameIdx(2, 0, 0, 0)));
}

// JPEG kept with its tables apart: the frame copies the tables of its own
// directory.
TEST(ZylDocumentHeldFrames, JpegTablesComeFromTheFramesDirectory) {
  Stack stack;
  stack.dimensions = {ZAxis()};
  stack.counts = {2};
  stack.frames = {DocumentFrame(1, 16, 8), DocumentFrame(2, 16, 8)};
  std::vector<TiffDirectory> dirs(3);
  // The first entry is unused, so that the index equals the directory number. The two real tables
  // differ in length as well as content, so a mix-up shows in either.
  const std::string tables[] = {"", "\xFF\xD8\xFF\xDB-one\xFF\xD9", "\xFF\xD8\xFF\xDB-second\xFF\xD9"};
  for (unsigned d = 1; d < 3; ++d) {
    dirs[d].width = 16;
    dirs[d].height = 8;
    dirs[d].compression = 7;
    dirs[d].blocks = {"\xFF\xD8\xFF\xD9"};
    dirs[d].extraEntries.push_back({347, 7, static_cast<uint32_t>(tables[d].size()), tables[d]});
  }
  zyltest::Opened opened = OpenStack(StackDocument(stack, dirs));
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  for (unsigned z = 0; z < 2; ++z) {
    CArrayStartAndSize<unsigned char>& got = image->Frames().at(CFrameIdx(z, 0, 0, 0))->JpegTables();
    ASSERT_NE(got.start, nullptr) << z;
    // Frame z lies in directory z + 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got.start), got.size), tables[z + 1]);
  }
}

// A later frame volume without its directory fails the first frame already,
// so that no shorter list of frames is ever served.
TEST(ZylDocumentHeldFrames, AFrameVolumeWithoutDirectoryFailsEveryRequestForFrames) {
  DocumentHeld held;
  Document doc = held.Make();
  // Both names are references into doc, so the erase below changes the document that is then
  // opened. The path depends on how StackDocument nests its volumes and must follow changes there.
  Volume& stack = doc.root.children[0].nested[0].children[1].nested[0];
  Volume& third = stack.children.back().nested[0];
  third.children.erase(third.children.begin());  // its tag 2016
  zyltest::Opened opened = OpenStack(doc);
  CZylMultiDimImage* image = Image(opened);
  ASSERT_NE(image, nullptr);
  // The second attempt must fail with the same text; frames kept from the first would show up here
  // as a list of two.
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(InternalErrorText([&] { image->Frames(); }), zyltest::AssertionText("ZylMultiDimImage_Frame", 110));
  // The lookup by directory must not keep the two frames that came before the bad one.
  EXPECT_TRUE(image->FramesByIdxOfTiffIfd().empty());
}

}  // namespace
