// Native Kbt containers written by the fixture writer, read into records.
#include <gtest/gtest.h>

#include <cerrno>

#include "KbtTestImage.h"

namespace {

using DT = DimensionType;
using kbttest::Image;
using kbttest::OpenKbtBytes;
using kbtwriter::Native;
using kbtwriter::Record;

// An image with Z 2, C 2 and T 3 whose point-count list reads Z, C, T:
// records hold (column, row, Z, C, T, level).
struct ZctImage {
  // The document is declared first because members are built in order and the image takes it in
  // its constructor.
  fake::Document doc;
  Image image{Plan(), doc, {DT::Z, DT::C, DT::T}};
  // Static, so that a test can build another kind of image with the same counts.
  static fake::ImagePlan Plan() {
    fake::ImagePlan plan;
    plan.id = 7;
    plan.z = 2;
    plan.channels = 2;
    plan.t = 3;
    return plan;
  }
};

// Builds a container that just fits ZctImage: the largest indexes are Z 1, C 1 and T 2 for 2, 2
// and 3 points. Each of these is held by one record alone (Z and C by the first, T by the second),
// so changing that one value is enough to make the container misfit. The stored bytes have lengths
// 5, 11 and 1, so a mixed-up size or offset shows.
Native ZctContainer() {
  Native kbt;
  kbt.header.compression = 2;
  kbt.header.quality = 85;
  kbt.header.tileWidth = 512;
  kbt.header.tileHeight = 256;
  kbt.records = {
      {{5, 2, 1, 1, 0, 0}, "first"},
      {{0, 0, 0, 0, 2, 1}, "second tile"},
      {{3, 4, 0, 0, 1, 0}, "3"},
  };
  return kbt;
}

class KbtFileTest : public ::testing::Test {
protected:
  // Each test gets its own directory, since gtest builds a new fixture object for every test.
  testsupport::TempDir dir;
};

TEST_F(KbtFileTest, ReadsHeadersAndRecordsInFileOrder) {
  ZctImage zct;
  const Native kbt = ZctContainer();
  const kbttest::Opened opened = OpenKbtBytes(zct.image, dir, kbtwriter::NativeBytes(kbt));
  // Opening can fail in two ways: by a raised internal error, whose text is kept here, or by an
  // error kind in err. Checking both before the registration tells which one happened.
  ASSERT_EQ(opened.internalError, "");
  ASSERT_EQ(opened.err, 0);
  ASSERT_TRUE(opened.registered);
  CKbtFile& file = *opened.kbt;
  EXPECT_FALSE(file.IsOmeType());
  EXPECT_EQ(file.TilePixelWidth(), 512u);
  EXPECT_EQ(file.TilePixelHeight(), 256u);
  EXPECT_EQ(file.AdditionalHeader().m_Compression, 2u);
  EXPECT_EQ(file.AdditionalHeader().m_Quality, 85u);
  EXPECT_EQ(file.AdditionalHeader().NumOfPixelComponents(), 1u);
  EXPECT_EQ(file.AdditionalHeader().ColorSpace(), 1u);
  EXPECT_TRUE(zct.doc.FileUnitFileNames().count(file.FileName()));

  const std::vector<CKbtTile*>& tiles = file.KbtTiles();
  ASSERT_EQ(tiles.size(), 3u);
  // The file stores Z, C, T and level after column and row, while the text prints Z, T, C, L and
  // P. The stored {5, 2, 1, 1, 0, 0} thus gives ZIdx 1, CIdx 1 and TIdx 0. LIdx stays 0, as the
  // image has no L axis.
  EXPECT_EQ(tiles[0]->m_Idx.ToString(), "{ColIdx=5, RowIdx=2, ZIdx=1, TIdx=0, CIdx=1, LIdx=0, PIdx=0}");
  EXPECT_EQ(tiles[1]->m_Idx.ToString(), "{ColIdx=0, RowIdx=0, ZIdx=0, TIdx=2, CIdx=0, LIdx=0, PIdx=1}");
  EXPECT_EQ(tiles[2]->m_Idx.ToString(), "{ColIdx=3, RowIdx=4, ZIdx=0, TIdx=1, CIdx=0, LIdx=0, PIdx=0}");
  // The records keep the table's order, which is the order on disk.
  ASSERT_EQ(file.Records().Size(), 3u);
  for (size_t i = 0; i < tiles.size(); ++i)
    EXPECT_EQ(file.Records().Get(i).m_Idx.ToString(), tiles[i]->m_Idx.ToString()) << i;
  // Level 0, then level 1, then level 0 again: three runs of one level.
  ASSERT_EQ(file.LevelRuns().size(), 3u);
  // A run ends where the level changes, so the third record starts a run of its own at position 2
  // and does not join the first run of level 0.
  EXPECT_EQ(file.LevelRuns()[1].level, 1u);
  EXPECT_EQ(file.LevelRuns()[2].first, 2u);
  // Each index has its own maximum, taken from different records: column 5 from the first, row 4
  // from the third, T 2 from the second. PIdx stays 0 although the second record is on level 1, so
  // the level takes no part in the maxima.
  EXPECT_EQ(file.MaxKbtTileDimIndexes().ToString(), "{ColIdx=5, RowIdx=4, ZIdx=1, TIdx=2, CIdx=1, LIdx=0, PIdx=0}");
  // Each record names its stored bytes, which one read fetches.
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_FALSE(tiles[i]->m_IsOme);
    EXPECT_EQ(tiles[i]->m_TiffIfdIdx, 0u);
    EXPECT_EQ(file.Records().Offset(i), tiles[i]->m_Offset);
    EXPECT_EQ(file.Records().ByteCount(i), tiles[i]->m_Size);
    // The buffer has exactly the stored size, so the comparison below covers every byte of the
    // tile and nothing past it.
    std::string bytes(tiles[i]->m_Size, '\0');
    ASSERT_TRUE(file.ReadAt(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), tiles[i]->m_Offset));
    EXPECT_EQ(bytes, kbt.records[i].bytes);
  }
  // The list is the container's own; a copy is independent of it.
  EXPECT_EQ(&file.KbtTiles(), &tiles);
  std::vector<CKbtTile*> copy = file.KbtTiles();
  copy.pop_back();
  EXPECT_EQ(file.KbtTiles().size(), 3u);
}

