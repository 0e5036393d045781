// Volumes, their chains of children and the data-field headers, sound and
// damaged.
#include <gtest/gtest.h>

#include <functional>

#include "CommonUtil/BasicArray.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylFixtures.h"
#include "ZylTestSupport.h"

namespace {
using zyltest::Dump;
using zyltest::Open;
using zyltest::Opened;
using namespace zylw;

// Logged when the count of children is used up while the link still leads to another child.
const std::wstring kChainGoesOn =
    L"Warning: ZYL file may be corrupt, offsetOfNextChild!=0 which indicates that this was not the last child of "
    L"the volume.";
// Logged in the opposite case: the link is 0 although the count promises more children. Both texts
// have to match the loader's wording.
const std::wstring kChainEnded =
    L"Warning: ZYL file may be corrupt, offsetOfNextChild=0 which indicates that this was the last child of the "
    L"volume.";

Document WithNested(const Volume& nested, uint32_t extType = kExtVolume) {
  Document doc;
  // Field 9 behind the nested volume is the marker for the parent: if it turns up in the dump, the
  // parent went on after whatever happened inside 2000.
  doc.root.Add(Vol(2000, nested, extType)).Add(Int32(9, 9));
  return doc;
}

// Each of these fields takes 20 bytes, a header of 16 and a value of 4, so the volume fills 24 + 3
// * 20 = 84 bytes. Offsets used further down rest on these sizes.
Volume ThreeInts() {
  Volume v;
  v.Add(Int32(1, 1)).Add(Int32(2, 2)).Add(Int32(3, 3));
  return v;
}

// A volume states its children twice, by a count and by a chain of offsets, and reading stops at
// whichever ends first. With three children chained and a count of 4, three are read; with a count
// of 2, two are read. Either way the volume is kept and the mismatch is just a warning.
TEST(ZylTagTree, ChildCountAndChainDisagreeingAreWarnedAndTheFirstEndWins) {
  struct Case {
    const char* name;
    std::function<void(Volume&)> damage;
    std::string tree;
    std::wstring warning;
    std::wstring counts;
  } cases[] = {
      {"sound", [](Volume&) {}, "V 2000\n  1 = i32 1\n  2 = i32 2\n  3 = i32 3\n", L"", L""},
      {"chain ends first", [](Volume& v) { v.numOfChildren = 4; }, "V 2000\n  1 = i32 1\n  2 = i32 2\n  3 = i32 3\n",
       kChainEnded, L"However, numOfZylDataFieldsRead=3, volHdr.NumOfChildren=4"},
      {"second ends the chain", [](Volume& v) { v.children[1].WithNext(0); }, "V 2000\n  1 = i32 1\n  2 = i32 2\n",
       kChainEnded, L"However, numOfZylDataFieldsRead=2, volHdr.NumOfChildren=3"},
      {"count used up first", [](Volume& v) { v.numOfChildren = 2; }, "V 2000\n  1 = i32 1\n  2 = i32 2\n",
       kChainGoesOn, L"However, numOfZylDataFieldsRead=2, volHdr.NumOfChildren=2"},
      {"no children but a first child", [](Volume& v) { v.numOfChildren = 0; }, "V 2000\n", kChainGoesOn,
       L"However, numOfZylDataFieldsRead=0, volHdr.NumOfChildren=0"},
      {"high bits of the children word", [](Volume& v) { v.childrenWordBits = 0xE0000000; },
       "V 2000\n  1 = i32 1\n  2 = i32 2\n  3 = i32 3\n", L"", L""},
  };
  for (const Case& c : cases) {
    Volume nested = ThreeInts();
    c.damage(nested);
    // The capture has to exist before the open, as the warnings are logged while the tree is read.
    PAL_LogCapture log;
    const Opened opened = Open(WithNested(nested));
    ASSERT_TRUE(opened.Ok()) << c.name;
    EXPECT_EQ(Dump(zyltest::Child(opened.Root(), 2000)), c.tree) << c.name;
    // The mismatch stays within the nested volume: its parent still reads field 9.
    EXPECT_NE(zyltest::Child(opened.Root(), 9), nullptr) << c.name;
    if (c.warning.empty()) {
      EXPECT_EQ(log.Count(kChainEnded) + log.Count(kChainGoesOn), 0u) << c.name;
    } else {
      EXPECT_EQ(log.Count(c.warning), 1u) << c.name;
      EXPECT_EQ(log.Count(c.counts), 1u) << c.name;
    }
  }
}

// A count of 0 is no mismatch by itself. It leads to a warning when there is a first child
// nevertheless, as in the table above.
TEST(ZylTagTree, AnEmptyVolumeReadsWithoutWarning) {
  PAL_LogCapture log;
  const Opened opened = Open(WithNested(Volume()));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(Dump(opened.Root()), "V 0\n  V 2000\n  9 = i32 9\n");
  EXPECT_EQ(log.Count(kChainGoesOn), 0u);
}

// A nested volume that cannot be read is dropped by its parent in both
// modes; only the root volume's failure fails the open.
TEST(ZylTagTree, ABrokenVolumeHeaderDropsTheVolume) {
  struct Case {
    const char* name;
    std::function<void(Volume&)> damage;
    std::wstring message;
    int line;
  } cases[] = {
      {"header size", [](Volume& v) { v.headerSize = 23; }, L"Error: Volume header size = 23 instead of 24!", 98},
      {"fixed number", [](Volume& v) { v.fixedNum = 0x5350; }, L"Error: fixedNum = 21328 instead of 21321!", 107},
      {"unsupported form", [](Volume& v) { v.childrenWordBits = 0x10000000; }, L"TODO", 134},
  };
  for (const Case& c : cases) {
    for (bool strict : {true, false}) {
      // The volume is built anew on each pass, so the damage of one case does not carry over into
      // the next.
      Volume nested = ThreeInts();
      c.damage(nested);
      PAL_LogCapture log;
      const Opened opened = Open(WithNested(nested), strict);
      ASSERT_TRUE(opened.Ok()) << c.name;
      EXPECT_EQ(Dump(opened.Root()), "V 0\n  9 = i32 9\n") << c.name;
      // The message is counted before the second open below, because that one runs under the same
      // capture and could add to the count.
      EXPECT_EQ(log.Count(c.message, c.line), 1u) << c.name;

      // The same damaged volume now serves as the root. There is no parent left to drop it, so the
      // whole open fails.
      Document rootOnly;
      rootOnly.root = nested;
      const Opened failed = Open(rootOnly, strict);
      ASSERT_TRUE(failed.doc) << c.name;
      EXPECT_EQ(failed.error, ENOEXEC) << c.name;
    }
  }
}

TEST(ZylTagTree, AnUnknownValueTypeFailsItsVolumeInStrictModeAndIsDroppedInLenientMode) {
  Volume nested;
  // Type code 15 is unknown, while the value of 4 bytes and both neighbours are sound. In strict
  // mode that one field costs the whole volume 2000; in lenient mode fields 1 and 3 survive.
  nested.Add(Int32(1, 1)).Add(Simple(2, 15, "abcd")).Add(Int32(3, 3));
  const Opened strict = Open(WithNested(nested), true);
  ASSERT_TRUE(strict.Ok());
  EXPECT_EQ(Dump(strict.Root()), "V 0\n  9 = i32 9\n");
  const Opened lenient = Open(WithNested(nested), false);
  ASSERT_TRUE(lenient.Ok());
  EXPECT_EQ(Dump(lenient.Root()), "V 0\n  V 2000\n    1 = i32 1\n    3 = i32 3\n  9 = i32 9\n");

  Document rootOnly;
  // As the root of a strict open, the volume that was dropped above makes the open itself fail.
  rootOnly.root = nested;
  PAL_LogCapture log;
  const Opened failed = Open(rootOnly, true);
  EXPECT_EQ(failed.error, ENOEXEC);
  EXPECT_EQ(log.Count(L"could not read value of the ZYL Data Field!", 215), 1u);
  // Many of these codes border on known ones: 0x2115 and 0x2117 lie on either side of 0x2116,
  // which is the 8470 of the rich document. A range check that is too wide by one would let them
  // through.
  for (uint32_t code : {0u, 15u, 16u, 17u, 20u, 255u, 0x116u, 0x119u, 0x11Au, 0x11Cu, 0x1007u, 0x1009u, 0x1FFFu,
                        0x2004u, 0x2006u, 0x2009u, 0x2115u, 0x2117u, 0xFFFFFFu}) {
    Document doc;
    doc.root.Add(Simple(1, code, "abcd")).Add(Int32(2, 2));
    const Opened dropped = Open(doc, false);
    ASSERT_TRUE(dropped.Ok()) << code;
    EXPECT_EQ(Dump(dropped.Root()), "V 0\n  2 = i32 2\n") << code;
  }
}

TEST(ZylTagTree, ExtendedFieldsOtherThanVolumesAndDirectoriesAreDropped) {
  Document doc;
  // Volumes 4 and 5 are written with extended types 0 and 2, and both read as volumes. Field 1
  // holds vector graphics and field 2 the unknown type 7; both disappear, and the siblings behind
  // them are still read.
  doc.root.Add(Extended(1, kExtVectorGraphics, "vg"))
      .Add(Extended(2, 7))
      .Add(TiffIfd(3, 4))
      .Add(Vol(4, ThreeInts(), 0))
      .Add(Vol(5, Volume(), 2));
  PAL_LogCapture log;
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(Dump(opened.Root()), "V 0\n  T 3/4\n  V 4\n    1 = i32 1\n    2 = i32 2\n    3 = i32 3\n  V 5\n");
  EXPECT_EQ(log.Count(L"Unexpected extended fieldType 7", 43), 1u);
  auto* ifd = static_cast<CZylDataFieldForTiffIfd*>(zyltest::Child(opened.Root(), 3));
  // The directory field reports the offset from the file header, so it must agree with what the
  // document returns.
  EXPECT_EQ(ifd->OffsetOfFirstIfd(), opened.doc->OffsetOfFirstIfd());
}

// These combinations end in an internal error in both modes, not in an error code as damaged
// volumes do. The inline bit excludes both the extended bit and the second-tag bit, and bit 31 is
// refused on a field of a simple type.
TEST(ZylTagTree, ForbiddenTypeWordBitsRaise) {
  struct Case {
    uint32_t bits;
    int line;
  } cases[] = {{kInlineBit | kExtendedBit, 98}, {kInlineBit | kSecondTagBit, 99}, {kBit31, 116}};
  for (const Case& c : cases) {
    Document doc;
    doc.root.Add(Int32(1, 1).WithTypeBits(c.bits));
    for (bool strict : {true, false})
      EXPECT_EQ(Open(doc, strict).internalError, zyltest::AssertionText("ZylImgDoc_ZylDataField", c.line)) << c.line;
  }
  // Bit 31 is accepted on an extended field such as a volume, and bit 29 on a simple one, so the
  // check depends on the kind of field.
  Document allowed;
  allowed.root.Add(Vol(1, ThreeInts()).WithTypeBits(kBit31)).Add(Int32(2, 2).WithTypeBits(kBit29));
  EXPECT_TRUE(Open(allowed).Ok());
}

TEST(ZylTagTree, AValueThatWouldPassTheEndOfTheFileIsSkippedInBothModes) {
  Document doc;
  doc.root.Add(Bytes(1, "abcd", 2).Labelled("first")).Add(Int32(2, 2));
  const Layout layout = doc.Lay();
  // The value starts behind the field's header of 16 bytes.
  const uint64_t valueAt = layout.fields.at("first") + 16;
  // With the volume header at 8 and the first field at 32, the value starts at 48 in a file of 72
  // bytes, so 24 bytes remain: the 4 of the value and the 20 of field 2.
  const uint32_t toEnd = static_cast<uint32_t>(layout.bytes.size() - valueAt);
  for (bool strict : {true, false}) {
    // A size that ends exactly at the end of the file is taken as it stands, although it reaches
    // over field 2. Just one byte more, tried below, gets the field skipped.
    doc.root.children[0].WithSize(toEnd);
    const Opened atEnd = Open(doc, strict);
    ASSERT_TRUE(atEnd.Ok());
    EXPECT_EQ(static_cast<CZylDataFieldForSimpleTypes*>(zyltest::Child(atEnd.Root(), 1))
                  ->DataWithType()
                  ->value.array->NumOfElements(),
              toEnd);

    doc.root.children[0].WithSize(toEnd + 1);
    PAL_LogCapture log;
    const Opened past = Open(doc, strict);
    ASSERT_TRUE(past.Ok());
    EXPECT_EQ(Dump(past.Root()), "V 0\n  2 = i32 2\n");
    EXPECT_EQ(log.Count(L"\\1: isUsingExtendedFieldTypes=false: INVALID dataSizeInBytes - will go past EOF!!! "
                        L"Skipping EVEN FOR STRICT MODE...TODO: Get clarification",
                        172),
              1u);
  }
}

TEST(ZylTagTree, ABlobFieldPassingTheEndOfTheFileIsReadAndKeptWithinTheFile) {
  Volume coll;
  // The field claims 1000 bytes, far more than the file holds. Tag 2024 is exempt from the
  // skipping that other fields get, and the blob's size is cut to the 4 bytes of its body that are
  // really there. Two messages are expected: the general one about the size and the one about the
  // allowance.
  coll.Add(BlobField({6, 1, "body", {}}).WithSize(1000));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  PAL_LogCapture log;
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(Dump(opened.Root()), "V 0\n  V 2000\n    B 2024 id=6 v=1 size=4\n");
  EXPECT_EQ(log.Count(L"\\2000\\2024: isUsingExtendedFieldTypes=false: INVALID dataSizeInBytes - will go past "
                      L"EOF!!! Skipping EVEN FOR STRICT MODE...TODO: Get clarification"),
            1u);
  EXPECT_EQ(log.Count(L"However making an allowance for 2024 tag as in the images tested with, making the allowance "
                      L"allows ROIs to be read without any side-effects.",
                      180),
            1u);
}

TEST(ZylTagTree, NestingDeeperThanTheCapIsCutAndLogged) {
  Volume innermost;
  innermost.Add(Int32(1, 1));
  Volume v = innermost;
  // The tree is built from the inside out: each pass wraps the volume so far into a new one. With
  // the innermost volume that makes 101 levels, well above the 64 that are read.
  for (int i = 0; i < 100; ++i) {
    Volume outer;
    outer.Add(Vol(static_cast<uint32_t>(100 + i), v));
    v = outer;
  }
  Document doc;
  doc.root = v;
  PAL_LogCapture log;
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  unsigned depth = 0;
  // The walk goes down by the first child and counts volumes, the root included. It ends at the
  // deepest volume kept, whose own child was dropped and which therefore has no children.
  for (CZylDataField* node = opened.Root(); node != nullptr && node->Type() == ZDFT_VOLUME; ++depth) {
    auto& children = static_cast<CZylDataFieldForVolume*>(node)->Children();
    node = children.empty() ? nullptr : children.front();
  }
  EXPECT_EQ(depth, CZylImgDoc::kMaxVolumeDepth);
  size_t logged = 0;
  // Just the start of the message is compared. It must turn up once: reading stops at the first
  // volume that is too deep, so the levels below it are not reached.
  for (const auto& e : log.Entries())
    logged += e.message.find(L"Error: volumes nested deeper than 64 levels are not read!") == 0;
  EXPECT_EQ(logged, 1u);
}

// Offsets that overflow, point into a volume's own header, or lead back to a
// field already read are refused: the volume holding them fails (and is
// dropped by its parent).
TEST(ZylTagTree, ChildOffsetsThatLoopOrOverflowAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Volume&)> damage;
  } cases[] = {
      {"next child is the field itself",
       [](Volume& v) {
         // Offsets count from the start of the volume that holds the field, and its first child
         // follows the header at 24, so this link leads back to the field itself. The count is set
         // to the largest value of 28 bits, so that it cannot be what ends the loop.
         v.children[0].WithNext(24);
         v.numOfChildren = 0x0FFFFFFF;
       }},
      {"next child is an earlier sibling",
       [](Volume& v) {
         v.children[2].WithNext(24);
         v.numOfChildren = 1000;
       }},
      {"first child wraps around", [](Volume& v) { v.offsetOfFirstChild = UINT64_MAX - 7; }},
      {"first child in the volume header", [](Volume& v) { v.offsetOfFirstChild = 8; }},
      {"next child in the volume header",
       [](Volume& v) {
         v.children[0].WithNext(0);
         v.children[0].WithNext(4);
       }},
  };
  for (const Case& c : cases) {
    // As a nested volume each variant is dropped by its parent; as the root, below, it fails the
    // open. The file stays sound otherwise, so field 9 is still read in the first form.
    Volume nested = ThreeInts();
    c.damage(nested);
    for (bool strict : {true, false}) {
      const Opened opened = Open(WithNested(nested), strict);
      ASSERT_TRUE(opened.Ok()) << c.name << ": " << opened.internalError;
      EXPECT_EQ(Dump(opened.Root()), "V 0\n  9 = i32 9\n") << c.name;
      Document rootOnly;
      rootOnly.root = nested;
      EXPECT_EQ(Open(rootOnly, strict).error, ENOEXEC) << c.name;
    }
  }
}

