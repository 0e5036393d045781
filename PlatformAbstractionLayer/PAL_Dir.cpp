#include "PlatformAbstractionLayer/PAL_Dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <vector>

#include "CommonUtil/Logging.h"
#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

// One open search. It keeps its own folder, so searches never see each
// other's patterns.
struct SFFF_State {
  std::vector<std::string> names;  // matches in name order
  size_t next = 1;                 // names[0] went out with FindFirstFile
  std::string folder;
};

// Both locks are constants, usable from the first to the last moment of the
// process, whatever the order in which statics are built and destroyed.
CMyMutex FFF_Mutex{CMyMutex::StaticInit{}};
// Handles are numbers of this layer, never reused, so a stale handle can
// only be unknown, not someone else's search.
std::map<uintptr_t, SFFF_State> FFF_States;
uintptr_t FFF_LastHandle = 0;

CMyMutex tempFileMutex{CMyMutex::StaticInit{}};

constexpr size_t kMaxPath = 1000;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t AttributesOf(const std::string& path) {
  return IsFolder(path) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

// Only the name part is a pattern: a folder called "a[1]" is searched as
// itself.
bool ScanFolder(const std::string& folder, const std::string& namePattern, std::vector<std::string>& names) {
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return false;
  while (const dirent* entry = readdir(dir)) {
    if (fnmatch(namePattern.c_str(), entry->d_name, FNM_NOESCAPE | FNM_PATHNAME) == 0)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // The order alphasort gives.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return strcoll(a.c_str(), b.c_str()) < 0; });
  return true;
}

// Name and attributes of one entry into the caller's record.
bool FillRecord(const SFFF_State& state, size_t index, WIN32_FIND_DATA* data) {
  const std::wstring name = Utf8ToUtf16(state.names[index]);
  if (name.empty() || name.size() >= kFindDataTextSize)
    return false;
  wmemcpy(data->cFileName, name.c_str(), name.size() + 1);
  data->dwFileAttributes = AttributesOf(state.folder + "/" + state.names[index]);
  return true;
}

SFFF_State* FindState(HANDLE handle) {
  auto it = FFF_States.find(reinterpret_cast<uintptr_t>(handle));
  return it == FFF_States.end() ? nullptr : &it->second;
}

void FormatUuid(const unsigned char bytes[16], char text[37]) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text[pos++] = '-';
    text[pos++] = kHex[bytes[i] >> 4];
    text[pos++] = kHex[bytes[i] & 15];
  }
  text[pos] = '\0';
}

// A random (version 4) UUID in its upper-case text form.
bool NewUuidText(std::string& text) {
  unsigned char bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    return false;
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char buffer[37];
  FormatUuid(bytes, buffer);
  text = buffer;
  return true;
}

std::string UserTempFolder() { return "/var/tmp/.temp-" + std::to_string(geteuid()); }

}  // namespace

HANDLE FindFirstFile(const wchar_t* pattern, WIN32_FIND_DATA* data) {
  if (!pattern || !data)
    return INVALID_HANDLE_VALUE;
  CLock lock(FFF_Mutex);
  const std::string utf8 = Utf16ToUtf8(pattern);
  const size_t slash = utf8.rfind('/');
  SFFF_State state;
  state.folder = slash == std::string::npos ? utf8 : utf8.substr(0, slash);
  const std::string namePattern = slash == std::string::npos ? std::string() : utf8.substr(slash + 1);
  if (state.folder.size() >= kMaxPath || utf8.size() >= kFindDataTextSize) {
    PAL_InternalError("PAL", "FindFirstFile", 1437);
    return INVALID_HANDLE_VALUE;
  }
  if (!IsFolder(state.folder))
    return INVALID_HANDLE_VALUE;
  if (!ScanFolder(state.folder, namePattern, state.names) || state.names.empty())
    return INVALID_HANDLE_VALUE;
  if (!FillRecord(state, 0, data)) {
    PAL_InternalError("PAL", "FindFirstFile", 1452);
    return INVALID_HANDLE_VALUE;
  }
  memcpy(data->cSearchPattern, utf8.c_str(), utf8.size() + 1);
  const uintptr_t handle = ++FFF_LastHandle;
  FFF_States.emplace(handle, std::move(state));
  return reinterpret_cast<HANDLE>(handle);
}

