/*
 * Loads and releases shared libraries, finds the paths of loaded images and reads resources by
 * name. Handles are checked against the loaded images through the PAL_Loader calls before a path
 * or an embedded resource is taken from them. A resource name with a separator is read as a file,
 * while any other name is turned into a number by the table in the three globals below. For the
 * int results of the library, module path and resource calls, 0 is success, 1 a bad argument, 2
 * not found or unreadable, 4 a failed unload and 5 a buffer that is too small.
 */
#include "PlatformAbstractionLayer/PAL_Module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cwchar>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Loader.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

// These three form one table: nox_wProperty[i] and nox_id[i] describe the same resource, and both
// arrays need g_nox_nNumOfResources elements. They are read without a lock, so they must be set
// before resources are asked for by name.
uint32_t g_nox_nNumOfResources = 0;
const wchar_t** nox_wProperty = nullptr;
const uint32_t* nox_id = nullptr;

namespace {

// Places of this layer's assertions, as its internal errors name them.
constexpr int kLineBackslashInLibrary = 1712;
constexpr int kLineCurrentModuleNoHandle = 1740;
constexpr int kLineExecutableTooLong = 1763;
constexpr int kLineBackslashInResource = 1790;
constexpr int kLineImageWithoutBase = 1812;
constexpr int kLineModuleDirUnknown = 2031;

std::atomic<void*> HandleOfCurrentModule{nullptr};

// An entry that the loader may be handed: it exists and is not a folder.
bool IsLoadableEntry(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Completes a library name: "dir/foo" gets the module suffix and, if no such entry exists, becomes
// "dir/libfoo" with the suffix. A file name that already starts with "lib" gets no second prefix.
// The prefixed path is returned unchecked; PAL_LoadLibrary checks it when it holds a slash.
std::string LibraryPath(std::string path) {
  if (!EndsWith(path, PAL_MODULE_SUFFIX))
    path += PAL_MODULE_SUFFIX;
  if (IsLoadableEntry(path))
    return path;
  const std::string file = FileNameWithoutPath(path);
  if (file.compare(0, 3, "lib") == 0)
    return path;
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "lib" + file;
}

void LogLoadFailure(const char* reason) {
  pw_flf(false, "PAL_mac", "PAL_LoadLibrary", L"Error loading dylib - %s", 1709, reason ? reason : "unknown");
}

// Index of the table entry named exactly `name`, or the count.
uint32_t FindResourceEntry(const wchar_t* name) {
  // Callers rule out an empty table first, as the arrays are used here without a null check.
  // Unnamed entries are skipped, and the first of two equal names wins.
  for (uint32_t i = 0; i < g_nox_nNumOfResources; ++i)
    if (nox_wProperty[i] && wcscmp(nox_wProperty[i], name) == 0)
      return i;
  return g_nox_nNumOfResources;
}

bool ResourceTableEmpty() { return g_nox_nNumOfResources == 0 || !nox_wProperty || !nox_id; }

// A resource held in a file: opened without blocking, so a FIFO or device
// named by the caller cannot hang the call, and read only when regular.
int ReadResourceFile(const std::string& path, void* buffer, uint32_t capacity, uint32_t* size) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return 2;
  struct stat st;
  int result = 2;
  // The open descriptor is queried, not the path, so the type and size belong to the very file
  // that is read. The size must also fit the 32-bit result.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= UINT32_MAX) {
    *size = static_cast<uint32_t>(st.st_size);
    if (!buffer) {
      result = 0;
    } else if (*size > capacity) {
      // The size is already stored, so the caller can retry with a buffer that is large enough.
      result = 5;
    } else {
      size_t done = 0;
      // One read may deliver less than was asked for, so it is repeated. A file that has shrunk
      // since the size query ends the loop early and gives 2.
      while (done < *size) {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + done, *size - done);
        if (n <= 0)
          break;
        done += static_cast<size_t>(n);
      }
      result = done == *size ? 0 : 2;
    }
  }
  close(fd);
  return result;
}

