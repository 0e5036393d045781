#pragma once
// Read-only profile files (sections of name=value lines), UTF-16 little
// endian with a byte-order mark. Results: 0 ok, 1 argument, missing section
// or header error, 5 buffer too small (the count says what is needed).
#include <cstdint>
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"

ZYL_EXPORT_C int32_t PAL_GetPrivateProfileSectionNames(wchar_t* buffer, uint32_t size, const wchar_t* fileName,
                                                       uint32_t* needed);
ZYL_EXPORT_C int32_t PAL_GetPrivateProfileSection(const wchar_t* sectionName, wchar_t* buffer, uint32_t size,
                                                  const wchar_t* fileName, uint32_t* needed);
ZYL_EXPORT_C int32_t PAL_GetPrivateProfileString(const wchar_t* sectionName, const wchar_t* keyName,
                                                 const wchar_t* defaultValue, wchar_t* buffer, uint32_t size,
                                                 const wchar_t* fileName, uint32_t* filled);
ZYL_EXPORT_C int32_t PAL_GetPrivateProfileInt(const wchar_t* sectionName, const wchar_t* keyName, int32_t defaultValue,
                                              const wchar_t* fileName, int32_t* value);

// 0 UTF-16 LE, 1 UTF-16 BE, 2 UTF-8, 3 no mark (or shorter than two bytes).
ZYL_EXPORT int get_text_file_encoding(const std::string& path);
ZYL_EXPORT std::wstring ReadUtf16EncodedFile(const std::string& path);
ZYL_EXPORT std::wstring TrimWhiteSpace(const std::wstring& text);
