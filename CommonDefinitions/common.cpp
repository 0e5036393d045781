/*
 * Holds the start-up globals and turns bytes at an offset in a buffer into a typed record.
 * CMN_BYTEORDER is set once during static initialization, and CMN_GetBinData reads it on each call
 * to choose between a plain copy and the path that parses decimal text. CMN_sizeof gives the copy
 * its length.
 */
#include "CommonDefinitions/common.h"

#include <cstdlib>
#include <cstring>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"

CMyMutex g_XalanInitMutex{CMyMutex::StaticInit{}};
// Set by a call before main runs, which also logs the line. A static initializer elsewhere that
// runs earlier reads 0, the same value the call returns.
int32_t CMN_BYTEORDER = CMN_GetSystemByteOrder();
bool g_XercesInitFlag = false;
bool g_XalanInitFlag = false;

namespace {

void ReverseInto(unsigned char* target, const void* value, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(value);
  for (size_t i = 0; i < size; ++i)
    target[i] = bytes[size - 1 - i];
}

// Each digit shifts the total one decimal place: "12" gives 1, then 1 * 10 + 2 = 12. A total
// beyond 64 bits wraps.
uint64_t DigitsValue(const char* text) {
  uint64_t total = 0;
  for (; *text != 0; ++text)
    total = total * 10 + static_cast<uint64_t>(static_cast<unsigned char>(*text) - 48u);
  return total;
}

}  // namespace

int32_t CMN_GetSystemByteOrder() {
  PAL_PutLogInfo(3, L"SYSTEM BYTE ORDER IS LITTLE ENDIAN", L"" __FILE__, 41);
  return 0;
}

int32_t CMN_sizeof(tagCMN_ValueType type) {
  switch (static_cast<uint32_t>(type)) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 8;
    default: break;
  }
  pw_flf(false, "common", "CMN_sizeof", L"TODO", 71);
  pw_flf(false, "common", "CMN_sizeof", L"abort() called.", 72);
  oldAbortCommonUtil();
}

int32_t CMN_GetBinData(const void* data, int32_t offset, int32_t type, tagCMN_Value* value) {
  if (data == nullptr || offset < 0 || value == nullptr)
    return 1;
  const auto* source = static_cast<const unsigned char*>(data) + offset;
  if (CMN_BYTEORDER == 0) {
    // The size is asked for before the record is touched, so an unsupported type ends in
    // CMN_sizeof with nothing written.
    const int32_t size = CMN_sizeof(static_cast<tagCMN_ValueType>(type));
    value->type = type;
    // Copies 2, 4 or 8 bytes; for the shorter types the rest of the 8-byte field keeps its old
    // content. The buffer's length is not known here, so the caller must provide that many bytes
    // past the offset.
    std::memcpy(value->value, source, static_cast<size_t>(size));
    return 0;
  }
  const char* text = reinterpret_cast<const char*>(source);
  if (type == 0) {
    const auto v = static_cast<uint16_t>(std::atoi(text));
    ReverseInto(value->value, &v, sizeof v);
  } else if (type == 1) {
    const auto v = static_cast<uint32_t>(std::atoll(text));
    ReverseInto(value->value, &v, sizeof v);
  } else {
    const uint64_t v = DigitsValue(text);
    ReverseInto(value->value, &v, sizeof v);
  }
  value->type = type;
  return 0;
}
