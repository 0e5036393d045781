/*
 * Pins down the byte-order, value-size and binary-read helpers and the global container map by
 * calling them directly. Each test on the fixture starts with an emptied log, since two of them
 * check the exact number of captured entries. CMN_BYTEORDER is shared state: one test flips it and
 * must put it back, because the others expect 0. The container map tests need no fixture and build
 * their own maps.
 */
#include "CommonDefinitions/common.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CommonDefinitions/CMN_CGlobalContainer.h"
#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

class CommonTest : public ::testing::Test {
protected:
  // The clear comes last, so that anything logged while the locale is set up is not counted among
  // a test's entries.
  void SetUp() override {
    InitLocaleIfNeeded();
    log_.Clear();
  }
  PAL_LogCapture log_;
};

TEST_F(CommonTest, ByteOrderIsLittleEndianAndReported) {
  EXPECT_EQ(CMN_BYTEORDER, 0);
  EXPECT_EQ(CMN_GetSystemByteOrder(), 0);
  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, 3);
  EXPECT_EQ(entries[0].message, L"SYSTEM BYTE ORDER IS LITTLE ENDIAN");
  EXPECT_EQ(entries[0].line, 41);
}

TEST_F(CommonTest, SizesOfTheValueTypes) {
  EXPECT_EQ(CMN_sizeof(CMN_VALUE_16BIT), 2);
  EXPECT_EQ(CMN_sizeof(CMN_VALUE_32BIT), 4);
  EXPECT_EQ(CMN_sizeof(CMN_VALUE_64BIT), 8);
  // The read tests below use types 0, 1 and 2 for 2, 4 and 8 bytes, so 3 and -1 lie just outside
  // either end. The log is cleared on each turn, or the second type would count the first one's
  // entries too.
  for (int type : {3, -1}) {
    log_.Clear();
    EXPECT_EQ(testsupport::InternalErrorText([&] { CMN_sizeof(static_cast<tagCMN_ValueType>(type)); }),
              "abort() called.");
    EXPECT_EQ(log_.Count(L"TODO", 71), 1u);
    EXPECT_EQ(log_.Count(L"abort() called.", 72), 1u);
  }
}

// Fills the whole value with 0xAB, so that a byte or type the call left alone can be told from one
// it wrote.
tagCMN_Value Untouched() {
  tagCMN_Value value;
  std::memset(&value, 0xAB, sizeof value);
  return value;
}

TEST_F(CommonTest, GetBinDataLittleEndianAppliesTheOffset) {
  const unsigned char bytes[] = {0xFF, 0xFF, 0x01, 0x02, 0x00, 0x00, 0x03, 0x04, 0x05, 0x06};
  struct Case {
    int32_t offset, type;
    std::vector<unsigned char> expected;
  };
  // Offset 2 skips the two 0xFF bytes. The 8-byte case ends exactly at the last of the 10 bytes.
  const Case cases[] = {
      {2, 1, {0x01, 0x02, 0x00, 0x00}},
      {0, 0, {0xFF, 0xFF}},
      {2, 2, {0x01, 0x02, 0x00, 0x00, 0x03, 0x04, 0x05, 0x06}},
  };
  for (const Case& c : cases) {
    tagCMN_Value value = Untouched();
    EXPECT_EQ(CMN_GetBinData(bytes, c.offset, c.type, &value), 0);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(std::vector<unsigned char>(value.value, value.value + c.expected.size()), c.expected);
    // For 2 and 4 bytes this is the first byte after the data, still 0xAB. For 8 bytes the index
    // wraps to 0, which stays inside the array and finds the first data byte, 0x01.
    EXPECT_EQ(value.value[c.expected.size() % 8], c.expected.size() == 8 ? 0x01 : 0xAB) << "only the size is written";
  }
  // Low byte first: 1 + 2 * 256 = 513.
  const unsigned char number[] = {0x01, 0x02, 0x00, 0x00};
  tagCMN_Value value = Untouched();
  CMN_GetBinData(number, 0, 1, &value);
  int32_t read = 0;
  std::memcpy(&read, value.value, 4);
  EXPECT_EQ(read, 513);
}

