// The document's own properties, its thumbnail and its custom data, read
// from written documents.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "InternalErrorText.h"
#include "ZylLoader/ZylFormat.h"
#include "ZylTestSupport.h"
#include "ZylVocabulary.h"

namespace {
using namespace zylw;
using namespace zylvoc;
using testsupport::InternalErrorText;
using zyltest::AssertionText;
using zyltest::Open;

// root -> 2000 {2035, 2004 -> 2109 {leaves}}, the property set left out when
// none is given.
Document WithPropSet(std::optional<Volume> propSet, std::vector<uint32_t> version = {2, 7}) {
  Volume coll;
  coll.Add(UInt32s(kVersionNumber, version));
  // std::nullopt leaves out the whole kImgCollProps branch, while an empty Volume still writes an
  // empty kImgDocPropSet. The tests rely on telling the two apart.
  if (propSet)
    coll.Add(Vol(kImgCollProps, Volume().Add(Vol(kImgDocPropSet, *propSet))));
  Document doc;
  doc.root.Add(Vol(kImgColl, coll));
  return doc;
}

// Leaves 18, 19 and 20 hold the three parts of the software version. A part given as std::nullopt
// is not written at all, which the readers treat differently from a stored 0.
Volume Versions(std::optional<int32_t> major, std::optional<int32_t> minor, std::optional<int32_t> sub) {
  Volume set;
  if (major)
    set.Add(Int32(18, *major));
  if (minor)
    set.Add(Int32(19, *minor));
  if (sub)
    set.Add(Int32(20, *sub));
  return set;
}

TEST(ZylDocProps, TheStoredPropertiesAsTheHostReadsThem) {
  Volume set;
  set.Add(Text(13, L"A note"))
      .Add(Int64(14, 1700000000))
      .Add(Text(15, L"Ann"))
      .Add(Text(17, L"Scanner software"))
      .Add(Int32(18, 3))
      .Add(Int32(19, 2))
      .Add(Int32(20, 1))
      .Add(Int32(21, 4711))
      .Add(Text(34, L"Scanner"))
      .Add(Text(35, L"2.0"));
  const zyltest::Opened opened = Open(WithPropSet(set));
  ASSERT_TRUE(opened.Ok()) << opened.internalError;
  CZylImgDoc& doc = *opened.doc;
  // Comes from the version array {2, 7} beside the property set, not from a leaf of the set.
  EXPECT_EQ(doc.FileFormatVersion(), L"2 build 7");
  EXPECT_STREQ(doc.Description(), L"A note");
  EXPECT_EQ(doc.CreationTime(), L"2023-11-14T22:13:20+00:00");
  EXPECT_STREQ(doc.Author(), L"Ann");
  EXPECT_STREQ(doc.CreatorSoftwareName(), L"Scanner software");
  // Leaves 18, 19 and 20 joined by dots. Leaf 21 is not part of this text and is answered
  // separately as the build number.
  EXPECT_EQ(doc.CreatorSoftwareVersion(), L"3.2.1");
  EXPECT_EQ(doc.CreatorSoftwareBuildNumber(), L"4711");
  EXPECT_STREQ(doc.CreatorHardwareName(), L"Scanner");
  EXPECT_STREQ(doc.CreatorHardwareVersion(), L"2.0");
  EXPECT_EQ(doc.Format(), 6u);
  // Texts point into the tree: asked again, the same storage.
  EXPECT_EQ(doc.Author(), doc.Author());
}

TEST(ZylDocProps, AMissingPropertySetOrLeafAnswersEmptyTexts) {
  for (const Document& written : {WithPropSet(std::nullopt), WithPropSet(Volume())}) {
    for (bool strict : {true, false}) {
      const zyltest::Opened opened = Open(written, strict);
      ASSERT_TRUE(opened.Ok()) << opened.internalError;
      CZylImgDoc& doc = *opened.doc;
      // Cleared first so that the check at the end shows that none of these reads sets it: a
      // missing property is an answer, not an error. The software version is left out here because
      // its answer depends on the reading mode.
      errno = 0;
      EXPECT_STREQ(doc.Description(), L"");
      EXPECT_STREQ(doc.Author(), L"");
      EXPECT_STREQ(doc.CreatorSoftwareName(), L"");
      EXPECT_STREQ(doc.CreatorHardwareName(), L"");
      EXPECT_STREQ(doc.CreatorHardwareVersion(), L"");
      EXPECT_EQ(doc.CreationTime(), L"");
      EXPECT_EQ(doc.CreatorSoftwareBuildNumber(), L"");
      EXPECT_EQ(doc.FileFormatVersion(), L"2 build 7");
      EXPECT_EQ(errno, 0);
    }
  }
  // With no property set the version is empty in either mode; an empty set
  // is a set whose parts are all missing.
  EXPECT_EQ(Open(WithPropSet(std::nullopt), false).doc->CreatorSoftwareVersion(), L"");
  EXPECT_EQ(Open(WithPropSet(Volume()), false).doc->CreatorSoftwareVersion(), L"0.0.0");
}

TEST(ZylDocProps, SoftwareVersionPartsAndTheReadingMode) {
  // A strict reader blanks the whole text as soon as one part is missing; a lenient one counts the
  // missing part as 0. So {3, 2, none} is empty when strict and 3.2.0 when lenient. A stored
  // negative part is a value like another and is printed with its sign.
  struct Case {
    std::optional<int32_t> major, minor, sub;
    const wchar_t* strict;
    const wchar_t* lenient;
  } cases[] = {
      {3, 2, 1, L"3.2.1", L"3.2.1"},
      {3, 2, std::nullopt, L"", L"3.2.0"},
      {std::nullopt, 2, 1, L"", L"0.2.1"},
      {-1, 0, 5, L"-1.0.5", L"-1.0.5"},
      {std::nullopt, std::nullopt, std::nullopt, L"", L"0.0.0"},
  };
  for (const Case& c : cases) {
    const Document written = WithPropSet(Versions(c.major, c.minor, c.sub));
    // The lenient text labels a failure because two of the strict answers are the same empty text.
    EXPECT_EQ(Open(written, true).doc->CreatorSoftwareVersion(), c.strict) << c.lenient;
    EXPECT_EQ(Open(written, false).doc->CreatorSoftwareVersion(), c.lenient);
  }
}

TEST(ZylDocProps, TheDeviceVersionNeedsTheDeviceName) {
  // Leaf 34 is the device name and leaf 35 its version; either one alone gives an empty version.
  // The returned text points into the opened document, which is a temporary here: it lives until
  // the comparison is done, so the pointer must not be kept beyond the macro.
  EXPECT_STREQ(Open(WithPropSet(Volume().Add(Text(35, L"2.0")))).doc->CreatorHardwareVersion(), L"");
  EXPECT_STREQ(Open(WithPropSet(Volume().Add(Text(34, L"Scanner")))).doc->CreatorHardwareVersion(), L"");
  EXPECT_STREQ(Open(WithPropSet(Volume().Add(Text(34, L"S")).Add(Text(35, L"2.0")))).doc->CreatorHardwareVersion(),
               L"2.0");
}

TEST(ZylDocProps, CreationTimesInUtc) {
  // 951782400 seconds are 11016 whole days: 10957 up to the start of 2000 and 59 more, which lands
  // on the leap day that a year divisible by 400 has.
  struct Case {
    int64_t seconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"1970-01-01T00:00:00+00:00"},
      {951782400, L"2000-02-29T00:00:00+00:00"},
      // Past the 32-bit range of seconds.
      {4102444800LL, L"2100-01-01T00:00:00+00:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Open(WithPropSet(Volume().Add(Int64(14, c.seconds)))).doc->CreationTime(), c.text);
}

TEST(ZylDocProps, BrokenDocumentsRaise) {
  // No image collection: every reader of the property set raises.
  Document noCollection;
  noCollection.root.Add(Int32(1, 1));
  // Opening succeeds without a collection; the gap shows only when a property is read. Only the
  // fact that something is raised is checked here, not which assertion it was.
  const zyltest::Opened bare = Open(noCollection);
  ASSERT_TRUE(bare.Ok());
  EXPECT_NE(InternalErrorText([&] { bare.doc->Author(); }), "");
  EXPECT_NE(InternalErrorText([&] { bare.doc->CreatorSoftwareVersion(); }), "");
  EXPECT_NE(InternalErrorText([&] { bare.doc->FileFormatVersion(); }), "");

  // One element too many and one too few end at the same assertion, on reading and not on opening.
  // The number given to AssertionText is a line of the named source, so moving lines there means
  // adjusting it here.
  for (const std::vector<uint32_t>& version : {std::vector<uint32_t>{2, 7, 1}, std::vector<uint32_t>{2}}) {
    const zyltest::Opened opened = Open(WithPropSet(Volume(), version));
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(InternalErrorText([&] { opened.doc->FileFormatVersion(); }), AssertionText("ZylImgDoc_Properties", 55));
  }
  // A collection without any version array stops one assertion earlier than one whose array has
  // the wrong length.
  Document noVersion;
  noVersion.root.Add(Vol(kImgColl, Volume()));
  EXPECT_EQ(InternalErrorText([&] { Open(noVersion).doc->FileFormatVersion(); }),
            AssertionText("ZylImgDoc_Properties", 54));
}

TEST(ZylDocProps, PropertiesZylDocumentsDoNotHaveRaise) {
  const zyltest::Opened opened = Open(WithPropSet(Volume()));
  CZylImgDoc& doc = *opened.doc;
  EXPECT_EQ(InternalErrorText([&] { doc.Name(); }), "abort() called.");
  EXPECT_EQ(InternalErrorText([&] { doc.AuthorCompany(); }), "abort() called.");
  EXPECT_EQ(InternalErrorText([&] { doc.UserDefinedProperties(); }), "abort() called.");
  // The map has to be empty on entry, and that is checked before the abort. An empty map therefore
  // gets as far as the abort, while the filled one below stops at the assertion.
  std::map<std::wstring, const wchar_t*> empty;
  EXPECT_EQ(InternalErrorText([&] { doc.SlideProperties_init(empty); }), "abort() called.");
  std::map<std::wstring, const wchar_t*> filled{{L"a", L"b"}};
  EXPECT_EQ(InternalErrorText([&] { doc.SlideProperties_init(filled); }), AssertionText("ZylImgDoc_Properties", 140));
}

TEST(ZylDocProps, TheLibtiffHandleIsOpenedOnce) {
  Document written = WithPropSet(Volume());
  // WithPropSet adds no TIFF directory, so one is added to give libtiff an image to read.
  written.directories.push_back(TiffDirectory());
  const zyltest::Opened opened = Open(written);
  ASSERT_TRUE(opened.Ok());
  TIFF* first = opened.doc->AsTiffFilePtr();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(opened.doc->AsTiffFilePtr(), first);
}

}  // namespace
