// A deterministic host with one fixed document, so that every conversion of
// the Java bridge can be checked from Java. Each call records the arguments
// it received as one line of text; the custom data "LastCall" hands that line
// back (UTF-8) without replacing it, and its leading sequence number tells a
// caller whether a call reached the host at all.
//
// The model: accessors "local" and (network) "remote"; any path opens the one
// document, except "missing" (4) and "?result=N" (returns N, writes nothing).
// The document has one group with two levels (2 x 2 areas and 1 area), a
// property set per area and per tile, and two tiles: an ordinary one and one
// whose channel-ID text fails on the second call.
//
// An accessor named by the path of a plug-in library (ending in ".so") serves
// real documents instead: the stand-in loads that plug-in and hands it every
// call that has a counterpart among the plug-in's functions, with the
// plug-in's handles unchanged. The plug-in numbers its results apart from
// the host, so each of its codes is answered as the host code that names
// what happened (kResults). Records are copied field by field between the
// host's layout and the plug-in's; a parameter's value goes to the plug-in as
// the wide text the host was given, which is how the plug-in reads every
// parameter it takes.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Noxldll.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "PluginForNoxl/_Accessor.h"

namespace {

// These handles are plain numbers that the host compares and does not dereference. Each kind has
// its own value range, so a handle of the wrong kind, such as a group passed as an area, fails the
// check and is answered with kIllegal.
const auto kAccLocal = reinterpret_cast<NOX_HANDLE>(0xA11);
const auto kAccRemote = reinterpret_cast<NOX_HANDLE>(0xA12);
// Top bit set: a handle that reads as a negative Java long.
const auto kDoc = reinterpret_cast<NOX_HANDLE>(0xF00D00000000D0C0ull);
const auto kGroup = reinterpret_cast<NOX_HANDLE>(0x6000);
// Area handles have no constants of their own. AreaHandle() computes them from this base and
// IsArea() takes them apart again, so the range from 0x7000 to 0x71FF must stay free of other
// handles.
const uintptr_t kAreaBase = 0x7000;
const auto kProp = reinterpret_cast<NOX_HANDLE>(0x8001);
const auto kImage = reinterpret_cast<NOX_HANDLE>(0x9001);
const auto kImageFlaky = reinterpret_cast<NOX_HANDLE>(0x9002);
// KnownAcc() does not accept this handle. Every forwarding function therefore has to test for it
// before its KnownAcc() check, or plug-in calls would be answered with kIllegal.
const auto kAccPlugin = reinterpret_cast<NOX_HANDLE>(0xA13);

// The host's result codes.
const NOX_Result kSuccess = 0, kInvalid = 1, kIllegal = 2, kAccessorNotFound = 3, kFileNotFound = 4,
                 kPropertyNotFound = 5, kChannelNotFound = 6, kNoLut = 8, kUnsupported = 9, kNoImage = 10,
                 kFileCorrupt = 12, kFailure = 13, kNoMoreImage = 17, kDataNotSupported = 21;

// Each result code of the plug-in and the host code it is answered as. "No
// such data" names what was asked for: a property set or custom data that
// the document does not hold, when a property-set or custom-data call gave
// it; a missing image (a level without data) when any other call did.
struct CResultTranslation {
  // The code exactly as the plug-in returns it, then the answer for ordinary calls, then the
  // answer for calls of kind kProperty.
  int32_t plugin;
  NOX_Result host;
  NOX_Result hostOfPropertyCall;
};
// Host() takes the first row that matches, so a plug-in code should appear once. The two host
// columns differ in the AC_ERR_NO_DATA row alone.
constexpr CResultTranslation kResults[] = {
    {AC_OK, kSuccess, kSuccess},
    {AC_ERR_INVALID_PARAMETER, kInvalid, kInvalid},
    {AC_ERR_FILE_NOT_OPENED, kFileNotFound, kFileNotFound},
    {AC_ERR_NO_DATA, kNoImage, kPropertyNotFound},
    {AC_ERR_NO_LOOKUP_TABLE, kNoLut, kNoLut},
    {AC_ERR_NOT_IMPLEMENTED, kUnsupported, kUnsupported},
    {AC_ERR_INTERNAL, kFailure, kFailure},
    {AC_ERR_NO_FURTHER_TILE, kNoMoreImage, kNoMoreImage},
    {AC_ERR_CORRUPT_CONTENT, kFileCorrupt, kFileCorrupt},
    {AC_ERR_NO_CURRENT_TILE, kIllegal, kIllegal},
    {AC_ERR_COMPRESSED_THUMBNAIL, kDataNotSupported, kDataNotSupported},
};

// The property-set calls (GetAreaProperty, GetFrameProperty,
// GetPropertyValue, GetPropertyKeyList) and the custom-data calls
// (GetSupportedCustomData, GetCustomData) are kProperty.
enum class CCallKind { kOther, kProperty };

// The host code of a plug-in's result; one the plug-in does not define is a
// failure.
NOX_Result Host(int32_t plugin, CCallKind call = CCallKind::kOther) {
  // For example, AC_ERR_NO_DATA from GetImage becomes kNoImage (10), while the same code from
  // GetCustomData, called with kProperty, becomes kPropertyNotFound (5).
  for (const CResultTranslation& row : kResults)
    if (row.plugin == plugin)
      return call == CCallKind::kProperty ? row.hostOfPropertyCall : row.host;
  return kFailure;
}

// Guards g_last and g_seq, and also serialises the loading of the plug-in. It is not recursive, so
// no CRecord may be destroyed by code that already holds it.
std::mutex g_lock;
// The value before any call has been recorded; the first recorded call replaces it with a line
// starting "#1 ".
std::string g_last = "#0";
uint64_t g_seq = 0;

// The recorded text in UTF-8, made by the project's codec; a unit that has
// no UTF-8 form (a surrogate half) shows as "\uXXXX".
std::string Utf8(const wchar_t* text) {
  // A null text is legal here and stays distinguishable from an empty one, which gives an empty
  // string.
  if (!text)
    return "(null)";
  std::string out;
  for (; *text; ++text) {
    // Encoding one unit at a time confines a failure to that unit, so the rest of the text is
    // still recorded. The loop relies on the codec appending to out. With the 32-bit wchar_t of
    // Linux a unit is a whole code point, so a character beyond U+FFFF is not split.
    if (!PAL_EncodeUtf8(text, 1, out)) {
      // The longest result is a backslash, "u", eight hex digits and the terminator, 11 characters
      // in all, so 16 are enough. %04X sets a minimum width and does not cut larger values.
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<uint32_t>(*text));
      out += hex;
    }
  }
  return out;
}