TEST_F(CommonTest, GetBinDataRefusals) {
  const unsigned char bytes[8] = {};
  tagCMN_Value value = Untouched();
  EXPECT_EQ(CMN_GetBinData(nullptr, 0, 1, &value), 1);
  EXPECT_EQ(CMN_GetBinData(bytes, -1, 1, &value), 1);
  // The type still holds the fill pattern: a refused call leaves the output untouched, whether it
  // answers 1 or throws.
  EXPECT_EQ(value.type, static_cast<int32_t>(0xABABABAB));
  EXPECT_THROW(CMN_GetBinData(bytes, 0, 7, &value), CInternalError);
  EXPECT_EQ(value.type, static_cast<int32_t>(0xABABABAB));
}

TEST_F(CommonTest, GetBinDataBigEndianReadsDecimalText) {
  // Puts the byte order back on every way out of the test, an exception included.
  struct Restore {
    ~Restore() { CMN_BYTEORDER = 0; }
  } restore;
  CMN_BYTEORDER = 1;
  const char text[] = "xx258";
  struct Case {
    int32_t type;
    std::vector<unsigned char> expected;
  };
  // From offset 2 the text reads "258", which is 1 * 256 + 2. It is stored high byte first and
  // padded with zeros on the left to the size of the type.
  const Case cases[] = {
      {0, {0x01, 0x02}},
      {1, {0x00, 0x00, 0x01, 0x02}},
      {2, {0, 0, 0, 0, 0, 0, 0x01, 0x02}},
  };
  for (const Case& c : cases) {
    tagCMN_Value value = Untouched();
    EXPECT_EQ(CMN_GetBinData(text, 2, c.type, &value), 0);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(std::vector<unsigned char>(value.value, value.value + c.expected.size()), c.expected);
  }
}

TEST(GlobalContainerMap, Operations) {
  CMN_CGlobalContainerMap<std::wstring, int> map;
  EXPECT_FALSE(map.Search(L"a"));
  map.Insert(L"b", 2);
  map.Insert(L"a", 1);
  map.Insert(L"b", 20);
  EXPECT_TRUE(map.Search(L"b"));
  EXPECT_EQ(map.GetAt(L"b"), 20);
  // Asking for a missing key adds it with a zero value, which is why the search then finds it and
  // the size is 3. The second insert of "b" replaced its value and added no entry.
  EXPECT_EQ(map.GetAt(L"missing"), 0);
  EXPECT_TRUE(map.Search(L"missing"));
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(map.returnitr(0)->first, L"a");
  EXPECT_EQ(map.returnitr(-5)->first, L"a");
  EXPECT_EQ(map.returnitr(1)->first, L"b");
  EXPECT_TRUE(map.returnitr(3) == map.end()) << "an index past the entries is the end";
  // A swap keeps the entries of a filled map, and after a clear it must not bring them back.
  map.Swap();
  EXPECT_EQ(map.Size(), 3u);
  map.Clear();
  map.Swap();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_FALSE(map.Search(L"a"));
}

TEST(GlobalContainerMap, ZeroedValueForAMissingKey) {
  struct Record {
    int a;
    double b;
    void* c;
  };
  CMN_CGlobalContainerMap<std::wstring, Record> map;
  const Record r = map.GetAt(L"x");
  EXPECT_EQ(r.a, 0);
  EXPECT_EQ(r.b, 0.0);
  EXPECT_EQ(r.c, nullptr);
}

TEST(GlobalContainerMap, ConcurrentInsertsAllLand) {
  CMN_CGlobalContainerMap<std::wstring, int> map;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&map, t] {
      // The threads' keys never meet (0 to 199, 1000 to 1199 and so on), so a size below 4 * 200 =
      // 800 would mean a lost insert.
      for (int i = 0; i < 200; ++i)
        map.Insert(std::to_wstring(t * 1000 + i), i);
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(map.Size(), 800u);
}

}  // namespace
