/*
 * Finds data codecs by name and runs their bound, encode and decode functions, with a built-in LZ4
 * for when no library supplies that name. The first lookup loads the libraries of the plugin
 * folder into a shared registry; a codec call then copies the codec's record out and calls through
 * its function pointers. s_mutexDataCodec serialises search and release, while s_codecUse keeps
 * libraries loaded as long as their code runs. Where both are taken, s_codecUse comes first. A
 * successful release resets the search flag, so the next lookup scans the folder again.
 */
#include "PlatformAbstractionLayer/PAL_codec.h"

#include <lz4.h>

#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "CommonDefinitions/CMN_CGlobalContainer.h"
#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Dir.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Module.h"

namespace {
const wchar_t* const kSource = L"PAL";
const wchar_t* const kBuiltInName = L"LZ4";
const wchar_t* const kNoCodecName = L"NONE";
// The empty wide literal turns the joined suffix into wide text, so the macro has to be a string
// literal.
const wchar_t* const kLibrarySuffix = L"" PAL_MODULE_SUFFIX;
// Affects only the encoder, where higher values trade compression ratio for speed; the decoder
// needs no matching setting.
constexpr int kLz4Acceleration = 17;

enum LogKind { kKindWarning = 0, kKindError = 1, kKindRegistration = 2 };

CMN_CGlobalContainerMap<std::wstring, tagAC_DATACODEC_ACCESSOR_DEF> g_DataCodecAccessorRegisteryGCMap;
// Has to be re-entrant: SearchDataCodec holds it while RegisteredModule locks it again through
// LookUp on the same thread.
CMyMutex s_mutexDataCodec{CMyMutex::StaticInit{}};
// Read and written under s_mutexDataCodec.
bool s_bSearched = false;

// Codec calls share it while they use a library's code; the release takes it
// alone, so no library is unloaded under a running call.
std::shared_mutex s_codecUse;

// LZ4 adds one byte per 255 of input plus 16, so 1000 bytes give 1000 + 3 + 16 = 1019. A size it
// does not support gives 0, which Finish turns into a failure.
int32_t BuiltInGetEncodeBound(int32_t inputSize, int32_t& bound) {
  bound = LZ4_compressBound(inputSize);
  return bound;
}

// A negative size is answered with 0, the value LZ4 itself returns when the output does not fit,
// so callers see one kind of failure.
int32_t BuiltInEncode(const void* source, int32_t sourceSize, void* destination, int32_t capacity, int32_t& written) {
  written = (sourceSize < 0 || capacity < 0)
                ? 0
                : LZ4_compress_fast(static_cast<const char*>(source), static_cast<char*>(destination), sourceSize,
                                    capacity, kLz4Acceleration);
  return written;
}

// Failure is negative here, as with LZ4's own decoder, which also refuses malformed input and
// output beyond the capacity.
int32_t BuiltInDecode(const void* source, int32_t sourceSize, void* destination, int32_t capacity, int32_t& written) {
  written = (sourceSize < 0 || capacity < 0)
                ? -1
                : LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination), sourceSize,
                                      capacity);
  return written;
}

// The C library's toupper in the locales this code runs in; only ASCII
// letters change, and no wide character is passed where a byte is expected.
std::wstring AsciiUpper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z')
      c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// Text before the first occurrence of marker, or nothing when it is absent.
bool TextBefore(const std::wstring& text, const wchar_t* marker, std::wstring& before) {
  const size_t at = text.find(marker);
  if (at == std::wstring::npos)
    return false;
  before = text.substr(0, at);
  return true;
}

// The record of a registered codec, copied out of the registry.
bool LookUp(const std::wstring& name, tagAC_DATACODEC_ACCESSOR_DEF& codec) {
  CLock lock(s_mutexDataCodec);
  if (!g_DataCodecAccessorRegisteryGCMap.Search(name))
    return false;
  codec = g_DataCodecAccessorRegisteryGCMap.GetAt(name);
  return true;
}

// Null for an empty or unknown name and also for the built-in codec, so a non-null result is a
// library that can be unloaded.
void* RegisteredModule(const std::wstring& name) {
  tagAC_DATACODEC_ACCESSOR_DEF codec{};
  return (!name.empty() && LookUp(name, codec)) ? codec.module : nullptr;
}

// Entry points report success by a positive result only; 0 and negative values both become
// PAL_CODEC_FAILED.
int32_t Finish(int32_t entryResult, const wchar_t* failureText, int line) {
  if (entryResult > 0)
    return PAL_CODEC_OK;
  PAL_PutLogError(kKindError, failureText, kSource, line);
  return PAL_CODEC_FAILED;
}

// Checks the arguments, searches the folder if needed and copies the codec's
// record out of the registry. The caller holds s_codecUse.
int32_t Resolve(const wchar_t* codecName, const void* source, const void* destination,
                tagAC_DATACODEC_ACCESSOR_DEF& codec) {
  // Has to come before LookUp, which builds a std::wstring from codecName and so needs the null
  // check done here.
  const int32_t found = GetDataCodecApi(codecName, source, destination);
  if (found != PAL_CODEC_OK)
    return found;
  return LookUp(codecName, codec) ? PAL_CODEC_OK : PAL_CODEC_UNKNOWN;
}

