// Opening a Zyl document: the file name, the file header, the whole tree and
// the document's lifetime.
#include <gtest/gtest.h>

#include "CommonImageAccess/AcResult.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylFixtures.h"
#include "ZylTestSupport.h"

namespace {
using zyltest::Dump;
using zyltest::Open;
using zyltest::OpenBytes;

// The dump goes depth first with two spaces of indent for each level below the root. V marks a
// volume, 2001/1 is tag 2001 with second tag 1, and numbers carry their value type. Siblings are
// not sorted by tag: 268435458 stands before 268435456. A change to the small fixture has to be
// mirrored here node for node.
TEST(ZylImgDoc, OpensAWrittenDocumentWithTheWholeTree) {
  const zyltest::Opened opened = Open(zylw::fixtures::Small());
  ASSERT_TRUE(opened.Ok()) << opened.error << " " << opened.internalError;
  EXPECT_EQ(Dump(opened.Root()), "V 0\n"
                                 "  V 2000\n"
                                 "    2035 = [4, 123]\n"
                                 "    V 2004\n"
                                 "      V 2109\n"
                                 "        13 = \"A note\"\n"
                                 "        14 = i64 1700000000\n"
                                 "        15 = \"Author\"\n"
                                 "        18 = i32 3\n"
                                 "        19 = i32 1\n"
                                 "    V 2001/1\n"
                                 "      V 2002\n"
                                 "        V 2006\n"
                                 "          V 2014\n"
                                 "            268435458 = f64 1.5\n"
                                 "            268435456 = \"10^-6m^1\"\n"
                                 "      2003 = [1, 1, 1, 1]\n");
  EXPECT_EQ(opened.doc->Format(), 6u);
  // A second tag of 0 is legal and differs from having none, as the field 1/0 of the rich document
  // shows, so the flag is checked and not just the tag's value.
  EXPECT_FALSE(opened.Root()->IsSecondTagPresent());
}

// The two modes differ in how they take damage, so sound input has to give one and the same tree
// in both.
TEST(ZylImgDoc, StrictAndLenientOpensOfASoundDocumentAgree) {
  const zylw::Document rich = zylw::fixtures::Rich();
  const zyltest::Opened strict = Open(rich, true);
  const zyltest::Opened lenient = Open(rich, false);
  ASSERT_TRUE(strict.Ok()) << strict.internalError;
  ASSERT_TRUE(lenient.Ok()) << lenient.internalError;
  EXPECT_EQ(Dump(strict.Root()), Dump(lenient.Root()));
  EXPECT_TRUE(strict.doc->StrictMode());
  EXPECT_FALSE(lenient.doc->StrictMode());
}

TEST(ZylImgDoc, TheFileNameMustEndInTheZylExtension) {
  const std::string bytes = zylw::fixtures::Small().Bytes();
  // The bytes are sound, so the name alone decides. The entry doc.ZYL pins that the extension is
  // compared with regard to case.
  for (const char* name : {"doc.tif", "doc", "doc.ZYL"}) {
    const zyltest::Opened opened = OpenBytes(bytes, true, name);
    // A refused open still hands back a document object; the failure shows in the error code and
    // in the null root.
    ASSERT_TRUE(opened.doc) << name;
    EXPECT_EQ(opened.error, EINVAL) << name;
    EXPECT_EQ(opened.Root(), nullptr) << name;
  }
}

TEST(ZylImgDoc, AMissingFileLeavesENOENT) {
  testsupport::TempDir dir;
  const std::string path = dir.File("absent.zyl");
  const std::wstring wide(path.begin(), path.end());
  std::unique_ptr<CImgDoc> doc(NewImgDoc(wide.c_str(), true));
  // errno is checked straight after the open, before another call can overwrite it.
  EXPECT_EQ(errno, ENOENT);
  ASSERT_NE(doc, nullptr);
}

// Not a little-endian TIFF: refused softly with ENOEXEC and a logged reason.
TEST(ZylImgDoc, AFileThatIsNoLittleEndianTiffIsRefusedWithENOEXEC) {
  struct Case {
    const char* name;
    // The headers contain zero bytes, so they are built with an explicit length; a plain C string
    // would end at the first zero. The fixed number is read as a signed 16-bit value: the bytes fe
    // ff are 0xFFFE, reported as -2.
    std::string header;
    std::wstring message;
  } cases[] = {
      {"big endian", std::string("MM\0\x2a\0\0\0\0", 8),
       L"Error: Invalid File: Unexpected value in endian type field!"},
      {"fixed number 43", std::string("II\x2b\0\0\0\0\0", 8), L"Unexpected: fixedNum=43 instead of 42!"},
      {"negative fixed number", std::string("II\xfe\xff\0\0\0\0", 8), L"Unexpected: fixedNum=-2 instead of 42!"},
      {"shorter than a header", std::string("II\x2a", 3), L"Error: Invalid File: the file is shorter than its header!"},
      {"empty", std::string(), L"Error: Invalid File: the file is shorter than its header!"},
  };
  const std::string tree = zylw::fixtures::Small().Bytes().substr(8);
  for (const Case& c : cases) {
    PAL_LogCapture log;
    // A full header of 8 bytes is put in front of a sound tree, so nothing but the header can
    // cause the refusal. The headers of 3 and 0 bytes stand alone, as a tree behind them would
    // make the file long enough.
    const std::string bytes = c.header.size() == 8 ? c.header + tree : c.header;
    const zyltest::Opened opened = OpenBytes(bytes);
    ASSERT_TRUE(opened.doc) << c.name << ": " << opened.internalError;
    EXPECT_EQ(opened.error, ENOEXEC) << c.name;
    // The conversion below takes no argument and works from errno, which the calls in between may
    // have changed, so the error of the open is put back first.
    errno = opened.error;
    EXPECT_EQ(ZozResultToAC_ResultArr(), AcResult::MetadataMissing) << c.name;
    EXPECT_GE(log.Count(c.message), 1u) << c.name;
    EXPECT_EQ(opened.Root(), nullptr) << c.name;
  }
}

TEST(ZylImgDoc, TheFirstIfdOffsetIsTakenAsStored) {
  // None of the values has to lead to a directory: 8 is where the root volume starts and
  // 0xFFFFFFF0 lies far past the end of the file. The open still succeeds, so it does not follow
  // the offset.
  for (uint32_t offset : {0u, 8u, 0xFFFFFFF0u}) {
    zylw::Document doc = zylw::fixtures::Small();
    doc.firstIfdOffset = offset;
    const zyltest::Opened opened = Open(doc);
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(opened.doc->OffsetOfFirstIfd(), offset);
  }
}

TEST(ZylImgDoc, ARootVolumeThatCannotBeReadFailsTheOpenWithENOEXEC) {
  zylw::Document doc = zylw::fixtures::Small();
  doc.root.headerSize = 25;
  PAL_LogCapture log;
  const zyltest::Opened opened = Open(doc);
  ASSERT_TRUE(opened.doc);
  EXPECT_EQ(opened.error, ENOEXEC);
  // The number 98 pins the place in the loader's source that logs the message; code shifted there
  // needs a new number here.
  EXPECT_EQ(log.Count(L"Error: Volume header size = 25 instead of 24!", 98), 1u);
  EXPECT_EQ(opened.Root(), nullptr);
}

TEST(ZylImgDoc, MeasurementBlobIdsAreThreeToFive) {
  // Ids 0 to 7 cover both borders of the range, 2 against 3 and 5 against 6.
  for (uint32_t id = 0; id < 8; ++id)
    EXPECT_EQ(CZylImgDoc::IsZylBlobIdForAnyMeasurements(static_cast<ZylBlobID>(id)), id >= 3 && id <= 5) << id;
}

TEST(ZylImgDoc, TheDocumentOpensItselfAsATiffFileOnFirstUse) {
  const zyltest::Opened opened = Open(zylw::fixtures::Rich());
  ASSERT_TRUE(opened.Ok());
  TIFF* tif = opened.doc->AsTiffFilePtr();
  ASSERT_NE(tif, nullptr);
  // The second call must return the same handle, not open the file again.
  EXPECT_EQ(opened.doc->AsTiffFilePtr(), tif);
  EXPECT_EQ(TIFFNumberOfDirectories(tif), 2);
}

}  // namespace
