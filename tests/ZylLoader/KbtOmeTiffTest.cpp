// Kbt containers in OME-TIFF form, written with libtiff, read into records.
#include <gtest/gtest.h>

#include <cerrno>

#include "KbtTestImage.h"

namespace {

using DT = DimensionType;
using kbtwriter::Directory;
using kbtwriter::OmeImage;
using kbtwriter::Plane;

class KbtOmeTiffTest : public ::testing::Test {
protected:
  kbttest::Opened Open(const std::vector<Directory>& dirs, const std::string& description,
                       const std::string& name = "frame_t.tif") {
    kbtwriter::WriteOmeTiff(dir.File(name), dirs, description);
    return kbttest::OpenKbt(image, dir.File(name), true);
  }
  // "level/dir/col,row/Z T C L" per record, in the container's order, which
  // is the order of the tiles on disk.
  static std::vector<std::string> Describe(const CKbtFile& kbt) {
    std::vector<std::string> out;
    for (const CKbtTile* t : const_cast<CKbtFile&>(kbt).KbtTiles()) {
      const CDecompressedKbtTileIdx& i = t->m_Idx;
      out.push_back(std::to_string(i.PIdx) + "/" + std::to_string(t->m_TiffIfdIdx) + "/" + std::to_string(i.ColIdx) +
                    "," + std::to_string(i.RowIdx) + "/" + std::to_string(i.ZIdx) + " " + std::to_string(i.TIdx) + " " +
                    std::to_string(i.CIdx) + " " + std::to_string(i.LIdx));
      EXPECT_TRUE(t->m_IsOme);
      EXPECT_EQ(t->m_Offset, 0u);
      EXPECT_EQ(t->m_Size, 0u);
    }
    return out;
  }
  static std::vector<Plane> ZPlanes(int n) {
    std::vector<Plane> planes;
    for (int z = 0; z < n; ++z)
      planes.push_back({{"TheZ", std::to_string(z)}, {"TheT", "0"}, {"TheC", "0"}});
    return planes;
  }

