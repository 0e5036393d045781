#pragma once
// Shared libraries by name, symbols, the module that holds this code, and
// resources carried by an image or held in files.
#include <dlfcn.h>
#include <cstdint>
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"

// The library-name suffix of this platform.
#define PAL_MODULE_SUFFIX ".so"

// Loads name (adding the suffix, then a "lib" prefix when needed); null on
// failure.
void* PAL_LoadLibrary(const wchar_t* name);
void* PAL_GetProcAddress(void* module, const char* symbol);
// 1 null handle, 0 released, 4 the loader failed.
int PAL_ReleaseLibrary(void* module);
void* PAL_GetCurrentModule();
void* GetModuleHandle(const wchar_t* name);
// Path of the running executable; 1 / 0.
int GetModuleFileNameW(void* module, wchar_t* buffer, uint32_t capacity);

bool dl_info_and_imgIdx_for_handle(void* module, Dl_info* info, uint32_t* imageIndex);
const char* pathname_for_handle(void* module);
// 0, or 1 on an argument mismatch or a handle of no loaded image.
int PAL_GetModulePath(void* module, wchar_t* buffer, uint32_t capacity, uint32_t* needed);
std::wstring DirOfCurrentModule();

// Results: 0 ok, 1 argument / module, 2 not found, 5 buffer too small.
int PAL_GetResource(void* module, const wchar_t* name, void* buffer, uint32_t capacity, uint32_t* size);
int PAL_GetResourceNameList(wchar_t** names, uint32_t capacity, uint32_t* count);

// The resource table a host may fill: names and numbers, parallel arrays.
ZYL_EXPORT_C uint32_t g_nox_nNumOfResources;
ZYL_EXPORT_C const wchar_t** nox_wProperty;
ZYL_EXPORT_C const uint32_t* nox_id;