// A nested volume's children lie within its field: a child past the field's
// end, though within the file, is refused and the volume is dropped. A size
// word of 0 states no extent.
TEST(ZylTagTree, ChildOffsetsThatLeaveTheirVolumesFieldAreRefused) {
  const auto nineAt = [](const Document& doc) { return doc.Lay().fields.at("nine"); };
  // The nested volume itself starts behind the field's header, and child offsets count from there.
  const auto nestedAt = [](const Document& doc) { return doc.Lay().fields.at("nested") + 16; };
  const auto withNested = [](const Volume& nested) {
    Document doc;
    doc.root.Add(Vol(2000, nested).Labelled("nested")).Add(Int32(9, 9).Labelled("nine"));
    return doc;
  };
  for (bool strict : {true, false}) {
    // The next child of the first field is the parent's next field.
    Document doc = withNested(ThreeInts());
    // The nested volume starts at 48 and fills 84 bytes, so field 9 stands at 132 and the link
    // becomes 84. That is the first byte past the volume's extent, though well within the file.
    doc.root.children[0].nested[0].children[0].WithNext(static_cast<uint32_t>(nineAt(doc) - nestedAt(doc)));
    PAL_LogCapture log;
    Opened opened = Open(doc, strict);
    ASSERT_TRUE(opened.Ok()) << opened.internalError;
    EXPECT_EQ(Dump(opened.Root()), "V 0\n  9 = i32 9\n");
    EXPECT_EQ(log.Count(L"Error: the data field at offset " + std::to_wstring(nineAt(doc)) +
                        L" lies outside its volume! Tag path: \\2000"),
              1u);

    // The field's size word ends it inside its own volume's children.
    doc = withNested(ThreeInts());
    // The size covers the volume's header and its first child. The second child starts at offset
    // 44, just outside, so the whole volume is refused and not merely shortened.
    doc.root.children[0].WithSize(24 + 20);
    opened = Open(doc, strict);
    ASSERT_TRUE(opened.Ok()) << opened.internalError;
    EXPECT_EQ(Dump(opened.Root()), "V 0\n  9 = i32 9\n");

    // Size words that state no extent, or the exact one, read the volume.
    for (uint32_t size : {0u, 24u + 3 * 20}) {
      doc = withNested(ThreeInts());
      doc.root.children[0].WithSize(size);
      opened = Open(doc, strict);
      ASSERT_TRUE(opened.Ok()) << opened.internalError;
      EXPECT_EQ(Dump(opened.Root()), "V 0\n  V 2000\n    1 = i32 1\n    2 = i32 2\n    3 = i32 3\n  9 = i32 9\n")
          << size;
    }
  }
}

