#pragma once
// Shared libraries by name, symbols, the module that holds this code, and
// resources carried by an image or held in files.
#include <dlfcn.h>
#include <cstdint>
#include <string>

#include "PAL_Export.h"

// The library-name suffix of this platform.
#define PAL_MODULE_SUFFIX ".so"

// Loads name (adding the suffix, then a "lib" prefix when needed); null on
// failure.
ZYL_EXPORT void* PAL_LoadLibrary(const wchar_t* name);
ZYL_EXPORT void* PAL_GetProcAddress(void* module, const char* symbol);
// 1 null handle, 0 released, 4 the loader failed.
ZYL_EXPORT int PAL_ReleaseLibrary(void* module);
ZYL_EXPORT void* PAL_GetCurrentModule();
ZYL_EXPORT void* GetModuleHandle(const wchar_t* name);
// Path of the running executable; 1 / 0.
ZYL_EXPORT int GetModuleFileNameW(void* module, wchar_t* buffer, uint32_t capacity);

ZYL_EXPORT bool dl_info_and_imgIdx_for_handle(void* module, Dl_info* info, uint32_t* imageIndex);
ZYL_EXPORT const char* pathname_for_handle(void* module);
// 0, or 1 on an argument mismatch or a handle of no loaded image.
ZYL_EXPORT int PAL_GetModulePath(void* module, wchar_t* buffer, uint32_t capacity, uint32_t* needed);
ZYL_EXPORT std::wstring DirOfCurrentModule();

// Results: 0 ok, 1 argument / module, 2 not found, 5 buffer too small.
ZYL_EXPORT int PAL_GetResource(void* module, const wchar_t* name, void* buffer, uint32_t capacity, uint32_t* size);
ZYL_EXPORT int PAL_GetResourceNameList(wchar_t** names, uint32_t capacity, uint32_t* count);

// The resource table a host may fill: names and numbers, parallel arrays.
ZYL_EXPORT_C uint32_t g_nox_nNumOfResources;
ZYL_EXPORT_C const wchar_t** nox_wProperty;
ZYL_EXPORT_C const uint32_t* nox_id;