// One call's arguments, stored as the last call when complete.
class CRecord {
public:
  // The line starts with the bare function name; the sequence number is put in front only when the
  // record is stored.
  explicit CRecord(const char* name) { m_text << name; }
  // Storing happens on destruction. An unnamed CRecord dies at the end of its statement, so its
  // line is in place before the function checks anything, and refused calls are recorded too. A
  // named one is stored only when its scope ends.
  ~CRecord() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Number and text change under one lock, so a reader cannot see a new number with an old line.
    // The number is raised first, which makes the first record "#1".
    g_last = "#" + std::to_string(++g_seq) + " " + m_text.str();
  }
  // The comma operator discards the stream and yields the record, which is what lets the calls be
  // chained.
  CRecord& Int(const char* name, int64_t v) { return Field(name) << v, *this; }
  // The handle is written as a signed decimal, the way Java sees it in a long: kAccLocal (0xA11)
  // appears as 2577, and kDoc, with its top bit set, as a negative number.
  CRecord& Handle(const char* name, NOX_HANDLE h) {
    return Int(name, static_cast<int64_t>(reinterpret_cast<intptr_t>(h)));
  }
  CRecord& Text(const char* name, const wchar_t* t) { return Field(name) << Utf8(t), *this; }
  // Addresses differ from run to run, so only their presence is recorded. That keeps the line
  // comparable with a fixed text, and it tells a size query from a call with a buffer.
  CRecord& Pointer(const char* name, const void* p) { return Field(name) << (p ? "set" : "null"), *this; }
  // A null list is written as "null" and an empty one as "[]", so the two stay apart. Two elements
  // look like "params=[A:1,B:2]". Separators inside keys or values are not escaped.
  CRecord& Params(const NOX_PARAM* params) {
    std::ostream& s = Field("params");
    if (!params)
      return s << "null", *this;
    s << "[";
    for (int32_t i = 0; i < params->nSize; ++i)
      s << (i ? "," : "") << Utf8(params->pElements[i].pszKey) << ":" << Utf8(params->pElements[i].pszValue);
    return s << "]", *this;
  }
  // Prints type:number pairs, for example "axes=[0:5,2:550]". With a count of 0 the array is not
  // read, so it may then be null.
  CRecord& Axes(const NOX_AXIS* axes, int32_t count) {
    std::ostream& s = Field("axes");
    s << "[";
    for (int32_t i = 0; i < count; ++i)
      s << (i ? "," : "") << axes[i].nType << ":" << axes[i].nNumber;
    return s << "]", *this;
  }
  CRecord& Rect(const NOX_RECT* r) {
    Field("rect") << r->x << "," << r->y << "," << r->width << "," << r->height;
    return *this;
  }

private:
  // The leading space separates each field from what precedes it, so a line reads "#5 Connect
  // acc=2577".
  std::ostream& Field(const char* name) { return m_text << " " << name << "="; }
  std::ostringstream m_text;
};

// The plug-in's functions that the host's calls reach.
// clang-format off
#define ZYL_FORWARDED(X)                                                                                       \
  X(Connect) X(Disconnect) X(Open) X(Close) X(GetFileVersion) X(GetNumOfGroups) X(GetGroup) X(ReleaseGroup)  \
  X(GetNumOfLevels) X(GetLevelImageSize) X(GetNumOfArea) X(GetArea) X(GetAreaPosition) X(ReleaseArea)        \
  X(GetAreaProperty) X(GetFrameProperty) X(GetPropertyValue) X(GetPropertyKeyList) X(ReleaseProperty)        \
  X(GetImage) X(GetNextImage) X(GetImageBody) X(GetImageSize) X(GetImageAxis) X(GetImageChannelId)           \
  X(ReleaseImage) X(GetLUT) X(GetSupportedCustomData) X(GetCustomData) X(GetAxisName) X(GetThumbnailData)
// clang-format on

// The plug-in behind the plug-in accessor: the first one named is loaded and
// kept for the life of the process.
struct CPlugin {
// Each member takes its exact type from the plug-in's header, so a call with the wrong arguments
// fails to compile. A name added to ZYL_FORWARDED gets both its member here and its lookup in
// LoadPlugin().
#define ZYL_MEMBER(name) decltype(&::_AC_##name) name = nullptr;
  ZYL_FORWARDED(ZYL_MEMBER)
#undef ZYL_MEMBER
};

// Set once, after every function pointer has been filled in. This is what lets Loaded() read it
// without taking g_lock.
std::atomic<const CPlugin*> g_plugin{nullptr};

// The test is case-sensitive and needs at least one character before the suffix: "a.so" is a
// plug-in path, ".so" is not. Checking the length first also keeps the pointer arithmetic inside
// the text. The name must not be null.
bool IsPluginPath(const wchar_t* name) {
  const size_t length = std::wcslen(name);
  return length > 3 && std::wcscmp(name + length - 3, L".so") == 0;
}