// A nested volume whose first child is a later field of its parent (its
// size word, damaged too, reaching over that field): the field is read
// once, as the nested volume's child, and the parent's own reach of it is
// refused.
TEST(ZylTagTree, AFieldReachedFromTwoVolumesIsReadOnce) {
  Volume inner;
  inner.Add(Int32(1, 1));
  Volume outer;
  outer.Add(Vol(10, inner).Labelled("inner")).Add(Int32(2, 2).Labelled("shared"));
  Document doc;
  doc.root.Add(Vol(2000, outer)).Add(Int32(9, 9));
  const Layout layout = doc.Lay();
  const uint64_t innerVolume = layout.fields.at("inner") + 16;
  // The inner volume starts at 88 and the shared field at 132, so the first child of the inner
  // volume is placed at offset 44. The size word set next is 132 + 20 - 88 = 64, which makes the
  // shared field lie within the inner volume's extent; otherwise that check would refuse it first.
  doc.root.children[0].nested[0].children[0].nested[0].offsetOfFirstChild = layout.fields.at("shared") - innerVolume;
  doc.root.children[0].nested[0].children[0].WithSize(
      static_cast<uint32_t>(layout.fields.at("shared") + 20 - innerVolume));
  PAL_LogCapture log;
  const Opened opened = Open(doc);
  ASSERT_TRUE(opened.Ok());
  // The inner volume reads the field first. When the outer volume's chain arrives there, the field
  // counts as read, the outer volume fails, and the root drops it together with everything inside.
  EXPECT_EQ(Dump(opened.Root()), "V 0\n  9 = i32 9\n");
  EXPECT_EQ(log.Count(L"Error: the data field at offset " + std::to_wstring(layout.fields.at("shared")) +
                      L" was read before! Tag path: \\2000"),
            1u);
}