int FindNextFile(HANDLE handle, WIN32_FIND_DATA* data) {
  if (handle == INVALID_HANDLE_VALUE || !data)
    return 0;
  CLock lock(FFF_Mutex);
  SFFF_State* state = FindState(handle);
  if (!state || state->next >= state->names.size())
    return 0;
  if (!FillRecord(*state, state->next, data))
    return 0;
  ++state->next;
  return 1;
}

int FindClose(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE)
    return 0;
  CLock lock(FFF_Mutex);
  if (FFF_States.erase(reinterpret_cast<uintptr_t>(handle)) == 0) {
    pw_flf(false, "PAL", "FindClose", L"Error \u2013 invalid handle specified!!!", 1486);
    return 0;
  }
  return 1;
}

bool EnsurePrivateFolder(const std::string& path) {
  // Losing a race to another creator is fine: the checks below judge what
  // is there, whoever made it.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
  // The creation mask may have taken the owner's rights, or an older folder
  // may be open to others: the owner sets them straight.
  if (ok && (st.st_mode & 07777) != 0700)
    ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

int GetTempPath(uint32_t capacity, wchar_t* buffer) {
  const std::string folder = UserTempFolder();
  const std::wstring wide = Utf8ToUtf16(folder);
  if (!buffer || wide.size() + 1 > capacity || !EnsurePrivateFolder(folder)) {
    PAL_InternalError("PAL", "GetTempPath", 1470);
    return 0;
  }
  wmemcpy(buffer, wide.c_str(), wide.size() + 1);
  return 1;
}

int GetTempFilePath(std::wstring& path) {
  wchar_t folder[kMaxPath];
  if (GetTempPath(kMaxPath, folder) < 1)
    return 4;
  std::string uuid;
  if (!NewUuidText(uuid))
    return 4;
  path = std::wstring(folder) + L"/" + Utf8ToUtf16(uuid);
  return 0;
}

int GetTempFileName(const wchar_t* folder, const wchar_t* prefix, uint32_t unique, wchar_t* out) {
  CLock lock(tempFileMutex);
  const std::wstring wideTemplate =
      (folder && prefix) ? std::wstring(folder) + L"/" + prefix + L"XXXXXX.tmp" : std::wstring();
  std::string name = Utf16ToUtf8(wideTemplate);
  if (!folder || !prefix || wideTemplate.size() >= kMaxPath || name.size() >= kMaxPath || unique != 0 || !out) {
    PAL_InternalError("PAL", "GetTempFileName", 1500);
    return 0;
  }
  if (name.empty())
    return 0;  // the conversion has reported it
  const int fd = mkstemps(&name[0], 4);
  if (fd < 0)
    return 0;
  const std::wstring created = Utf8ToUtf16(name);
  if (close(fd) != 0 || created.empty() || created.size() >= kMaxPath) {
    // A file nobody learns the name of would only be litter.
    remove(name.c_str());
    PAL_InternalError("PAL", "GetTempFileName", 1505);
    return 0;
  }
  wmemcpy(out, created.c_str(), created.size() + 1);
  return 1;
}

int CreateDirectory(const wchar_t* path, void* /*securityAttributes*/) {
  return mkdir(Utf16ToUtf8(path).c_str(), 0700) == 0 ? 1 : 0;
}

int _wmkdir(const wchar_t* path) { return mkdir(Utf16ToUtf8(path).c_str(), 0777) == 0 ? 0 : -1; }

int SetCurrentDirectory(const wchar_t* path) { return chdir(Utf16ToUtf8(path).c_str()) == 0 ? 1 : 0; }

int delete_dir_recursive(const wchar_t* path) {
  const std::string folder = Utf16ToUtf8(path);
  if (IsFolder(folder)) {
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
          continue;
        const std::string child = folder + "/" + entry->d_name;
        struct stat st;
        // Links are removed as links, never followed.
        if (lstat(child.c_str(), &st) != 0)
          continue;
        if (S_ISDIR(st.st_mode))
          rmdir(child.c_str());  // only an empty subfolder goes
        else
          remove(child.c_str());
      }
      closedir(dir);
    }
  }
  return remove(folder.c_str()) == 0 ? 0 : -1;
}

int DeleteDirectoryWithFiles(const wchar_t* path) { return delete_dir_recursive(path); }

int SHFileOperationW(SHFILEOPSTRUCTW* request) {
  if (request->wFunc != FO_DELETE)
    ZYL_ABORT();
  return delete_dir_recursive(request->pFrom);
}
