#include "PlatformAbstractionLayer/PAL_Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

namespace {

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

constexpr uint64_t kMaxFileSize = 4ull << 30;
constexpr size_t kMaxDelivered = 2147483647;

class CFd {
public:
  explicit CFd(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~CFd() {
    if (fd_ >= 0)
      close(fd_);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return fd_; }
private:
  int fd_;
};

// Reads up to size bytes; fewer only at the end of the file.
size_t ReadFully(int fd, unsigned char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, out + done, size - done);
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool IsBlank(wchar_t c) { return c == L'\t' || c == L'\r' || c == L' '; }

// Little-endian 16-bit units to code points; a pair of surrogates becomes
// the one character it stands for, an odd last byte a character of its own.
std::wstring DecodeUtf16Le(const unsigned char* bytes, size_t size) {
  std::wstring text(size / 2 + size % 2, L'\0');
  size_t n = PAL_DecodeUtf16Le(bytes, size / 2, &text[0]);
  if (size % 2 != 0)
    text[n++] = static_cast<wchar_t>(bytes[size - 1]);
  text.resize(n);
  return text;
}

// The profile text with the line feed that closes its last line; false for
// a missing file or a folder, which callers treat as an empty profile.
bool LoadProfile(const wchar_t* fileName, std::wstring& text) {
  const std::string path = Utf16ToUtf8(fileName);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return false;
  text = ReadUtf16EncodedFile(path);
  text.push_back(L'\n');
  return true;
}

void LogParseError(const char* func, const wchar_t* text, int line) { pw_flf(false, "PAL_mac", func, text, line); }

// Section names in file order; 1 after a header error.
int ParseSectionNames(const std::wstring& text, std::vector<std::wstring>& names) {
  enum { kLineStart, kOrdinary, kHeader, kAfterHeader } state = kLineStart;
  std::wstring name;
  for (const wchar_t c : text) {
    switch (state) {
      case kLineStart:
        if (c == L'[') {
          state = kHeader;
          name.clear();
        } else if (c != L'\n' && !IsBlank(c))
          state = kOrdinary;
        break;
      case kOrdinary:
        if (c == L'\n')
          state = kLineStart;
        break;
      case kHeader:
        if (c == L']')
          state = kAfterHeader;
        else if (c == L'\n') {
          LogParseError("PAL_GetPrivateProfileSectionNames", L"Parse error - incomplete section name", 942);
          return 1;
        } else
          name.push_back(c);
        break;
      case kAfterHeader:
        if (c == L'\n') {
          ZYL_ASSERT(!name.empty(), "PAL_mac", 949);
          names.push_back(name);
          state = kLineStart;
        } else if (!IsBlank(c)) {
          LogParseError("PAL_GetPrivateProfileSectionNames",
                        L"Parse error - Unexpected character after section name end", 975);
          return 1;
        }
        break;
    }
  }
  return 0;
}

// Trimmed, non-empty entry lines of the first section called `section`;
// 1 when it is not there or a header before its end is broken.
int ParseSectionLines(const std::wstring& text, const wchar_t* section, std::vector<std::wstring>& lines) {
  enum { kLineStart, kComment, kHeader, kAfterHeader, kEntry } state = kLineStart;
  bool reading = false, found = false;
  std::wstring current;
  for (const wchar_t c : text) {
    switch (state) {
      case kLineStart:
        if (c == L';')
          state = kComment;
        else if (c == L'[') {
          if (reading)
            return 0;  // the next section ends ours
          state = kHeader;
          current.clear();
        } else if (c != L'\n' && !IsBlank(c)) {
          state = kEntry;
          current.assign(1, c);
        }
        break;
      case kComment:
        if (c == L'\n')
          state = kLineStart;
        break;
      case kHeader:
        if (c == L']')
          state = kAfterHeader;
        else if (c == L'\n') {
          LogParseError("PAL_GetPrivateProfileSection", L"Parser error - unterminated section name", 1121);
          return 1;
        } else
          current.push_back(c);
        break;
      case kAfterHeader:
        if (c == L'\n') {
          reading = current == section;
          found = found || reading;
          state = kLineStart;
        } else if (!IsBlank(c)) {
          LogParseError("PAL_GetPrivateProfileSection", L"Invalid character after end of section name", 1174);
          return 1;
        }
        break;
      case kEntry:
        if (c != L'\n') {
          current.push_back(c);
          break;
        }
        if (reading) {
          std::wstring line = TrimWhiteSpace(current);
          if (!line.empty())
            lines.push_back(std::move(line));
        }
        state = kLineStart;
        break;
    }
  }
  return found ? 0 : 1;
}

// The key and value pairs of one section. `present` is false for a missing
// file (result 0, no entries).
int ReadSectionEntries(const wchar_t* section, const wchar_t* fileName, Entries& entries, bool& present) {
  std::wstring text;
  present = LoadProfile(fileName, text);
  if (!present)
    return 0;
  std::vector<std::wstring> lines;
  if (const int result = ParseSectionLines(text, section, lines))
    return result;
  entries.reserve(lines.size());
  for (const std::wstring& line : lines)
    entries.emplace_back(TrimWhiteSpace(LeftOf(line, L"=")), TrimWhiteSpace(RightOf(line, L"=")));
  return 0;
}

uint32_t ClampCount(uint64_t count) { return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count); }

// One text into the caller's buffer when it fits: 0, or 5 with the buffer
// untouched; `filled` is what it needs, terminator included.
int32_t Deliver(const std::wstring& text, wchar_t* buffer, uint32_t size, uint32_t* filled, const wchar_t* tooLong,
                int line) {
  if (text.size() + 1 >= kMaxDelivered) {
    pw_flf(false, "PAL_mac", "PAL_GetPrivateProfileString", tooLong, line);
    return 1;
  }
  *filled = static_cast<uint32_t>(text.size() + 1);
  if (*filled > size)
    return 5;
  wmemcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

int32_t DeliverDefault(const wchar_t* defaultValue, wchar_t* buffer, uint32_t size, uint32_t* filled, int line) {
  if (!defaultValue) {
    buffer[0] = L'\0';
    *filled = 0;
    return 0;
  }
  return Deliver(defaultValue, buffer, size, filled, L"defaultValue tooo long!", line);
}

}  // namespace

int get_text_file_encoding(const std::string& path) {
  CFd fd(path);
  ZYL_ASSERT(fd.Get() >= 0, "PAL_mac", 823);
  unsigned char mark[2];
  if (ReadFully(fd.Get(), mark, 2) < 2)
    return 3;
  if (mark[0] == 0xFF && mark[1] == 0xFE)
    return 0;
  if (mark[0] == 0xFE && mark[1] == 0xFF)
    return 1;
  if (mark[0] == 0xEF && mark[1] == 0xBB)
    return 2;
  return 3;
}

std::wstring ReadUtf16EncodedFile(const std::string& path) {
  ZYL_ASSERT(get_text_file_encoding(path) == 0, "PAL_mac", 844);
  CFd fd(path);
  ZYL_ASSERT(fd.Get() >= 0, "PAL_mac", 823);
  struct stat st;
  ZYL_ASSERT(fstat(fd.Get(), &st) == 0 && static_cast<uint64_t>(st.st_size) < kMaxFileSize, "PAL_mac", 851);
  std::vector<unsigned char> bytes(static_cast<size_t>(st.st_size));
  bytes.resize(ReadFully(fd.Get(), bytes.data(), bytes.size()));
  if (bytes.size() < 3)
    return std::wstring();
  return DecodeUtf16Le(bytes.data() + 2, bytes.size() - 2);
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
  auto blank = [](wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\r' || c == L' '; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin]))
    ++begin;
  while (end > begin && blank(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

int32_t PAL_GetPrivateProfileSectionNames(wchar_t* buffer, uint32_t size, const wchar_t* fileName, uint32_t* needed) {
  if (size == 0 || !buffer || !fileName || !needed)
    return 1;
  std::wstring text;
  if (!LoadProfile(fileName, text)) {
    *needed = 0;
    return 0;
  }
  std::vector<std::wstring> names;
  if (ParseSectionNames(text, names) != 0)
    return 1;
  uint64_t total = 1;
  for (const std::wstring& name : names)
    total += name.size() + 1;
  *needed = ClampCount(total);
  if (total > size)
    return 5;
  for (const std::wstring& name : names)
    buffer = wmemcpy(buffer, name.c_str(), name.size() + 1) + name.size() + 1;
  *buffer = L'\0';
  return 0;
}

int32_t PAL_GetPrivateProfileSection(const wchar_t* sectionName, wchar_t* buffer, uint32_t size,
                                     const wchar_t* fileName, uint32_t* needed) {
  if (size == 0 || !sectionName || !buffer || !fileName || !needed)
    return 1;
  *needed = 0;
  Entries entries;
  bool present = false;
  if (const int32_t result = ReadSectionEntries(sectionName, fileName, entries, present))
    return result;
  if (!present)
    return 0;
  // Entries go in while they fit; the first that does not stops the
  // writing, and the count goes on to tell the caller the size needed.
  uint64_t total = 0;
  wchar_t* out = buffer;
  bool writing = true;
  for (const auto& [key, value] : entries) {
    const std::wstring entry = key + L"=" + value;
    total += entry.size() + 1;
    writing = writing && total <= size;
    if (writing)
      out = wmemcpy(out, entry.c_str(), entry.size() + 1) + entry.size() + 1;
  }
  total += 1;
  *needed = ClampCount(total);
  if (total > size)
    return 5;
  *out = L'\0';
  return 0;
}

int32_t PAL_GetPrivateProfileString(const wchar_t* sectionName, const wchar_t* keyName, const wchar_t* defaultValue,
                                    wchar_t* buffer, uint32_t size, const wchar_t* fileName, uint32_t* filled) {
  if (size == 0 || !buffer || !sectionName || !keyName || !fileName || !filled)
    return 1;
  Entries entries;
  bool present = false;
  if (ReadSectionEntries(sectionName, fileName, entries, present) != 0) {
    DeliverDefault(defaultValue, buffer, size, filled, 1310);
    return 1;
  }
  for (const auto& [key, value] : entries)
    if (key == keyName)
      return Deliver(value, buffer, size, filled, L"Value tooo long!", 1373);
  return DeliverDefault(defaultValue, buffer, size, filled, 1399);
}

int32_t PAL_GetPrivateProfileInt(const wchar_t* sectionName, const wchar_t* keyName, int32_t defaultValue,
                                 const wchar_t* fileName, int32_t* value) {
  if (!value)
    return 1;
  wchar_t text[50];
  uint32_t filled = 0;
  // Without a default text a missing key fills nothing, while a present one
  // fills at least its terminator: no value can pass for a missing key.
  const int32_t result = PAL_GetPrivateProfileString(sectionName, keyName, nullptr, text, 50, fileName, &filled);
  if (result != 0)
    return result;
  if (filled == 0) {
    *value = defaultValue;
    return 0;
  }
  *value = static_cast<int32_t>(wcstol(text, nullptr, 0));
  // Only the plain decimal form is a profile integer.
  wchar_t again[16];
  swprintf(again, 16, L"%d", *value);
  ZYL_ASSERT(wcscmp(again, text) == 0, "PAL_mac", 1246);
  return 0;
}