// Fields that are kept or dropped without use, and where the structures
// lie, do not change what is read.
TEST_F(KbtFileTest, UnusedFieldsAndLayoutDoNotMatter) {
  std::vector<std::string> seen;
  // Variant 0 is the plain container, variant 1 fills the unused fields with another byte, and
  // variant 2 puts the tile table first. The last two are compared with variant 0.
  for (int variant = 0; variant < 3; ++variant) {
    ZctImage zct;
    Native kbt = ZctContainer();
    kbt.filler = variant == 1 ? 0xA5 : 0x00;
    kbt.tableFirst = variant == 2;
    const kbttest::Opened opened = OpenKbtBytes(zct.image, dir, kbtwriter::NativeBytes(kbt));
    ASSERT_EQ(opened.err, 0) << variant;
    ASSERT_TRUE(opened.registered) << variant;
    std::string text;
    // The text gathers indexes, sizes and header values but no offsets, because offsets may differ
    // with the layout.
    for (CKbtTile* tile : opened.kbt->KbtTiles())
      text += tile->m_Idx.ToString() + std::to_string(tile->m_Size);
    const CKbtAdditionalHeader& h = opened.kbt->AdditionalHeader();
    text += std::to_string(h.m_Compression) + "/" + std::to_string(h.m_TileWidth) + "/" +
            std::to_string(h.GetComponentOrder());
    seen.push_back(text);
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
}

// A container that contradicts itself or its image leaves ENOEXEC, so the
// image counts as without a container; nothing is registered.
TEST_F(KbtFileTest, ContradictionsFailWithEnoexec) {
  // Each case changes one value of a container that fits. An axis must be filled exactly: a
  // largest Z index of 0 is too small for 2 points, and a largest T index of 3 would need 4 points
  // where the image has 3.
  struct Case {
    const char* name;
    void (*change)(Native&);
  } cases[] = {
      {"additional header offset 0", [](Native& k) { k.additionalHeaderOffset = 0; }},
      {"no records", [](Native& k) { k.numOfRecords = 0; }},
      {"record with 5 values where 6 are expected", [](Native& k) { k.records[1].numOfValues = 5; }},
      {"largest Z index 0 on a Z of 2 points", [](Native& k) { k.records[0].values[2] = 0; }},
      {"largest T index 3 on a T of 3 points", [](Native& k) { k.records[1].values[4] = 3; }},
      {"negative column", [](Native& k) { k.records[2].values[0] = -1; }},
      {"negative row", [](Native& k) { k.records[2].values[1] = -5; }},
  };
  for (const Case& c : cases) {
    ZctImage zct;
    Native kbt = ZctContainer();
    // The change is made on the description, before the writer turns it into bytes.
    c.change(kbt);
    const kbttest::Opened opened = OpenKbtBytes(zct.image, dir, kbtwriter::NativeBytes(kbt));
    // These cases must come back as an error kind and not as a raised error, unlike the header
    // values in InvalidHeaderValuesRaise.
    EXPECT_EQ(opened.internalError, "") << c.name;
    EXPECT_EQ(opened.err, ENOEXEC) << c.name;
    EXPECT_FALSE(opened.registered) << c.name;
    EXPECT_TRUE(zct.doc.FileUnits().empty()) << c.name;
  }
}

// An image whose lookups answer but leave a failure kind behind, as the
// point-count lookup of a stack without counts once did: the kinds are the
// lookups', not the container's.
class ImageLeavingErrno : public Image {
public:
  using Image::Image;
  // The answer is the base class's own; the override differs just in the errno it sets beforehand.
  const std::vector<DT::E>& DumminessOfNumOfPointsPerDim() override {
    errno = ENOEXEC;
    return Image::DumminessOfNumOfPointsPerDim();
  }
  const std::vector<DT::E>& ExistenceAndIdxOfZylZtlcDims() override {
    errno = ENODATA;
    return Image::ExistenceAndIdxOfZylZtlcDims();
  }
  // Reached when the records are checked against the channel count.
  bool Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) override {
    // The result is saved so that errno can be set after the build, where nothing in the base
    // class can overwrite it before the caller sees it.
    const bool built = Image::Channels_init(channels);
    errno = ENOEXEC;
    return built;
  }
};