int32_t Code(bool decode, const wchar_t* codecName, const void* source, int32_t sourceSize, void* destination,
             int32_t capacity, int32_t* written) {
  // Tested first because *written is later bound to a reference parameter of the entry point.
  if (written == nullptr)
    return PAL_CODEC_NULL_ARGUMENT;
  // Held until the entry point has returned. The copied record contains bare function pointers,
  // which would dangle if a release unloaded the library between lookup and call.
  std::shared_lock<std::shared_mutex> use(s_codecUse);
  tagAC_DATACODEC_ACCESSOR_DEF codec{};
  const int32_t found = Resolve(codecName, source, destination, codec);
  if (found != PAL_CODEC_OK)
    return found;
  if (decode) {
    return Finish(codec.Decode(source, sourceSize, destination, capacity, *written), L"PAL_Decode() failed.", 453);
  }
  return Finish(codec.Encode(source, sourceSize, destination, capacity, *written), L"PAL_Encode() failed.", 423);
}

// Keeps in the registry only the entries whose library is still loaded.
void KeepOnly(const std::vector<std::pair<std::wstring, tagAC_DATACODEC_ACCESSOR_DEF>>& entries) {
  g_DataCodecAccessorRegisteryGCMap.Clear();
  for (const auto& entry : entries)
    g_DataCodecAccessorRegisteryGCMap.Insert(entry.first, entry.second);
}
}  // namespace

int32_t PAL_GetEncodeBound(const wchar_t* codecName, int32_t inputSize, int32_t* bound) {
  if (bound == nullptr)
    return PAL_CODEC_NULL_ARGUMENT;
  std::shared_lock<std::shared_mutex> use(s_codecUse);
  // Only the name is to be tested: the source and destination are stand-ins.
  static const char placeholder = 0;
  tagAC_DATACODEC_ACCESSOR_DEF codec{};
  const int32_t found = Resolve(codecName, &placeholder, &placeholder, codec);
  if (found != PAL_CODEC_OK)
    return found;
  return Finish(codec.GetEncodeBound(inputSize, *bound), L"PAL_GetEncodeBound() failed.", 392);
}

int32_t PAL_Encode(const wchar_t* codecName, const void* source, int32_t sourceSize, void* destination,
                   int32_t capacity, int32_t* written) {
  return Code(false, codecName, source, sourceSize, destination, capacity, written);
}

int32_t PAL_Decode(const wchar_t* codecName, const void* source, int32_t sourceSize, void* destination,
                   int32_t capacity, int32_t* written) {
  return Code(true, codecName, source, sourceSize, destination, capacity, written);
}

int32_t PAL_IsSupportedDataCodec(const wchar_t* codecName, bool* supported) {
  if (codecName == nullptr || supported == nullptr)
    return PAL_CODEC_NULL_ARGUMENT;
  const std::wstring name(codecName);
  // "NONE" is answered without a folder search and has no registry entry of its own, so support
  // here does not mean that PAL_Encode accepts the name.
  if (name == kNoCodecName) {
    *supported = true;
    return PAL_CODEC_OK;
  }
  // Spans search and lookup, so a release cannot empty the registry between the two.
  CLock lock(s_mutexDataCodec);
  SearchDataCodec();
  *supported = g_DataCodecAccessorRegisteryGCMap.Search(name);
  return PAL_CODEC_OK;
}

int32_t PAL_ReleaseDataCodec() {
  // Waits for running codec calls to finish. Taking the locks in the opposite order could deadlock
  // with a codec call that holds s_codecUse and waits for the mutex in its search.
  std::unique_lock<std::shared_mutex> use(s_codecUse);
  CLock lock(s_mutexDataCodec);
  // The snapshot lets the registry be rebuilt if an unload fails halfway.
  std::vector<std::pair<std::wstring, tagAC_DATACODEC_ACCESSOR_DEF>> entries;
  const int count = static_cast<int>(g_DataCodecAccessorRegisteryGCMap.Size());
  for (int i = 0; i < count; ++i) {
    const auto at = g_DataCodecAccessorRegisteryGCMap.returnitr(i);
    entries.emplace_back(at->first, at->second);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].second.module == nullptr)
      continue;
    const int result = PAL_ReleaseLibrary(entries[i].second.module);
    if (result != 0) {
      // The codecs already unloaded must not be called any more.
      std::vector<std::pair<std::wstring, tagAC_DATACODEC_ACCESSOR_DEF>> kept;
      for (size_t j = 0; j < entries.size(); ++j) {
        // With libraries at 0, 1 and 2 and a failure at 1, entry 0 is dropped while 1 and 2 stay,
        // as do built-in entries. s_bSearched stays true on this path, so the folder is not
        // scanned again until a later release succeeds.
        if (j >= i || entries[j].second.module == nullptr)
          kept.push_back(entries[j]);
      }
      KeepOnly(kept);
      return result;
    }
  }
  g_DataCodecAccessorRegisteryGCMap.Clear();
  g_DataCodecAccessorRegisteryGCMap.Swap();
  s_bSearched = false;
  return 0;
}