int ReadResourceSection(void* module, uint32_t number, void* buffer, uint32_t capacity, uint32_t* size) {
  SLoadedImage image;
  // Comes before the symbol lookup so that a value which is no loaded image's handle is turned
  // away without reaching dlsym.
  if (!LoaderImageOfHandle(module, image)) {
    pw_flf(false, "PAL_mac", "PAL_GetResource", L"Error! Probable reason: Invalid param 'hModule'", 1808);
    return 1;
  }
  ZYL_ASSERT(image.header != nullptr, "PAL_mac", kLineImageWithoutBase);
  const void* data = nullptr;
  size_t length = 0;
  if (!LoaderResourceSection(module, image, number, data, length) || length > UINT32_MAX) {
    pw_flf(false, "PAL_mac", "PAL_GetResource", L"Error calling getsectdatafromheader - %s", 1818,
           "no such resource section");
    return 2;
  }
  *size = static_cast<uint32_t>(length);
  if (!buffer)
    return 0;
  if (length > capacity)
    return 5;
  memcpy(buffer, data, length);
  return 0;
}

}  // namespace

void* PAL_LoadLibrary(const wchar_t* name) {
  if (!name)
    return nullptr;
  const std::string utf8 = Utf16ToUtf8(name);
  if (utf8.empty())
    return nullptr;  // a failed conversion has reported itself
  const std::string path = LibraryPath(utf8);
  ZYL_ASSERT(path.find('\\') == std::string::npos, "PAL_mac", kLineBackslashInLibrary);
  // Judged before loading: a library's initialisers run as it loads.
  if (path.find('/') != std::string::npos && !IsLoadableEntry(path)) {
    LogLoadFailure((path + ": no such library file").c_str());
    return nullptr;
  }
  // RTLD_NOW makes an unresolved symbol fail here, not at a later call, and RTLD_LOCAL keeps the
  // library's symbols from resolving references in libraries loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    LogLoadFailure(dlerror());
  return handle;
}

void* PAL_GetProcAddress(void* module, const char* symbol) {
  if (!symbol || !module)
    return nullptr;
  return dlsym(module, symbol);
}

// Gives back one reference; the library stays loaded while other references to it remain.
int PAL_ReleaseLibrary(void* module) {
  if (!module)
    return 1;
  return dlclose(module) == 0 ? 0 : 4;
}

// Finds the module from the address of this very function and caches the handle. Callers own no
// reference to it, so they must not release it. Threads that race on the first call find the same
// handle, so storing it twice does no harm.
void* PAL_GetCurrentModule() {
  if (void* cached = HandleOfCurrentModule.load())
    return cached;
  void* handle = LoaderHandleOfAddress(reinterpret_cast<void*>(&PAL_GetCurrentModule));
  ZYL_ASSERT(handle != nullptr, "PAL_mac", kLineCurrentModuleNoHandle);
  HandleOfCurrentModule.store(handle);
  // The module holds this code, so it stays loaded without our reference.
  dlclose(handle);
  return handle;
}

// Only null is supported, meaning the current module; a name is reported as an internal error.
void* GetModuleHandle(const wchar_t* name) {
  if (!name)
    return PAL_GetCurrentModule();
  PAL_InternalError("PAL", "GetModuleHandle", 1752);
  return nullptr;
}

// Gives the executable's path whatever module is passed, and returns 1 or 0, not a length.
// Capacity counts wide characters with the terminator: "/opt/tool" needs 10. A smaller buffer
// fails the assertion.
int GetModuleFileNameW(void* /*module*/, wchar_t* buffer, uint32_t capacity) {
  const std::string& path = LoaderExecutablePath();
  if (path.empty())
    return 0;
  const std::wstring wide = Utf8ToUtf16(path);
  if (wide.empty())
    return 0;
  ZYL_ASSERT(buffer && wide.size() + 1 <= capacity, "PAL_mac", kLineExecutableTooLong);
  wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return 1;
}