// Opening has to judge the lookups by what they return. Code that read errno after one of them
// without clearing it would refuse this container, although it fits the image.
TEST_F(KbtFileTest, KindsLeftByTheImagesLookupsDoNotFailTheContainer) {
  fake::Document doc;
  ImageLeavingErrno image(ZctImage::Plan(), doc, {DT::Z, DT::C, DT::T});
  const kbttest::Opened opened = OpenKbtBytes(image, dir, kbtwriter::NativeBytes(ZctContainer()));
  EXPECT_EQ(opened.internalError, "");
  EXPECT_EQ(opened.err, 0);
  EXPECT_TRUE(opened.registered);
  // A container that contradicts the image still fails with its own kind.
  fake::Document otherDoc;
  ImageLeavingErrno other(ZctImage::Plan(), otherDoc, {DT::Z, DT::C, DT::T});
  Native kbt = ZctContainer();
  kbt.records[0].values[3] = 0;  // the largest C index then misses C's 2 points
  const kbttest::Opened misfit = OpenKbtBytes(other, dir, kbtwriter::NativeBytes(kbt));
  // ENOEXEC is also a kind that the lookups leave behind, so the missing registration below is
  // what proves the refusal.
  EXPECT_EQ(misfit.err, ENOEXEC);
  EXPECT_FALSE(misfit.registered);
}

TEST_F(KbtFileTest, DimensionMismatchLogsWhatDisagrees) {
  ZctImage zct;
  Native kbt = ZctContainer();
  // The third value is Z, and this record held the only Z index of 1, so the largest Z index drops
  // to 0.
  kbt.records[0].values[2] = 0;
  // The capture has to exist before the container is opened, because the lines are logged during
  // opening.
  fake::LogCapture log;
  EXPECT_EQ(OpenKbtBytes(zct.image, dir, kbtwriter::NativeBytes(kbt)).err, ENOEXEC);
  // The lines spell out the failed check: Z has 2 points, but the largest index 0 accounts for 0 +
  // 1 = 1. The other maxima are those of the container that fits.
  for (const wchar_t* line :
       {L"Probable issue with 2001\\2003 or KBT Tile index logic!", L"ZYL Layer name: 'fake image'",
        L"dimension type = Z", L"dim.NumOfPoints() = 2", L"KBT maxDimIdx for this dimension = 0",
        L"MaxKbtTileDimIndexes={ColIdx=5, RowIdx=4, ZIdx=0, TIdx=2, CIdx=1, LIdx=0, PIdx=0}",
        L"expected: dim.NumOfPoints() == (maxIdx + 1)"})
    EXPECT_TRUE(log.Contains(line)) << std::string(line, line + wcslen(line));
}