int32_t GetDataCodecApi(const wchar_t* codecName, const void* source, const void* destination) {
  if (codecName == nullptr || source == nullptr || destination == nullptr)
    return PAL_CODEC_NULL_ARGUMENT;
  SearchDataCodec();
  return g_DataCodecAccessorRegisteryGCMap.Search(codecName) ? PAL_CODEC_OK : PAL_CODEC_UNKNOWN;
}

void SearchDataCodec() {
  CLock lock(s_mutexDataCodec);
  if (s_bSearched)
    return;
  // Set under the lock before the scan, so a missing or empty folder is not scanned on every
  // lookup. Other threads wait at the lock until the scan is complete.
  s_bSearched = true;
  const std::wstring folder = DirOfCurrentModule() + L"/plugin";
  for (const std::wstring& name : GetDlls(folder)) {
    const std::wstring path = folder + L"/" + name;
    void* module = PAL_LoadLibrary(path.c_str());
    if (module == nullptr)
      continue;
    // A library that is not registered, or whose codec a later file replaces,
    // has no use left: it is unloaded at once.
    void* earlier = RegisteredModule(GetDataCodecName(name));
    // The earlier module had to be read before this call, because the insert replaces the record
    // that holds it.
    if (!LoadDataCodec(module, name)) {
      PAL_PutLogError(kKindWarning, (name + L" is not DataCodec.").c_str(), kSource, 334);
      PAL_ReleaseLibrary(module);
    } else if (earlier != nullptr) {
      PAL_ReleaseLibrary(earlier);
    }
  }
  // Comes after the scan so that a library named for LZ4 takes precedence over the built-in codec.
  if (!g_DataCodecAccessorRegisteryGCMap.Search(kBuiltInName))
    LoadDefaultLZ4DataCodec();
}

std::list<std::wstring> GetDlls(const std::wstring& folder) {
  std::list<std::wstring> names;
  GetFileList(folder, kLibrarySuffix, names);
  return names;
}

void GetFileList(const std::wstring& folder, const std::wstring& extension, std::list<std::wstring>& names) {
  const bool anyName = extension.empty() || extension == L".ome.tif";
  const std::wstring pattern = folder + (anyName ? std::wstring(L"/*.*") : L"/*" + extension);
  WIN32_FIND_DATA data;
  HANDLE search = FindFirstFile(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE)
    return;
  // FindFirstFile has already delivered the first entry, so the loop tests only after using it.
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(data.cFileName);
  } while (FindNextFile(search, &data) != 0);
  FindClose(search);
}

std::wstring GetDataCodecName(const std::wstring& fileName) {
  std::wstring upper = AsciiUpper(fileName);
  const size_t end = upper.find(AsciiUpper(kLibrarySuffix));
  if (end != std::wstring::npos)
    upper.resize(end);
  std::wstring name;
  // The order of the markers decides, not their position: "ADLLBDATACODEC" gives "ADLLB", since
  // DATACODEC is tried before DLL. With the suffix ".so", "zstdDataCodec.so" gives "ZSTD". Names
  // are upper-cased here, whereas the codec calls look up the caller's name as given.
  if (TextBefore(upper, L"PLUGIN_FORHDF5", name) || TextBefore(upper, L"DATACODEC", name) ||
      TextBefore(upper, L"DLL", name)) {
    return name;
  }
  return std::wstring();
}

// On false the registry is unchanged and the module is still the caller's to unload. The insert
// waits until all three exports are found, so codec calls need no null checks on them.
bool LoadDataCodec(void* module, const std::wstring& fileName) {
  const std::wstring name = GetDataCodecName(fileName);
  if (name.empty())
    return false;
  tagAC_DATACODEC_ACCESSOR_DEF codec{};
  codec.module = module;
  codec.GetEncodeBound = reinterpret_cast<PAL_DataCodecBoundFn>(PAL_GetProcAddress(module, "GetEncodeBound"));
  if (codec.GetEncodeBound == nullptr)
    return false;
  codec.Encode = reinterpret_cast<PAL_DataCodecCodeFn>(PAL_GetProcAddress(module, "Encode"));
  if (codec.Encode == nullptr)
    return false;
  codec.Decode = reinterpret_cast<PAL_DataCodecCodeFn>(PAL_GetProcAddress(module, "Decode"));
  if (codec.Decode == nullptr)
    return false;
  g_DataCodecAccessorRegisteryGCMap.Insert(name, codec);
  PAL_PutLogInfo(kKindRegistration, (L"Add data codec: " + name).c_str(), kSource, 254);
  return true;
}

void LoadDefaultLZ4DataCodec() {
  // The null module marks the record as having nothing to unload, which the release relies on to
  // skip it.
  g_DataCodecAccessorRegisteryGCMap.Insert(kBuiltInName,
                                           {nullptr, &BuiltInGetEncodeBound, &BuiltInEncode, &BuiltInDecode});
  PAL_PutLogInfo(kKindRegistration, L"Add data built-in LZ4 codec", kSource, 295);
}
