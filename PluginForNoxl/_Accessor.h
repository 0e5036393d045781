#pragma once
/* The records that cross the plug-in interface, laid out as the host's
 * plug-in header lays them out: fields in this order, natural alignment, no
 * packing, 32-bit wchar_t. */
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a property value. */
typedef enum tagAC_ValueType {
  AC_VT_INTEGER = 0, /* int32 */
  AC_VT_DOUBLE = 1,  /* double */
  AC_VT_STRING = 2,  /* const wchar_t*, NUL-terminated unless the key says otherwise */
  AC_VT_POINT = 3    /* pair of int32, x then y */
} tagAC_ValueType;

/* 2147483647 in an integer, or in x or y of a point, marks an absent value. */
#define AC_VALUE_ABSENT 2147483647

typedef struct tagAC_POINT {
  int32_t x;
  int32_t y;
} tagAC_POINT;

typedef struct tagAC_VALUE {
  tagAC_ValueType type;
  union {
    int32_t integer;
    double real;
    const wchar_t* text;
    tagAC_POINT point;
  } value;
} tagAC_VALUE;

/* One request parameter; the request decides what value points to. */
typedef struct tagAC_PARAM_ELEMENT {
  const wchar_t* key;
  void* value;
} tagAC_PARAM_ELEMENT;

typedef struct tagAC_PARAM {
  int32_t count;
  tagAC_PARAM_ELEMENT* elements;
} tagAC_PARAM;

typedef enum tagAC_AxisType { AC_AT_TIME = 0, AC_AT_Z = 1, AC_AT_LAMBDA = 2 } tagAC_AxisType;

typedef struct tagAC_AXIS_INFO {
  tagAC_AxisType type;
  int64_t number;
} tagAC_AXIS_INFO;

typedef struct tagAC_CUSTOM_DATA_INFO {
  const wchar_t* key;
  const wchar_t* description;
} tagAC_CUSTOM_DATA_INFO;

typedef struct tagAC_RECT {
  uint64_t x;
  uint64_t y;
  uint64_t width;
  uint64_t height;
} tagAC_RECT;

typedef struct CMN_VERSION {
  int32_t unMajor;
  int32_t unMinor;
} CMN_VERSION;

typedef struct tagAC_FILE_VERSION {
  CMN_VERSION base;
  CMN_VERSION product;
} tagAC_FILE_VERSION;

#ifdef __cplusplus
}
#endif