TEST_F(KbtFileTest, InvalidHeaderValuesRaise) {
  // File and line name the check expected to catch the case, so a value refused by a different
  // check fails the test. The expected numbers have to follow when a check gets another line
  // number.
  struct Case {
    const char* name;
    void (*change)(Native&);
    const char* file;
    int line;
  } cases[] = {
      {"compression 1", [](Native& k) { k.header.compression = 1; }, "KbtFile_AdditionalHeader", 49},
      {"compression 4", [](Native& k) { k.header.compression = 4; }, "KbtFile_AdditionalHeader", 49},
      {"compression 6", [](Native& k) { k.header.compression = 6; }, "KbtFile_AdditionalHeader", 49},
      {"compression 7", [](Native& k) { k.header.compression = 7; }, "KbtFile_AdditionalHeader", 49},
      {"compression 10", [](Native& k) { k.header.compression = 10; }, "KbtFile_AdditionalHeader", 49},
      {"pixel type 0", [](Native& k) { k.header.pixelType = 0; }, "KbtFile_AdditionalHeader", 41},
      {"pixel type 11", [](Native& k) { k.header.pixelType = 11; }, "KbtFile_AdditionalHeader", 41},
      {"2 components", [](Native& k) { k.header.components = 2; }, "KbtAdditionalHeader", 349},
      {"0 components", [](Native& k) { k.header.components = 0; }, "KbtAdditionalHeader", 349},
      {"order 3", [](Native& k) { k.header.componentOrder = 3; }, "KbtAdditionalHeader", 516},
      {"order -2", [](Native& k) { k.header.componentOrder = -2; }, "KbtAdditionalHeader", 516},
      {"RGB RAW order 0",
       [](Native& k) {
         // With compression 0 and 3 components the order has to be 1 or 2. The order is left as
         // the fixture sets it, so the case fails on the combination and not on a value out of
         // range.
         k.header.compression = 0;
         k.header.components = 3;
       },
       "KbtAdditionalHeader", 533},
      {"RGB RAW order -1",
       [](Native& k) {
         k.header.compression = 0;
         k.header.components = 3;
         // An order of -1 is within the general range, which ends at -1 and 2, so it passes the
         // check that stops -2 and 3 and is refused by the later one for three uncompressed
         // components.
         k.header.componentOrder = -1;
       },
       "KbtAdditionalHeader", 533},
      {"additional header past the end", [](Native& k) { k.additionalHeaderOffset = 1u << 20; },
       "KbtFile_AdditionalHeader", 30},
      {"table past the end", [](Native& k) { k.tableOffset = 1 << 20; }, "KbtFile_Tile", 28},
      {"negative table offset", [](Native& k) { k.tableOffset = -36; }, "KbtFile_Tile", 28},
      {"more records than the table holds", [](Native& k) { k.numOfRecords = 1000; }, "KbtFile_Tile", 40},
  };
  for (const Case& c : cases) {
    ZctImage zct;
    Native kbt = ZctContainer();
    c.change(kbt);
    const kbttest::Opened opened = OpenKbtBytes(zct.image, dir, kbtwriter::NativeBytes(kbt));
    EXPECT_EQ(opened.internalError, fake::Assertion(c.file, c.line)) << c.name;
    // A raised error must leave the document as untouched as an error kind does.
    EXPECT_TRUE(zct.doc.FileUnits().empty()) << c.name;
  }
}