TEST(ZylTagTree, AFieldHeaderCutByTheEndOfTheFileFailsItsVolume) {
  Document doc;
  doc.root.Add(Int32(1, 1)).Add(Vol(2, Volume()));
  std::string bytes = doc.Bytes();
  // The last field's header without its size word.
  bytes.resize(bytes.size() - 24 - 4);
  const Opened opened = zyltest::OpenBytes(bytes);
  ASSERT_TRUE(opened.doc);
  EXPECT_EQ(opened.error, ENOEXEC);
}

// The nested volume 2000 holds 1, a volume 3 holding 4, and 2; the root
// goes on with 9.
Document CutFixture() {
  Volume nested;
  // In the file, volume 2000 starts at 48, field 1 at 72, the field of volume 3 at 92, field 2 at
  // 152 and field 9 at 172; the file ends at 192.
  nested.Add(Int32(1, 1)).Add(Vol(3, Volume().Add(Int32(4, 4))).Labelled("inner")).Add(Int32(2, 2).Labelled("two"));
  Document doc;
  doc.root.Add(Vol(2000, nested).Labelled("nested")).Add(Int32(9, 9).Labelled("nine"));
  return doc;
}

// A tag tree cut by the end of the file, or leading past it, fails a strict
// open with a line naming the offset. A lenient open keeps what was read up
// to the cut: a volume keeps its children before it, a nested volume whose
// header is cut is dropped and its parent goes on.
TEST(ZylTagTree, ACutTagTreeFailsAStrictOpenAndKeepsWhatWasReadWhenLenient) {
  using At = std::function<uint64_t(const Layout&)>;
  const auto field = [](const char* label, uint64_t plus = 0) -> At {
    // The lambda captures by value because it is called long after this helper has returned.
    return [=](const Layout& l) { return l.fields.at(label) + plus; };
  };
  const At whole = [](const Layout& l) { return l.bytes.size(); };
  const uint64_t nestedVolume = 8 + 24 + 16;  // the root's first field is the nested volume's
  // This is the part read before field 2. Cases that cut there expect exactly this text, others
  // append what still follows.
  const std::string kept = "V 0\n  V 2000\n    1 = i32 1\n    V 3\n      4 = i32 4\n";
  struct Case {
    const char* name;
    std::function<void(Document&)> damage;
    At length;  // where the file ends
    // The log names the start of the header that could not be read, not the point where the file
    // ends. A cut at 160 within field 2 is reported at 152.
    At cutAt;
    std::wstring what;
    // The field's own tag joins the path once it has been read: a cut 8 bytes into the header
    // gives \2000, one at 14 bytes, inside the size word, gives \2000\2.
    std::wstring tagPath;
    std::string lenient;
  } cases[] = {
      {"in a field header", [](Document&) {}, field("two", 8), field("two"), L"the data field header", L"\\2000", kept},
      {"in a size word", [](Document&) {}, field("two", 14), field("two"), L"the data field header", L"\\2000\\2",
       kept},
      {"in a nested volume header", [](Document&) {}, field("inner", 16 + 10), field("inner", 16), L"the volume header",
       L"\\2000\\3", "V 0\n  V 2000\n    1 = i32 1\n"},
      {"in the root's chain", [](Document&) {}, field("nine", 4), field("nine"), L"the data field header", L"",
       kept + "    2 = i32 2\n"},
      {"in a blob header",
       [](Document& d) {
         d.root.children[0].nested[0].children[2] = BlobField({6, 1, "body", {}}).Labelled("two");
       },
       field("two", 16 + 6), field("two", 16), L"the blob header", L"\\2000\\2024", kept},
      {"next-child offset past the end",
       [](Document& d) { d.root.children[0].nested[0].children[1].WithNext(1u << 24); }, whole,
       [=](const Layout&) { return nestedVolume + (1u << 24); }, L"the data field header", L"\\2000",
       kept + "  9 = i32 9\n"},
      {"first-child offset past the end",
       [](Document& d) { d.root.children[0].nested[0].offsetOfFirstChild = 1u << 20; }, whole,
       [=](const Layout&) { return nestedVolume + (1u << 20); }, L"the data field header", L"\\2000",
       "V 0\n  V 2000\n  9 = i32 9\n"},
  };
  for (const Case& c : cases) {
    Document doc = CutFixture();
    // The damage has to come before the layout is made, since a replaced field can change
    // positions that the cut and the expected offset are taken from.
    c.damage(doc);
    const Layout layout = doc.Lay();
    const std::string bytes = layout.bytes.substr(0, c.length(layout));
    const std::wstring line = L"Error: the tag tree is cut at offset " + std::to_wstring(c.cutAt(layout)) + L": " +
                              c.what + L" passes the end of the file! Tag path: " + c.tagPath;
    for (bool strict : {true, false}) {
      PAL_LogCapture log;
      const Opened opened = zyltest::OpenBytes(bytes, strict);
      ASSERT_TRUE(opened.doc) << c.name << ": " << opened.internalError;
      EXPECT_EQ(log.Count(line, 24), 1u) << c.name << (strict ? ", strict" : ", lenient");
      if (strict) {
        EXPECT_EQ(opened.error, ENOEXEC) << c.name;
      } else {
        ASSERT_TRUE(opened.Ok()) << c.name;
        EXPECT_EQ(Dump(opened.Root()), c.lenient) << c.name;
      }
    }
  }
}

