// Blob fields, the objects of version-3 measurement blobs and the lazily
// read TIFF directory of a directory field.
#include <gtest/gtest.h>

#include "CommonImageAccess/TiffIfd.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylFixtures.h"
#include "ZylTestSupport.h"

namespace {
using namespace zylw;
using zyltest::Dump;
using zyltest::Open;
using zyltest::Opened;

// The label lets a test look up the blob's offset in the layout. The integer with tag 9 follows
// the blob, so its line in a dump shows that reading went on past it.
Document WithBlob(const Blob& blob) {
  Document doc;
  doc.root.Add(BlobField(blob).Labelled("blob")).Add(Int32(9, 9));
  return doc;
}

// The cast gives null when the field with tag 2024 was built as a plain blob, which is how tests
// tell the two classes apart. Dereference the result only for a blob known to hold tag trees.
CZylDataFieldForBlobWithZylTags* MeasBlob(const Opened& opened) {
  return dynamic_cast<CZylDataFieldForBlobWithZylTags*>(zyltest::Child(opened.Root(), 2024));
}

// The value goes in as tag 2, so a dump shows which object it came from. The nested volume
// 0x40000001 appears there in decimal, as 1073741825.
MeasObject Object(const std::string& xml, int32_t value) {
  MeasObject o;
  o.xml = xml;
  o.volume.Add(Vol(0x40000001, Volume().Add(Text(1, L"qz.dot.meas")))).Add(Int32(2, value));
  return o;
}

TEST(ZylBlob, MeasurementBlobsOfVersionThreeHoldTagTrees) {
  struct Case {
    uint32_t id, version;
    bool measurement;
  } cases[] = {{3, 3, true}, {4, 3, true}, {5, 3, true}, {4, 4, false}, {2, 3, false}, {6, 3, false}, {3, 2, false}};
  // Both numbers must match: IDs 3 to 5 and version 3 exactly. Version 2 or 4 with a good ID, or
  // ID 2 or 6 with the good version, gives a plain blob.
  for (const Case& c : cases) {
    const Opened opened = Open(WithBlob({c.id, c.version, "body", {}}));
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(MeasBlob(opened) != nullptr, c.measurement) << c.id << "/" << c.version;
  }
}

TEST(ZylBlob, TheBlobHeaderGivesBodyOffsetIdVersionAndSize) {
  const Document doc = WithBlob({6, 1, "slide", {}});
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  auto* blob = static_cast<CZylDataFieldForBlob*>(zyltest::Child(opened.Root(), 2024));
  // The blob header starts 16 bytes into the field and takes 12 more, so the offset handed out is
  // that of the body itself.
  EXPECT_EQ(blob->Offset(), doc.Lay().fields.at("blob") + 16 + 12);
  EXPECT_EQ(blob->BlobId(), ZYL_BLOB_ID_SLIDE_IMAGE);
  EXPECT_EQ(blob->BlobVersion(), 1u);
  // The size counts the body alone, the five letters of "slide", without the header.
  EXPECT_EQ(blob->DataSizeInBytes(), 5u);
}

// The field holds the 12-byte header and the body: a larger size would hand
// out the header of the field stored next.
TEST(ZylBlob, ABlobLargerThanItsFieldIsKeptWithinTheField) {
  // The field has 12 + 5 = 17 bytes. A claim of 17 is still too large, because it would count the
  // header as body, and 6 is the smallest claim that passes the end. Each is cut to 5 and logged
  // once.
  for (uint32_t sizeOfBlob : {1000u, 17u, 6u}) {
    SCOPED_TRACE(sizeOfBlob);
    PAL_LogCapture log;
    const Opened opened = Open(WithBlob({6, 1, "slide", sizeOfBlob}));
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(Dump(opened.Root()), "V 0\n  B 2024 id=6 v=1 size=5\n  9 = i32 9\n");
    EXPECT_EQ(log.Count(L"WARNING: Unexpected possibly fatal file format error: sizeOfBlob > dataSizeInBytes..trying "
                        L"with dataSizeInBytes..."),
              1u);
  }
}

// A field too short for the 12-byte blob header, or cut by the end of the
// file inside it, cannot be read: strict mode fails its volume, lenient mode
// drops the field.
TEST(ZylBlob, ABlobFieldShorterThanItsHeaderCannotBeRead) {
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict);
    for (uint32_t size : {0u, 8u, 11u}) {
      Document doc = WithBlob({6, 1, "slide", {}});
      // Only the size recorded in the field changes; 11 is the largest value that still cannot
      // hold the header.
      doc.root.children[0].WithSize(size);
      const uint64_t headerAt = doc.Lay().fields.at("blob") + 16;
      PAL_LogCapture log;
      const Opened opened = Open(doc, strict);
      // Just the document object is required here, not a successful open, because strict mode is
      // expected to report an error below.
      ASSERT_TRUE(opened.doc) << opened.internalError;
      EXPECT_EQ(log.Count(L"Error: the blob header at offset " + std::to_wstring(headerAt) +
                              L" passes the end of its field! Tag path: \\2024",
                          30),
                1u)
          << size;
      if (strict) {
        EXPECT_EQ(opened.error, ENOEXEC) << size;
      } else {
        ASSERT_TRUE(opened.Ok()) << size;
        EXPECT_EQ(Dump(opened.Root()), "V 0\n  9 = i32 9\n") << size;
      }
      // Inside a nested volume, strict mode drops that volume.
      Document nested;
      // The same broken blob now sits one level down, in volume 2000. Strict mode loses that whole
      // volume, its good field 9 included, but still opens the file and reads field 8. Lenient
      // mode loses the blob alone.
      nested.root.Add(Vol(2000, doc.root)).Add(Int32(8, 8));
      const Opened inner = Open(nested, strict);
      ASSERT_TRUE(inner.Ok()) << size;
      EXPECT_EQ(Dump(inner.Root()), strict ? "V 0\n  8 = i32 8\n" : "V 0\n  V 2000\n    9 = i32 9\n  8 = i32 8\n")
          << size;
    }
    // The file ends inside the header of a blob that claims more bytes.
    Document doc;
    // The blob is added last and has no body, so cutting four bytes off the file removes the end
    // of its header and leaves field 9 whole.
    doc.root.Add(Int32(9, 9)).Add(BlobField({6, 1, "", {}}));
    std::string bytes = doc.Bytes();
    bytes.resize(bytes.size() - 4);
    const Opened cut = zyltest::OpenBytes(bytes, strict);
    ASSERT_TRUE(cut.doc) << cut.internalError;
    if (strict) {
      EXPECT_EQ(cut.error, ENOEXEC);
    } else {
      ASSERT_TRUE(cut.Ok());
      EXPECT_EQ(Dump(cut.Root()), "V 0\n  9 = i32 9\n");
    }
  }
}

