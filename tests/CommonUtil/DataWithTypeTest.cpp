/*
 * Checks how CDataWithType, a type code with a value union, turns itself into text and hands out
 * the address of its data. The code selects the union member, so each test sets the code first and
 * then the matching member. Arrays are held by pointer, and codes outside the known range give a
 * fixed text from ToString but an internal error from GetData.
 */
#include "CommonUtil/DataWithType.h"

#include <gtest/gtest.h>

#include "CommonUtil/BasicArray.h"
#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"

namespace {
CDataWithType Make(int32_t type) {
  CDataWithType v{};
  v.type = type;
  return v;
}

TEST(DataWithType, ToStringOfScalars) {
  // Each element's index is also its type code, so the DWT_ names used as indexes below must match
  // the order of the expected texts.
  CDataWithType v[12];
  for (int32_t i = 0; i < 12; ++i)
    v[i] = Make(i);
  v[DWT_INT].value.i = 42;
  v[DWT_UINT].value.u = 4294967295u;
  v[DWT_SHORT].value.s = -1;
  v[DWT_USHORT].value.us = 65535;
  v[DWT_INT64].value.i64 = INT64_MIN;
  v[DWT_UINT64].value.u64 = UINT64_MAX;
  v[DWT_FLOAT].value.f = 0.1f;
  v[DWT_DWORD].value.dw = 7;
  // Floating values print with six significant digits, so 1234567 becomes 1.23457e+06.
  v[DWT_DOUBLE].value.d = 1234567.0;
  // The same letter prints differently by type: a char adds its code, as in A(65), and an unsigned
  // char does not. A wide character prints as its number only.
  v[DWT_CHAR].value.c = 'A';
  v[DWT_UCHAR].value.uc = 'A';
  v[DWT_WCHAR].value.wc = 9786;
  const char* const expected[12] = {
      "type=DWT_INT, value = 42",
      "type=DWT_UINT, value = 4294967295",
      "type=DWT_SHORT, value = -1",
      "type=DWT_USHORT, value = 65535",
      "type=DWT_INT64, value = -9223372036854775808",
      "type=DWT_UINT64, value = 18446744073709551615",
      "type=DWT_FLOAT, value = 0.1",
      "type=DWT_DWORD, value = 7",
      "type=DWT_DOUBLE, value = 1.23457e+06",
      "type=DWT_CHAR, value = A(65)",
      "type=DWT_UCHAR, value = A",
      "type=DWT_WCHAR, value = 9786",
  };
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(v[i].ToString(), expected[i]);
}

TEST(DataWithType, ToStringOfArraysAndUnknownCodes) {
  CBasicArray array(new unsigned char[12](), 4, 3, DWT_INT);
  CDataWithType v = Make(DWT_BASEARRAY);
  v.value.array = &array;
  EXPECT_EQ(v.ToString(), "type=DWT_BASEARRAY, size of each element = 4 bytes, num of eles = 3");
  // A field without elements may carry no array at all.
  v.value.array = nullptr;
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(v.ToString().rfind("type=DWT_BASEARRAY", 0), 0u);
  for (const int32_t code : {13, -1, 1000})
    EXPECT_EQ(Make(code).ToString(), "Unknown DWT_TYPE!!!");
}

TEST(DataWithType, GetDataAddressesTheValueOrTheArray) {
  CDataWithType v = Make(DWT_INT64);
  *static_cast<int64_t*>(v.GetData()) = -7;
  EXPECT_EQ(v.value.i64, -7);
  EXPECT_EQ(v.GetType(), DWT_INT64);

  CDataWithType a = Make(DWT_BASEARRAY);
  a.value.array = nullptr;
  EXPECT_EQ(a.GetData(), nullptr);
  CBasicArray array(nullptr, 1, 0, 0);
  a.value.array = &array;
  // For an array the result is the stored pointer itself, not the address of the union member as
  // for scalars.
  EXPECT_EQ(a.GetData(), &array);
}

TEST(DataWithType, GetDataOfAnUnknownCodeIsAnInternalError) {
  for (const int32_t code : {13, -1}) {
    CDataWithType v = Make(code);
    EXPECT_EQ(testsupport::InternalErrorText([&] { v.GetData(); }), "Assertion failed: file DataWithType, line 56")
        << "no internal error for " << code;
  }
}

// The value lives on the stack, so the named wrapper must only point to it; it is still readable
// after the wrapper is deleted.
TEST(DataWithNameAndType, LeavesItsValueAlone) {
  CDataWithType value = Make(DWT_INT);
  value.value.i = 3;
  auto* named = new CDataWithNameAndType(L"Width", &value);
  EXPECT_EQ(named->name, L"Width");
  EXPECT_EQ(named->value, &value);
  delete named;
  EXPECT_EQ(value.ToString(), "type=DWT_INT, value = 3");
}
}  // namespace
