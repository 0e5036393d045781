// The type table and the value reader: what each stored type code, size and
// inline flag yields, and the size rules that raise.
#include <gtest/gtest.h>

#include "CommonUtil/BasicArray.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylLoader/ZylDataFieldTypes.h"
#include "ZylTestSupport.h"

namespace {
using namespace zylw;

// One field with tag 1 in the root; its dump line or the raised text.
std::string Read(const Field& field, bool strict = true) {
  // The outcome comes back as one string: the text of a raised error, "errno" and a number for a
  // failed open, or the field's line from the dump. One comparison per row can thus expect any of
  // the three.
  Document doc;
  doc.root.Add(field);
  const zyltest::Opened opened = zyltest::Open(doc, strict);
  if (!opened.internalError.empty())
    return opened.internalError;
  if (!opened.Ok())
    return "errno " + std::to_string(opened.error);
  const std::string dump = zyltest::Dump(opened.Root());
  // Cuts the six characters of the root's line and indent from the front and the newline from the
  // end, hence 7. A dump of 16 characters leaves the nine of "1 = i32 7".
  return dump.substr(std::string("V 0\n  ").size(), dump.size() - 7);
}

// The number tells the reader's assertions apart, so a row passes only if the expected check fired
// and not just some check.
std::string Raises(int line) { return zyltest::AssertionText("ZylImgDoc_ZylDataFieldForSimpleTypes", line); }

// Bytes count up from 1, so misplaced or swapped bytes show in the result. The first four read as
// a little-endian integer are 0x04030201 = 67305985.
std::string Pattern(size_t bytes) {
  std::string s;
  for (size_t i = 0; i < bytes; ++i)
    s.push_back(static_cast<char>(i + 1));
  return s;
}

TEST(ZylDataFieldValues, StoredSizesDecideBetweenScalarsAndArrays) {
  // Code 5 shows the basic rule: one element is a scalar, three are an array, none is an empty
  // array. Codes with a fixed count raise on any other, as 0x100 does with 12 bytes where it needs
  // 8, and 9 bytes raise a different error because they are no whole number of elements. An empty
  // 0x104 is still accepted. In text, a proper surrogate pair joins into one character, while a
  // lone or reversed half is kept as it is.
  struct Case {
    uint32_t code;
    std::string data;
    std::string expected;
  } cases[] = {
      {5, U32(7), "1 = i32 7"},
      {5, U32(1) + U32(2) + U32(3), "1 = [1, 2, 3]"},
      {5, "", "1 = []"},
      {13, "", "1 = \"\""},
      {13, Utf16Bytes(u"ABC"), "1 = \"ABC\""},
      {13, Utf16Bytes(std::u16string{0xD83D}), "1 = \"\\ud83d\""},
      {13, Utf16Bytes(std::u16string{0xD83D, 0xDE00}), "1 = \"\\u1f600\""},
      {13, Utf16Bytes(std::u16string{0xDE00, 0xD83D}), "1 = \"\\ude00\\ud83d\""},
      {13, "abc", Raises(382)},
      {0x100, U32(1) + U32(2), "1 = [1, 2]"},
      {0x100, Pattern(12), Raises(198)},
      {0x100, Pattern(9), Raises(382)},
      {0x102, Pattern(32),
       "1 = [67305985, 134678021, 202050057, 269422093, 336794129, 404166165, 471538201, "
       "538910237]"},
      {0x102, Pattern(20), Raises(212)},
      {0x104, "", "1 = []"},
      {0x104, Pattern(24), Raises(261)},
      {0x10C, F64(1) + F64(2) + F64(3), "1 = [1, 2, 3]"},
      {0x10D, "abcdef", "1 = [97, 98, 99, 100, 101, 102]"},
      {0x10D, "abcd", Raises(291)},
      {11, Pattern(24), Raises(181)},
      {0x101, Pattern(8), Raises(205)},
      {0x103, Pattern(12), Raises(218)},
      {0x105, Pattern(16), Raises(224)},
      {0x106, Pattern(24), Raises(231)},
      {0x107, Pattern(24), Raises(239)},
      {0x109, Pattern(64), Raises(246)},
      {0x10A, Pattern(64), Raises(253)},
      {0x112, Pattern(4), Raises(298)},
      {0x113, Pattern(4), Raises(305)},
      {0x114, Pattern(4), Raises(312)},
      {0x115, Pattern(4), Raises(319)},
      {0x117, Pattern(8), Raises(326)},
      {0x118, Pattern(8), Raises(333)},
      {0x11B, Pattern(8), Raises(340)},
      {0x2003, Pattern(6), Raises(382)},
      // Signed bytes, of any count.
      {0x2001, "\x01\x80\x7f", "1 = [1, -128, 127]"},
      {0x2001, "", "1 = []"},
  };
  for (const Case& c : cases) {
    // Lenient mode must give the same answer: a size that breaks a rule raises there too and does
    // not just drop the field.
    for (bool strict : {true, false})
      EXPECT_EQ(Read(Simple(1, c.code, c.data), strict), c.expected) << std::hex << c.code << " " << c.data.size();
  }
}

TEST(ZylDataFieldValues, InlineValuesAreReadFromTheValueWord) {
  // A value narrower than the word comes from its low bytes: 0x44332281 as a signed byte is 0x81 =
  // -127, and the rest is ignored. Arrays read the word from its low byte up, so 0x00FF0201 gives
  // 1, 2, -1 and the top byte is left out. The codes that expect a raise cannot be stored inline.
  struct Case {
    uint32_t code;
    uint32_t word;
    std::string expected;
  } cases[] = {
      {5, 0xFFFFFFFE, "1 = i32 -2"},
      {1, 0x44332281, "1 = i8 -127"},
      {3, 0x4433FFFF, "1 = i16 -1"},
      {14, 0xFFFFFFFF, "1 = u32 4294967295"},
      {9, 0x40490FDB, "1 = f32 3.14159"},
      // Inline arrays keep their bytes.
      {13, 0x00000041, "1 = \"A\""},
      {0x10D, 0x00FF0201, "1 = [1, 2, -1]"},
      {0x1008, 0x00030201, "1 = [1, 2, 3]"},
      {7, 0, Raises(106)},
      {18, 0, Raises(106)},
      {10, 0, Raises(116)},
      {19, 0, Raises(116)},
      {11, 0, Raises(180)},
      {0x100, 0, Raises(197)},
      {0x104, 0, Raises(260)},
      {0x10C, 0, Raises(270)},
      {0x2000, 0, Raises(351)},
      {0x2001, 0, Raises(345)},
      {0x2003, 0, Raises(360)},
      {0x2116, 0, Raises(360)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Read(Inline(1, c.code, c.word)), c.expected) << std::hex << c.code;
}

// Bit 29 marks a value only when bits 28 and 30 are clear, and changes
// nothing about it.
TEST(ZylDataFieldValues, Bit29DoesNotChangeTheValue) {
  // The first field is inline and the second stored, so both ways of reading a value are covered.
  EXPECT_EQ(Read(Inline(1, 5, 1).WithTypeBits(kBit29)), "1 = i32 1");
  EXPECT_EQ(Read(Int32(1, 3).WithTypeBits(kBit29)), "1 = i32 3");
}

TEST(ZylDataFieldValues, AnUnexpectedPairCountIsLoggedAndRead) {
  // The capture has to exist before the read whose message it counts.
  PAL_LogCapture log;
  // Three doubles are one more than the two expected for 0x10C, which is 268 in the message. All
  // three are returned.
  EXPECT_EQ(Read(Doubles(1, {1, 2, 3}, 0x10C)), "1 = [1, 2, 3]");
  EXPECT_EQ(log.Count(L"PLEASE CLARIFY: rather than 2 elements as per spec, fieldType 268 has 3 elements! Tag path: "
                      L"\\1",
                      279),
            1u);
}

// Every code of the table, stored with a size its rule accepts, is read
// through the value reader: a scalar as wide as its element, an array of
// elements of its element size (text held as wide characters).
TEST(ZylDataFieldValues, EveryCodeOfTheTableReadsItsOwnShape) {
  // Gives the bytes of a scalar data type, to be compared with the table's element size. A type
  // not listed gives 0.
  auto widthOf = [](int32_t dwt) -> uint32_t {
    switch (dwt) {
      case DWT_CHAR: return 1;
      case DWT_SHORT: return 2;
      case DWT_INT:
      case DWT_UINT:
      case DWT_FLOAT: return 4;
      case DWT_INT64:
      case DWT_DOUBLE: return 8;
      default: return 0;
    }
  };
  for (const CZylFieldType& type : ZylFieldTypes::kTable) {
    if (type.code < 0)
      continue;  // an element kind only, never stored
    // An array with a rule on its count is stored with the table's own count, an array of any
    // length with two elements, and a scalar with one. For 0x100 that makes 2 * 4 = 8 bytes.
    const uint32_t count = type.isArray && type.countRule != CZylCountRule::Any ? type.count : (type.isArray ? 2 : 1);
    Document doc;
    doc.root.Add(Simple(1, static_cast<uint32_t>(type.code), Pattern(count * type.elementSize)));
    const zyltest::Opened opened = zyltest::Open(doc);
    ASSERT_EQ(opened.internalError, "") << std::hex << type.code;
    ASSERT_TRUE(opened.Ok()) << std::hex << type.code;
    auto* node = dynamic_cast<CZylDataFieldForSimpleTypes*>(zyltest::Child(opened.Root(), 1));
    ASSERT_NE(node, nullptr) << std::hex << type.code;
    EXPECT_EQ(node->FieldType(), type.code);
    CDataWithType& value = *node->DataWithType();
    if (!type.isArray) {
      EXPECT_EQ(widthOf(value.GetType()), type.elementSize) << std::hex << type.code;
      // The checks below treat the data as an array, so a scalar has to stop here.
      continue;
    }
    // The cast on the next line is valid only for this data type, so a mismatch must end the test
    // first.
    ASSERT_EQ(value.GetType(), DWT_BASEARRAY) << std::hex << type.code;
    auto& array = *static_cast<CBasicArray*>(value.GetData());
    const bool text = type.elementKind == kZylTextUnit;
    EXPECT_EQ(array.ElementSize(), text ? sizeof(wchar_t) : type.elementSize) << std::hex << type.code;
    // Text holds one element more than was stored. The pattern's two units, 0x0201 and 0x0403, are
    // not surrogates, so neither is merged with the other.
    EXPECT_EQ(array.NumOfElements(), text ? count + 1 : count) << std::hex << type.code;
  }
}

TEST(ZylDataFieldValues, TheTypeTableAnswersShapesWithoutReading) {
  // An empty document is enough, because the answers come from the code, the inline flag and the
  // size passed in.
  const zyltest::Opened opened = zyltest::Open(Document());
  ASSERT_TRUE(opened.Ok());
  bool isArray = false;
  uint32_t count = 0, size = 0;
  int32_t kind = 0;
  // Eight bytes of 0x100 are two elements of kind 5, the plain 32-bit integer, at four bytes each.
  ASSERT_TRUE(opened.doc->ParseDataSizeInBytesAndFieldType(0x100, false, 8, isArray, count, kind, size));
  EXPECT_TRUE(isArray);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(size, 4u);
  ASSERT_TRUE(opened.doc->ParseDataSizeInBytesAndFieldType(0x2002, false, 6, isArray, count, kind, size));
  // A negative kind belongs to a table entry that describes elements only and is never stored as a
  // field. Six bytes giving three elements make each two bytes wide.
  EXPECT_EQ(kind, -3);
  EXPECT_EQ(count, 3u);
  ASSERT_TRUE(opened.doc->ParseDataSizeInBytesAndFieldType(0x2001, false, 5, isArray, count, kind, size));
  EXPECT_EQ(kind, 2);
  // These are 0 and codes that directly follow a known range, such as 15 after 14 or 0x116 in the
  // gap before 0x117. The outputs are not checked after a refusal.
  for (int32_t refused : {0, 15, 0x116, 0x2004, 0x2117})
    EXPECT_FALSE(opened.doc->ParseDataSizeInBytesAndFieldType(refused, false, 4, isArray, count, kind, size));
}

// The codes the format knows; every other code is refused without a read.
TEST(ZylDataFieldValues, OnlyTheKnownCodesAreInTheTable) {
  // Both ends of each pair belong to the range; a single code is written as a range of one.
  const std::pair<int32_t, int32_t> known[] = {{1, 14},          {18, 19},         {0x100, 0x115},
                                               {0x117, 0x118},   {0x11B, 0x11B},   {0x1008, 0x1008},
                                               {0x2000, 0x2003}, {0x2007, 0x2008}, {0x2116, 0x2116}};
  // The sweep runs past the highest known code, 0x2116, and checks both directions: a code missing
  // from the table fails, and so does one added without a range here.
  for (int32_t code = 0; code <= 0x2200; ++code) {
    bool isKnown = false;
    for (const auto& range : known)
      isKnown = isKnown || (range.first <= code && code <= range.second);
    EXPECT_EQ(ZylFieldTypes::Find(code) != nullptr, isKnown) << std::hex << code;
  }
  EXPECT_EQ(ZylFieldTypes::Find(0x7FFFFF), nullptr);
}

}  // namespace