// An inline field has just its four-byte value word, which cannot hold the 12-byte blob header.
// The raise already happens while the file is opened.
TEST(ZylBlob, AnInlineBlobFieldRaises) {
  Document doc;
  doc.root.Add(Inline(2024, 2, 0));
  EXPECT_EQ(Open(doc).internalError, zyltest::AssertionText("ZylImgDoc_Blob", 27));
}

TEST(ZylBlob, MeasurementObjectsAreReadOnceAndListedOnce) {
  const Opened opened = Open(WithBlob({4, 3, MeasurementBodyV3({Object("<a/>", 1), Object("", 2)}), {}}));
  ASSERT_TRUE(opened.Ok());
  CZylDataFieldForBlobWithZylTags* blob = MeasBlob(opened);
  ASSERT_NE(blob, nullptr);
  // Opening the file does not read the objects; the list fills on the first call of
  // ReadMeasureBlobWithZylTags.
  EXPECT_TRUE(blob->MeasObjRoots().empty());
  // The second round must find the objects already there and succeed without appending them again,
  // which would make four.
  for (int round = 0; round < 2; ++round) {
    // A failure kind left by earlier work is no concern of the reader, and
    // stays for its owner.
    errno = EINVAL;
    EXPECT_TRUE(opened.doc->ReadMeasureBlobWithZylTags(*blob));
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(blob->MeasObjRoots().size(), 2u);
  }
  EXPECT_EQ(Dump(blob->MeasObjRoots()[0]), "V 0/0\n  V 1073741825\n    1 = \"qz.dot.meas\"\n  2 = i32 1\n");
  EXPECT_EQ(Dump(blob->MeasObjRoots()[1]), "V 0/0\n  V 1073741825\n    1 = \"qz.dot.meas\"\n  2 = i32 2\n");
}

// Zero objects is a valid body: the read answers true, unlike the broken bodies whose reads answer
// false with an equally short list.
TEST(ZylBlob, AMeasurementBodyWithoutObjectsReadsEmpty) {
  const Opened opened = Open(WithBlob({3, 3, MeasurementBodyV3({}), {}}));
  ASSERT_TRUE(opened.Ok());
  EXPECT_TRUE(opened.doc->ReadMeasureBlobWithZylTags(*MeasBlob(opened)));
  EXPECT_TRUE(MeasBlob(opened)->MeasObjRoots().empty());
}