TEST_F(KbtFileTest, ComponentOrderDependsOnCountAndCompression) {
  // The order matters for 3 components with compression 0, where 1 and 2 are accepted and 0 and -1
  // are not. With compression 2, or with a single component, -1, 0 and 2 all pass.
  struct Case {
    uint32_t components, compression;
    int32_t order;
    bool accepted;
  } cases[] = {
      {3, 0, 1, true}, {3, 0, 2, true}, {3, 0, 0, false}, {3, 0, -1, false}, {3, 2, -1, true},
      {3, 2, 0, true}, {3, 2, 2, true}, {1, 0, -1, true}, {1, 0, 0, true},   {1, 0, 2, true},
  };
  for (const Case& c : cases) {
    ZctImage zct;
    Native kbt = ZctContainer();
    kbt.header.components = c.components;
    kbt.header.compression = c.compression;
    kbt.header.componentOrder = c.order;
    const kbttest::Opened opened = OpenKbtBytes(zct.image, dir, kbtwriter::NativeBytes(kbt));
    EXPECT_EQ(opened.registered, c.accepted) << c.components << "/" << c.compression << "/" << c.order;
    // The header is read just for containers that opened; for a refused one there is nothing to
    // compare.
    if (opened.registered) {
      EXPECT_EQ(opened.kbt->AdditionalHeader().GetComponentOrder(), c.order);
    }
  }
}

// Without a point-count list (and without Z, T, L, C axes) a record holds
// column, row, a value that is dropped, and the level.
TEST_F(KbtFileTest, EmptyPointCountListDropsTheThirdValue) {
  fake::Document doc;
  Image image(fake::ImagePlan{}, doc, {});
  Native kbt;
  // The first record reads as column 1, row 0, a dropped value and level 2. The dropped value is
  // negative and large to show that it is neither stored nor checked, whereas a negative column or
  // row is refused.
  kbt.records = {{{1, 0, -123456, 2}, "a"}, {{0, 1, 99, 0}, "b"}};
  const kbttest::Opened opened = OpenKbtBytes(image, dir, kbtwriter::NativeBytes(kbt));
  ASSERT_TRUE(opened.registered) << opened.internalError;
  EXPECT_EQ(opened.kbt->KbtTiles()[0]->m_Idx.ToString(),
            "{ColIdx=1, RowIdx=0, ZIdx=0, TIdx=0, CIdx=0, LIdx=0, PIdx=2}");
  EXPECT_EQ(opened.kbt->KbtTiles()[1]->m_Idx.ToString(),
            "{ColIdx=0, RowIdx=1, ZIdx=0, TIdx=0, CIdx=0, LIdx=0, PIdx=0}");
}

TEST_F(KbtFileTest, DummyEntryIsDroppedOnlyInFirstPlace) {
  fake::ImagePlan plan;
  plan.z = 2;
  {
    fake::Document doc;
    Image image(plan, doc, {DT::Dummy, DT::Z});
    Native kbt;
    // The list has two entries, so a record holds five values. The 77 stands in the dummy's place
    // and is dropped, and the 1 after it becomes the Z index, which fits 2 points.
    kbt.records = {{{0, 0, 77, 1, 0}, "a"}};
    const kbttest::Opened opened = OpenKbtBytes(image, dir, kbtwriter::NativeBytes(kbt));
    ASSERT_TRUE(opened.registered) << opened.internalError;
    EXPECT_EQ(opened.kbt->KbtTiles()[0]->m_Idx.ZIdx, 1u);
  }
  {
    fake::Document doc;
    Image image(plan, doc, {DT::Z, DT::Dummy});
    Native kbt;
    // Here the values follow the swapped list, so Z is still 1 and fits. A dummy in second place
    // raises an error instead of being skipped.
    kbt.records = {{{0, 0, 1, 77, 0}, "a"}};
    EXPECT_EQ(OpenKbtBytes(image, dir, kbtwriter::NativeBytes(kbt)).internalError,
              fake::Assertion("KbtFile_Tile", 146));
  }
}

