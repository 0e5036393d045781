#pragma once
// The C interface of the host image-access library Noxldll, as the Java
// bridge calls it. Records use the natural x86_64 layout: the value union and
// the axis number sit at byte 8, every record with pointers is 16 bytes.
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NOXLDLL_API __attribute__((visibility("default")))

typedef void* NOX_HANDLE;
typedef int32_t NOX_Result;

typedef struct tagNOX_PARAM_ELEMENT {
  wchar_t* pszKey;
  wchar_t* pszValue;
} NOX_PARAM_ELEMENT;

typedef struct tagNOX_PARAM {
  int32_t nSize;
  NOX_PARAM_ELEMENT* pElements;
} NOX_PARAM;

typedef struct tagNOX_POINT {
  int32_t x;
  int32_t y;
} NOX_POINT;

typedef struct tagNOX_VALUE {
  int32_t nType;  // tagNOX_ValueType: 0 integer, 1 double, 2 text, 3 point
  union {
    int32_t nInteger;
    double dDouble;
    const wchar_t* szString;
    NOX_POINT point;
  } value;
} NOX_VALUE;

typedef struct tagNOX_AXIS {
  int32_t nType;  // tagNOX_AxisType: 0 time, 1 Z, 2 lambda
  int64_t nNumber;
} NOX_AXIS;

typedef struct tagNOX_RECT {
  int64_t x;
  int64_t y;
  int64_t width;
  int64_t height;
} NOX_RECT;

typedef struct tagNOX_FILE_VERSION {
  uint32_t unBaseMajor;
  uint32_t unBaseMinor;
  uint32_t unProductMajor;
  uint32_t unProductMinor;
} NOX_FILE_VERSION;

typedef struct tagNOX_CUSTOM_DATA_INFO {
  const wchar_t* pszName;
  const wchar_t* pszDescription;
} NOX_CUSTOM_DATA_INFO;

NOXLDLL_API NOX_Result Initialize(void);
NOXLDLL_API NOX_Result Terminate(void);
NOXLDLL_API NOX_Result GetAccessor(const wchar_t* name, NOX_HANDLE* accessor);
NOXLDLL_API NOX_Result GetNetworkAccessor(const wchar_t* name, NOX_HANDLE* accessor);
NOXLDLL_API NOX_Result ReleaseAccessor(NOX_HANDLE accessor);
NOXLDLL_API NOX_Result Connect(NOX_HANDLE accessor);
NOXLDLL_API NOX_Result Disconnect(NOX_HANDLE accessor);

NOXLDLL_API NOX_Result Open(NOX_HANDLE acc, const wchar_t* path, int32_t mode, NOX_HANDLE* doc);
NOXLDLL_API NOX_Result Close(NOX_HANDLE acc, NOX_HANDLE doc);
NOXLDLL_API NOX_Result GetFileVersion(NOX_HANDLE acc, NOX_HANDLE doc, NOX_FILE_VERSION* version);
NOXLDLL_API NOX_Result GetNumOfGroups(NOX_HANDLE acc, NOX_HANDLE doc, int32_t* n);
NOXLDLL_API NOX_Result GetGroup(NOX_HANDLE acc, NOX_HANDLE doc, int32_t index, NOX_HANDLE* group);
NOXLDLL_API NOX_Result ReleaseGroup(NOX_HANDLE acc, NOX_HANDLE group);
NOXLDLL_API NOX_Result GetNumOfLevels(NOX_HANDLE acc, NOX_HANDLE group, int32_t* n);
NOXLDLL_API NOX_Result GetLevelImageSize(NOX_HANDLE acc, NOX_HANDLE group, int32_t level, NOX_RECT* rect);
NOXLDLL_API NOX_Result GetNumOfArea(NOX_HANDLE acc, NOX_HANDLE group, int32_t level, int32_t* n);
NOXLDLL_API NOX_Result GetArea(NOX_HANDLE acc, NOX_HANDLE group, int32_t level, int64_t index, NOX_HANDLE* area);
NOXLDLL_API NOX_Result GetAreaPosition(NOX_HANDLE acc, NOX_HANDLE area, NOX_RECT* rect);
NOXLDLL_API NOX_Result ReleaseArea(NOX_HANDLE acc, NOX_HANDLE area);

NOXLDLL_API NOX_Result GetAreaProperty(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* key, const NOX_PARAM* params,
                                       NOX_HANDLE* prop);
NOXLDLL_API NOX_Result GetFrameProperty(NOX_HANDLE acc, NOX_HANDLE image, const wchar_t* key, const NOX_PARAM* params,
                                        NOX_HANDLE* prop);
NOXLDLL_API NOX_Result GetPropertyValue(NOX_HANDLE acc, NOX_HANDLE prop, const wchar_t* key, NOX_VALUE* values,
                                        int32_t capacity, int32_t* n);
NOXLDLL_API NOX_Result GetPropertyKeyList(NOX_HANDLE acc, NOX_HANDLE prop, const wchar_t** keys, int32_t capacity,
                                          int32_t* n);
NOXLDLL_API NOX_Result ReleaseProperty(NOX_HANDLE acc, NOX_HANDLE prop);

NOXLDLL_API NOX_Result GetImage(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* channel, const NOX_AXIS* axes,
                                int32_t axisCount, NOX_HANDLE* image);
NOXLDLL_API NOX_Result GetNextImage(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* const* channels,
                                    int32_t channelCount, const NOX_AXIS* axes, int32_t axisCount, NOX_HANDLE* image);
NOXLDLL_API NOX_Result GetImageBody(NOX_HANDLE acc, NOX_HANDLE image, const NOX_RECT* rect, void* buffer,
                                    int64_t capacity, int64_t* size);
NOXLDLL_API NOX_Result GetImageSize(NOX_HANDLE acc, NOX_HANDLE image, NOX_RECT* rect);
NOXLDLL_API NOX_Result GetImageAxis(NOX_HANDLE acc, NOX_HANDLE image, NOX_AXIS* axes, int32_t capacity, int32_t* n);
NOXLDLL_API NOX_Result GetImageChannelId(NOX_HANDLE acc, NOX_HANDLE image, wchar_t* text, int32_t capacity, int32_t* n);
NOXLDLL_API NOX_Result ReleaseImage(NOX_HANDLE acc, NOX_HANDLE image);
// The three tables hold one 32-bit entry each per lookup-table entry; the
// capacity and the count are in entries.
NOXLDLL_API NOX_Result GetLUT(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* channel, uint32_t* red, uint32_t* green,
                              uint32_t* blue, int32_t capacity, int32_t* n);

NOXLDLL_API NOX_Result GetSupportedCustomData(NOX_HANDLE acc, NOX_HANDLE doc, NOX_CUSTOM_DATA_INFO* infos,
                                              int32_t capacity, int32_t* n);
NOXLDLL_API NOX_Result GetCustomData(NOX_HANDLE acc, NOX_HANDLE doc, const wchar_t* key, const NOX_PARAM* params,
                                     void* buffer, int64_t capacity, int64_t* size);
NOXLDLL_API NOX_Result GetAxisName(NOX_HANDLE acc, int32_t axisType, wchar_t* text, int32_t capacity, int32_t* n);
NOXLDLL_API NOX_Result GetThumbnailData(NOX_HANDLE acc, NOX_HANDLE doc, void* buffer, int32_t capacity, int32_t* n);

#ifdef __cplusplus
}
#endif
