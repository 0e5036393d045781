// A host's walk over one document through the plug-in's functions, printed
// one answer a line in a form that the Java walk through the bridge prints
// too (tests/NOX_CPPWrapperForJNI/NoxWalkTest.java), so that the two can be
// compared line by line: every group, level and area, the tile of each area
// for every channel and every plane of the Z, time and wavelength axes, with
// its size, axes, channel ID and bytes (by length and digest), the next-tile
// walk of each area, the property sets a host asks for, lookup tables,
// thumbnail and custom data. Each line is "<what> -> <result>" followed, on
// success, by the value; handles are shown only as set or null. The result is
// the plug-in's own code; the lines of the property-set and custom-data calls,
// whose code 3 a host names apart, are the ones that begin with "set " or
// "custom data".
//
//   walk_zyl <plug-in library> <document>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "PlatformAbstractionLayer/PAL_Text.h"
#include "PluginForNoxl/_Accessor.h"

namespace {

// clang-format off
#define WALK_FUNCTIONS(X)                                                                                     \
  X(Open) X(Close) X(GetFileVersion) X(GetNumOfGroups) X(GetGroup) X(GetNumOfLevels) X(GetLevelImageSize)    \
  X(GetNumOfArea) X(GetArea) X(GetAreaPosition) X(GetImage) X(GetNextImage) X(GetImageBody) X(GetImageSize)  \
  X(GetImageAxis) X(GetImageChannelId) X(GetAreaProperty) X(GetFrameProperty) X(GetPropertyValue)            \
  X(GetPropertyKeyList) X(GetLUT) X(GetAxisName) X(GetSupportedCustomData) X(GetCustomData) X(GetThumbnailData)
// clang-format on

struct Api {
#define WALK_MEMBER(name) decltype(&::_AC_##name) name = nullptr;
  WALK_FUNCTIONS(WALK_MEMBER)
#undef WALK_MEMBER
};

bool Load(const char* path, Api& api) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cerr << "walk_zyl: " << dlerror() << "\n";
    return false;
  }
#define WALK_RESOLVE(name)                                                       \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "_AC_" #name)); \
  if (api.name == nullptr) {                                                     \
    std::cerr << "walk_zyl: no _AC_" #name "\n";                                 \
    return false;                                                                \
  }
  WALK_FUNCTIONS(WALK_RESOLVE)
#undef WALK_RESOLVE
  return true;
}