TEST_F(KbtFileTest, FileThatCannotBeUsedIsRefusedBeforeReading) {
  ZctImage zct;
  // The bytes are those of a container that opens, so the refusals below come from the file's name
  // or absence alone.
  const std::string bytes = kbtwriter::NativeBytes(ZctContainer());
  // The extension is compared with its case: ".KBT" is refused just like ".dat".
  EXPECT_EQ(OpenKbtBytes(zct.image, dir, bytes, "frame_t.KBT").err, EINVAL);
  EXPECT_EQ(OpenKbtBytes(zct.image, dir, bytes, "frame_t.dat").err, EINVAL);
  // The name has the right extension, so the missing file is reported as ENOENT and not as EINVAL.
  EXPECT_EQ(kbttest::OpenKbt(zct.image, dir.File("absent.kbt")).err, ENOENT);
  EXPECT_TRUE(zct.doc.FileUnits().empty());
}

// Every cut of a container before the end of its tile table fails cleanly;
// from there on the tiles' bytes are not read while opening.
TEST_F(KbtFileTest, TruncationSweep) {
  const std::string bytes = kbtwriter::NativeBytes(ZctContainer());
  // A record takes 20 fixed bytes and 4 for each of its 6 values, 44 in all, so the three records
  // take 132 bytes after the two headers. The sum holds while the writer puts both headers and the
  // table ahead of the tiles' bytes.
  const size_t tableEnd = kbtwriter::kFileHeaderSize + kbtwriter::kAdditionalHeaderSize + 3 * (20 + 4 * 6);
  // The upper bound is included, so the last round opens the uncut container. Each round has a new
  // image and document, so a registration from one length cannot affect the next.
  for (size_t length = 0; length <= bytes.size(); ++length) {
    ZctImage zct;
    const kbttest::Opened opened = OpenKbtBytes(zct.image, dir, bytes.substr(0, length));
    if (length < tableEnd) {
      EXPECT_FALSE(opened.registered) << length;
      // Where the cut falls decides how opening fails, so either a raised error or an error kind
      // will do, but one of them must be there.
      EXPECT_TRUE(!opened.internalError.empty() || opened.err != 0) << length;
    } else {
      EXPECT_TRUE(opened.registered) << length << opened.internalError;
    }
  }
}

TEST(KbtAdditionalHeaderTest, PixelTypeTable) {
  // Types 1 to 8 come in pairs, signed then unsigned, and the size doubles from pair to pair: 1,
  // 2, 4 and 8 bytes. Types 9 and 10 are the floating-point formats of 4 and 8 bytes.
  struct Case {
    uint32_t type, bytes;
    PixelComponentFormat::E format;
  } cases[] = {
      {1, 1, PixelComponentFormat::IntOfAnySize},   {2, 1, PixelComponentFormat::UintOfAnySize},
      {3, 2, PixelComponentFormat::IntOfAnySize},   {4, 2, PixelComponentFormat::UintOfAnySize},
      {5, 4, PixelComponentFormat::IntOfAnySize},   {6, 4, PixelComponentFormat::UintOfAnySize},
      {7, 8, PixelComponentFormat::IntOfAnySize},   {8, 8, PixelComponentFormat::UintOfAnySize},
      {9, 4, PixelComponentFormat::FloatOfAnySize}, {10, 8, PixelComponentFormat::FloatOfAnySize},
  };
  // One header serves all cases and only its m_PixelType changes, so both methods must work from
  // the current value and not keep an earlier answer.
  CKbtAdditionalHeader header;
  for (const Case& c : cases) {
    header.m_PixelType = c.type;
    EXPECT_EQ(header.PixelComponentSizeInBytes(), c.bytes) << c.type;
    EXPECT_EQ(header.PixelComponentFormat(), c.format) << c.type;
  }
  // These lie just below the table, just above it and at the largest 32-bit value. The two methods
  // differ here: the size answers 0xFFFFFFFF, which callers have to check for, while the format
  // raises an error.
  for (uint32_t type : {0u, 11u, 0xFFFFFFFFu}) {
    header.m_PixelType = type;
    EXPECT_EQ(header.PixelComponentSizeInBytes(), 0xFFFFFFFFu) << type;
    // The capture is made anew for each type, so a line logged for one type cannot satisfy the
    // check for the next.
    fake::LogCapture log;
    EXPECT_EQ(fake::InternalErrorOf([&] { header.PixelComponentFormat(); }), "abort() called.") << type;
    EXPECT_TRUE(log.Contains(L"abort() called.")) << type;
  }
}

}  // namespace
