// A minimal stand-in for the host: loads a build of the plug-in by path,
// opens one document and prints what a host sees of it; optionally writes
// the stored bytes of one tile to a file. Every result is shown with its
// name; a request that fails is told on stderr as well, and the exit status
// says whether any did (see Usage).
#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <initializer_list>
#include <iostream>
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
  return api;
}

// The plug-in's result codes by the model's names, with what each means to
// someone reading the listing.
struct ResultName {
  int32_t code;
  const char* name;
  const char* meaning;
};
#define STANDIN_RESULT(name, meaning) \
  { AcResult::name, #name, meaning }
constexpr ResultName kResultNames[] = {
    STANDIN_RESULT(Success, "success"),
    STANDIN_RESULT(InvalidParameter, "the plug-in does not take this request or one of its values"),
    STANDIN_RESULT(FileNotOpened, "a file cannot be opened"),
    STANDIN_RESULT(NoData, "the document holds no such data"),
    STANDIN_RESULT(NoLookupTable, "the channel has no lookup table"),
    STANDIN_RESULT(NotImplemented, "the plug-in does not implement this request"),
    STANDIN_RESULT(InternalFailure, "an internal error of the plug-in"),
    STANDIN_RESULT(NoFurtherTile, "there is no further tile"),
    STANDIN_RESULT(MetadataMissing, "the document or a file it names is damaged"),
    STANDIN_RESULT(NoCurrentTile, "no current tile, or a tile without JPEG tables"),
    STANDIN_RESULT(ThumbnailCompressed, "the thumbnail is stored compressed"),
};
#undef STANDIN_RESULT

// "result 25 (MetadataMissing: the document or a file it names is damaged)"
std::string Described(int32_t result) {
  std::string text = "result " + std::to_string(result) + " (";
  for (const ResultName& known : kResultNames)
    if (known.code == result)
      return text + known.name + ": " + known.meaning + ")";
  return text + "a code the plug-in does not define)";
}

// Answers that mean the document simply holds no such thing.
bool MeansAbsent(int32_t result) {
  return result == AcResult::NoData || result == AcResult::NoLookupTable || result == AcResult::NoFurtherTile;
}

// The requests that failed: each is told on stderr, where it happened.
class CFailures {
public:
  // The result as the listing shows it; counted and told on stderr unless it
  // is success, an absence, or one of the request's own answers of absence.
  std::string Answer(const std::string& where, int32_t result, std::initializer_list<int32_t> alsoAbsent = {}) {
    bool failed = result != AcResult::Success && !MeansAbsent(result);
    for (int32_t absent : alsoAbsent)
      failed = failed && result != absent;
    return failed ? Fail(where, result) : Described(result);
  }
  // A result that fails whatever it is.
  std::string Fail(const std::string& where, int32_t result) {
    const std::string text = Described(result);
    ++m_count;
    std::cerr << kProgram << ": " << where << ": " << text << "\n";
    return text;
  }
  int Count() const { return m_count; }

private:
  int m_count = 0;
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

// The texts among the values of each field of a property set.
using FieldTexts = std::map<std::wstring, std::vector<std::wstring>>;

// What to write for --tile: where the tile lies and the file it goes to.
struct TileRequest {
  int32_t group = 0;
  int32_t level = 0;
  uint64_t area = 0;
  std::wstring channel;
  std::vector<tagAC_AXIS_INFO> axes;
  std::string output;
};

class StandIn {
public:
  StandIn(const Api& api, CFailures& failures) : api_(api), failures_(failures) {}

  // Prints one property set: its fields in the host's order, with values.
  FieldTexts PrintSet(const std::string& where, const std::string& indent, const wchar_t* key, void* set,
                      int32_t result, const std::string& param, std::initializer_list<int32_t> alsoAbsent = {}) {
    FieldTexts texts;
    const std::string name = "property set " + Narrow(key) + param;
    std::cout << indent << name;
    if (result != AC_OK) {
      std::cout << ": " << failures_.Answer(where + name, result, alsoAbsent) << "\n";
      return texts;
    }
    std::cout << "\n";
    int32_t count = 0;
    int32_t listed = api_.GetPropertyKeyList(set, nullptr, 0, &count);
    std::vector<const wchar_t*> fields(listed == AC_OK && count > 0 ? static_cast<size_t>(count) : 0);
    if (!fields.empty())
      listed = api_.GetPropertyKeyList(set, fields.data(), count, &count);
    if (listed != AC_OK) {
      std::cout << indent << "  keys: " << failures_.Answer(where + name + ", keys", listed) << "\n";
      return texts;
    }
    fields.resize(std::min(fields.size(), static_cast<size_t>(std::max(count, 0))));
    for (const wchar_t* field : fields) {
      std::cout << indent << "  " << Narrow(field) << ":";
      int32_t n = 0;
      int32_t valued = api_.GetPropertyValue(set, field, nullptr, 0, &n);
      std::vector<tagAC_VALUE> values(valued == AC_OK && n > 0 ? static_cast<size_t>(n) : 0);
      if (!values.empty())
        valued = api_.GetPropertyValue(set, field, values.data(), n, &n);
      if (valued != AC_OK) {
        std::cout << " " << failures_.Answer(where + name + ", " + Narrow(field), valued) << "\n";
        continue;
      }
      values.resize(std::min(values.size(), static_cast<size_t>(std::max(n, 0))));
      // The JPEG tables travel as a string value but are bytes.
      const bool bytes = std::wcscmp(field, L"bufPtr") == 0;
      for (const tagAC_VALUE& v : values) {
        std::cout << " " << (bytes ? std::string("<bytes>") : Value(v));
        if (!bytes && v.type == AC_VT_STRING && v.value.text != nullptr)
          texts[field].push_back(v.value.text);
      }
      std::cout << "\n";
    }
    return texts;
  }

  FieldTexts AreaSet(const std::string& where, const std::string& indent, void* area, const wchar_t* key,
                     const wchar_t* name = nullptr, const wchar_t* value = nullptr) {
    tagAC_PARAM_ELEMENT element{name, const_cast<wchar_t*>(value)};
    tagAC_PARAM params{1, &element};
    void* set = nullptr;
    const int32_t result = api_.GetAreaProperty(area, key, name != nullptr ? &params : nullptr, &set);
    return PrintSet(where, indent, key, set, result,
                    name != nullptr ? "(" + Narrow(name) + "=" + Narrow(value) + ")" : "");
  }

  void PrintLevel(void* group, int32_t groupIndex, int32_t level) {
    const std::string where = "group " + std::to_string(groupIndex) + ", level " + std::to_string(level);
    tagAC_RECT rect{};
    const int32_t sized = api_.GetLevelImageSize(group, level, &rect);
    int32_t areas = 0;
    const int32_t counted = api_.GetNumOfArea(group, static_cast<uint32_t>(level), &areas);
    std::cout << "  level " << level << ": "
              << (sized == AC_OK ? Rect(rect) : "size " + failures_.Answer(where + ", size", sized)) << ", areas "
              << (counted == AC_OK ? std::to_string(areas) : failures_.Answer(where + ", areas", counted)) << "\n";
    if (counted != AC_OK || areas <= 0)
      return;
    void* area = nullptr;
    const int32_t got = api_.GetArea(group, level, 0, &area);
    if (got != AC_OK) {
      std::cout << "    area 0: " << failures_.Answer(where + ", area 0", got) << "\n";
      return;
    }
    tagAC_RECT position{};
    const int32_t placed = api_.GetAreaPosition(area, &position);
    std::cout << "    area 0: "
              << (placed == AC_OK ? Rect(position) : "position " + failures_.Answer(where + ", area 0", placed))
              << "\n";
    AreaSet(where + ", area 0: ", "    ", area, L"PixelLength");
    AreaSet(where + ", area 0: ", "    ", area, L"ImageSize");
  }

  void PrintGroup(void* doc, int32_t index) {
    const std::string where = "group " + std::to_string(index);
    void* group = nullptr;
    const int32_t got = api_.GetGroup(doc, index, &group);
    std::cout << where;
    if (got != AC_OK) {
      std::cout << ": " << failures_.Answer(where, got) << "\n";
      return;
    }
    int32_t levels = 0;
    const int32_t counted = api_.GetNumOfLevels(group, &levels);
    std::cout << "\n  levels: "
              << (counted == AC_OK ? std::to_string(levels) : failures_.Answer(where + ", levels", counted)) << "\n";
    if (counted != AC_OK)
      return;
    for (int32_t level = 0; level < levels; ++level)
      PrintLevel(group, index, level);
    void* area = nullptr;
    if (levels <= 0 || api_.GetArea(group, 0, 0, &area) != AC_OK)
      return;
    const std::string at = where + ": ";
    FieldTexts channels, axes;
    for (const wchar_t* key : {L"GroupName", L"CreationDateTime", L"EnabledChannelIdList", L"Axes",
                               L"ObjectiveLensInfo", L"XYStagePosition", L"AnalysisROIList"}) {
      FieldTexts texts = AreaSet(at, "  ", area, key);
      if (std::wcscmp(key, L"EnabledChannelIdList") == 0)
        channels = std::move(texts);
      else if (std::wcscmp(key, L"Axes") == 0)
        axes = std::move(texts);
    }
    for (const std::wstring& channel : channels[L"id"])
      AreaSet(at, "  ", area, L"ChannelInfo", L"channelId", channel.c_str());
    for (const std::wstring& axis : axes[L"axisName"])
      AreaSet(at, "  ", area, L"AxisInfo", L"axisName", axis.c_str());
  }

  void PrintDocument(void* doc) {
    tagAC_FILE_VERSION version{};
    const int32_t versioned = api_.GetFileVersion(doc, &version);
    std::cout << "format version: ";
    if (versioned == AC_OK)
      std::cout << version.base.unMajor << "." << version.base.unMinor << "." << version.product.unMajor << "."
                << version.product.unMinor << "\n";
    else
      std::cout << failures_.Answer("format version", versioned) << "\n";
    int32_t groups = 0;
    const int32_t counted = api_.GetNumOfGroups(doc, &groups);
    std::cout << "groups: " << (counted == AC_OK ? std::to_string(groups) : failures_.Answer("groups", counted))
              << "\n";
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
    void* group = nullptr;
    void* area = nullptr;
    void* tile = nullptr;
    int32_t result = api_.GetGroup(doc, request.group, &group);
    if (result == AC_OK)
      result = api_.GetArea(group, request.level, request.area, &area);
    if (result == AC_OK)
      result = api_.GetImage(area, request.channel.c_str(), const_cast<tagAC_AXIS_INFO*>(request.axes.data()),
                             static_cast<int32_t>(request.axes.size()), &tile);
    if (result == AC_OK && tile == nullptr) {
      std::cout << "tile: none stored at this position\n";
      return;
    }
    tagAC_RECT whole{};
    uint64_t size = 0;
    if (result == AC_OK)
      result = api_.GetImageBody(tile, &whole, nullptr, 0, &size);
    std::vector<uint8_t> bytes(result == AC_OK ? size : 0);
    if (result == AC_OK)
      result = api_.GetImageBody(tile, &whole, bytes.data(), size, &size);
    tagAC_RECT rect{};
    if (result == AC_OK)
      result = api_.GetImageSize(tile, &rect);
    if (result != AC_OK) {
      const std::string where = "tile at group " + std::to_string(request.group) + ", level " +
                                std::to_string(request.level) + ", area " + std::to_string(request.area);
      std::cout << "tile: " << failures_.Answer(where, result) << "\n";
      return;
    }
    std::ofstream out(request.output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      throw std::runtime_error("cannot write " + request.output);
    std::cout << "tile: " << Rect(rect) << ", " << size << " bytes written to " << request.output << "\n";
    void* set = nullptr;
    const int32_t tables = api_.GetFrameProperty(tile, L"JpegTables", nullptr, &set);
    // A tile not stored as JPEG has no tables: that answer is an absence.
    PrintSet("tile: ", "  ", L"JpegTables", set, tables, "", {AcResult::NoCurrentTile});
  }

private:
  const Api& api_;
  CFailures& failures_;
};

const char kUsage[] = "usage: NoxlHostStandIn <plug-in library> <document> [--lenient]\n"
                      "       [--tile <group> <level> <area> <channel> <output file> [--at z|t|l <index>]...]\n"
                      "       NoxlHostStandIn -h | --help\n"
                      "Prints what a host sees of the document and, with --tile, writes the stored\n"
                      "bytes of one tile to the output file. A plug-in named without a slash is a\n"
                      "file in the current folder. Each result is shown with its name; a request\n"
                      "that fails is told on stderr too.\n"
                      "Exit status: 0 when the document opened and every request answered success\n"
                      "or that the data is not there; 1 when any other answer came (the last line\n"
                      "on stderr counts the failed requests) or the plug-in cannot be loaded;\n"
                      "2 for a usage error.\n";

int UsageError() {
  std::cerr << kUsage;
  return 2;
}

// An index as typed: decimal digits only, within the range of its type.
template <class T>
bool ParseIndex(const std::string& text, T& value) {
  if (!IsPositiveInteger(text))
    return false;
  const char* end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  return parsed.ec == std::errc() && parsed.ptr == end;
}

bool AxisOf(const std::string& name, tagAC_AxisType& type) {
  if (name == "z")
    type = AC_AT_Z;
  else if (name == "t")
    type = AC_AT_TIME;
  else if (name == "l")
    type = AC_AT_LAMBDA;
  else
    return false;
  return true;
}

struct Options {
  std::string plugin;
  std::string document;
  int32_t mode = 0;
  bool tileWanted = false;
  TileRequest tile;
};

enum class Parsed { Run, Help, UsageError };

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

// Help is asked by -h or --help in the place of an argument or an option,
// not as the value of one (a channel or file named so).
Parsed ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc && i < 3; ++i)
    if (IsHelp(argv[i]))
      return Parsed::Help;
  if (argc < 3)
    return Parsed::UsageError;
  options.plugin = argv[1];
  options.document = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (IsHelp(arg)) {
      return Parsed::Help;
    } else if (arg == "--lenient") {
      options.mode |= AC_MODE_LENIENT;
    } else if (arg == "--tile" && i + 5 < argc && !options.tileWanted) {
      options.tileWanted = true;
      TileRequest& tile = options.tile;
      if (!ParseIndex(argv[i + 1], tile.group) || !ParseIndex(argv[i + 2], tile.level) ||
          !ParseIndex(argv[i + 3], tile.area))
        return Parsed::UsageError;
      tile.channel = Utf8ToUtf16(argv[i + 4]);
      tile.output = argv[i + 5];
      i += 5;
    } else if (arg == "--at" && i + 2 < argc) {
      tagAC_AXIS_INFO axis{};
      if (!AxisOf(argv[i + 1], axis.type) || !ParseIndex(argv[i + 2], axis.number))
        return Parsed::UsageError;
      options.tile.axes.push_back(axis);
      i += 2;
    } else {
      return Parsed::UsageError;
    }
  }
  return Parsed::Run;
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
  switch (ParseOptions(argc, argv, options)) {
    case Parsed::Help: std::cout << kUsage; return 0;
    case Parsed::UsageError: return UsageError();
    case Parsed::Run: break;
  }
  CFailures failures;
  try {
    const Api api = Load(options.plugin);
    const std::wstring path = Utf8ToUtf16(options.document);
    void* doc = nullptr;
    const int32_t opened = api.Open(path.c_str(), options.mode, &doc);
    std::cout << "document: " << options.document << "\n";
    if (opened != AC_OK) {
      std::cout << "open: " << failures.Fail("open", opened) << "\n";
      return Finish(failures);
    }
    StandIn standIn(api, failures);
    standIn.PrintDocument(doc);
    if (options.tileWanted)
      standIn.WriteTile(doc, options.tile);
    const int32_t closed = api.Close(doc);
    if (closed != AC_OK)
      std::cout << "close: " << failures.Answer("close", closed) << "\n";
    return Finish(failures);
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return 1;
  }
}