// The loader is given the path in UTF-8, made by the project's codec; a path
// without a UTF-8 form names no library. A library that lacks one of the
// functions is released again. Null when no plug-in was loaded.
const CPlugin* LoadPlugin(const wchar_t* path) {
  // Held for the whole load, so two threads naming a plug-in at the same time cannot both load
  // one. The caller's CRecord must already be gone, because its destructor takes the same lock.
  std::lock_guard<std::mutex> lock(g_lock);
  // Once a plug-in is loaded, the path is no longer looked at: a different library named later
  // gets the first one.
  if (const CPlugin* loaded = g_plugin.load())
    return loaded;
  std::string utf8;
  if (!PAL_EncodeUtf8(path, std::wcslen(path), utf8))
    return nullptr;
  // RTLD_NOW binds undefined functions at once, so a library that cannot be bound fails here and
  // not in the middle of a later call. RTLD_LOCAL keeps its symbols from being used to resolve
  // those of libraries loaded afterwards.
  void* library = dlopen(utf8.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return nullptr;
  auto* plugin = new CPlugin;
  bool complete = true;
// The exported name is "_AC_" plus the list name, for example "_AC_Open". One missing function
// turns complete false and it stays false, although the remaining names are still looked up.
#define ZYL_RESOLVE(name)                                                                 \
  plugin->name = reinterpret_cast<decltype(&::_AC_##name)>(dlsym(library, "_AC_" #name)); \
  complete = complete && plugin->name;
  ZYL_FORWARDED(ZYL_RESOLVE)
#undef ZYL_RESOLVE
  if (!complete) {
    // The table has not been published yet, so nobody else can hold a pointer to it. g_plugin
    // stays null, which means a later GetAccessor() call may try again.
    delete plugin;
    dlclose(library);
    return nullptr;
  }
  // From here on neither the table nor the library is released, so references returned by Loaded()
  // stay valid.
  g_plugin.store(plugin);
  return plugin;
}

// Only reached with the plug-in accessor, which exists once the plug-in does.
const CPlugin& Loaded() { return *g_plugin.load(); }

// The casts keep the 64 bits as they are: a coordinate the plug-in holds as 2^64 - 5 comes back as
// -5.
NOX_RECT HostRect(const tagAC_RECT& r) {
  return {static_cast<int64_t>(r.x), static_cast<int64_t>(r.y), static_cast<int64_t>(r.width),
          static_cast<int64_t>(r.height)};
}

// The reverse of HostRect(): an x of -5 goes out as 2^64 - 5. Negative values are not refused
// here.
tagAC_RECT PluginRect(const NOX_RECT& r) {
  return {static_cast<uint64_t>(r.x), static_cast<uint64_t>(r.y), static_cast<uint64_t>(r.width),
          static_cast<uint64_t>(r.height)};
}

// Null axes or a count of zero or less give an empty list. Callers that must tell null from empty
// test axes themselves, and they have to keep the vector alive during the plug-in call.
std::vector<tagAC_AXIS_INFO> PluginAxes(const NOX_AXIS* axes, int32_t count) {
  std::vector<tagAC_AXIS_INFO> records;
  for (int32_t i = 0; axes && i < count; ++i)
    records.push_back({static_cast<tagAC_AxisType>(axes[i].nType), axes[i].nNumber});
  return records;
}

// The host's parameter list as the plug-in's, each value the element's text.
class CPluginParams {
public:
  // The elements are collected first and m_list is filled afterwards, because push_back may move
  // the storage that m_list points to. The size is that of the collected elements, so a list with
  // null pElements goes out as empty whatever its nSize says.
  explicit CPluginParams(const NOX_PARAM* params) : m_given(params != nullptr) {
    for (int32_t i = 0; params && params->pElements && i < params->nSize; ++i)
      m_elements.push_back({params->pElements[i].pszKey, params->pElements[i].pszValue});
    m_list = {static_cast<int32_t>(m_elements.size()), m_elements.empty() ? nullptr : m_elements.data()};
  }
  // Null for a request the host made without a list.
  tagAC_PARAM* OrNull() { return m_given ? &m_list : nullptr; }
  // An empty list for a request without one, as custom data asks.
  tagAC_PARAM* Always() { return &m_list; }

private:
  // Remembers whether there was a list at all; m_elements is empty both for a null list and for an
  // empty one.
  bool m_given;
  // m_list points into this vector, so the object has to outlive the plug-in call. A temporary in
  // the argument list does, since it lives until the full expression ends. A copy of the object
  // would still point to the original's elements.
  std::vector<tagAC_PARAM_ELEMENT> m_elements;
  tagAC_PARAM m_list{};
};

// The plug-in's value records as the host's.
void CopyValues(const tagAC_VALUE* from, NOX_VALUE* to, int32_t count) {
  // The type number is carried over unchanged. The value is copied as raw bytes, which requires
  // the plug-in's value to have the same layout as the host's. A string travels as its pointer;
  // the text itself is not duplicated.
  for (int32_t i = 0; i < count; ++i) {
    to[i].nType = from[i].type;
    std::memcpy(&to[i].value, &from[i].value, sizeof to[i].value);
  }
}

// Covers the two accessors of the fixed document only; the plug-in accessor is left out on purpose
// of the check, since its calls branch off earlier.
bool KnownAcc(NOX_HANDLE acc) { return acc == kAccLocal || acc == kAccRemote; }
bool IsImage(NOX_HANDLE h) { return h == kImage || h == kImageFlaky; }
uintptr_t Bits(NOX_HANDLE h) { return reinterpret_cast<uintptr_t>(h); }
// Each level gets a block of 0x100 handles: area 3 of level 0 is 0x7003 and area 0 of level 1 is
// 0x7100. The caller must have checked level and index.
NOX_HANDLE AreaHandle(int32_t level, int64_t index) {
  return reinterpret_cast<NOX_HANDLE>(kAreaBase + static_cast<uintptr_t>(level) * 0x100 + index);
}
// -1 marks a level that does not exist. It also makes index comparisons fail for such a level,
// because no index from 0 upwards is below -1.
int32_t AreasOfLevel(int32_t level) { return level == 0 ? 4 : level == 1 ? 1 : -1; }
bool IsArea(NOX_HANDLE h) {
  const uintptr_t v = Bits(h);
  // Testing the bounds first keeps the subtraction below from wrapping. The upper bound covers the
  // blocks of levels 0 and 1.
  if (v < kAreaBase || v > kAreaBase + 0x1FF)
    return false;
  const auto level = static_cast<int32_t>((v - kAreaBase) / 0x100);
  // A number inside a block still has to name an existing area: 0x7003 passes (3 < 4), while
  // 0x7004 (4 < 4) and 0x7101 (1 < 1) do not.
  return static_cast<int64_t>((v - kAreaBase) % 0x100) < AreasOfLevel(level);
}
// The index within the area's own level; the level is dropped. It is meaningful only for handles
// that IsArea() accepts.
int32_t AreaIndex(NOX_HANDLE h) { return static_cast<int32_t>((Bits(h) - kAreaBase) % 0x100); }

// Copies min(capacity, length) characters; the caller terminates the text.
int32_t CopyText(const wchar_t* text, wchar_t* out, int32_t capacity, int32_t* n) {
  // The full length, without terminator, is reported whatever the capacity. A caller can thus ask
  // with a null buffer, allocate, and call again. "Time" with a capacity of 2 writes "Ti" and
  // reports 4.
  const auto length = static_cast<int32_t>(std::wcslen(text));
  if (out && capacity > 0)
    std::wmemcpy(out, text, static_cast<size_t>(capacity < length ? capacity : length));
  *n = length;
  return 0;
}

// Unlike CopyText() this copies everything or nothing: 16 bytes into a capacity of 10 leave the
// buffer untouched. The size needed is returned either way, so the caller has to compare it with
// its capacity.
int64_t CopyBytes(const void* data, int64_t size, void* out, int64_t capacity) {
  if (out && capacity >= size)
    std::memcpy(out, data, static_cast<size_t>(size));
  return size;
}

// The keys GetPropertyKeyList() reports. ValuesOf() also answers "Mixed", which is not listed. The
// texts are static, so the pointers handed out stay valid.
const wchar_t* const kKeys[] = {L"Width", L"Name", L"Scale", L"Origin"};
// Six wide characters on Linux but seven Java chars, since the last one needs a surrogate pair,
// and ten bytes in UTF-8. A conversion that mixes up these lengths shows. It is static because
// ValuesOf() hands out its address.
const wchar_t kName[] = L"S\u0142ide\U0001F600";
const unsigned char kTileBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const unsigned char kThumbnail[10] = {'B', 'M', 10, 0, 0, 0, 0, 0, 0, 0};
// The closing zero belongs to the data: sizeof counts it, so GetCustomData() reports 6 bytes.
const unsigned char kSlideImage[6] = {'S', 'L', 'I', 'D', 'E', 0};

// The values of one key; "Mixed" holds one of every kind and one of kind 9.
int32_t ValuesOf(const wchar_t* key, NOX_VALUE* out, int32_t capacity) {
  // Five is the most a key can have: "Mixed" passes through every add() below. Another kind of
  // value for it needs a larger array.
  NOX_VALUE all[5] = {};
  int32_t count = 0;
  // Sets the type of the next free slot and returns that slot, so the caller can assign the
  // matching member of the value in the same statement.
  auto add = [&](int32_t type) -> NOX_VALUE& {
    all[count].nType = type;
    return all[count++];
  };
  const std::wstring k = key;
  if (k == L"Width" || k == L"Mixed")
    add(0).value.nInteger = 7;
  if (k == L"Scale" || k == L"Mixed")
    add(1).value.dDouble = 0.25;
  if (k == L"Name" || k == L"Mixed")
    add(2).value.szString = kName;
  if (k == L"Origin" || k == L"Mixed")
    add(3).value.point = {3, -4};
  if (k == L"Mixed")
    add(9).value.nInteger = -1;
  // A null out or a capacity of zero or less writes nothing, yet the full count is still returned.
  for (int32_t i = 0; out && i < count && i < capacity; ++i)
    out[i] = all[i];
  return count;
}

}  // namespace

extern "C" {

// Leaves only its record; no other function checks whether it has been called.
NOX_Result Initialize(void) {
  CRecord("Initialize");
  return 0;
}
// Resets nothing: the sequence number keeps counting and a loaded plug-in stays loaded.
NOX_Result Terminate(void) {
  CRecord("Terminate");
  return 0;
}

// The output is written only on success. "remote" is not found here, since it is reachable through
// GetNetworkAccessor() alone.
NOX_Result GetAccessor(const wchar_t* name, NOX_HANDLE* accessor) {
  CRecord("GetAccessor").Text("name", name);
  if (IsPluginPath(name)) {
    // Whatever made the load fail, be it an unencodable path, a library that does not open or a
    // missing function, the answer is kAccessorNotFound.
    if (!LoadPlugin(name))
      return kAccessorNotFound;
    *accessor = kAccPlugin;
    return 0;
  }
  if (std::wcscmp(name, L"local") != 0)
    return kAccessorNotFound;
  *accessor = kAccLocal;
  return 0;
}

// Accepts "remote" only; plug-in paths are not recognised here.
NOX_Result GetNetworkAccessor(const wchar_t* name, NOX_HANDLE* accessor) {
  CRecord("GetNetworkAccessor").Text("name", name);
  if (std::wcscmp(name, L"remote") != 0)
    return kAccessorNotFound;
  *accessor = kAccRemote;
  return 0;
}

// Nothing is counted or freed, so the same accessor can be released repeatedly and still be used.
// For the plug-in accessor no plug-in function is called and the library stays loaded.
NOX_Result ReleaseAccessor(NOX_HANDLE acc) {
  CRecord("ReleaseAccessor").Handle("acc", acc);
  return KnownAcc(acc) || acc == kAccPlugin ? 0 : kIllegal;
}

// The local accessor has no connection and answers 9 (kUnsupported), the remote one succeeds, and
// any other handle is kIllegal.
NOX_Result Connect(NOX_HANDLE acc) {
  CRecord("Connect").Handle("acc", acc);
  if (acc == kAccPlugin)
    return Host(Loaded().Connect());
  return acc == kAccRemote ? 0 : acc == kAccLocal ? 9 : kIllegal;
}

// No connection state is kept, so for the built-in accessors the answer does not depend on an
// earlier Connect().
NOX_Result Disconnect(NOX_HANDLE acc) {
  CRecord("Disconnect").Handle("acc", acc);
  if (acc == kAccPlugin)
    return Host(Loaded().Disconnect());
  return acc == kAccRemote ? 0 : acc == kAccLocal ? 9 : kIllegal;
}

// For the built-in accessors the accessor is checked before the path, so a special path with an
// unknown accessor gives kIllegal. Each successful open returns the same document handle.
NOX_Result Open(NOX_HANDLE acc, const wchar_t* path, int32_t mode, NOX_HANDLE* doc) {
  CRecord("Open").Handle("acc", acc).Text("path", path).Int("mode", mode);
  if (acc == kAccPlugin)
    return Host(Loaded().Open(path, mode, doc));
  if (!KnownAcc(acc))
    return kIllegal;
  // The prefix is eight characters long and the rest is read as a decimal number: "?result=12"
  // returns 12. "?result=0" returns success with *doc left as the caller set it.
  if (std::wcsncmp(path, L"?result=", 8) == 0)
    return static_cast<NOX_Result>(std::wcstol(path + 8, nullptr, 10));
  if (std::wcscmp(path, L"missing") == 0)
    return kFileNotFound;
  *doc = kDoc;
  return 0;
}

// The document has no open state, so closing it twice succeeds both times and its handle stays
// usable.
NOX_Result Close(NOX_HANDLE acc, NOX_HANDLE doc) {
  CRecord("Close").Handle("acc", acc).Handle("doc", doc);
  if (acc == kAccPlugin)
    return Host(Loaded().Close(doc));
  return KnownAcc(acc) && doc == kDoc ? 0 : kIllegal;
}

NOX_Result GetFileVersion(NOX_HANDLE acc, NOX_HANDLE doc, NOX_FILE_VERSION* version) {
  CRecord("GetFileVersion").Handle("acc", acc).Handle("doc", doc);
  if (acc == kAccPlugin) {
    tagAC_FILE_VERSION got{};
    // A null version is passed on as null, so that the plug-in can refuse it. The output is
    // written only after a result of 0, tested on the plug-in's own code before Host() translates
    // it.
    const int32_t result = Loaded().GetFileVersion(doc, version ? &got : nullptr);
    if (result == 0)
      *version = {static_cast<uint32_t>(got.base.unMajor), static_cast<uint32_t>(got.base.unMinor),
                  static_cast<uint32_t>(got.product.unMajor), static_cast<uint32_t>(got.product.unMinor)};
    return Host(result);
  }
  if (!KnownAcc(acc) || doc != kDoc)
    return kIllegal;
  *version = {1, 2, 3, 4};
  return 0;
}

NOX_Result GetNumOfGroups(NOX_HANDLE acc, NOX_HANDLE doc, int32_t* n) {
  CRecord("GetNumOfGroups").Handle("acc", acc).Handle("doc", doc);
  if (acc == kAccPlugin)
    return Host(Loaded().GetNumOfGroups(doc, n));
  if (!KnownAcc(acc) || doc != kDoc)
    return kIllegal;
  *n = 1;
  return 0;
}

NOX_Result GetGroup(NOX_HANDLE acc, NOX_HANDLE doc, int32_t index, NOX_HANDLE* group) {
  CRecord("GetGroup").Handle("acc", acc).Handle("doc", doc).Int("index", index);
  if (acc == kAccPlugin)
    return Host(Loaded().GetGroup(doc, index, group));
  if (!KnownAcc(acc) || doc != kDoc)
    return kIllegal;
  // With a single group, 0 is the only valid index. The handles are checked before it, so a bad
  // handle gives kIllegal even when the index is wrong too.
  if (index != 0)
    return kInvalid;
  *group = kGroup;
  return 0;
}

NOX_Result ReleaseGroup(NOX_HANDLE acc, NOX_HANDLE group) {
  CRecord("ReleaseGroup").Handle("acc", acc).Handle("group", group);
  if (acc == kAccPlugin)
    return Host(Loaded().ReleaseGroup(group));
  return KnownAcc(acc) && group == kGroup ? 0 : kIllegal;
}

// The count of 2 has to agree with AreasOfLevel(), which knows levels 0 and 1.
NOX_Result GetNumOfLevels(NOX_HANDLE acc, NOX_HANDLE group, int32_t* n) {
  CRecord("GetNumOfLevels").Handle("acc", acc).Handle("group", group);
  if (acc == kAccPlugin)
    return Host(Loaded().GetNumOfLevels(group, n));
  if (!KnownAcc(acc) || group != kGroup)
    return kIllegal;
  *n = 2;
  return 0;
}

NOX_Result GetLevelImageSize(NOX_HANDLE acc, NOX_HANDLE group, int32_t level, NOX_RECT* rect) {
  CRecord("GetLevelImageSize").Handle("acc", acc).Handle("group", group).Int("level", level);
  if (acc == kAccPlugin) {
    tagAC_RECT got{};
    // The plug-in fills a record of its own layout, which is converted only on success; on failure
    // the caller's rectangle keeps its content.
    const int32_t result = Loaded().GetLevelImageSize(group, level, rect ? &got : nullptr);
    if (result == 0)
      *rect = HostRect(got);
    return Host(result);
  }
  if (!KnownAcc(acc) || group != kGroup)
    return kIllegal;
  // Levels other than 0 and 1 are reported as -1 areas and refused here.
  if (AreasOfLevel(level) < 0)
    return kInvalid;
  // Level 0 is wider than 2^31 pixels and starts left of the origin.
  *rect = level == 0 ? NOX_RECT{-5, 7, 3000000000LL, 2000} : NOX_RECT{0, 0, 256, 256};
  return 0;
}

NOX_Result GetNumOfArea(NOX_HANDLE acc, NOX_HANDLE group, int32_t level, int32_t* n) {
  CRecord("GetNumOfArea").Handle("acc", acc).Handle("group", group).Int("level", level);
  // The plug-in takes the level unsigned here, so a level of -1 reaches it as 4294967295 and it is
  // up to the plug-in to judge it.
  if (acc == kAccPlugin)
    return Host(Loaded().GetNumOfArea(group, static_cast<uint32_t>(level), n));
  if (!KnownAcc(acc) || group != kGroup)
    return kIllegal;
  if (AreasOfLevel(level) < 0)
    return kInvalid;
  *n = AreasOfLevel(level);
  return 0;
}

NOX_Result GetArea(NOX_HANDLE acc, NOX_HANDLE group, int32_t level, int64_t index, NOX_HANDLE* area) {
  CRecord("GetArea").Handle("acc", acc).Handle("group", group).Int("level", level).Int("index", index);
  if (acc == kAccPlugin)
    return Host(Loaded().GetArea(group, level, static_cast<uint64_t>(index), area));
  if (!KnownAcc(acc) || group != kGroup)
    return kIllegal;
  // This one test covers the level as well: for level 5 AreasOfLevel() gives -1, and every index
  // from 0 upwards is at or above that.
  if (index < 0 || index >= AreasOfLevel(level))
    return kInvalid;
  *area = AreaHandle(level, index);
  return 0;
}

NOX_Result GetAreaPosition(NOX_HANDLE acc, NOX_HANDLE area, NOX_RECT* rect) {
  CRecord("GetAreaPosition").Handle("acc", acc).Handle("area", area);
  if (acc == kAccPlugin) {
    tagAC_RECT got{};
    const int32_t result = Loaded().GetAreaPosition(area, rect ? &got : nullptr);
    if (result == 0)
      *rect = HostRect(got);
    return Host(result);
  }
  if (!KnownAcc(acc) || !IsArea(area))
    return kIllegal;
  // Areas are numbered row by row, two to a row, each 256 pixels square: index 2 lies at (0, 256)
  // and index 3 at (256, 256). The single area of level 1 has index 0 and lies at (0, 0).
  const int32_t index = AreaIndex(area);
  *rect = {(index % 2) * 256LL, (index / 2) * 256LL, 256, 256};
  return 0;
}

NOX_Result ReleaseArea(NOX_HANDLE acc, NOX_HANDLE area) {
  CRecord("ReleaseArea").Handle("acc", acc).Handle("area", area);
  if (acc == kAccPlugin)
    return Host(Loaded().ReleaseArea(area));
  return KnownAcc(acc) && IsArea(area) ? 0 : kIllegal;
}

NOX_Result GetAreaProperty(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* key, const NOX_PARAM* params,
                           NOX_HANDLE* prop) {
  CRecord("GetAreaProperty").Handle("acc", acc).Handle("area", area).Text("key", key).Params(params);
  // The converted list is a temporary that lives until the plug-in has returned. A null list stays
  // null here, unlike in GetCustomData().
  if (acc == kAccPlugin)
    return Host(Loaded().GetAreaProperty(area, key, CPluginParams(params).OrNull(), prop), CCallKind::kProperty);
  if (!KnownAcc(acc) || !IsArea(area))
    return kIllegal;
  // "Image" is the only set an area has. GetFrameProperty() accepts "Tile" instead, but both
  // return the same handle, so the keys and values behind them are identical.
  if (std::wcscmp(key, L"Image") != 0)
    return kPropertyNotFound;
  *prop = kProp;
  return 0;
}

NOX_Result GetFrameProperty(NOX_HANDLE acc, NOX_HANDLE image, const wchar_t* key, const NOX_PARAM* params,
                            NOX_HANDLE* prop) {
  CRecord("GetFrameProperty").Handle("acc", acc).Handle("image", image).Text("key", key).Params(params);
  if (acc == kAccPlugin)
    return Host(Loaded().GetFrameProperty(image, key, CPluginParams(params).OrNull(), prop), CCallKind::kProperty);
  if (!KnownAcc(acc) || !IsImage(image))
    return kIllegal;
  if (std::wcscmp(key, L"Tile") != 0)
    return kPropertyNotFound;
  *prop = kProp;
  return 0;
}

// May be called with null values to learn the count, then again with room for the records.
NOX_Result GetPropertyValue(NOX_HANDLE acc, NOX_HANDLE prop, const wchar_t* key, NOX_VALUE* values, int32_t capacity,
                            int32_t* n) {
  CRecord("GetPropertyValue")
      .Handle("acc", acc)
      .Handle("prop", prop)
      .Text("key", key)
      .Pointer("values", values)
      .Int("capacity", capacity);
  if (acc == kAccPlugin) {
    // A null array or a capacity of zero or less gives an empty vector; a negative capacity cast
    // to size_t would otherwise ask for an enormous one.
    std::vector<tagAC_VALUE> records(values && capacity > 0 ? static_cast<size_t>(capacity) : 0);
    const int32_t result = Loaded().GetPropertyValue(prop, key, values ? records.data() : nullptr, capacity, n);
    // *n may be larger than the array when the caller offered too little room, so the smaller
    // number limits the copy: 5 values with a capacity of 2 copy 2.
    if (result == 0 && values)
      CopyValues(records.data(), values, std::min(*n, capacity));
    return Host(result, CCallKind::kProperty);
  }
  if (!KnownAcc(acc) || prop != kProp)
    return kIllegal;
  const int32_t count = ValuesOf(key, values, capacity);
  // For an unknown key nothing has been written to values, and *n stays untouched.
  if (count == 0)
    return kPropertyNotFound;
  *n = count;
  return 0;
}

NOX_Result GetPropertyKeyList(NOX_HANDLE acc, NOX_HANDLE prop, const wchar_t** keys, int32_t capacity, int32_t* n) {
  CRecord("GetPropertyKeyList").Handle("acc", acc).Handle("prop", prop).Pointer("keys", keys).Int("capacity", capacity);
  if (acc == kAccPlugin)
    return Host(Loaded().GetPropertyKeyList(prop, keys, capacity, n), CCallKind::kProperty);
  if (!KnownAcc(acc) || prop != kProp)
    return kIllegal;
  // Has to match the number of entries in kKeys. The full count is reported even if fewer fit into
  // the caller's array.
  const int32_t count = 4;
  for (int32_t i = 0; keys && i < count && i < capacity; ++i)
    keys[i] = kKeys[i];
  *n = count;
  return 0;
}

NOX_Result ReleaseProperty(NOX_HANDLE acc, NOX_HANDLE prop) {
  CRecord("ReleaseProperty").Handle("acc", acc).Handle("prop", prop);
  if (acc == kAccPlugin)
    return Host(Loaded().ReleaseProperty(prop));
  return KnownAcc(acc) && prop == kProp ? 0 : kIllegal;
}

NOX_Result GetImage(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* channel, const NOX_AXIS* axes, int32_t axisCount,
                    NOX_HANDLE* image) {
  CRecord("GetImage")
      .Handle("acc", acc)
      .Handle("area", area)
      .Text("channel", channel)
      .Axes(axes, axisCount)
      .Int("axisCount", axisCount);
  if (acc == kAccPlugin) {
    // Kept in a named variable so that the data outlives the call. An empty vector may give a null
    // pointer, so null is decided by axes and not by the vector.
    std::vector<tagAC_AXIS_INFO> records = PluginAxes(axes, axisCount);
    return Host(Loaded().GetImage(area, channel, axes ? records.data() : nullptr, axisCount, image));
  }
  if (!KnownAcc(acc) || !IsArea(area))
    return kIllegal;
  // "Ch1" is the only channel, and the axes have no influence on the result. The image depends on
  // the area alone: index 1, which only level 0 has, gives kImageFlaky, and all others give
  // kImage.
  if (std::wcscmp(channel, L"Ch1") != 0)
    return kChannelNotFound;
  *image = AreaIndex(area) == 1 ? kImageFlaky : kImage;
  return 0;
}

NOX_Result GetNextImage(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* const* channels, int32_t channelCount,
                        const NOX_AXIS* axes, int32_t axisCount, NOX_HANDLE* image) {
  // Named, because the channel list has to be joined before it can be added. The line is therefore
  // stored only on return, after the plug-in has been called.
  CRecord record("GetNextImage");
  record.Handle("acc", acc).Handle("area", area);
  std::wstring joined;
  // The comma goes before every channel but the first, so "Ch1" and "Ch2" become "Ch1,Ch2". A
  // count of 0 gives an empty text and does not read the array.
  for (int32_t i = 0; i < channelCount; ++i)
    joined += (i ? L"," : L"") + std::wstring(channels[i]);
  record.Text("channels", joined.c_str())
      .Int("channelCount", channelCount)
      .Axes(axes, axisCount)
      .Int("axisCount", axisCount);
  if (acc == kAccPlugin) {
    std::vector<tagAC_AXIS_INFO> records = PluginAxes(axes, axisCount);
    // The cast changes only the constness of the pointer type; the plug-in gets the host's own
    // array and not a copy.
    return Host(Loaded().GetNextImage(area, const_cast<const wchar_t**>(channels), channelCount,
                                      axes ? records.data() : nullptr, axisCount, image));
  }
  if (!KnownAcc(acc) || !IsArea(area))
    return kIllegal;
  // No position is kept between calls: any request with channels yields kImage again, and an empty
  // channel list is the way to get kNoMoreImage.
  if (channelCount == 0)
    return kNoMoreImage;
  *image = kImage;
  return 0;
}

NOX_Result GetImageBody(NOX_HANDLE acc, NOX_HANDLE image, const NOX_RECT* rect, void* buffer, int64_t capacity,
                        int64_t* size) {
  CRecord("GetImageBody")
      .Handle("acc", acc)
      .Handle("image", image)
      .Rect(rect)
      .Pointer("buffer", buffer)
      .Int("capacity", capacity);
  if (acc == kAccPlugin) {
    // Null records reach the plug-in as null, for it to refuse.
    tagAC_RECT wanted = rect ? PluginRect(*rect) : tagAC_RECT{};
    // Starts at 0 so that *size gets a defined value even if the plug-in fails without writing
    // one.
    uint64_t got = 0;
    const int32_t result =
        Loaded().GetImageBody(image, rect ? &wanted : nullptr, static_cast<uint8_t*>(buffer),
                              static_cast<uint64_t>(std::max<int64_t>(capacity, 0)), size ? &got : nullptr);
    // Passed on for failures too, so a size that the plug-in reports along with an error still
    // reaches the caller.
    if (size)
      *size = static_cast<int64_t>(got);
    return Host(result);
  }
  if (!KnownAcc(acc) || !IsImage(image))
    return kIllegal;
  // The rectangle must have an area but does not select anything: every valid one gets the same 16
  // bytes. With a capacity below 16 nothing is copied, while *size is still 16 and the call
  // succeeds.
  if (rect->width <= 0 || rect->height <= 0)
    return kInvalid;
  *size = CopyBytes(kTileBytes, sizeof kTileBytes, buffer, capacity);
  return 0;
}

NOX_Result GetImageSize(NOX_HANDLE acc, NOX_HANDLE image, NOX_RECT* rect) {
  CRecord("GetImageSize").Handle("acc", acc).Handle("image", image);
  if (acc == kAccPlugin) {
    tagAC_RECT got{};
    const int32_t result = Loaded().GetImageSize(image, rect ? &got : nullptr);
    if (result == 0)
      *rect = HostRect(got);
    return Host(result);
  }
  if (!KnownAcc(acc) || !IsImage(image))
    return kIllegal;
  *rect = {0, 0, 4, 4};
  return 0;
}

NOX_Result GetImageAxis(NOX_HANDLE acc, NOX_HANDLE image, NOX_AXIS* axes, int32_t capacity, int32_t* n) {
  CRecord("GetImageAxis").Handle("acc", acc).Handle("image", image).Pointer("axes", axes).Int("capacity", capacity);
  if (acc == kAccPlugin) {
    // Sized like the buffer in GetPropertyValue(): empty for a null array or a capacity of zero or
    // less.
    std::vector<tagAC_AXIS_INFO> records(axes && capacity > 0 ? static_cast<size_t>(capacity) : 0);
    const int32_t result = Loaded().GetImageAxis(image, axes ? records.data() : nullptr, capacity, n);
    // The result is tested first, so *n is not read after a failure. The smaller of *n and
    // capacity keeps both arrays within bounds.
    for (int32_t i = 0; result == 0 && axes && i < std::min(*n, capacity); ++i)
      axes[i] = {records[static_cast<size_t>(i)].type, records[static_cast<size_t>(i)].number};
    return Host(result);
  }
  if (!KnownAcc(acc) || !IsImage(image))
    return kIllegal;
  // The last axis is of a kind without a name.
  const NOX_AXIS all[] = {{0, 5000000000LL}, {1, -2}, {2, 550}, {7, 1}};
  // Has to match the number of entries in all. Among them are a number beyond 32 bits and a
  // negative one, so a conversion that narrows or drops the sign shows.
  const int32_t count = 4;
  for (int32_t i = 0; axes && i < count && i < capacity; ++i)
    axes[i] = all[i];
  *n = count;
  return 0;
}

NOX_Result GetImageChannelId(NOX_HANDLE acc, NOX_HANDLE image, wchar_t* text, int32_t capacity, int32_t* n) {
  CRecord("GetImageChannelId")
      .Handle("acc", acc)
      .Handle("image", image)
      .Pointer("text", text)
      .Int("capacity", capacity);
  if (acc == kAccPlugin)
    return Host(Loaded().GetImageChannelId(image, text, capacity, n));
  if (!KnownAcc(acc) || !IsImage(image))
    return kIllegal;
  // No call is counted: the null-text query for the length succeeds, and the following call with a
  // buffer fails. A caller thus meets a failure after it has already allocated for the reported
  // length.
  if (image == kImageFlaky && text)
    return kFailure;
  return CopyText(L"Ch\U0001F600", text, capacity, n);
}

NOX_Result ReleaseImage(NOX_HANDLE acc, NOX_HANDLE image) {
  CRecord("ReleaseImage").Handle("acc", acc).Handle("image", image);
  if (acc == kAccPlugin)
    return Host(Loaded().ReleaseImage(image));
  return KnownAcc(acc) && IsImage(image) ? 0 : kIllegal;
}

NOX_Result GetLUT(NOX_HANDLE acc, NOX_HANDLE area, const wchar_t* channel, uint32_t* red, uint32_t* green,
                  uint32_t* blue, int32_t capacity, int32_t* n) {
  CRecord("GetLUT")
      .Handle("acc", acc)
      .Handle("area", area)
      .Text("channel", channel)
      .Pointer("red", red)
      .Pointer("green", green)
      .Pointer("blue", blue)
      .Int("capacity", capacity);
  // Only the pointer types change; the plug-in writes its 32-bit entries straight into the
  // caller's arrays, and their bits are then read as unsigned.
  if (acc == kAccPlugin)
    return Host(Loaded().GetLUT(area, channel, reinterpret_cast<int32_t*>(red), reinterpret_cast<int32_t*>(green),
                                reinterpret_cast<int32_t*>(blue), capacity, n));
  if (!KnownAcc(acc) || !IsArea(area))
    return kIllegal;
  if (std::wcscmp(channel, L"Ch1") != 0)
    return kChannelNotFound;
  const int32_t entries = 256;
  // Entries are written only if all three arrays are given; each must hold capacity entries. Red
  // rises while green falls, for example 10 and 245 at entry 10, so swapped tables can be told
  // apart.
  for (int32_t i = 0; red && green && blue && i < entries && i < capacity; ++i) {
    red[i] = static_cast<uint32_t>(i);
    green[i] = static_cast<uint32_t>(255 - i);
    blue[i] = 0x01020304u;
  }
  *n = entries;
  return 0;
}

NOX_Result GetSupportedCustomData(NOX_HANDLE acc, NOX_HANDLE doc, NOX_CUSTOM_DATA_INFO* infos, int32_t capacity,
                                  int32_t* n) {
  CRecord("GetSupportedCustomData")
      .Handle("acc", acc)
      .Handle("doc", doc)
      .Pointer("infos", infos)
      .Int("capacity", capacity);
  if (acc == kAccPlugin) {
    std::vector<tagAC_CUSTOM_DATA_INFO> records(infos && capacity > 0 ? static_cast<size_t>(capacity) : 0);
    const int32_t result = Loaded().GetSupportedCustomData(doc, infos ? records.data() : nullptr, capacity, n);
    // Only the pointers are carried over; the texts stay where the plug-in keeps them.
    for (int32_t i = 0; result == 0 && infos && i < std::min(*n, capacity); ++i)
      infos[i] = {records[static_cast<size_t>(i)].key, records[static_cast<size_t>(i)].description};
    return Host(result, CCallKind::kProperty);
  }
  if (!KnownAcc(acc) || doc != kDoc)
    return kIllegal;
  // The last entry has no description, so a caller has to cope with null there. The texts are
  // literals, so their pointers stay valid after the array is gone.
  const NOX_CUSTOM_DATA_INFO all[] = {{L"SlideImage", L"Overview image of the slide"},
                                      {L"LastCall", L"Arguments of the last recorded call"},
                                      {L"Thumbnail", nullptr}};
  const int32_t count = 3;
  for (int32_t i = 0; infos && i < count && i < capacity; ++i)
    infos[i] = all[i];
  *n = count;
  return 0;
}

NOX_Result GetCustomData(NOX_HANDLE acc, NOX_HANDLE doc, const wchar_t* key, const NOX_PARAM* params, void* buffer,
                         int64_t capacity, int64_t* size) {
  // Tested before anything is recorded, since a record of this call would replace the very line
  // being asked for. It also comes before the handle checks, so the line can be read with any
  // accessor and document, including the plug-in's.
  if (std::wcscmp(key, L"LastCall") == 0) {
    // Held during the copy, so another thread cannot change the text halfway. The bytes carry no
    // terminator; their number is *size. A caller that asks for the size first gets the same line
    // afterwards only if no other call is recorded in between.
    std::lock_guard<std::mutex> lock(g_lock);
    *size = CopyBytes(g_last.data(), static_cast<int64_t>(g_last.size()), buffer, capacity);
    return 0;
  }
  CRecord("GetCustomData")
      .Handle("acc", acc)
      .Handle("doc", doc)
      .Text("key", key)
      .Params(params)
      .Pointer("buffer", buffer)
      .Int("capacity", capacity);
  if (acc == kAccPlugin) {
    uint64_t got = 0;
    // A negative capacity is raised to 0, because as an unsigned number it would claim a huge
    // buffer. The parameter list is never null here, even if the host gave none.
    const int32_t result =
        Loaded().GetCustomData(doc, key, CPluginParams(params).Always(), static_cast<uint8_t*>(buffer),
                               static_cast<uint64_t>(std::max<int64_t>(capacity, 0)), size ? &got : nullptr);
    // As in GetImageBody(), the size is passed on whatever the result, and it is 0 if the plug-in
    // wrote none.
    if (size)
      *size = static_cast<int64_t>(got);
    return Host(result, CCallKind::kProperty);
  }
  if (!KnownAcc(acc) || doc != kDoc)
    return kIllegal;
  if (std::wcscmp(key, L"SlideImage") != 0)
    return kPropertyNotFound;
  *size = CopyBytes(kSlideImage, sizeof kSlideImage, buffer, capacity);
  return 0;
}

NOX_Result GetAxisName(NOX_HANDLE acc, int32_t axisType, wchar_t* text, int32_t capacity, int32_t* n) {
  CRecord("GetAxisName").Handle("acc", acc).Int("axisType", axisType).Pointer("text", text).Int("capacity", capacity);
  if (acc == kAccPlugin)
    return Host(Loaded().GetAxisName(axisType, text, capacity, n));
  if (!KnownAcc(acc))
    return kIllegal;
  // Indexed by the axis type. The last name is a single character outside ASCII, which takes two
  // bytes in UTF-8.
  const wchar_t* const names[] = {L"Time", L"Z", L"\u03BB"};
  // Guards the array access below. Type 7, which GetImageAxis() reports as its last axis, ends
  // here with kInvalid.
  if (axisType < 0 || axisType > 2)
    return kInvalid;
  return CopyText(names[axisType], text, capacity, n);
}

// With a null buffer or a capacity below 10 nothing is copied, yet *n is 10 and the call succeeds,
// so the first call can serve as the size query.
NOX_Result GetThumbnailData(NOX_HANDLE acc, NOX_HANDLE doc, void* buffer, int32_t capacity, int32_t* n) {
  CRecord("GetThumbnailData").Handle("acc", acc).Handle("doc", doc).Pointer("buffer", buffer).Int("capacity", capacity);
  if (acc == kAccPlugin)
    return Host(Loaded().GetThumbnailData(doc, static_cast<uint8_t*>(buffer), capacity, n));
  if (!KnownAcc(acc) || doc != kDoc)
    return kIllegal;
  *n = static_cast<int32_t>(CopyBytes(kThumbnail, sizeof kThumbnail, buffer, capacity));
  return 0;
}

}  // extern "C"
