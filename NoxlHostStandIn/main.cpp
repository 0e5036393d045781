// A minimal stand-in for the host: loads a build of the plug-in by path,
// opens one document and prints what a host sees of it; optionally writes
// the stored bytes of one tile to a file.
//
//   NoxlHostStandIn <plug-in library> <document> [--lenient]
//                   [--tile <group> <level> <area> <channel> <output file> [--at z|t|l <index>]...]
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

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

struct Api {
#define STANDIN_MEMBER(name) decltype(&::_AC_##name) name = nullptr;
  STANDIN_FUNCTIONS(STANDIN_MEMBER)
#undef STANDIN_MEMBER
};

Api Load(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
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

class StandIn {
public:
  explicit StandIn(const Api& api) : api_(api) {}

  // Prints one property set: its fields in the host's order, with values.
  void PrintSet(const std::string& indent, const wchar_t* key, void* set, int32_t result, const std::string& param) {
    std::cout << indent << "property set " << Narrow(key) << param;
    if (result != AC_OK) {
      std::cout << ": result " << result << "\n";
      return;
    }
    std::cout << "\n";
    int32_t count = 0;
    api_.GetPropertyKeyList(set, nullptr, 0, &count);
    std::vector<const wchar_t*> fields(static_cast<size_t>(count));
    if (count > 0)
      api_.GetPropertyKeyList(set, fields.data(), count, &count);
    for (const wchar_t* field : fields) {
      int32_t n = 0;
      api_.GetPropertyValue(set, field, nullptr, 0, &n);
      std::vector<tagAC_VALUE> values(static_cast<size_t>(n));
      if (n > 0)
        api_.GetPropertyValue(set, field, values.data(), n, &n);
      std::cout << indent << "  " << Narrow(field) << ":";
      // The JPEG tables travel as a string value but are bytes.
      const bool bytes = std::wcscmp(field, L"bufPtr") == 0;
      for (const tagAC_VALUE& v : values)
        std::cout << " " << (bytes ? std::string("<bytes>") : Value(v));
      std::cout << "\n";
    }
  }

  void AreaSet(const std::string& indent, void* area, const wchar_t* key, const wchar_t* name = nullptr,
               const wchar_t* value = nullptr) {
    tagAC_PARAM_ELEMENT element{name, const_cast<wchar_t*>(value)};
    tagAC_PARAM params{1, &element};
    void* set = nullptr;
    const int32_t result = api_.GetAreaProperty(area, key, name != nullptr ? &params : nullptr, &set);
    PrintSet(indent, key, set, result, name != nullptr ? "(" + Narrow(name) + "=" + Narrow(value) + ")" : "");
  }

  // The texts of a list field of an area's set, such as the channel IDs.
  std::vector<std::wstring> ListOf(void* area, const wchar_t* key, const wchar_t* field) {
    void* set = nullptr;
    std::vector<std::wstring> items;
    if (api_.GetAreaProperty(area, key, nullptr, &set) != AC_OK)
      return items;
    int32_t n = 0;
    api_.GetPropertyValue(set, field, nullptr, 0, &n);
    std::vector<tagAC_VALUE> values(static_cast<size_t>(n));
    if (n > 0)
      api_.GetPropertyValue(set, field, values.data(), n, &n);
    for (const tagAC_VALUE& v : values)
      if (v.type == AC_VT_STRING && v.value.text != nullptr)
        items.push_back(v.value.text);
    return items;
  }

  void PrintLevel(void* group, int32_t level) {
    tagAC_RECT rect{};
    const int32_t sized = api_.GetLevelImageSize(group, level, &rect);
    int32_t areas = 0;
    const int32_t counted = api_.GetNumOfArea(group, static_cast<uint32_t>(level), &areas);
    std::cout << "  level " << level << ": ";
    if (sized == AC_OK)
      std::cout << Rect(rect);
    else
      std::cout << "size result " << sized;
    std::cout << ", areas " << (counted == AC_OK ? std::to_string(areas) : "result " + std::to_string(counted)) << "\n";
    void* area = nullptr;
    if (counted != AC_OK || areas <= 0 || api_.GetArea(group, level, 0, &area) != AC_OK)
      return;
    tagAC_RECT position{};
    api_.GetAreaPosition(area, &position);
    std::cout << "    area 0: " << Rect(position) << "\n";
    AreaSet("    ", area, L"PixelLength");
    AreaSet("    ", area, L"ImageSize");
  }

  void PrintGroup(void* doc, int32_t index) {
    void* group = nullptr;
    const int32_t got = api_.GetGroup(doc, index, &group);
    std::cout << "group " << index;
    if (got != AC_OK) {
      std::cout << ": result " << got << "\n";
      return;
    }
    int32_t levels = 0;
    const int32_t counted = api_.GetNumOfLevels(group, &levels);
    std::cout << "\n  levels: " << (counted == AC_OK ? std::to_string(levels) : "result " + std::to_string(counted))
              << "\n";
    for (int32_t level = 0; counted == AC_OK && level < levels; ++level)
      PrintLevel(group, level);
    void* area = nullptr;
    if (api_.GetArea(group, 0, 0, &area) != AC_OK)
      return;
    for (const wchar_t* key : {L"GroupName", L"CreationDateTime", L"EnabledChannelIdList", L"Axes",
                               L"ObjectiveLensInfo", L"XYStagePosition", L"AnalysisROIList"})
      AreaSet("  ", area, key);
    for (const std::wstring& channel : ListOf(area, L"EnabledChannelIdList", L"id"))
      AreaSet("  ", area, L"ChannelInfo", L"channelId", channel.c_str());
    for (const std::wstring& axis : ListOf(area, L"Axes", L"axisName"))
      AreaSet("  ", area, L"AxisInfo", L"axisName", axis.c_str());
  }

  void PrintDocument(void* doc) {
    tagAC_FILE_VERSION version{};
    const int32_t versioned = api_.GetFileVersion(doc, &version);
    std::cout << "format version: ";
    if (versioned == AC_OK)
      std::cout << version.base.unMajor << "." << version.base.unMinor << "." << version.product.unMajor << "."
                << version.product.unMinor << "\n";
    else
      std::cout << "result " << versioned << "\n";
    int32_t groups = 0;
    const int32_t counted = api_.GetNumOfGroups(doc, &groups);
    std::cout << "groups: " << (counted == AC_OK ? std::to_string(groups) : "result " + std::to_string(counted))
              << "\n";
    for (int32_t i = 0; counted == AC_OK && i < groups; ++i)
      PrintGroup(doc, i);
    void* group = nullptr;
    void* area = nullptr;
    if (groups > 0 && api_.GetGroup(doc, 0, &group) == AC_OK && api_.GetArea(group, 0, 0, &area) == AC_OK) {
      AreaSet("", area, L"SystemInfo");
      AreaSet("", area, L"UserComment");
    }
  }

  // Writes the stored bytes of one tile; returns the result code.
  int32_t WriteTile(void* doc, const std::vector<long>& where, const std::wstring& channel,
                    const std::vector<tagAC_AXIS_INFO>& axes, const std::string& output) {
    void* group = nullptr;
    void* area = nullptr;
    void* tile = nullptr;
    int32_t result = api_.GetGroup(doc, static_cast<int32_t>(where[0]), &group);
    if (result == AC_OK)
      result = api_.GetArea(group, static_cast<int32_t>(where[1]), static_cast<uint64_t>(where[2]), &area);
    if (result == AC_OK)
      result = api_.GetImage(area, channel.c_str(), const_cast<tagAC_AXIS_INFO*>(axes.data()),
                             static_cast<int32_t>(axes.size()), &tile);
    if (result != AC_OK)
      return result;
    if (tile == nullptr) {
      std::cout << "tile: none stored at this position\n";
      return AC_OK;
    }
    tagAC_RECT whole{};
    uint64_t size = 0;
    result = api_.GetImageBody(tile, &whole, nullptr, 0, &size);
    std::vector<uint8_t> bytes(size);
    if (result == AC_OK)
      result = api_.GetImageBody(tile, &whole, bytes.data(), size, &size);
    if (result != AC_OK)
      return result;
    tagAC_RECT rect{};
    api_.GetImageSize(tile, &rect);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      throw std::runtime_error("cannot write " + output);
    std::cout << "tile: " << Rect(rect) << ", " << size << " bytes written to " << output << "\n";
    void* set = nullptr;
    const int32_t tables = api_.GetFrameProperty(tile, L"JpegTables", nullptr, &set);
    PrintSet("  ", L"JpegTables", set, tables, "");
    return AC_OK;
  }

private:
  const Api& api_;
};

int Usage() {
  std::cerr << "usage: NoxlHostStandIn <plug-in library> <document> [--lenient]\n"
               "       [--tile <group> <level> <area> <channel> <output file> [--at z|t|l <index>]...]\n";
  return 2;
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
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return Usage();
  int32_t mode = 0;
  bool tileWanted = false;
  std::vector<long> where;
  std::wstring channel;
  std::string output;
  std::vector<tagAC_AXIS_INFO> axes;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lenient") {
      mode |= AC_MODE_LENIENT;
    } else if (arg == "--tile" && i + 5 < argc) {
      tileWanted = true;
      for (int k = 1; k <= 3; ++k)
        where.push_back(std::strtol(argv[i + k], nullptr, 10));
      channel = Utf8ToUtf16(argv[i + 4]);
      output = argv[i + 5];
      i += 5;
    } else if (arg == "--at" && i + 2 < argc) {
      tagAC_AXIS_INFO axis{};
      if (!AxisOf(argv[i + 1], axis.type))
        return Usage();
      axis.number = std::strtoll(argv[i + 2], nullptr, 10);
      axes.push_back(axis);
      i += 2;
    } else {
      return Usage();
    }
  }
  try {
    const Api api = Load(argv[1]);
    const std::wstring path = Utf8ToUtf16(argv[2]);
    void* doc = nullptr;
    const int32_t opened = api.Open(path.c_str(), mode, &doc);
    std::cout << "document: " << argv[2] << "\n";
    if (opened != AC_OK) {
      std::cout << "open: result " << opened << "\n";
      return 1;
    }
    StandIn standIn(api);
    standIn.PrintDocument(doc);
    int32_t result = AC_OK;
    if (tileWanted) {
      result = standIn.WriteTile(doc, where, channel, axes, output);
      if (result != AC_OK)
        std::cout << "tile: result " << result << "\n";
    }
    api.Close(doc);
    return result == AC_OK ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "NoxlHostStandIn: " << e.what() << "\n";
    return 1;
  }
}