// A value past the end of the file is no cut: its field is skipped with its
// warning in both modes. A nested volume that fails for a bad value is
// dropped; the open goes on in both modes.
TEST(ZylTagTree, AValuePastTheEndOrABadNestedVolumeIsNoCut) {
  Document doc = CutFixture();
  doc.root.children[0].nested[0].children[0] = Bytes(1, "abcd", 2).WithSize(1u << 20);
  // Two faults side by side in volume 2000: field 1 has a value past the end, and volume 3 has a
  // bad header size. Both are dropped, while field 2 and field 9 stay.
  doc.root.children[0].nested[0].children[1].nested[0].headerSize = 23;
  for (bool strict : {true, false}) {
    PAL_LogCapture log;
    const Opened opened = Open(doc, strict);
    ASSERT_TRUE(opened.Ok()) << opened.internalError;
    EXPECT_EQ(Dump(opened.Root()), "V 0\n  V 2000\n    2 = i32 2\n  9 = i32 9\n");
    for (const auto& e : log.Entries())
      EXPECT_NE(e.message.rfind(L"Error: the tag tree is cut", 0), 0u) << e.message;
  }
}

// Fields 16 bytes apart, each claiming the rest of the file as its value,
// would take the square of the file's size over 32: the open is refused
// once the values pass the file's size, in both modes, and takes no more.
TEST(ZylTagTree, OverlappingValuesAreRefusedOnceTheyPassTheFileSize) {
  // Here the file has 262176 bytes, and 16384 overlapping values would add up to about 2 GB.
  const std::string bytes = zylw::fixtures::OverlappingValues(16384).Bytes();
  ASSERT_EQ(bytes.size(), 8u + 24 + 16 * 16384);
  for (bool strict : {true, false}) {
    PAL_LogCapture log;
    const Opened opened = zyltest::OpenBytes(bytes, strict);
    ASSERT_TRUE(opened.doc) << opened.internalError;
    EXPECT_EQ(opened.error, ENOEXEC);
    // The running total is kept by the document and must stay within the file's size even though
    // the open was refused.
    EXPECT_LE(opened.doc->ValueBytesTaken(), bytes.size());
    // The first field alone takes all but its header and the volume's: the
    // second is refused.
    const std::wstring refusal = L"Error: the " + std::to_wstring(bytes.size() - 64) +
                                 L" value bytes at offset 64 "
                                 L"pass the " +
                                 std::to_wstring(bytes.size()) + L" bytes of the file, of which " +
                                 std::to_wstring(bytes.size() - 48) +
                                 L" are taken already: the values overlap! "
                                 L"Tag path: \\2";
    EXPECT_EQ(log.Count(refusal, 26), 1u);
  }
  // Values that do not overlap read whole, however much of the file they fill.
  Document sound;
  sound.root.Add(Text(1, std::wstring(4000, L'x'))).Add(Bytes(2, std::string(3000, 'y'), 0x2001));
  const Opened opened = Open(sound);
  ASSERT_TRUE(opened.Ok());
  // Each character of the text counts for 2 bytes, so 4000 characters give 8000; the second field
  // adds its 3000 bytes.
  EXPECT_EQ(opened.doc->ValueBytesTaken(), 8000u + 3000u);
}

TEST(ZylTagTree, TheDiagnosticDumpVisitsEveryNode) {
  Volume nested = ThreeInts();
  const Opened opened = Open(WithNested(nested));
  ASSERT_TRUE(opened.Ok());
  // The capture starts after the open, so that messages of the loader do not mix with those of the
  // dump.
  PAL_LogCapture log;
  opened.Root()->DbgPrintAllPointers();
  size_t volumes = 0, children = 0;
  for (const auto& e : log.Entries()) {
    volumes += e.message.rfind(L"this=", 0) == 0;
    children += e.message.rfind(L"Child pointer of ", 0) == 0;
  }
  // The volumes are the root and 2000. The children are 2000 and 9 in the root and the three
  // integers in 2000, which makes five.
  EXPECT_EQ(volumes, 2u);
  EXPECT_EQ(children, 5u);
}

}  // namespace
