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

/* Result codes of the _AC_ functions (all but _AC_CanAccess, which answers
 * 1 when it takes the file and 0 otherwise). */
#define AC_OK 0
#define AC_ERR_INVALID_PARAMETER 1
#define AC_ERR_FILE_NOT_OPENED 2
#define AC_ERR_NO_DATA 3
#define AC_ERR_NO_LOOKUP_TABLE 5
#define AC_ERR_NOT_IMPLEMENTED 6
#define AC_ERR_INTERNAL 8
#define AC_ERR_NO_FURTHER_TILE 12
#define AC_ERR_CORRUPT_CONTENT 25
#define AC_ERR_NO_CURRENT_TILE 27
#define AC_ERR_COMPRESSED_THUMBNAIL 29

/* Open-mode bits of _AC_Open; write and streaming are refused. */
#define AC_MODE_WRITE 1
#define AC_MODE_LENIENT 2
#define AC_MODE_STREAMING 4

#if defined(__GNUC__)
#define AC_FUNC __attribute__((visibility("default")))
#else
#define AC_FUNC
#endif

/* Every handle is the address of an object the plug-in owns; release calls
 * free nothing and _AC_Close frees the document with all it handed out.
 * Buffers belong to the caller: pass a pointer and a capacity; the count
 * filled or needed is written back and data are copied only when they fit. */
AC_FUNC int32_t _AC_CanAccess(const wchar_t* fileName);
AC_FUNC int32_t _AC_Open(const wchar_t* fileName, int32_t mode, void** phImgDoc);
AC_FUNC int32_t _AC_Close(void* hImgDoc);
AC_FUNC int32_t _AC_Connect(void);
AC_FUNC int32_t _AC_Disconnect(void);
AC_FUNC int32_t _AC_GetFileVersion(void* hImgDoc, tagAC_FILE_VERSION* version);

AC_FUNC int32_t _AC_GetNumOfGroups(void* hImgDoc, int32_t* numOfGroups);
AC_FUNC int32_t _AC_GetGroup(void* hImgDoc, int32_t noxlGroupID, void** phMultiDimImg);
AC_FUNC int32_t _AC_ReleaseGroup(void* hMultiDimImg);
AC_FUNC int32_t _AC_GetNumOfLevels(void* hMultiDimImg, int32_t* numOfLevels);
AC_FUNC int32_t _AC_GetLevelImageSize(void* hMultiDimImg, int32_t levelID, tagAC_RECT* pRect);
AC_FUNC int32_t _AC_GetNumOfArea(void* hMultiDimImg, uint32_t levelID, int32_t* numOfAreas);
/* areaID = row x columns + column. */
AC_FUNC int32_t _AC_GetArea(void* hMultiDimImg, int32_t levelID, uint64_t areaID, void** phArea);
AC_FUNC int32_t _AC_GetAreaPosition(void* hMultiDimTile, tagAC_RECT* pRect);
AC_FUNC int32_t _AC_ReleaseArea(void* hMultiDimTile);

AC_FUNC int32_t _AC_GetImage(void* hMultiDimTile, const wchar_t* channelID, tagAC_AXIS_INFO* ztlCoordIndexes,
                             int32_t numOfZtlCoordIndexes, void** phDeepZoomTile);
AC_FUNC int32_t _AC_GetNextImage(void* hMultiDimTile, const wchar_t** channelIDs, int32_t numOfChannelIDs,
                                 tagAC_AXIS_INFO* ztlCoordIndexes, int32_t numOfZtlCoordIndexes, void** phDeepZoomTile);

/* A rectangle of all zeros asks for the whole tile. */
AC_FUNC int32_t _AC_GetImageBody(void* hDeepZoomTile, tagAC_RECT* pRect, uint8_t* buffer, uint64_t capacity,
                                 uint64_t* sizeFilledOrNeeded);
AC_FUNC int32_t _AC_GetImageSize(void* hImage, tagAC_RECT* pRect);
AC_FUNC int32_t _AC_GetImageAxis(void* hDeepZoomTile, tagAC_AXIS_INFO* axisInfos, int32_t capacity,
                                 int32_t* filledOrNeededNumOfEles);
AC_FUNC int32_t _AC_GetImageChannelId(void* hDeepZoomTile, wchar_t* buffer, int32_t capacity, int32_t* channelIdSize);
AC_FUNC int32_t _AC_ReleaseImage(void* hDeepZoomTile);

AC_FUNC int32_t _AC_GetAreaProperty(void* hMultiDimTile, const wchar_t* propsetKey, tagAC_PARAM* params,
                                    void** phPropset);
AC_FUNC int32_t _AC_GetFrameProperty(void* hDeepZoomTile, const wchar_t* propsetKey, tagAC_PARAM* params,
                                     void** phPropset);
AC_FUNC int32_t _AC_GetPropertyValue(void* hPropSet, const wchar_t* propertyKey, tagAC_VALUE* values,
                                     int32_t sizeOfListOfValues, int32_t* numOfValues);
AC_FUNC int32_t _AC_GetPropertyKeyList(void* hPropset, const wchar_t** keys, int32_t sizeOfKeysArr, int32_t* numOfKeys);
AC_FUNC int32_t _AC_ReleaseProperty(void* hPropertySet);

AC_FUNC int32_t _AC_GetSupportedCustomData(void* hImgDoc, tagAC_CUSTOM_DATA_INFO* infos, int32_t capacity,
                                           int32_t* numOfEles);
/* params must not be null; a request without parameters passes a count of 0. */
AC_FUNC int32_t _AC_GetCustomData(void* hImgDoc, const wchar_t* key, tagAC_PARAM* params, uint8_t* buffer,
                                  uint64_t capacity, uint64_t* numOfEles);
AC_FUNC int32_t _AC_GetThumbnailData(void* hImgDoc, uint8_t* buffer, int32_t capacity, int32_t* numOfEles);
/* The three tables are all null (to ask for the count) or all non-null. */
AC_FUNC int32_t _AC_GetLUT(void* hMultiDimTile, const wchar_t* channelID, int32_t* pTableBufferR,
                           int32_t* pTableBufferG, int32_t* pTableBufferB, int32_t capacity, int32_t* numOfEles);
AC_FUNC int32_t _AC_GetAxisName(int32_t axisType, wchar_t* buffer, int32_t capacity, int32_t* size);

#ifdef __cplusplus
}
#endif
