/*
 * Checks a plain pointer-and-count view and the owning CBasicArray. The view stores what it is
 * given, while the array releases its data and refuses data that comes with a zero count.
 */
#include "CommonUtil/BasicArray.h"

#include <gtest/gtest.h>

#include "CommonUtil/ArrayStartAndSize.h"
#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"

namespace {
TEST(ArrayStartAndSize, StoresStartAndSizeUnchecked) {
  double values[10] = {};
  const CArrayStartAndSize<double> view(values, 10);
  EXPECT_EQ(view.start, values);
  EXPECT_EQ(view.size, 10u);
  const CArrayStartAndSize<int> empty(nullptr, 5);
  EXPECT_EQ(empty.start, nullptr);
  EXPECT_EQ(empty.size, 5u);
}

TEST(ArrayStartAndSize, IsGenericOverRecordTypes) {
  struct Record {
    int a;
    double b;
  } records[2] = {{1, 2.0}, {3, 4.0}};
  CArrayStartAndSize<Record> view(records, 2);
  // The view refers to the caller's records and copies nothing, so this write shows up in
  // records[1].
  view.start[1].a = 7;
  EXPECT_EQ(records[1].a, 7);
}

TEST(BasicArray, OwnsAndReleasesItsData) {
  // AddressSanitizer reports a leak or a double release here.
  auto* data = new unsigned char[12]();
  // The 12 bytes are 3 elements of 4 bytes. The array now owns data, so only the array is deleted.
  CBasicArray* array = new CBasicArray(data, 4, 3, 8);
  EXPECT_EQ(array->Ptr(), data);
  EXPECT_EQ(array->ElementSize(), 4u);
  EXPECT_EQ(array->NumOfElements(), 3u);
  delete array;
}

TEST(BasicArray, NullDataIsAcceptedWithAnyCount) {
  for (const unsigned count : {0u, 5u}) {
    CBasicArray array(nullptr, 2, count, 0);
    EXPECT_EQ(array.Ptr(), nullptr);
    EXPECT_EQ(array.NumOfElements(), count);
  }
}

TEST(BasicArray, DataWithoutElementsIsAnInternalError) {
  unsigned char byte = 0;
  // A constructor that raises never has its destructor run, so the stack byte's address is not
  // released.
  EXPECT_EQ(testsupport::InternalErrorText([&] { CBasicArray array(&byte, 1, 0, 0); }),
            "Assertion failed: file BasicArray, line 37");
}
}  // namespace