bool dl_info_and_imgIdx_for_handle(void* module, Dl_info* info, uint32_t* imageIndex) {
  SLoadedImage image;
  if (!info || !imageIndex || !LoaderImageOfHandle(module, image))
    return false;
  if (!dladdr(image.header, info))
    return false;
  // dladdr may name the executable as it was started, so the resolved path takes its place.
  info->dli_fname = image.path;
  info->dli_fbase = const_cast<void*>(image.header);
  *imageIndex = image.index;
  return true;
}

const char* pathname_for_handle(void* module) {
  SLoadedImage image;
  return LoaderImageOfHandle(module, image) ? image.path : nullptr;
}

int PAL_GetModulePath(void* module, wchar_t* buffer, uint32_t capacity, uint32_t* needed) {
  if ((buffer == nullptr) != (capacity == 0)) {
    pw_flf(false, "PAL_mac", "PAL_GetModulePath",
           L"pBuffer and nBufferSize must either be non-NULL and non-zero respectively, or be NULL and zero "
           L"respectively.",
           1875);
    return 1;
  }
  const char* path = pathname_for_handle(module);
  if (!path || !needed)
    return 1;
  const size_t length = strlen(path);
  *needed = static_cast<uint32_t>(length + 1);
  // The stored need counts UTF-8 bytes plus the terminator: "/opt/é" has 7 bytes and reports 8,
  // though its wide text fills 7 elements. When the buffer is too small it stays untouched and the
  // result is still 0, so callers must compare the need with their capacity.
  if (buffer && length < capacity) {
    const std::wstring wide = Utf8ToUtf16(path);
    // One wide character per code point never needs more room than UTF-8.
    wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  }
  return 0;
}

// Cuts at the last slash, or at the last backslash if there is no slash: "/opt/app/libx" gives
// "/opt/app". Without a separator the result is empty.
std::wstring DirOfCurrentModule() {
  const char* path = pathname_for_handle(PAL_GetCurrentModule());
  ZYL_ASSERT(path != nullptr, "CommonUtil", kLineModuleDirUnknown);
  const std::wstring wide = Utf8ToUtf16(path);
  size_t cut = wide.rfind(L'/');
  if (cut == std::wstring::npos)
    cut = wide.rfind(L'\\');
  return cut == std::wstring::npos ? std::wstring() : wide.substr(0, cut);
}

int PAL_GetResource(void* module, const wchar_t* name, void* buffer, uint32_t capacity, uint32_t* size) {
  if (!module || !name || !size) {
    pw_flf(false, "PAL_mac", "PAL_GetResource", L"Error: one of non-null-allowed params was NULL!", 1779);
    return 1;
  }
  // A separator selects the file route, where the module is not used although it must not be null.
  if (wcschr(name, L'/') || wcschr(name, L'\\')) {
    ZYL_ASSERT(wcschr(name, L'\\') == nullptr, "PAL_mac", kLineBackslashInResource);
    return ReadResourceFile(Utf16ToUtf8(name), buffer, capacity, size);
  }
  if (ResourceTableEmpty()) {
    pw_flf(false, "PAL_mac", "PAL_GetResource",
           L"Internal error! Please initalize g_nNumOfResources, wProperty and id!!!", 1797);
    return 2;
  }
  const uint32_t entry = FindResourceEntry(name);
  if (entry == g_nox_nNumOfResources)
    return 2;
  return ReadResourceSection(module, nox_id[entry], buffer, capacity, size);
}

int PAL_GetResourceNameList(wchar_t** names, uint32_t capacity, uint32_t* count) {
  if (!count)
    return 1;
  const uint32_t total = ResourceTableEmpty() ? 0 : g_nox_nNumOfResources;
  *count = total;
  if (!names || total == 0)
    return 0;
  // The count is already stored and no name has been allocated yet, so the caller can retry with a
  // larger array.
  if (total > capacity)
    return 5;
  for (uint32_t i = 0; i < total; ++i) {
    const wchar_t* name = nox_wProperty[i] ? nox_wProperty[i] : L"";
    const size_t length = wcslen(name);
    // Each name is a separate array that the caller must free with delete[]. An unnamed entry
    // yields an empty text, which keeps the positions in step with the table.
    names[i] = new wchar_t[length + 1];
    wmemcpy(names[i], name, length + 1);
  }
  return 0;
}
