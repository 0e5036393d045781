#pragma once
// Process-wide definitions: byte order, value sizes, typed values read from a
// buffer, and the start-up globals of the common definitions.
#include <cstdint>

#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Export.h"

enum tagCMN_ValueType : int32_t { CMN_VALUE_16BIT = 0, CMN_VALUE_32BIT = 1, CMN_VALUE_64BIT = 2 };

// The record CMN_GetBinData fills: the type, then 8 bytes of which the first
// 2, 4 or 8 are written.
struct tagCMN_Value {
  int32_t type;
  unsigned char value[8];
};

// 0: little endian (the value in force); any other value: big endian.
ZYL_EXPORT_C int32_t CMN_BYTEORDER;

// Hands "SYSTEM BYTE ORDER IS LITTLE ENDIAN" to the info hook; returns 0.
ZYL_EXPORT_C int32_t CMN_GetSystemByteOrder();
// 2, 4, 8; any other type is an unsupported case (internal error).
ZYL_EXPORT_C int32_t CMN_sizeof(tagCMN_ValueType type);
// 1 for null data or a negative offset (nothing written), else 0 after
// filling the record from data + offset.
ZYL_EXPORT_C int32_t CMN_GetBinData(const void* data, int32_t offset, int32_t type, tagCMN_Value* value);

// Held during the one-time start and end of the XML parser and XSLT processor.
extern CMyMutex g_XalanInitMutex;
extern bool g_XercesInitFlag;
extern bool g_XalanInitFlag;