TEST(ZylBlob, ABrokenMeasurementBodyRaisesOrEndsTheReadKeepingTheObjectsBefore) {
  const MeasObject good = Object("<x/>", 1);
  MeasObject shortLength = Object("", 2);
  // A length of 1 is below the minimum of 2 and raises, whereas the oversized length further down
  // just ends the read.
  shortLength.length = 1;
  MeasObject longLength = Object("<y/>", 3);
  // So close to the 32-bit limit, adding this length to an offset in 32 bits would wrap round and
  // seem to fit.
  longLength.length = 0xFFFFFFF0u;
  MeasObject badVolume = Object("", 4);
  badVolume.volume.fixedNum = 1;
  MeasObject outsideBlob = Object("", 5);
  // The volume claims a third child, and the link from its second leads 65536 on, past the blob.
  // The large field added behind the blob keeps that place inside the file, so the blob's own end
  // has to stop the read.
  outsideBlob.volume.children[1].WithNext(1u << 16);
  outsideBlob.volume.numOfChildren = 3;
  // An empty raised text means the read must return false instead of raising. The last number is
  // how many objects stay listed: those completed before the fault.
  struct Case {
    const char* name;
    std::string body;
    std::string raised;
    size_t kept;
  } cases[] = {
      {"first word", MeasurementBodyV3({good}, 0, std::nullopt, 2), zyltest::AssertionText("ZylImgDoc_Blob", 62), 0},
      {"second word", MeasurementBodyV3({good}, 3), zyltest::AssertionText("ZylImgDoc_Blob", 64), 0},
      {"length below 2", MeasurementBodyV3({good, shortLength}), zyltest::AssertionText("ZylImgDoc_Blob", 80), 1},
      {"length past the blob", MeasurementBodyV3({good, longLength}), "", 1},
      {"volume unreadable", MeasurementBodyV3({good, badVolume, good}), "", 1},
      {"volume leaves the blob", MeasurementBodyV3({good, outsideBlob}), "", 1},
      {"more objects than stored", MeasurementBodyV3({good}, 0, 1000), "", 1},
      {"body shorter than its words", "\x03\0\0\0", "", 0},
  };
  for (const Case& c : cases) {
    Document doc = WithBlob({4, 3, c.body, {}});
    // Bytes behind the blob that an object must not reach.
    doc.root.Add(Bytes(10, std::string(1 << 17, '\0'), 2));
    // Opening succeeds for every row, since the body is not examined until the measurement read.
    const Opened opened = Open(doc);
    ASSERT_TRUE(opened.Ok()) << c.name;
    CZylDataFieldForBlobWithZylTags* blob = MeasBlob(opened);
    if (c.raised.empty()) {
      // The repeated call must fail again, and the count checked below shows that it did not list
      // the earlier objects twice.
      EXPECT_FALSE(opened.doc->ReadMeasureBlobWithZylTags(*blob)) << c.name;
      EXPECT_FALSE(opened.doc->ReadMeasureBlobWithZylTags(*blob)) << c.name;
    } else {
      try {
        opened.doc->ReadMeasureBlobWithZylTags(*blob);
        // Reached only if the read returned, which is a failure for a row that expects a raise.
        ADD_FAILURE() << c.name;
      } catch (const CInternalError& e) {
        EXPECT_EQ(e.Text(), c.raised) << c.name;
      }
    }
    EXPECT_EQ(blob->MeasObjRoots().size(), c.kept) << c.name;
  }
}

TEST(ZylBlob, ADirectoryFieldReadsItsDirectoryOfTheChainOnFirstUse) {
  const Document doc = zylw::fixtures::Rich();
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  auto* stack = static_cast<CZylDataFieldForVolume*>(zyltest::At(opened.Root(), {2000, 2001}));
  ASSERT_NE(stack, nullptr);
  auto& frames = stack->Children();
  auto* first = static_cast<CZylDataFieldForTiffIfd*>(zyltest::Child(frames[0], 2016));
  auto* next = static_cast<CZylDataFieldForTiffIfd*>(zyltest::Child(frames[1], 2016));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(next, nullptr);
  // The two fields name successive directories of the chain, which the next-directory offsets
  // below confirm: the first leads to the second, and the second ends the chain with 0.
  CTiffIfd* ifd0 = first->TiffIfd(*opened.doc);
  CTiffIfd* ifd1 = next->TiffIfd(*opened.doc);
  ASSERT_NE(ifd0, nullptr);
  // The same pointer comes back, so the directory is built once and then kept by its field.
  EXPECT_EQ(first->TiffIfd(*opened.doc), ifd0);
  EXPECT_EQ(ifd0->OffsetOfNextIfdOr0IfNone(), doc.Lay().directories[1]);
  EXPECT_EQ(ifd1->OffsetOfNextIfdOr0IfNone(), 0u);
}

