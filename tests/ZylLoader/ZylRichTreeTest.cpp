// Every data-field type of a written document, read back.
#include <gtest/gtest.h>

#include "CommonUtil/BasicArray.h"
#include "ZylFixtures.h"
#include "ZylTestSupport.h"

namespace {

// The expected text doubles as a table of the value types. Several numbers would expose a wrong
// width or sign: -300 does not fit 8 bits, -70000 does not fit 16, -1099511627776 is -2^40 and has
// 32 zero low bits, and 4294967280 would turn negative if read as signed. In volume 2028 the
// letter M does not follow from the id alone: ids 4 and 5 with v=3 print as M, while id 3 with v=4
// prints as B.
TEST(ZylRichTree, EveryTypeCodeArrayTextBlobAndDirectoryFieldReadsBack) {
  // The order of the dump is not that of the tags: 271 to 273 come before 256, and 14 comes before
  // 13 in volume 2026. A field added to the fixture therefore needs its row at the matching place,
  // not at the sorted one.
  const zyltest::Opened opened = zyltest::Open(zylw::fixtures::Rich());
  // The test stops here if the open failed, since the root is null then and there is no tree to
  // compare.
  ASSERT_TRUE(opened.Ok()) << opened.internalError;
  // The vector-graphics field (extended type 11) is dropped.
  EXPECT_EQ(zyltest::Dump(opened.Root()), "V 0\n"
                                          "  V 2000\n"
                                          "    2035 = [4, 5]\n"
                                          "    V 2001/3\n"
                                          "      V 2002\n"
                                          "        T 2016/0\n"
                                          "        V 2037\n"
                                          "          2053 = [0, 0, 4, 2]\n"
                                          "      V 2002\n"
                                          "        T 2016/1\n"
                                          "    V 2025\n"
                                          "      1 = i8 -5\n"
                                          "      2 = i8 127\n"
                                          "      3 = i16 -300\n"
                                          "      4 = i16 -32767\n"
                                          "      5 = i32 -70000\n"
                                          "      6 = i32 6\n"
                                          "      7 = i64 -1099511627776\n"
                                          "      8 = i64 8\n"
                                          "      9 = f32 2.5\n"
                                          "      10 = f64 -0.125\n"
                                          "      11 = [1, 2]\n"
                                          "      12 = i8 99\n"
                                          "      13 = \"Text \\ue9\"\n"
                                          "      14 = u32 4294967280\n"
                                          "      18 = i64 18\n"
                                          "      19 = f64 19\n"
                                          "      271 = i32 271\n"
                                          "      272 = i32 272\n"
                                          "      273 = i32 273\n"
                                          "      256 = [1, 2]\n"
                                          "      257 = [1, 2, 3]\n"
                                          "      258 = [1, 2, 3, 4, 5, 6, 7, 8]\n"
                                          "      259 = [0, 0, 64, 32]\n"
                                          "      260 = [1, 2, 3, 4]\n"
                                          "      261 = [1, 2, 3]\n"
                                          "      262 = [1, 2, 3, 4]\n"
                                          "      263 = [1, 2, 3, 4]\n"
                                          "      264 = [1, 2, 3, 4]\n"
                                          "      265 = [1, 1, 1, 1, 1, 1, 1, 1, 1]\n"
                                          "      266 = [2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2]\n"
                                          "      267 = [1, 2]\n"
                                          "      268 = [1, 2]\n"
                                          "      269 = [97, 98, 99, 100, 101, 102]\n"
                                          "      270 = [97, 98, 99]\n"
                                          "      274 = [1, 2]\n"
                                          "      275 = [1, 2, 3]\n"
                                          "      276 = [1, 2, 3, 4]\n"
                                          "      277 = [1, 2, 3, 4, 5]\n"
                                          "      279 = [1, 2]\n"
                                          "      280 = [1, 2, 3]\n"
                                          "      283 = [1, 2]\n"
                                          "      4104 = [120, 121, 122]\n"
                                          "      8192 = \"text 2000\"\n"
                                          "      8193 = [1, -1]\n"
                                          "      8194 = \"\"\n"
                                          "      8195 = [9]\n"
                                          "      8199 = []\n"
                                          "      8200 = [1, 2]\n"
                                          "      8470 = [1, 2, 3]\n"
                                          "    V 2026\n"
                                          "      1 = i8 -2\n"
                                          "      3 = i16 32767\n"
                                          "      5 = i32 -1\n"
                                          "      9 = f32 1\n"
                                          "      14 = u32 7\n"
                                          "      13 = \"A\"\n"
                                          "      269 = [1, 2, 3]\n"
                                          "    V 2027\n"
                                          "      1/0 = i32 10\n"
                                          "      2/99 = \"second\"\n"
                                          "      V 3/5\n"
                                          "        4 = i32 4\n"
                                          "    V 2028\n"
                                          "      B 2024 id=6 v=1 size=17\n"
                                          "      M 2024 id=4 v=3 size=636\n"
                                          "      B 2024 id=3 v=4 size=228\n"
                                          "      M 2024/1 id=5 v=3 size=12\n"
                                          "    V 2029\n");
}

// The dump shows values but hides how they are held. This test looks at the array objects
// themselves: the stored type code, the size of an element, the terminator of a text and the form
// of an array without elements.
TEST(ZylRichTree, ArraysKeepTheirStoredFieldTypeAndHoldTextAsWideCharacters) {
  const zyltest::Opened opened = zyltest::Open(zylw::fixtures::Rich());
  ASSERT_TRUE(opened.Ok());
  // The lookup follows a path of tags from the root and returns the base type. The downcast is
  // unchecked, so the path must end in a field of a simple type; a volume there would make the
  // accesses below undefined.
  auto* pair = static_cast<CZylDataFieldForSimpleTypes*>(zyltest::At(opened.Root(), {2000, 2025, 0x100}));
  ASSERT_NE(pair, nullptr);
  // The field's tag and its type code are both 0x100 in this fixture; what is checked here is the
  // code, which must survive the conversion into an array.
  EXPECT_EQ(pair->FieldType(), 0x100);
  // Tag 0x100 is the row 256 = [1, 2] of the dump, so two elements of 4 bytes make a value of 8
  // bytes.
  EXPECT_EQ(pair->DataWithType()->value.array->ElementSize(), 4u);
  auto* text = static_cast<CZylDataFieldForSimpleTypes*>(zyltest::At(opened.Root(), {2000, 2025, 13}));
  CBasicArray* units = text->DataWithType()->value.array;
  // The text has six characters, counting the space and the accented letter, and the seventh
  // element is the terminating zero. Code that wants the length of the text has to take one off
  // the element count.
  ASSERT_EQ(units->NumOfElements(), 7u);
  // The width of wchar_t depends on the platform, 2 bytes on Windows and 4 on Linux, so the test
  // compares with sizeof instead of a fixed number. In the file a character takes 2 bytes, which
  // means that the loader widens the text where wchar_t is larger.
  EXPECT_EQ(units->ElementSize(), sizeof(wchar_t));
  // The string is built from a bare pointer and ends at the first zero, so this step relies on the
  // terminator counted above.
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(units->Ptr())), L"Text \u00e9");
  // Tag 0x2007 is 8199 in the dump, where it prints as an empty pair of brackets.
  auto* empty = static_cast<CZylDataFieldForSimpleTypes*>(zyltest::At(opened.Root(), {2000, 2025, 0x2007}));
  // An array without elements still exists as an object, but its data pointer is null. Readers
  // must go by the element count before they use the pointer.
  EXPECT_EQ(empty->DataWithType()->value.array->Ptr(), nullptr);
  EXPECT_EQ(empty->DataWithType()->value.array->NumOfElements(), 0u);
}

}  // namespace
