#pragma once
// Named data codecs: libraries in the "plugin" folder beside this module that
// export GetEncodeBound, Encode and Decode, plus the built-in "LZ4" codec
// (plain LZ4 block format).
#include <cstdint>
#include <list>
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"

// The entry points a codec library exports under these unadorned C names.
typedef int32_t (*PAL_DataCodecBoundFn)(int32_t inputSize, int32_t& bound);
typedef int32_t (*PAL_DataCodecCodeFn)(const void* source, int32_t sourceSize, void* destination, int32_t capacity,
                                       int32_t& written);

struct tagAC_DATACODEC_ACCESSOR_DEF {
  void* module;  // null for the built-in codec
  PAL_DataCodecBoundFn GetEncodeBound;
  PAL_DataCodecCodeFn Encode;
  PAL_DataCodecCodeFn Decode;
};

// Result codes of the codec calls.
enum : int32_t {
  PAL_CODEC_OK = 0,
  PAL_CODEC_NULL_ARGUMENT = 1,
  PAL_CODEC_UNKNOWN = 2,
  PAL_CODEC_FAILED = 4,
};

ZYL_EXPORT_C int32_t PAL_GetEncodeBound(const wchar_t* codecName, int32_t inputSize, int32_t* bound);
ZYL_EXPORT_C int32_t PAL_Encode(const wchar_t* codecName, const void* source, int32_t sourceSize, void* destination,
                                int32_t capacity, int32_t* written);
ZYL_EXPORT_C int32_t PAL_Decode(const wchar_t* codecName, const void* source, int32_t sourceSize, void* destination,
                                int32_t capacity, int32_t* written);
ZYL_EXPORT_C int32_t PAL_IsSupportedDataCodec(const wchar_t* codecName, bool* supported);
// Unloads every codec library and empties the registry; the next codec call
// searches the folder again. Must not run while another thread is inside a
// codec call of a library (such calls are waited for).
ZYL_EXPORT_C int32_t PAL_ReleaseDataCodec();

// 0 when the registry holds the name (searching the folder first if needed),
// 2 when not, 1 when an argument is null.
ZYL_EXPORT_C int32_t GetDataCodecApi(const wchar_t* codecName, const void* source, const void* destination);
ZYL_EXPORT_C void SearchDataCodec();
ZYL_EXPORT_C void LoadDefaultLZ4DataCodec();

// The names of the codec library files (the platform's library suffix) of a
// folder, in listing order.
ZYL_EXPORT std::list<std::wstring> GetDlls(const std::wstring& folder);
// Appends the names (without folder) of the non-folder entries of `folder`
// that carry the extension.
ZYL_EXPORT void GetFileList(const std::wstring& folder, const std::wstring& extension, std::list<std::wstring>& names);
// The codec name a library file stands for, or empty text.
ZYL_EXPORT std::wstring GetDataCodecName(const std::wstring& fileName);
// Registers a loaded library under the codec name of its file; true when it did.
ZYL_EXPORT bool LoadDataCodec(void* module, const std::wstring& fileName);