  testsupport::TempDir dir;
  fake::Document doc;
  kbttest::Image image{fake::ImagePlan{}, doc, {DT::Z}};
};

TEST_F(KbtOmeTiffTest, WithoutDescriptionEachDirectoryIsALevel) {
  const kbttest::Opened opened = Open({{32, 32, true, 16, 16}, {32, 16, true, 16, 16}, {16, 16, true, 16, 16}}, "");
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  EXPECT_EQ(errno, 0);
  EXPECT_TRUE(opened.kbt->IsOmeType());
  EXPECT_EQ(opened.kbt->TilePixelWidth(), 0u);
  EXPECT_EQ(opened.kbt->TilePixelHeight(), 0u);
  EXPECT_EQ(opened.kbt->AdditionalHeader().m_Compression, 0u);
  EXPECT_EQ(opened.kbt->GetXmlMetadataString(), L"");
  EXPECT_EQ(Describe(*opened.kbt),
            (std::vector<std::string>{"0/0/0,0/0 0 0 0", "0/0/1,0/0 0 0 0", "0/0/0,1/0 0 0 0", "0/0/1,1/0 0 0 0",
                                      "1/1/0,0/0 0 0 0", "1/1/1,0/0 0 0 0", "2/2/0,0/0 0 0 0"}));
}

// The directories are walked through the container's own handle, which the
// tiles and the channel's compression read later: it is left on the first
// directory, where the open put it.
TEST_F(KbtOmeTiffTest, TheWalkLeavesTheContainersHandleOnTheFirstDirectory) {
  const kbttest::Opened opened = Open({{32, 32, true, 16, 16}, {32, 16, true, 16, 16}, {16, 16, false, 0, 0}}, "");
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  TIFF* tif = opened.kbt->TiffFilePtr();
  ASSERT_NE(tif, nullptr);
  EXPECT_EQ(TIFFCurrentDirectory(tif), 0);
  EXPECT_NE(TIFFIsTiled(tif), 0);
  EXPECT_EQ(opened.kbt->TiffFilePtr(), tif);
}

TEST_F(KbtOmeTiffTest, PlanesOfAnImageFollowInDirectories) {
  const std::string xml = kbtwriter::OmeXml({{ZPlanes(4)}, {ZPlanes(1)}});
  std::vector<Directory> dirs(4, Directory{32, 16, true, 16, 16});
  dirs.push_back({16, 16, true, 16, 16});
  const kbttest::Opened opened = Open(dirs, xml);
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  EXPECT_EQ(opened.kbt->GetXmlMetadataString(), ToWide(xml));
  EXPECT_EQ(Describe(*opened.kbt), (std::vector<std::string>{"0/0/0,0/0 0 0 0", "0/1/0,0/1 0 0 0", "0/2/0,0/2 0 0 0",
                                                             "0/3/0,0/3 0 0 0", "0/0/1,0/0 0 0 0", "0/1/1,0/1 0 0 0",
                                                             "0/2/1,0/2 0 0 0", "0/3/1,0/3 0 0 0", "1/4/0,0/0 0 0 0"}));
  // One run per image: the records of level 0 are the first eight.
  ASSERT_EQ(opened.kbt->LevelRuns().size(), 2u);
  EXPECT_EQ(opened.kbt->LevelRuns()[0].count, 8u);
  EXPECT_EQ(opened.kbt->LevelRuns()[1].first, 8u);
}

// With s samples per pixel, planes 0, s, 2s, ... each have a directory; a
// "1" after another value keeps the step.
TEST_F(KbtOmeTiffTest, SamplesPerPixelStepsThroughPlanes) {
  OmeImage rgb{ZPlanes(3), "3"};
  OmeImage keeps{ZPlanes(3), "1"};
  rgb.planes[0]["TheC"] = "2";
  const kbttest::Opened opened =
      Open({{16, 16, true, 16, 16}, {16, 16, true, 16, 16}}, kbtwriter::OmeXml({rgb, keeps}));
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  EXPECT_EQ(Describe(*opened.kbt), (std::vector<std::string>{"0/0/0,0/0 0 2 0", "1/1/0,0/0 0 0 0"}));
}

// Four planes with step 3 take two directories (planes 0 and 3), so the
// next image starts at directory 2.
TEST_F(KbtOmeTiffTest, NextImageStartsAfterTheDirectoriesOfThePlanes) {
  const kbttest::Opened opened = Open({{16, 16, true, 16, 16}, {16, 16, true, 16, 16}, {32, 16, true, 16, 16}},
                                      kbtwriter::OmeXml({{ZPlanes(4), "3"}, {ZPlanes(1)}}));
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  EXPECT_EQ(Describe(*opened.kbt),
            (std::vector<std::string>{"0/0/0,0/0 0 0 0", "0/1/0,0/3 0 0 0", "1/2/0,0/0 0 0 0", "1/2/1,0/0 0 0 0"}));
}

// An image without planes makes no records and takes no directory; its
// grid, which only the directory's tags size, is not walked.
TEST_F(KbtOmeTiffTest, AnImageWithoutPlanesMakesNoRecords) {
  const kbttest::Opened opened =
      Open({{32, 16, true, 16, 16}, {16, 16, true, 16, 16}}, kbtwriter::OmeXml({{}, {ZPlanes(1)}, {ZPlanes(1)}}));
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  EXPECT_EQ(Describe(*opened.kbt), (std::vector<std::string>{"1/0/0,0/0 0 0 0", "1/0/1,0/0 0 0 0", "2/1/0,0/0 0 0 0"}));
}

TEST_F(KbtOmeTiffTest, StripsAreRowsOfColumnZero) {
  Directory stripped{16, 40, false};
  stripped.rowsPerStrip = 8;
  std::vector<Plane> planes = {{{"TheZ", "0"}, {"TheL", "3"}}, {{"TheZ", "1"}}};
  const kbttest::Opened opened = Open({stripped, stripped}, kbtwriter::OmeXml({{planes}}));
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  std::vector<std::string> expected;
  for (int row = 0; row < 5; ++row) {
    expected.push_back("0/0/0," + std::to_string(row) + "/0 0 0 3");
    expected.push_back("0/1/0," + std::to_string(row) + "/1 0 0 0");
  }
  EXPECT_EQ(Describe(*opened.kbt), expected);
}

TEST_F(KbtOmeTiffTest, PartialTilesCountAsColumns) {
  const kbttest::Opened opened = Open({{1000, 16, true, 256, 16}}, kbtwriter::OmeXml({{ZPlanes(1)}}));
  ASSERT_TRUE(opened.registered) << opened.internalError << opened.err;
  EXPECT_EQ(Describe(*opened.kbt),
            (std::vector<std::string>{"0/0/0,0/0 0 0 0", "0/0/1,0/0 0 0 0", "0/0/2,0/0 0 0 0", "0/0/3,0/0 0 0 0"}));
}

// XML that does not describe the directories refuses the container, which
// the image then counts as missing.
TEST_F(KbtOmeTiffTest, XmlThatDoesNotFitTheDirectoriesIsRefused) {
  OmeImage noChannel{ZPlanes(1)};
  noChannel.withChannel = false;
  OmeImage negative{ZPlanes(1)};
  negative.planes[0]["TheT"] = "-1";
  const Directory one{16, 16, true, 16, 16};
  struct Case {
    const char* name;
    std::vector<OmeImage> images;
    size_t directories;
  } cases[] = {
      {"more directories than images", {{ZPlanes(1)}}, 2},
      {"no OME:Image at all", {}, 1},
      {"no channel", {noChannel}, 1},
      {"SamplesPerPixel 0", {{ZPlanes(1), "0"}}, 1},
      {"SamplesPerPixel not a number", {{ZPlanes(1), "three"}}, 1},
      {"SamplesPerPixel negative", {{ZPlanes(1), "-3"}}, 1},
      {"negative plane index", {negative}, 1},
      {"planes in directories that do not exist", {{ZPlanes(3)}}, 2},
  };
  for (const Case& c : cases) {
    const kbttest::Opened opened = Open(std::vector<Directory>(c.directories, one), kbtwriter::OmeXml(c.images));
    EXPECT_EQ(opened.internalError, "") << c.name;
    EXPECT_EQ(opened.err, ENOEXEC) << c.name;
    EXPECT_FALSE(opened.registered) << c.name;
  }
}

TEST_F(KbtOmeTiffTest, MalformedStructureRaises) {
  const Directory one{16, 16, true, 16, 16};
  const std::string noSamples = kbtwriter::OmeXml({{ZPlanes(1), ""}});
  const std::string twoPixels = "<OME><OME:Image><OME:Pixels/><OME:Pixels/></OME:Image></OME>";
  const std::string otherRoot = "<Root><OME:Image/></Root>";
  for (const std::string& xml : {noSamples, twoPixels, otherRoot}) {
    const kbttest::Opened opened = Open({one}, xml);
    EXPECT_NE(opened.internalError, "") << xml;
    EXPECT_FALSE(opened.registered) << xml;
  }
}

// Only the first directory of an image says its geometry; one that claims
// more tiles than the file's other directories hold makes no records for
// them.
TEST_F(KbtOmeTiffTest, RecordCountIsBoundedByTheFile) {
  std::vector<Directory> dirs(1000, Directory{16, 16, true, 16, 16});
  dirs[0] = {256, 256, true, 16, 16};
  const kbttest::Opened opened = Open(dirs, kbtwriter::OmeXml({{ZPlanes(1000)}}));
  EXPECT_EQ(opened.internalError, "");
  EXPECT_EQ(opened.err, ENOEXEC);
  EXPECT_FALSE(opened.registered);
}

TEST_F(KbtOmeTiffTest, FileThatIsNoTiffIsRefused) {
  testsupport::WriteFile(dir.File("frame_t.tiff"), kbtwriter::NativeBytes(kbtwriter::Native{}));
  const kbttest::Opened opened = kbttest::OpenKbt(image, dir.File("frame_t.tiff"), true);
  EXPECT_EQ(opened.internalError, "");
  EXPECT_EQ(opened.err, ENOEXEC);
  EXPECT_FALSE(opened.registered);
}

}  // namespace
