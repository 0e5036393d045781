// A plug-in that answers every call with one result code, so that a test
// can see what the host library makes of each code a plug-in may give:
// _AC_Open of the path "result=N" makes N the answer of that call and of
// every later one. Counts are written as 0 and handles as one fixed value;
// nothing else is read or written. Built without _AC_GetThumbnailData
// (RESULT_PLUGIN_INCOMPLETE), it is a library that lacks a function.
#include <cwchar>

#include "PluginForNoxl/_Accessor.h"

namespace {
int32_t g_code = 0;

int32_t Answer() { return g_code; }

template <class Count>
int32_t Answer(Count* count) {
  if (count != nullptr)
    *count = 0;
  return g_code;
}

int32_t Answer(void** handle) {
  if (handle != nullptr)
    *handle = &g_code;
  return g_code;
}
}  // namespace

extern "C" {

AC_FUNC int32_t _AC_CanAccess(const wchar_t*) { return 1; }
AC_FUNC int32_t _AC_Open(const wchar_t* fileName, int32_t, void** phImgDoc) {
  if (fileName != nullptr && std::wcsncmp(fileName, L"result=", 7) == 0)
    g_code = static_cast<int32_t>(std::wcstol(fileName + 7, nullptr, 10));
  return Answer(phImgDoc);
}
AC_FUNC int32_t _AC_Close(void*) { return Answer(); }
AC_FUNC int32_t _AC_Connect(void) { return Answer(); }
AC_FUNC int32_t _AC_Disconnect(void) { return Answer(); }
AC_FUNC int32_t _AC_GetFileVersion(void*, tagAC_FILE_VERSION*) { return Answer(); }
AC_FUNC int32_t _AC_GetNumOfGroups(void*, int32_t* numOfGroups) { return Answer(numOfGroups); }
AC_FUNC int32_t _AC_GetGroup(void*, int32_t, void** phMultiDimImg) { return Answer(phMultiDimImg); }
AC_FUNC int32_t _AC_ReleaseGroup(void*) { return Answer(); }
AC_FUNC int32_t _AC_GetNumOfLevels(void*, int32_t* numOfLevels) { return Answer(numOfLevels); }
AC_FUNC int32_t _AC_GetLevelImageSize(void*, int32_t, tagAC_RECT*) { return Answer(); }
AC_FUNC int32_t _AC_GetNumOfArea(void*, uint32_t, int32_t* numOfAreas) { return Answer(numOfAreas); }
AC_FUNC int32_t _AC_GetArea(void*, int32_t, uint64_t, void** phArea) { return Answer(phArea); }
AC_FUNC int32_t _AC_GetAreaPosition(void*, tagAC_RECT*) { return Answer(); }
AC_FUNC int32_t _AC_ReleaseArea(void*) { return Answer(); }
AC_FUNC int32_t _AC_GetImage(void*, const wchar_t*, tagAC_AXIS_INFO*, int32_t, void** phDeepZoomTile) {
  return Answer(phDeepZoomTile);
}
AC_FUNC int32_t _AC_GetNextImage(void*, const wchar_t**, int32_t, tagAC_AXIS_INFO*, int32_t, void** phDeepZoomTile) {
  return Answer(phDeepZoomTile);
}
AC_FUNC int32_t _AC_GetImageBody(void*, tagAC_RECT*, uint8_t*, uint64_t, uint64_t* sizeFilledOrNeeded) {
  return Answer(sizeFilledOrNeeded);
}
AC_FUNC int32_t _AC_GetImageSize(void*, tagAC_RECT*) { return Answer(); }
AC_FUNC int32_t _AC_GetImageAxis(void*, tagAC_AXIS_INFO*, int32_t, int32_t* filledOrNeededNumOfEles) {
  return Answer(filledOrNeededNumOfEles);
}
AC_FUNC int32_t _AC_GetImageChannelId(void*, wchar_t*, int32_t, int32_t* channelIdSize) {
  return Answer(channelIdSize);
}
AC_FUNC int32_t _AC_ReleaseImage(void*) { return Answer(); }
AC_FUNC int32_t _AC_GetAreaProperty(void*, const wchar_t*, tagAC_PARAM*, void** phPropset) { return Answer(phPropset); }
AC_FUNC int32_t _AC_GetFrameProperty(void*, const wchar_t*, tagAC_PARAM*, void** phPropset) {
  return Answer(phPropset);
}
AC_FUNC int32_t _AC_GetPropertyValue(void*, const wchar_t*, tagAC_VALUE*, int32_t, int32_t* numOfValues) {
  return Answer(numOfValues);
}
AC_FUNC int32_t _AC_GetPropertyKeyList(void*, const wchar_t**, int32_t, int32_t* numOfKeys) {
  return Answer(numOfKeys);
}
AC_FUNC int32_t _AC_ReleaseProperty(void*) { return Answer(); }
AC_FUNC int32_t _AC_GetSupportedCustomData(void*, tagAC_CUSTOM_DATA_INFO*, int32_t, int32_t* numOfEles) {
  return Answer(numOfEles);
}
AC_FUNC int32_t _AC_GetCustomData(void*, const wchar_t*, tagAC_PARAM*, uint8_t*, uint64_t, uint64_t* numOfEles) {
  return Answer(numOfEles);
}
#ifndef RESULT_PLUGIN_INCOMPLETE
AC_FUNC int32_t _AC_GetThumbnailData(void*, uint8_t*, int32_t, int32_t* numOfEles) { return Answer(numOfEles); }
#endif
AC_FUNC int32_t _AC_GetLUT(void*, const wchar_t*, int32_t*, int32_t*, int32_t*, int32_t, int32_t* numOfEles) {
  return Answer(numOfEles);
}
AC_FUNC int32_t _AC_GetAxisName(int32_t, wchar_t*, int32_t, int32_t* size) { return Answer(size); }

}  // extern "C"