// Printable ASCII as it is, every other code point as \u{hex}.
std::string Text(const wchar_t* text) {
  if (text == nullptr)
    return "null";
  std::string out = "\"";
  for (; *text != 0; ++text) {
    const auto c = static_cast<uint32_t>(*text);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string Rect(const tagAC_RECT& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Length and 64-bit FNV-1a digest.
std::string Digest(const uint8_t* bytes, uint64_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint64_t i = 0; i < size; ++i)
    hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  char text[40];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::to_string(size) + " bytes " + text;
}

std::string Value(const tagAC_VALUE& v) {
  char text[64];
  switch (v.type) {
    case AC_VT_INTEGER: return "i " + std::to_string(v.value.integer);
    case AC_VT_DOUBLE: {
      uint64_t bits = 0;
      std::memcpy(&bits, &v.value.real, sizeof bits);
      std::snprintf(text, sizeof text, "d %016llx", static_cast<unsigned long long>(bits));
      return text;
    }
    case AC_VT_STRING: return "s " + Text(v.value.text);
    case AC_VT_POINT: return "p " + std::to_string(v.value.point.x) + "," + std::to_string(v.value.point.y);
  }
  return "kind " + std::to_string(static_cast<int>(v.type));
}

// The axis type of a name in the "Axes" set.
int32_t AxisType(const std::wstring& name) { return name == L"TIMELAPSE" ? 0 : name == L"ZSTACK" ? 1 : 2; }

class Walk {
public:
  explicit Walk(const Api& api) : p_(api) {}

  // The value is made after the call whose result is given has written it.
  bool Line(const std::string& what, int32_t result, const std::function<std::string()>& value = nullptr) {
    std::cout << what << " -> " << result;
    if (result == AC_OK && value)
      std::cout << " " << value();
    std::cout << "\n";
    return result == AC_OK;
  }

  // A property set: its keys and each key's values. The texts of the field
  // named are handed back, and the integers of the field named so.
  std::vector<std::wstring> Set(const std::string& what, int32_t result, void* set, const wchar_t* field = nullptr) {
    std::vector<std::wstring> texts;
    if (!Line("set " + what, result))
      return texts;
    int32_t count = 0;
    int32_t listed = p_.GetPropertyKeyList(set, nullptr, 0, &count);
    std::vector<const wchar_t*> keys(listed == AC_OK && count > 0 ? static_cast<size_t>(count) : 0);
    if (!keys.empty())
      listed = p_.GetPropertyKeyList(set, keys.data(), count, &count);
    if (!Line("set " + what + " keys", listed, [&] { return std::to_string(count); }))
      return texts;
    for (const wchar_t* key : keys) {
      int32_t n = 0;
      int32_t valued = p_.GetPropertyValue(set, key, nullptr, 0, &n);
      std::vector<tagAC_VALUE> values(valued == AC_OK && n > 0 ? static_cast<size_t>(n) : 0);
      if (!values.empty())
        valued = p_.GetPropertyValue(set, key, values.data(), n, &n);
      std::string shown = std::to_string(n) + ":";
      // The JPEG tables are bytes behind a text value: only their kind is shown.
      const bool bytes = std::wcscmp(key, L"bufPtr") == 0;
      for (const tagAC_VALUE& v : values) {
        shown += " " + (bytes ? "kind " + std::to_string(static_cast<int>(v.type)) : Value(v));
        if (field != nullptr && std::wcscmp(key, field) == 0) {
          if (v.type == AC_VT_STRING && v.value.text != nullptr)
            texts.push_back(v.value.text);
          else if (v.type == AC_VT_INTEGER)
            texts.push_back(std::to_wstring(v.value.integer));
        }
      }
      Line("set " + what + " " + Text(key), valued, [&] { return shown; });
    }
    return texts;
  }

  std::vector<std::wstring> AreaSet(void* area, const wchar_t* key, const wchar_t* param = nullptr,
                                    const std::wstring& value = std::wstring(), const wchar_t* field = nullptr) {
    tagAC_PARAM_ELEMENT element{param, const_cast<wchar_t*>(value.c_str())};
    tagAC_PARAM params{1, &element};
    void* set = nullptr;
    const int32_t result = p_.GetAreaProperty(area, key, param != nullptr ? &params : nullptr, &set);
    return Set(Described(key, param, value), result, set, field);
  }

  void TileSet(void* tile, const wchar_t* key, const wchar_t* param = nullptr,
               const std::wstring& value = std::wstring()) {
    tagAC_PARAM_ELEMENT element{param, const_cast<wchar_t*>(value.c_str())};
    tagAC_PARAM params{1, &element};
    void* set = nullptr;
    const int32_t result = p_.GetFrameProperty(tile, key, param != nullptr ? &params : nullptr, &set);
    Set("  " + Described(key, param, value), result, set);
  }

  static std::string Described(const wchar_t* key, const wchar_t* param, const std::wstring& value) {
    return Text(key) + (param != nullptr ? "(" + Text(param) + "=" + Text(value.c_str()) + ")" : "");
  }

  void Tile(const std::string& what, void* tile) {
    tagAC_RECT rect{};
    Line(what + " size", p_.GetImageSize(tile, &rect), [&] { return Rect(rect); });
    int32_t n = 0;
    int32_t result = p_.GetImageAxis(tile, nullptr, 0, &n);
    std::vector<tagAC_AXIS_INFO> axes(result == AC_OK && n > 0 ? static_cast<size_t>(n) : 0);
    if (!axes.empty())
      result = p_.GetImageAxis(tile, axes.data(), n, &n);
    std::string shown = std::to_string(n) + ":";
    for (const tagAC_AXIS_INFO& axis : axes)
      shown += " " + std::to_string(axis.type) + "=" + std::to_string(axis.number);
    Line(what + " axes", result, [&] { return shown; });
    int32_t length = 0;
    result = p_.GetImageChannelId(tile, nullptr, 0, &length);
    std::vector<wchar_t> id(result == AC_OK && length >= 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
    if (result == AC_OK)
      result = p_.GetImageChannelId(tile, id.data(), length + 1, &length);
    Line(what + " channel id", result, [&] { return Text(id.data()); });
    tagAC_RECT whole{};
    uint64_t size = 0;
    result = p_.GetImageBody(tile, &whole, nullptr, 0, &size);
    std::vector<uint8_t> bytes(result == AC_OK ? size : 0);
    if (result == AC_OK && size > 0)
      result = p_.GetImageBody(tile, &whole, bytes.data(), size, &size);
    Line(what + " body", result, [&] { return Digest(bytes.data(), std::min<uint64_t>(size, bytes.size())); });
    for (const std::wstring& axis : axisNames_)
      TileSet(tile, L"AxisPosition", L"axisName", axis);
    TileSet(tile, L"JpegTables");
  }

  // Every combination of plane indices of the axes, the first axis fastest.
  void ForEachPlane(const std::function<void(const std::vector<tagAC_AXIS_INFO>&)>& visit) {
    std::vector<tagAC_AXIS_INFO> at;
    for (size_t i = 0; i < axisNames_.size(); ++i)
      at.push_back({static_cast<tagAC_AxisType>(AxisType(axisNames_[i])), 0});
    for (;;) {
      visit(at);
      size_t i = 0;
      while (i < at.size() && ++at[i].number >= axisSizes_[i])
        at[i++].number = 0;
      if (i == at.size())
        return;
    }
  }

  void Area(void* group, const std::string& level, int32_t l, int32_t index) {
    const std::string what = "area " + level + "/" + std::to_string(index);
    void* area = nullptr;
    if (!Line(what, p_.GetArea(group, l, static_cast<uint64_t>(index), &area)))
      return;
    tagAC_RECT rect{};
    Line(what + " position", p_.GetAreaPosition(area, &rect), [&] { return Rect(rect); });
    AreaSet(area, L"ImageSize");
    if (index == 0)
      AreaSet(area, L"PixelLength");
    for (const std::wstring& channel : channels_) {
      ForEachPlane([&](const std::vector<tagAC_AXIS_INFO>& at) {
        std::string tileWhat = what + " tile " + Text(channel.c_str());
        for (const tagAC_AXIS_INFO& axis : at)
          tileWhat += " " + std::to_string(axis.type) + "=" + std::to_string(axis.number);
        std::vector<tagAC_AXIS_INFO> records = at;
        void* tile = nullptr;
        if (Line(tileWhat,
                 p_.GetImage(area, channel.c_str(), records.data(), static_cast<int32_t>(records.size()), &tile),
                 [&] { return std::string(tile != nullptr ? "set" : "null"); }) &&
            tile != nullptr)
          Tile(tileWhat, tile);
      });
      if (l == 0 && index == 0)
        Lut(area, what, channel);
    }
    NextTiles(area, what);
  }

  void Lut(void* area, const std::string& what, const std::wstring& channel) {
    int32_t n = 0;
    int32_t result = p_.GetLUT(area, channel.c_str(), nullptr, nullptr, nullptr, 0, &n);
    std::vector<int32_t> red, green, blue;
    if (result == AC_OK && n > 0) {
      red.resize(static_cast<size_t>(n)), green.resize(red.size()), blue.resize(red.size());
      result = p_.GetLUT(area, channel.c_str(), red.data(), green.data(), blue.data(), n, &n);
    }
    std::vector<uint8_t> tables;
    for (const std::vector<int32_t>* table : {&red, &green, &blue})
      tables.insert(tables.end(), reinterpret_cast<const uint8_t*>(table->data()),
                    reinterpret_cast<const uint8_t*>(table->data() + table->size()));
    Line(what + " lut " + Text(channel.c_str()), result,
         [&] { return std::to_string(n) + " entries " + Digest(tables.data(), tables.size()); });
  }

  // The next-tile walk over every channel, at most 64 steps.
  void NextTiles(void* area, const std::string& what) {
    std::vector<const wchar_t*> ids;
    for (const std::wstring& channel : channels_)
      ids.push_back(channel.c_str());
    for (int step = 0; step < 64; ++step) {
      void* tile = nullptr;
      const std::string stepWhat = what + " next " + std::to_string(step);
      if (!Line(stepWhat, p_.GetNextImage(area, ids.data(), static_cast<int32_t>(ids.size()), nullptr, 0, &tile),
                [&] { return std::string(tile != nullptr ? "set" : "null"); }) ||
          tile == nullptr)
        return;
      tagAC_RECT rect{};
      Line(stepWhat + " size", p_.GetImageSize(tile, &rect), [&] { return Rect(rect); });
      tagAC_RECT whole{};
      uint64_t size = 0;
      int32_t result = p_.GetImageBody(tile, &whole, nullptr, 0, &size);
      std::vector<uint8_t> bytes(result == AC_OK ? size : 0);
      if (result == AC_OK && size > 0)
        result = p_.GetImageBody(tile, &whole, bytes.data(), size, &size);
      Line(stepWhat + " body", result, [&] { return Digest(bytes.data(), std::min<uint64_t>(size, bytes.size())); });
    }
  }

  void Group(void* doc, int32_t g) {
    const std::string what = "group " + std::to_string(g);
    void* group = nullptr;
    if (!Line(what, p_.GetGroup(doc, g, &group)))
      return;
    int32_t levels = 0;
    if (!Line(what + " levels", p_.GetNumOfLevels(group, &levels), [&] { return std::to_string(levels); }) ||
        levels <= 0)
      return;
    void* first = nullptr;
    if (!Line(what + " first area", p_.GetArea(group, 0, 0, &first)))
      return;
    for (const wchar_t* key : {L"GroupName", L"CreationDateTime", L"ObjectiveLensInfo", L"XYStagePosition",
                               L"AnalysisROIList", L"ImagingROIList"})
      AreaSet(first, key);
    channels_ = AreaSet(first, L"EnabledChannelIdList", nullptr, std::wstring(), L"id");
    axisNames_ = AreaSet(first, L"Axes", nullptr, std::wstring(), L"axisName");
    for (const std::wstring& channel : channels_)
      AreaSet(first, L"ChannelInfo", L"channelId", channel);
    axisSizes_.clear();
    for (const std::wstring& axis : axisNames_) {
      const std::vector<std::wstring> sizes = AreaSet(first, L"AxisInfo", L"axisName", axis, L"maxSize");
      axisSizes_.push_back(sizes.empty() ? 1 : std::max(1, std::stoi(sizes[0])));
    }
    if (g == 0)
      for (const wchar_t* key : {L"SystemInfo", L"UserComment"})
        AreaSet(first, key);
    for (int32_t l = 0; l < levels; ++l) {
      const std::string level = std::to_string(g) + "/" + std::to_string(l);
      tagAC_RECT rect{};
      Line("level " + level + " size", p_.GetLevelImageSize(group, l, &rect), [&] { return Rect(rect); });
      int32_t areas = 0;
      if (!Line("level " + level + " areas", p_.GetNumOfArea(group, static_cast<uint32_t>(l), &areas),
                [&] { return std::to_string(areas); }))
        continue;
      for (int32_t a = 0; a < std::min(areas, 64); ++a)
        Area(group, level, l, a);
    }
  }

  void Document(void* doc) {
    tagAC_FILE_VERSION v{};
    Line("version", p_.GetFileVersion(doc, &v), [&] {
      return std::to_string(v.base.unMajor) + "." + std::to_string(v.base.unMinor) + "." +
             std::to_string(v.product.unMajor) + "." + std::to_string(v.product.unMinor);
    });
    for (int32_t axis = 0; axis < 3; ++axis) {
      int32_t n = 0;
      int32_t result = p_.GetAxisName(axis, nullptr, 0, &n);
      std::vector<wchar_t> name(result == AC_OK && n >= 0 ? static_cast<size_t>(n) + 1 : 1, L'\0');
      if (result == AC_OK)
        result = p_.GetAxisName(axis, name.data(), n + 1, &n);
      Line("axis name " + std::to_string(axis), result, [&] { return Text(name.data()); });
    }
    int32_t groups = 0;
    if (Line("groups", p_.GetNumOfGroups(doc, &groups), [&] { return std::to_string(groups); }))
      for (int32_t g = 0; g < std::min(groups, 8); ++g)
        Group(doc, g);
    int32_t n = 0;
    int32_t result = p_.GetThumbnailData(doc, nullptr, 0, &n);
    std::vector<uint8_t> thumbnail(result == AC_OK && n > 0 ? static_cast<size_t>(n) : 0);
    if (!thumbnail.empty())
      result = p_.GetThumbnailData(doc, thumbnail.data(), n, &n);
    Line("thumbnail", result, [&] { return Digest(thumbnail.data(), thumbnail.size()); });
    result = p_.GetSupportedCustomData(doc, nullptr, 0, &n);
    std::vector<tagAC_CUSTOM_DATA_INFO> infos(result == AC_OK && n > 0 ? static_cast<size_t>(n) : 0);
    if (!infos.empty())
      result = p_.GetSupportedCustomData(doc, infos.data(), n, &n);
    std::string shown = std::to_string(n) + ":";
    for (const tagAC_CUSTOM_DATA_INFO& info : infos)
      shown += " " + Text(info.key) + "=" + Text(info.description);
    Line("custom data", result, [&] { return shown; });
    for (const tagAC_CUSTOM_DATA_INFO& info : infos)
      CustomData(doc, info.key);
  }

  void CustomData(void* doc, const wchar_t* key) {
    tagAC_PARAM_ELEMENT elements[] = {{L"groupId", const_cast<wchar_t*>(L"0")},
                                      {L"levelId", const_cast<wchar_t*>(L"0")}};
    tagAC_PARAM params{std::wcscmp(key, L"CroppedLevelImageSize") == 0 ? 2 : 0, elements};
    uint64_t size = 0;
    int32_t result = p_.GetCustomData(doc, key, &params, nullptr, 0, &size);
    std::vector<uint8_t> bytes(result == AC_OK ? size : 0);
    if (result == AC_OK && size > 0)
      result = p_.GetCustomData(doc, key, &params, bytes.data(), size, &size);
    Line("custom data " + Text(key), result,
         [&] { return Digest(bytes.data(), std::min<uint64_t>(size, bytes.size())); });
  }

private:
  const Api& p_;
  std::vector<std::wstring> channels_;
  std::vector<std::wstring> axisNames_;
  std::vector<int64_t> axisSizes_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: walk_zyl <plug-in library> <document>\n";
    return 2;
  }
  Api api;
  if (!Load(argv[1], api))
    return 1;
  Walk walk(api);
  void* doc = nullptr;
  const std::wstring path = Utf8ToUtf16(argv[2]);
  if (!walk.Line("open", api.Open(path.c_str(), 0, &doc)))
    return 0;
  walk.Document(doc);
  walk.Line("close", api.Close(doc));
  return 0;
}
