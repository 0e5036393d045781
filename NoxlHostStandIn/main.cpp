// A minimal stand-in for the host: loads a build of the plug-in by path,
// opens one document and prints what a host sees of it; optionally writes
// the stored bytes of one tile to a file. Every result is shown with its
// name and what it means for the request that gave it, a failure with the
// plug-in's own last error text where it left one, and a file that cannot
// be read or written with the system's reason; a request that fails is told
// on stderr as well, after the line of the listing it belongs to, and the
// exit status says whether any did (see Usage).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommonImageAccess/AcResult.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "PluginForNoxl/_Accessor.h"

namespace {
// The list is laid out by hand: the formatter would re-wrap it differently on each run.
// clang-format off
#define STANDIN_FUNCTIONS(X)                                                                                 \
  X(Open) X(Close) X(GetFileVersion) X(GetNumOfGroups) X(GetGroup) X(GetNumOfLevels) X(GetLevelImageSize)   \
  X(GetNumOfArea) X(GetArea) X(GetAreaPosition) X(GetImage) X(GetImageBody) X(GetImageSize) X(GetImageAxis) \
  X(GetAreaProperty) X(GetFrameProperty) X(GetPropertyValue) X(GetPropertyKeyList)
// clang-format on

const char kProgram[] = "NoxlHostStandIn";

struct Api {
#define STANDIN_MEMBER(name) decltype(&::_AC_##name) name = nullptr;
  STANDIN_FUNCTIONS(STANDIN_MEMBER)
#undef STANDIN_MEMBER
  // The plug-in's text of its last internal error (a std::string, so its
  // symbol carries the library's ABI tag); null when it exports none.
  std::string* errMsg = nullptr;
};

// A plug-in named without a slash is a file as the user typed it, relative
// to the current folder, not a name for the loader's library search.
std::string PluginPath(const std::string& typed) { return typed.find('/') == std::string::npos ? "./" + typed : typed; }

Api Load(const std::string& path) {
  void* library = dlopen(PluginPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
  Api api;
#define STANDIN_RESOLVE(name)                                                    \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "_AC_" #name)); \
  if (api.name == nullptr)                                                       \
    throw std::runtime_error("the plug-in does not export _AC_" #name);
  STANDIN_FUNCTIONS(STANDIN_RESOLVE)
#undef STANDIN_RESOLVE
  api.errMsg = static_cast<std::string*>(dlsym(library, "_Z6ErrMsgB5cxx11"));
  return api;
}

// The requests whose codes mean something of their own: a code's
// explanation is that of the request that gave it.
enum class Request { Any, JpegTables };

// A result code, by the model's name, with what it means to someone reading
// the listing, and whether it tells a failure or only that the data is not
// there.
struct Explanation {
  int32_t code;
  Request request;  // Any: every request without an entry of its own
  const char* name;
  const char* meaning;
  bool failure;
};
#define STANDIN_RESULT(name, meaning, failure) \
  { AcResult::name, Request::Any, #name, meaning, failure }
// A request's own entry comes before the code's entry for any request.
constexpr Explanation kExplanations[] = {
    {AcResult::NoCurrentTile, Request::JpegTables, "NotStoredAsJpeg", "this frame is not stored as JPEG", false},
    STANDIN_RESULT(Success, "success", false),
    STANDIN_RESULT(InvalidParameter, "the plug-in does not take this request or one of its values", true),
    STANDIN_RESULT(FileNotOpened, "a file cannot be opened", true),
    STANDIN_RESULT(NoData, "the document holds no such data", false),
    STANDIN_RESULT(NoLookupTable, "the channel has no lookup table", false),
    STANDIN_RESULT(NotImplemented, "the plug-in does not implement this request", true),
    STANDIN_RESULT(InternalFailure, "an internal error of the plug-in", true),
    STANDIN_RESULT(NoFurtherTile, "there is no further tile", false),
    STANDIN_RESULT(MetadataMissing, "the document or a file it names is damaged", true),
    STANDIN_RESULT(NoCurrentTile, "a next-tile step without a current tile", true),
    STANDIN_RESULT(ThumbnailCompressed, "the thumbnail is stored compressed", true),
};
#undef STANDIN_RESULT

// Null for a code the plug-in does not define.
const Explanation* ExplanationOf(int32_t result, Request request) {
  for (const Explanation& known : kExplanations)
    if (known.code == result && (known.request == request || known.request == Request::Any))
      return &known;
  return nullptr;
}

// "result 25 (MetadataMissing: the document or a file it names is damaged)"
std::string Described(int32_t result, Request request) {
  const Explanation* known = ExplanationOf(result, request);
  return "result " + std::to_string(result) + " (" +
         (known != nullptr ? std::string(known->name) + ": " + known->meaning : "a code the plug-in does not define") +
         ")";
}

bool IsFailure(int32_t result, Request request) {
  const Explanation* known = ExplanationOf(result, request);
  return known == nullptr || known->failure;
}

// Why the system does not let the file be read, as the C library says it;
// empty when it can be read.
std::string UnreadableBecause(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return std::strerror(errno);
  char byte = 0;
  const bool read = ::read(file, &byte, 1) >= 0;
  const int error = errno;
  close(file);
  return read ? std::string() : std::strerror(error);
}

// Writes the bytes, replacing the file; empty when written, else why not, as
// the C library says it.
std::string WrittenOrWhyNot(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return std::strerror(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (std::fclose(file) != 0 && written)
    return std::strerror(errno);
  return written ? std::string() : std::strerror(error);
}

// The requests that failed: each is told on stderr, once the line of the
// listing it belongs to is complete, so that a terminal shows the two apart.
class CFailures {
public:
  explicit CFailures(std::string* errMsg = nullptr) : m_errMsg(errMsg) {}

  // The result as the listing shows it; counted and told on stderr when it
  // is a failure of that request.
  std::string Answer(const std::string& where, int32_t result, Request request = Request::Any) {
    if (!IsFailure(result, request)) {
      TakeErrMsg();
      return Described(result, request);
    }
    return Fail(where, result, request);
  }
  // A result that fails whatever it is, with the plug-in's last error text
  // when the request left one and what the caller adds.
  std::string Fail(const std::string& where, int32_t result, Request request = Request::Any,
                   const std::string& added = std::string()) {
    std::string text = Described(result, request);
    const std::string said = TakeErrMsg();
    if (!said.empty())
      text += "; the plug-in says: " + said;
    if (!added.empty())
      text += "; " + added;
    return Failed(where, text);
  }
  // A failure of the command line's own, told as given.
  std::string Failed(const std::string& where, const std::string& text) {
    ++m_count;
    m_pending.push_back(where + ": " + text);
    return text;
  }
  // A further explanation told on stderr after the failure it explains.
  void Explain(const std::string& text) { m_pending.push_back(text); }
  // Ends the current line of the listing and tells what failed on it.
  void EndLine() {
    std::cout << "\n" << std::flush;
    for (const std::string& line : m_pending)
      std::cerr << kProgram << ": " << line << "\n";
    m_pending.clear();
  }
  int Count() const { return m_count; }

private:
  // The text an internal error left, which then no longer stands: a later
  // failure is not told an earlier one's. The command line calls the
  // plug-in from one thread, so nothing writes the text meanwhile.
  std::string TakeErrMsg() {
    if (m_errMsg == nullptr)
      return std::string();
    std::string said;
    said.swap(*m_errMsg);
    return said;
  }

  std::string* m_errMsg;
  int m_count = 0;
  std::vector<std::string> m_pending;
};

std::string Narrow(const wchar_t* text) { return text == nullptr ? "(null)" : Utf16ToUtf8(text); }

std::string Quoted(const wchar_t* text) { return "\"" + Narrow(text) + "\""; }

std::string Rect(const tagAC_RECT& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

std::string Value(const tagAC_VALUE& v) {
  switch (v.type) {
    case AC_VT_INTEGER: return std::to_string(v.value.integer);
    case AC_VT_DOUBLE: {
      char text[64];
      std::snprintf(text, sizeof text, "%g", v.value.real);
      return text;
    }
    case AC_VT_STRING: return Quoted(v.value.text);
    case AC_VT_POINT: return "(" + std::to_string(v.value.point.x) + ", " + std::to_string(v.value.point.y) + ")";
  }
  return "?";
}

// The values of each field of a property set (texts point into the
// plug-in's storage, which lasts until the document is closed).
using FieldValues = std::map<std::wstring, std::vector<tagAC_VALUE>>;

std::vector<std::wstring> TextsOf(const FieldValues& fields, const wchar_t* field) {
  std::vector<std::wstring> texts;
  auto found = fields.find(field);
  if (found != fields.end())
    for (const tagAC_VALUE& v : found->second)
      if (v.type == AC_VT_STRING && v.value.text != nullptr)
        texts.push_back(v.value.text);
  return texts;
}

// The axes a tile's plane is named on: on the command line, in the
// group's "Axes" set and in an axis record.
struct AxisName {
  const char* option;
  const wchar_t* set;
  tagAC_AxisType type;
};
constexpr AxisName kAxisNames[] = {
    {"z", L"ZSTACK", AC_AT_Z}, {"t", L"TIMELAPSE", AC_AT_TIME}, {"l", L"LAMBDA", AC_AT_LAMBDA}};

const AxisName* AxisByOption(const std::string& option) {
  for (const AxisName& axis : kAxisNames)
    if (option == axis.option)
      return &axis;
  return nullptr;
}

const AxisName* AxisBySet(const wchar_t* name) {
  for (const AxisName& axis : kAxisNames)
    if (std::wcscmp(name, axis.set) == 0)
      return &axis;
  return nullptr;
}

const AxisName& AxisByType(tagAC_AxisType type) {
  for (const AxisName& axis : kAxisNames)
    if (axis.type == type)
      return axis;
  throw std::logic_error("an axis record of a type the command line does not make");
}

bool HasAxis(const std::vector<tagAC_AXIS_INFO>& axes, tagAC_AxisType type) {
  return std::any_of(axes.begin(), axes.end(), [type](const tagAC_AXIS_INFO& axis) { return axis.type == type; });
}

// What to write for --tile: where the tile lies and the file it goes to.
struct TileRequest {
  int32_t group = 0;
  int32_t level = 0;
  uint64_t area = 0;
  std::wstring channel;
  std::vector<tagAC_AXIS_INFO> axes;
  std::string output;
};

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The names under which a stack's container is looked for in its folder.
constexpr const char* kContainerNames[] = {"frame_t.kbt",  "frame_t_0.kbt", "frame_t.tif",
                                           "frame_t.tiff", "frame_t_0.tif", "frame_t_0.tiff"};

// Where the containers of a document lie, and what of it is there: the
// folder "_" + name + "_" beside the document, one folder "stack" + ID in it
// per image stack, holding the stack's container.
std::string ContainerFolderReport(const std::string& document) {
  const std::filesystem::path path(document);
  const std::string name = path.filename().string();
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::string folder = (parent / ("_" + name.substr(0, name.rfind('.')) + "_")).string();
  std::string names;
  for (const char* file : kContainerNames)
    names += std::string(names.empty() ? "" : file == kContainerNames[5] ? " or " : ", ") + file;
  if (!IsFolder(folder))
    return "the container folder " + folder + " is missing: an image whose tiles lie in a container is looked for in " +
           folder + "/stack<ID>/ as " + names;
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string stack = entry.path().filename().string();
    if (!entry.is_directory(error) || stack.rfind("stack", 0) != 0)
      continue;
    std::string held;
    for (const char* file : kContainerNames) {
      const std::filesystem::path container = entry.path() / file;
      if (!std::filesystem::exists(container, error))
        continue;
      const std::string unreadable = UnreadableBecause(container.string());
      held += std::string(held.empty() ? "" : ", ") + file +
              (unreadable.empty() ? "" : " (which cannot be read: " + unreadable + ")");
    }
    found += (found.empty() ? "" : "; ") + stack + ": " + (held.empty() ? "none of " + names : held);
  }
  return "the container folder " + folder + " holds " + (found.empty() ? "no stack<ID> folder" : found);
}

class StandIn {
public:
  StandIn(const Api& api, CFailures& failures, std::string document)
      : api_(api), failures_(failures), document_(std::move(document)) {}

  // One line of the listing, then what failed on it.
  void Line(const std::string& text) {
    std::cout << text;
    failures_.EndLine();
  }

  // Prints one property set: its fields in the host's order, with values.
  FieldValues PrintSet(const std::string& where, const std::string& indent, const wchar_t* key, void* set,
                       int32_t result, const std::string& param, Request request = Request::Any) {
    FieldValues fields;
    const std::string name = "property set " + Narrow(key) + param;
    if (result != AC_OK) {
      Line(indent + name + ": " + failures_.Answer(where + name, result, request));
      return fields;
    }
    Line(indent + name);
    int32_t count = 0;
    int32_t listed = api_.GetPropertyKeyList(set, nullptr, 0, &count);
    std::vector<const wchar_t*> keys(listed == AC_OK && count > 0 ? static_cast<size_t>(count) : 0);
    if (!keys.empty())
      listed = api_.GetPropertyKeyList(set, keys.data(), count, &count);
    if (listed != AC_OK) {
      Line(indent + "  keys: " + failures_.Answer(where + name + ", keys", listed));
      return fields;
    }
    keys.resize(std::min(keys.size(), static_cast<size_t>(std::max(count, 0))));
    for (const wchar_t* field : keys) {
      int32_t n = 0;
      int32_t valued = api_.GetPropertyValue(set, field, nullptr, 0, &n);
      std::vector<tagAC_VALUE> values(valued == AC_OK && n > 0 ? static_cast<size_t>(n) : 0);
      if (!values.empty())
        valued = api_.GetPropertyValue(set, field, values.data(), n, &n);
      std::string text = indent + "  " + Narrow(field) + ":";
      if (valued != AC_OK) {
        Line(text + " " + failures_.Answer(where + name + ", " + Narrow(field), valued));
        continue;
      }
      values.resize(std::min(values.size(), static_cast<size_t>(std::max(n, 0))));
      // The JPEG tables travel as a string value but are bytes.
      const bool bytes = std::wcscmp(field, L"bufPtr") == 0;
      for (const tagAC_VALUE& v : values)
        text += " " + (bytes ? std::string("<bytes>") : Value(v));
      if (values.empty())
        text +=
            std::wcscmp(field, L"axisName") == 0 ? " (none: the image has no Z, time or wavelength axis)" : " (none)";
      Line(text);
      if (!bytes)
        fields[field] = std::move(values);
    }
    return fields;
  }

  FieldValues AreaSet(const std::string& where, const std::string& indent, void* area, const wchar_t* key,
                      const wchar_t* name = nullptr, const wchar_t* value = nullptr) {
    tagAC_PARAM_ELEMENT element{name, const_cast<wchar_t*>(value)};
    tagAC_PARAM params{1, &element};
    void* set = nullptr;
    const int32_t result = api_.GetAreaProperty(area, key, name != nullptr ? &params : nullptr, &set);
    return PrintSet(where, indent, key, set, result,
                    name != nullptr ? "(" + Narrow(name) + "=" + Narrow(value) + ")" : "");
  }

  // The areas of a level and their positions; the property sets of the
  // first. A level of many areas lists the first kMaxListedAreas of them.
  void PrintLevel(void* group, int32_t groupIndex, int32_t level) {
    const std::string where = "group " + std::to_string(groupIndex) + ", level " + std::to_string(level);
    tagAC_RECT rect{};
    const int32_t sized = api_.GetLevelImageSize(group, level, &rect);
    const std::string size = sized == AC_OK ? Rect(rect) : "size " + failures_.Answer(where + ", size", sized);
    int32_t areas = 0;
    const int32_t counted = api_.GetNumOfArea(group, static_cast<uint32_t>(level), &areas);
    Line("  level " + std::to_string(level) + ": " + size + ", areas " +
         (counted == AC_OK ? std::to_string(areas) : failures_.Answer(where + ", areas", counted)));
    if (counted != AC_OK)
      return;
    const int32_t listed = std::min(areas, kMaxListedAreas);
    for (int32_t index = 0; index < listed; ++index)
      PrintArea(group, where, level, index, sized == AC_OK ? &rect : nullptr);
    if (listed < areas)
      Line("    areas " + std::to_string(listed) + " to " + std::to_string(areas - 1) + ": not listed");
  }

  void PrintArea(void* group, const std::string& levelWhere, int32_t level, int32_t index, const tagAC_RECT* size) {
    const std::string what = "area " + std::to_string(index);
    const std::string where = levelWhere + ", " + what;
    void* area = nullptr;
    const int32_t got = api_.GetArea(group, level, static_cast<uint64_t>(index), &area);
    if (got != AC_OK) {
      Line("    " + what + ": " + failures_.Answer(where, got));
      return;
    }
    tagAC_RECT position{};
    const int32_t placed = api_.GetAreaPosition(area, &position);
    Line("    " + what + ": " +
         (placed == AC_OK ? Rect(position) : "position " + failures_.Answer(where + ", position", placed)));
    if (index != 0)
      return;
    AreaSet(where + ": ", "    ", area, L"PixelLength");
    const FieldValues image = AreaSet(where + ": ", "    ", area, L"ImageSize");
    auto found = image.find(L"size");
    if (size == nullptr || found == image.end() || found->second.size() != 1 || found->second[0].type != AC_VT_POINT)
      return;
    const tagAC_POINT& pixels = found->second[0].value.point;
    if (static_cast<uint64_t>(pixels.x) != size->width || static_cast<uint64_t>(pixels.y) != size->height)
      Line("      (ImageSize is the size of one area, the level's tile; the level is " + std::to_string(size->width) +
           "x" + std::to_string(size->height) + ")");
  }

  void PrintGroup(void* doc, int32_t index) {
    const std::string where = "group " + std::to_string(index);
    void* group = nullptr;
    const int32_t got = api_.GetGroup(doc, index, &group);
    if (got != AC_OK) {
      Line(where + ": " + failures_.Answer(where, got));
      return;
    }
    Line(where);
    int32_t levels = 0;
    const int32_t counted = api_.GetNumOfLevels(group, &levels);
    if (counted != AC_OK) {
      // The levels are where an image's container is first opened: what of
      // the container folder is there tells which file to look at.
      const std::string answer = failures_.Answer(where + ", levels", counted);
      const std::string report = ContainerFolderReport(document_);
      failures_.Explain(report);
      Line("  levels: " + answer);
      Line("  (" + report + ")");
      return;
    }
    Line("  levels: " + std::to_string(levels));
    for (int32_t level = 0; level < levels; ++level)
      PrintLevel(group, index, level);
    void* area = nullptr;
    if (levels <= 0 || api_.GetArea(group, 0, 0, &area) != AC_OK)
      return;
    const std::string at = where + ": ";
    FieldValues channels, axes;
    for (const wchar_t* key : {L"GroupName", L"CreationDateTime", L"EnabledChannelIdList", L"Axes",
                               L"ObjectiveLensInfo", L"XYStagePosition", L"AnalysisROIList"}) {
      FieldValues fields = AreaSet(at, "  ", area, key);
      if (std::wcscmp(key, L"EnabledChannelIdList") == 0)
        channels = std::move(fields);
      else if (std::wcscmp(key, L"Axes") == 0)
        axes = std::move(fields);
    }
    for (const std::wstring& channel : TextsOf(channels, L"id"))
      AreaSet(at, "  ", area, L"ChannelInfo", L"channelId", channel.c_str());
    for (const std::wstring& axis : TextsOf(axes, L"axisName"))
      AreaSet(at, "  ", area, L"AxisInfo", L"axisName", axis.c_str());
  }

  void PrintDocument(void* doc) {
    tagAC_FILE_VERSION version{};
    const int32_t versioned = api_.GetFileVersion(doc, &version);
    Line("format version: " +
         (versioned == AC_OK
              ? std::to_string(version.base.unMajor) + "." + std::to_string(version.base.unMinor) + "." +
                    std::to_string(version.product.unMajor) + "." + std::to_string(version.product.unMinor)
              : failures_.Answer("format version", versioned)));
    int32_t groups = 0;
    const int32_t counted = api_.GetNumOfGroups(doc, &groups);
    Line("groups: " + (counted == AC_OK ? std::to_string(groups) : failures_.Answer("groups", counted)));
    if (counted != AC_OK)
      return;
    for (int32_t i = 0; i < groups; ++i)
      PrintGroup(doc, i);
    void* group = nullptr;
    void* area = nullptr;
    if (groups > 0 && api_.GetGroup(doc, 0, &group) == AC_OK && api_.GetArea(group, 0, 0, &area) == AC_OK) {
      AreaSet("", "", area, L"SystemInfo");
      AreaSet("", "", area, L"UserComment");
    }
  }

  // Writes the stored bytes of one tile.
  void WriteTile(void* doc, const TileRequest& request) {
    const std::string where = "tile at group " + std::to_string(request.group) + ", level " +
                              std::to_string(request.level) + ", area " + std::to_string(request.area);
    void* group = nullptr;
    void* area = nullptr;
    void* tile = nullptr;
    int32_t result = api_.GetGroup(doc, request.group, &group);
    if (result == AC_OK)
      result = api_.GetArea(group, request.level, request.area, &area);
    std::vector<tagAC_AXIS_INFO> axes;
    if (result == AC_OK) {
      axes = AxesAsked(where, area, request.axes);
      result = api_.GetImage(area, request.channel.c_str(), axes.data(), static_cast<int32_t>(axes.size()), &tile);
    }
    std::vector<uint8_t> bytes;
    tagAC_RECT rect{};
    if (result == AC_OK && tile != nullptr)
      result = ReadTile(tile, bytes, rect);
    if (result != AC_OK)
      Line("tile: " + failures_.Answer(where, result));
    else if (tile == nullptr)
      Line("tile: none stored at this position");
    else
      Line("tile: " + Written(where, request.output, bytes, rect));
    PrintPlane(request.axes, axes);
    if (result != AC_OK || tile == nullptr)
      return;
    void* set = nullptr;
    const int32_t tables = api_.GetFrameProperty(tile, L"JpegTables", nullptr, &set);
    PrintSet("tile: ", "  ", L"JpegTables", set, tables, "", Request::JpegTables);
  }

  static constexpr int32_t kMaxListedAreas = 256;

private:
  // The axis records a tile is asked with: those given, then each other
  // axis the group has ("Axes") at 0.
  std::vector<tagAC_AXIS_INFO> AxesAsked(const std::string& where, void* area,
                                         const std::vector<tagAC_AXIS_INFO>& given) {
    std::vector<tagAC_AXIS_INFO> axes = given;
    void* set = nullptr;
    int32_t result = api_.GetAreaProperty(area, L"Axes", nullptr, &set);
    int32_t count = 0;
    if (result == AC_OK)
      result = api_.GetPropertyValue(set, L"axisName", nullptr, 0, &count);
    std::vector<tagAC_VALUE> names(result == AC_OK && count > 0 ? static_cast<size_t>(count) : 0);
    if (!names.empty())
      result = api_.GetPropertyValue(set, L"axisName", names.data(), count, &count);
    if (result != AC_OK) {
      Line("tile: property set Axes: " + failures_.Answer(where + ", property set Axes", result));
      return axes;
    }
    names.resize(std::min(names.size(), static_cast<size_t>(std::max(count, 0))));
    for (const tagAC_VALUE& name : names) {
      const AxisName* axis =
          name.type == AC_VT_STRING && name.value.text != nullptr ? AxisBySet(name.value.text) : nullptr;
      if (axis != nullptr && !HasAxis(axes, axis->type))
        axes.push_back(tagAC_AXIS_INFO{axis->type, 0});
    }
    return axes;
  }

  // The tile's stored bytes and its rectangle.
  int32_t ReadTile(void* tile, std::vector<uint8_t>& bytes, tagAC_RECT& rect) {
    tagAC_RECT whole{};
    uint64_t size = 0;
    int32_t result = api_.GetImageBody(tile, &whole, nullptr, 0, &size);
    if (result == AC_OK) {
      bytes.resize(size);
      result = api_.GetImageBody(tile, &whole, bytes.data(), size, &size);
      bytes.resize(std::min<uint64_t>(size, bytes.size()));
    }
    return result == AC_OK ? api_.GetImageSize(tile, &rect) : result;
  }

  std::string Written(const std::string& where, const std::string& output, const std::vector<uint8_t>& bytes,
                      const tagAC_RECT& rect) {
    const std::string whyNot = WrittenOrWhyNot(output, bytes);
    if (!whyNot.empty())
      return failures_.Failed(where, "cannot write " + output + ": " + whyNot);
    return Rect(rect) + ", " + std::to_string(bytes.size()) + " bytes written to " + output;
  }

  // "  at: z 1, t 0 (not given)": the plane the tile was asked at.
  void PrintPlane(const std::vector<tagAC_AXIS_INFO>& given, const std::vector<tagAC_AXIS_INFO>& asked) {
    std::string text;
    for (size_t i = 0; i < asked.size(); ++i)
      text += std::string(text.empty() ? "" : ", ") + AxisByType(asked[i].type).option + " " +
              std::to_string(asked[i].number) + (i < given.size() ? "" : " (not given)");
    if (!text.empty())
      Line("  at: " + text);
  }

  const Api& api_;
  CFailures& failures_;
  std::string document_;
};

const char kUsage[] = "usage: NoxlHostStandIn <plug-in library> <document> [--lenient]\n"
                      "       [--tile <group> <level> <area> <channel> <output file> [--at z|t|l <index>]...]\n"
                      "       NoxlHostStandIn -h | --help\n"
                      "Prints what a host sees of the document and, with --tile, writes the stored\n"
                      "bytes of one tile to the output file. The plug-in library and the document\n"
                      "come first, the options after them (a file whose name begins with \"-\" is\n"
                      "given as ./NAME); a plug-in named without a slash is a file in the current\n"
                      "folder. Each result is shown with its name, a failure with the plug-in's own\n"
                      "last error text where it has one, and a file that cannot be read or written\n"
                      "with the system's reason; a request that fails is told on stderr too.\n"
                      "Options:\n"
                      "  --lenient  open the document leniently: a data field that cannot be parsed\n"
                      "             is dropped instead of failing the open, in the document and in\n"
                      "             its containers alike (by default the open fails)\n"
                      "  --tile <group> <level> <area> <channel> <output file>\n"
                      "             write the stored bytes of one tile: of group <group> (from 0),\n"
                      "             pyramid level <level> (0 is the full resolution), area <area>\n"
                      "             (row x columns + column of the level's tiles) and channel ID\n"
                      "             <channel> (as the listing's EnabledChannelIdList shows it)\n"
                      "  --at z|t|l <index>\n"
                      "             with --tile: the tile's plane on the Z axis (z), the time axis\n"
                      "             (t) or the wavelength axis (l), counted from 0; an axis not\n"
                      "             given is at 0; once per axis\n"
                      "Exit status:\n"
                      "  0  the document opened, every request answered success or that the data\n"
                      "     is not there, and the tile asked for was written (or none is stored)\n"
                      "  1  the document did not open, another answer came or the tile's file\n"
                      "     cannot be written: each is told on stderr, whose last line counts\n"
                      "     them; or the plug-in cannot be loaded, told on stderr in one line\n"
                      "  2  a usage error, which stderr names before the usage\n";

// An index as typed: decimal digits only, within the range of its type.
template <class T>
bool ParseIndex(const std::string& text, T& value) {
  if (!IsPositiveInteger(text))
    return false;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  return parsed.ec == std::errc() && parsed.ptr == end;
}

struct Options {
  std::string plugin;
  std::string document;
  int32_t mode = 0;
  bool tileWanted = false;
  TileRequest tile;
};

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

// A refused command line: what was refused and why.
struct UsageError {
  std::string text;
};

// The values after an option, up to the next option or the end, at most
// wanted of them; fewer than wanted is refused by name.
std::vector<std::string> ValuesOf(int argc, char** argv, int at, int wanted) {
  std::vector<std::string> values;
  for (int i = at + 1; i < argc && static_cast<int>(values.size()) < wanted; ++i) {
    const std::string value = argv[i];
    if (value.rfind("--", 0) == 0)
      break;
    values.push_back(value);
  }
  if (static_cast<int>(values.size()) < wanted)
    throw UsageError{std::string(argv[at]) + ": " + std::to_string(values.size()) +
                     (values.size() == 1 ? " value" : " values") + " given, " + std::to_string(wanted) + " expected"};
  return values;
}

template <class T>
T IndexOf(const std::string& option, const char* what, const std::string& text) {
  T value{};
  if (!ParseIndex(text, value))
    throw UsageError{option + ": the " + what + " \"" + text + "\" is not an index (decimal digits, at most " +
                     std::to_string(std::numeric_limits<T>::max()) + ")"};
  return value;
}

void ParseTile(int argc, char** argv, int& i, Options& options) {
  if (options.tileWanted)
    throw UsageError{"--tile: given twice; one tile is written a run"};
  const std::vector<std::string> values = ValuesOf(argc, argv, i, 5);
  TileRequest& tile = options.tile;
  tile.group = IndexOf<int32_t>("--tile", "group", values[0]);
  tile.level = IndexOf<int32_t>("--tile", "level", values[1]);
  tile.area = IndexOf<uint64_t>("--tile", "area", values[2]);
  tile.channel = Utf8ToUtf16(values[3]);
  tile.output = values[4];
  options.tileWanted = true;
  i += 5;
}

void ParseAt(int argc, char** argv, int& i, Options& options) {
  const std::vector<std::string> values = ValuesOf(argc, argv, i, 2);
  const AxisName* axis = AxisByOption(values[0]);
  if (axis == nullptr)
    throw UsageError{"--at: the axis \"" + values[0] + "\" is none of z, t and l"};
  if (HasAxis(options.tile.axes, axis->type))
    throw UsageError{"--at: the axis " + values[0] + " is given twice; a tile lies at one plane of each axis"};
  options.tile.axes.push_back(tagAC_AXIS_INFO{axis->type, IndexOf<int64_t>("--at", "index", values[1])});
  i += 2;
}

const char kOrder[] = "the plug-in library and the document come first, then the options";
const char kNoEndOfOptions[] = "\"--\" ends no options here: the plug-in library and the document come first, "
                               "then the options (a file whose name begins with \"-\" is given as ./NAME)";

// The order mistakes of the first two places: an option there, or "--".
void CheckPlaces(int argc, char** argv) {
  for (int i = 1; i < argc && i < 3; ++i) {
    const std::string arg = argv[i];
    if (arg == "--")
      throw UsageError{kNoEndOfOptions};
    if (arg.rfind('-', 0) == 0)
      throw UsageError{"\"" + arg + "\" is given before " + (i == 1 ? "the plug-in library and " : "") +
                       "the document: " + kOrder + " (a file whose name begins with \"-\" is given as ./NAME)"};
  }
}

// True when the file opens and begins otherwise than a shared library does;
// a file that cannot be read is left to the loader, which says why.
bool IsReadableNonLibrary(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return false;
  char magic[4] = {};
  const ssize_t got = ::read(file, magic, sizeof magic);
  close(file);
  return got >= 0 && (got < 4 || std::memcmp(magic,
                                             "\x7f"
                                             "ELF",
                                             4) != 0);
}

// A document where the plug-in library goes.
void CheckPlugin(const std::string& plugin) {
  const std::string given = "\"" + plugin + "\" is ";
  const std::string mistake = ", given where the plug-in library goes: the plug-in library comes first, then the "
                              "document";
  if (EndsWith(plugin, ".zyl"))
    throw UsageError{given + "a document" + mistake};
  if (IsReadableNonLibrary(PluginPath(plugin)))
    throw UsageError{given + "no shared library" + mistake};
}

// True when the run is asked for; false for help.
bool ParseOptions(int argc, char** argv, Options& options) {
  // Help is asked by -h or --help in the place of an argument or an
  // option, not as the value of one (a channel or file named so).
  for (int i = 1; i < argc && i < 3; ++i)
    if (IsHelp(argv[i]))
      return false;
  CheckPlaces(argc, argv);
  if (argc < 3)
    throw UsageError{argc == 1 ? "a plug-in library and a document are needed"
                               : "a document is needed after the plug-in library"};
  options.plugin = argv[1];
  options.document = argv[2];
  CheckPlugin(options.plugin);
  bool atGiven = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (IsHelp(arg))
      return false;
    if (arg == "--")
      throw UsageError{kNoEndOfOptions};
    if (arg == "--lenient") {
      options.mode |= AC_MODE_LENIENT;
    } else if (arg == "--tile") {
      ParseTile(argc, argv, i, options);
    } else if (arg == "--at") {
      ParseAt(argc, argv, i, options);
      atGiven = true;
    } else {
      throw UsageError{"\"" + arg + "\" is no option" + (arg.rfind("-", 0) == 0 ? "" : " (a third argument?)")};
    }
  }
  if (atGiven && !options.tileWanted)
    throw UsageError{"--at: without --tile; it names the plane of the tile --tile writes"};
  return true;
}

// The exit status of a run whose document opened: 1 when a request failed.
int Finish(const CFailures& failures) {
  if (failures.Count() == 0)
    return 0;
  std::cerr << kProgram << ": " << failures.Count() << (failures.Count() == 1 ? " request" : " requests")
            << " failed\n";
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    if (!ParseOptions(argc, argv, options)) {
      std::cout << kUsage;
      return 0;
    }
  } catch (const UsageError& refused) {
    std::cerr << kProgram << ": " << refused.text << "\n" << kUsage;
    return 2;
  }
  try {
    const Api api = Load(options.plugin);
    CFailures failures(api.errMsg);
    const std::wstring path = Utf8ToUtf16(options.document);
    void* doc = nullptr;
    const int32_t opened = api.Open(path.c_str(), options.mode, &doc);
    StandIn standIn(api, failures, options.document);
    standIn.Line("document: " + options.document);
    if (opened != AC_OK) {
      // The plug-in's code tells no reason the system gave (a file that
      // cannot be read for lack of permission is an internal failure to it).
      const std::string unreadable = UnreadableBecause(options.document);
      standIn.Line("open: " + failures.Fail("open", opened, Request::Any,
                                            unreadable.empty() ? "" : "the document cannot be read: " + unreadable));
      return Finish(failures);
    }
    standIn.PrintDocument(doc);
    if (options.tileWanted)
      standIn.WriteTile(doc, options.tile);
    const int32_t closed = api.Close(doc);
    if (closed != AC_OK)
      standIn.Line("close: " + failures.Answer("close", closed));
    return Finish(failures);
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 1;
  }
}