TEST(ZylBlob, ADirectoryIndexBeyondTheChainRaises) {
  Document doc = zylw::fixtures::Rich();
  // The chain has two directories, 0 and 1, so 2 is the first index beyond it. The file still
  // opens, because a directory field is not resolved until TiffIfd is called.
  doc.root.Add(TiffIfd(7, 2)).Add(TiffIfd(8, kUnset));
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  for (uint32_t tag : {7u, 8u})
    EXPECT_THROW(static_cast<CZylDataFieldForTiffIfd*>(zyltest::Child(opened.Root(), tag))->TiffIfd(*opened.doc),
                 CInternalError);
}

// The last directory leads back to the first: a walk to an index far past
// the chain's length stops on the loop instead of running on.
TEST(ZylBlob, ADirectoryChainThatLoopsRaisesForAnIndexPastIt) {
  Document doc = zylw::fixtures::Rich();
  doc.root.Add(TiffIfd(7, 0xFFFFFFF0u));
  const zylw::Layout layout = doc.Lay();
  ASSERT_GE(layout.directories.size(), 2u);
  std::string bytes = layout.bytes;
  const uint64_t last = layout.directories.back();
  // The entry count is two little-endian bytes. The casts to unsigned char keep a byte of 0x80 or
  // more from being extended with its sign.
  const uint16_t entries =
      static_cast<uint16_t>(static_cast<unsigned char>(bytes[last]) | static_cast<unsigned char>(bytes[last + 1]) << 8);
  // A directory is its two-byte count, 12 bytes per entry and then the offset of the next one.
  // With 10 entries that offset lies 2 + 120 = 122 bytes after the start.
  const uint64_t nextAt = last + 2 + 12 * uint64_t{entries};
  const uint64_t first = layout.directories.front();
  // The first directory's offset is written low byte first over the 0 that ended the chain.
  for (int i = 0; i < 4; ++i)
    bytes[nextAt + i] = static_cast<char>((first >> (8 * i)) & 0xFF);
  const Opened opened = zyltest::OpenBytes(bytes);
  ASSERT_TRUE(opened.Ok());
  auto* field = static_cast<CZylDataFieldForTiffIfd*>(zyltest::Child(opened.Root(), 7));
  // It stays empty if nothing is raised, and the comparison at the end then fails.
  std::string raised;
  try {
    field->TiffIfd(*opened.doc);
  } catch (const CInternalError& e) {
    raised = e.Text();
  }
  EXPECT_EQ(raised, zyltest::AssertionText("ZylImgDoc_Blob", 96));
}

// Each directory field builds its own copy of its directory, paid for with
// the document's bytes: fields naming one large directory get copies until
// the copies would pass the file's size; the next is refused with ENOEXEC.
TEST(ZylBlob, CopiesOfADirectoryTakeNoMoreThanTheFileHolds) {
  Document doc;
  TiffDirectory directory;
  // The 500 extra entries make the directory the bulk of the file, so that one copy fits in the
  // allowance and a second does not.
  for (uint16_t i = 0; i < 500; ++i)
    directory.extraEntries.push_back({static_cast<uint16_t>(40000 + i), 3, 1, U16(i)});
  doc.directories = {directory};
  for (uint32_t tag = 1; tag <= 4; ++tag)
    doc.root.Add(TiffIfd(tag, 0));
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  const auto field = [&](uint32_t tag) {
    return static_cast<CZylDataFieldForTiffIfd*>(zyltest::Child(opened.Root(), tag));
  };
  CTiffIfd* first = field(1)->TiffIfd(*opened.doc);
  ASSERT_NE(first, nullptr);
  // One copy costs more than half the file's size, which proves that the next cannot fit.
  EXPECT_GT(2 * opened.doc->ValueBytesTaken(), opened.doc->FileSize());
  // Cleared so that the ENOEXEC seen below can only come from the refused call.
  errno = 0;
  EXPECT_EQ(field(2)->TiffIfd(*opened.doc), nullptr);
  EXPECT_EQ(errno, ENOEXEC);
  // The refused copy must not leave the total above the limit.
  EXPECT_LE(opened.doc->ValueBytesTaken(), opened.doc->FileSize());
  // A refusal does not disturb a directory that was already built; its field still returns it.
  EXPECT_EQ(field(1)->TiffIfd(*opened.doc), first);
}

}  // namespace
