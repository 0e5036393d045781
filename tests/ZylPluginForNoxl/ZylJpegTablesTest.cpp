// The JPEG tables of a stack stored as JPEG with its tables apart, read
// through the shipped plug-in as a host reads them: bytes behind a value of
// the text kind. A generic reader of text values measures them as text, so
// the bytes are followed by zeros that end any such reading inside them.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "TestSupport.h"
#include "ZylFixtures.h"

namespace {

// Bytes without a zero among them, so only what follows them can end a text.
std::string NonzeroBytes(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>(0xC0 + i % 61);
  return bytes;
}

TEST(ZylJpegTables, TheTablesAreTheirBytesAndATextReaderStopsInsideThem) {
  Plugin& p = ShippedPlugin();
  // Every remainder modulo the width of a wide character, and a long table.
  for (size_t length : {5u, 6u, 7u, 8u, 9u, 13u, 574u}) {
    SCOPED_TRACE(length);
    const std::string tables = NonzeroBytes(length);
    testsupport::TempDir dir;
    zylw::fixtures::JpegTablesApart(tables).Write(dir.File("jpeg.zyl"));
    const std::wstring path = ToWide(dir.File("jpeg.zyl"));
    void* doc = nullptr;
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    const void* first = nullptr;
    for (uint64_t strip = 0; strip < 3; ++strip) {
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, 0, strip, &area), AcResult::Success);
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
      ASSERT_NE(tile, nullptr);
      void* set = nullptr;
      ASSERT_EQ(p.GetFrameProperty(tile, L"JpegTables", nullptr, &set), AcResult::Success);
      const std::vector<tagAC_VALUE> start = Values(set, L"bufPtr", p);
      const std::vector<tagAC_VALUE> size = Values(set, L"bufSize", p);
      ASSERT_EQ(start.size(), 1u);
      ASSERT_EQ(size.size(), 1u);
      EXPECT_EQ(start[0].type, AC_VT_STRING);
      EXPECT_EQ(size[0].type, AC_VT_INTEGER);
      EXPECT_EQ(size[0].value.integer, static_cast<int32_t>(length)) << "the count is the tables' own";
      EXPECT_EQ(std::memcmp(start[0].value.text, tables.data(), length), 0);
      // Whole wide characters of table bytes, then one that the zeros complete.
      EXPECT_EQ(std::wcslen(start[0].value.text), (length + sizeof(wchar_t) - 1) / sizeof(wchar_t));
      if (first == nullptr)
        first = start[0].value.text;
      EXPECT_EQ(start[0].value.text, first) << "one frame, one copy of its tables";
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

}  // namespace
