#pragma once
// A host's walk over an opened document through the plug-in's functions:
// groups, levels, areas and their positions, every property set with its
// keys and values, lookup tables, the tiles of each area (the first by
// channel and axes, the rest by the next-tile walk) with their sizes, axes,
// channel IDs, bytes and property sets, then the thumbnail and the custom
// data. Every result code and every value handed back is noted, so that a
// second walk on the same handle can be compared with the first: a host
// that asks again must get the same answer. Header only, over any table of
// the 32 functions by name (a library loaded with dlopen, or the functions
// linked in).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PluginForNoxl/_Accessor.h"
#include "WalkAnswers.h"

namespace hostwalk {

// How much of one document a walk visits, so that one input stays fast.
struct Caps {
  int32_t groups = 4;
  int32_t levels = 4;
  int32_t areas = 16;
  int32_t tiles = 32;  // per area, over the next-tile walk
  uint64_t bytes = uint64_t{1} << 24;
};

// What a walk reached, for tests that want it to reach the pixels.
struct Seen {
  size_t groups = 0;
  size_t tiles = 0;
  size_t tileBytes = 0;  // whole tiles read
};

template <class P>
class Walker {
public:
  Walker(P& p, walkanswers::Answers& answers, const Caps& caps = Caps()) : p_(p), a_(answers), caps_(caps) {}

  Seen Document(void* doc) {
    Seen seen;
    seen_ = &seen;
    tagAC_FILE_VERSION version{};
    const int32_t got = p_.GetFileVersion(doc, &version);
    Note("file version", got,
         std::to_string(version.base.unMajor) + "." + std::to_string(version.base.unMinor) + " " +
             std::to_string(version.product.unMajor) + "." + std::to_string(version.product.unMinor));
    int32_t groups = 0;
    if (Note("groups", p_.GetNumOfGroups(doc, &groups), groups))
      for (int32_t g = 0; g < std::min(groups, caps_.groups); ++g) {
        void* group = nullptr;
        const std::string at = "group " + std::to_string(g);
        if (Note(at, p_.GetGroup(doc, g, &group), group) && group != nullptr) {
          ++seen.groups;
          Group(at, doc, group);
        }
      }
    Thumbnail(doc);
    CustomData(doc);
    seen_ = nullptr;
    return seen;
  }

private:
  // The result, and the value when the call succeeded; true on success.
  // The value is taken by reference and read here, after the call that
  // wrote it.
  template <typename V>
  bool Note(const std::string& what, int32_t result, const V& value) {
    a_.Add(what + " -> " + std::to_string(result) + (result == AC_OK ? " " + Text(value) : std::string()));
    return result == AC_OK;
  }
  static std::string Text(const std::string& text) { return text; }
  static std::string Text(int32_t value) { return std::to_string(value); }
  static std::string Text(uint64_t value) { return std::to_string(value); }
  static std::string Text(void* handle) {
    return handle == nullptr ? "null" : "@" + std::to_string(reinterpret_cast<uintptr_t>(handle));
  }
  static std::string Text(const tagAC_RECT& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  }
  static std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
      out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
  }

  // A property set read as a host reads it: the keys (count, then list),
  // then each key's values (count, then list). The texts of values wanted
  // later (IDs, axis names) are collected under the field name given.
  void Propset(const std::string& what, void* set, const wchar_t* field = nullptr,
               std::vector<std::wstring>* texts = nullptr) {
    int32_t numOfKeys = 0;
    if (!Note(what + " keys", p_.GetPropertyKeyList(set, nullptr, 0, &numOfKeys), numOfKeys) || numOfKeys <= 0 ||
        numOfKeys > 4096)
      return;
    std::vector<const wchar_t*> keys(static_cast<size_t>(numOfKeys), nullptr);
    int32_t filled = 0;
    if (!Note(what + " key list", p_.GetPropertyKeyList(set, keys.data(), numOfKeys, &filled), filled))
      return;
    for (int32_t k = 0; k < std::min(filled, numOfKeys); ++k) {
      if (keys[static_cast<size_t>(k)] == nullptr) {
        a_.Add(what + " null key");
        continue;
      }
      const std::wstring key = keys[static_cast<size_t>(k)];
      const std::string at = what + " " + Narrow(key);
      int32_t count = 0;
      if (!Note(at + " count", p_.GetPropertyValue(set, key.c_str(), nullptr, 0, &count), count) || count <= 0 ||
          count > 1 << 20)
        continue;
      std::vector<tagAC_VALUE> values(static_cast<size_t>(count));
      int32_t got = 0;
      if (!Note(at + " values", p_.GetPropertyValue(set, key.c_str(), values.data(), count, &got), got))
        continue;
      walkanswers::Answers one;
      for (int32_t v = 0; v < std::min(got, count); ++v) {
        const tagAC_VALUE& value = values[static_cast<size_t>(v)];
        switch (value.type) {
          case AC_VT_STRING:
            one.AddText("text", value.value.text);
            if (texts != nullptr && field != nullptr && key == field && value.value.text != nullptr)
              texts->push_back(value.value.text);
            break;
          case AC_VT_DOUBLE: one.AddReal("real", value.value.real); break;
          case AC_VT_POINT:
            one.Add("point " + std::to_string(value.value.point.x) + "," + std::to_string(value.value.point.y));
            break;
          default: one.Add("value " + std::to_string(value.type) + ":" + std::to_string(value.value.integer)); break;
        }
      }
      for (const std::string& line : one.Lines())
        a_.Add(at + " " + line);
    }
  }

  // One property set of an area or a tile, with at most one text parameter.
  template <typename Get>
  void AskPropset(const std::string& what, Get&& get, const wchar_t* key, const wchar_t* paramKey = nullptr,
                  const std::wstring& paramValue = std::wstring(), const wchar_t* field = nullptr,
                  std::vector<std::wstring>* texts = nullptr) {
    tagAC_PARAM_ELEMENT element{paramKey, const_cast<wchar_t*>(paramValue.c_str())};
    tagAC_PARAM params{1, &element};
    void* set = nullptr;
    const std::string at = what + " " + Narrow(key) + (paramKey != nullptr ? "(" + Narrow(paramValue) + ")" : "");
    if (Note(at, get(key, paramKey != nullptr ? &params : nullptr, &set), set) && set != nullptr)
      Propset(at, set, field, texts);
  }

  void Group(const std::string& at, void* doc, void* group) {
    (void)doc;
    int32_t levels = 0;
    Note(at + " levels", p_.GetNumOfLevels(group, &levels), levels);
    bool groupAsked = false;
    for (int32_t l = 0; l < std::min(std::max(levels, 1), caps_.levels); ++l) {
      const std::string level = at + " level " + std::to_string(l);
      tagAC_RECT rect{};
      Note(level + " size", p_.GetLevelImageSize(group, l, &rect), rect);
      int32_t areas = 0;
      Note(level + " areas", p_.GetNumOfArea(group, static_cast<uint32_t>(l), &areas), areas);
      for (int32_t i = 0; i < std::min(areas, caps_.areas); ++i) {
        void* area = nullptr;
        const std::string where = level + " area " + std::to_string(i);
        if (!Note(where, p_.GetArea(group, l, static_cast<uint64_t>(i), &area), area) || area == nullptr)
          continue;
        tagAC_RECT position{};
        Note(where + " position", p_.GetAreaPosition(area, &position), position);
        if (!groupAsked) {
          GroupPropsets(where, area);
          groupAsked = true;
        }
        if (i == 0)
          AskPropset(where, AreaGet(area), L"PixelLength");
        AreaPropsets(where, area);
        Tiles(where, area);
      }
    }
  }

  auto AreaGet(void* area) {
    return [this, area](const wchar_t* key, tagAC_PARAM* params, void** set) {
      return p_.GetAreaProperty(area, key, params, set);
    };
  }
  auto TileGet(void* tile) {
    return [this, tile](const wchar_t* key, tagAC_PARAM* params, void** set) {
      return p_.GetFrameProperty(tile, key, params, set);
    };
  }

  // The image's and the document's sets, answered through an area; they
  // also give the channels, axes and regions that later requests name.
  void GroupPropsets(const std::string& where, void* area) {
    auto get = AreaGet(area);
    channels_.clear();
    axes_.clear();
    regions_.clear();
    AskPropset(where, get, L"EnabledChannelIdList", nullptr, {}, L"id", &channels_);
    for (const std::wstring& id : channels_) {
      AskPropset(where, get, L"ChannelInfo", L"channelId", id);
      AskPropset(where, get, L"ImageChannelIdList", L"channelId", id);
      int32_t count = 0;
      if (Note(where + " lut " + Narrow(id) + " count",
               p_.GetLUT(area, id.c_str(), nullptr, nullptr, nullptr, 0, &count), count) &&
          count > 0 && count <= 1 << 16) {
        std::vector<int32_t> r(static_cast<size_t>(count)), g(r.size()), b(r.size());
        int32_t got = 0;
        if (Note(where + " lut " + Narrow(id), p_.GetLUT(area, id.c_str(), r.data(), g.data(), b.data(), count, &got),
                 got))
          a_.AddBytes(where + " lut " + Narrow(id) + " values",
                      (std::string(reinterpret_cast<const char*>(r.data()), r.size() * 4) +
                       std::string(reinterpret_cast<const char*>(g.data()), g.size() * 4) +
                       std::string(reinterpret_cast<const char*>(b.data()), b.size() * 4))
                          .data(),
                      r.size() * 12);
      }
    }
    AskPropset(where, get, L"Axes", nullptr, {}, L"axisName", &axes_);
    for (const std::wstring& axis : axes_)
      AskPropset(where, get, L"AxisInfo", L"axisName", axis);
    for (const wchar_t* key :
         {L"ObjectiveLensInfo", L"XYStagePosition", L"GroupName", L"CreationDateTime", L"SystemInfo", L"UserComment"})
      AskPropset(where, get, key);
    AskPropset(where, get, L"AnalysisROIList", nullptr, {}, L"id", &regions_);
    std::vector<std::wstring> imaging;
    AskPropset(where, get, L"ImagingROIList", nullptr, {}, L"id", &imaging);
    for (const std::wstring& id : imaging)
      AskPropset(where, get, L"ImagingROIInfo", L"roiId", id);
  }

  void AreaPropsets(const std::string& where, void* area) {
    auto get = AreaGet(area);
    AskPropset(where, get, L"ImageSize");
    for (const std::wstring& id : regions_)
      AskPropset(where, get, L"AnalysisROIInfo", L"roiId", id);
  }

  // The first tile of the first channel at index 0 of every axis, then the
  // next-tile walk over every channel.
  void Tiles(const std::string& where, void* area) {
    if (channels_.empty())
      return;
    std::vector<tagAC_AXIS_INFO> axes;
    for (const std::wstring& axis : axes_) {
      if (axis == L"TIMELAPSE")
        axes.push_back({AC_AT_TIME, 0});
      else if (axis == L"ZSTACK")
        axes.push_back({AC_AT_Z, 0});
      else if (axis == L"LAMBDA")
        axes.push_back({AC_AT_LAMBDA, 0});
    }
    void* tile = nullptr;
    if (!Note(where + " tile",
              p_.GetImage(area, channels_.front().c_str(), axes.data(), static_cast<int32_t>(axes.size()), &tile),
              tile) ||
        tile == nullptr)
      return;
    std::vector<const wchar_t*> ids;
    for (const std::wstring& id : channels_)
      ids.push_back(id.c_str());
    for (int32_t step = 0; tile != nullptr && step < caps_.tiles; ++step) {
      Tile(where + " step " + std::to_string(step), tile);
      tile = nullptr;
      Note(where + " next", p_.GetNextImage(area, ids.data(), static_cast<int32_t>(ids.size()), nullptr, 0, &tile),
           tile);
    }
  }

  void Tile(const std::string& where, void* tile) {
    ++seen_->tiles;
    tagAC_RECT size{};
    Note(where + " size", p_.GetImageSize(tile, &size), size);
    int32_t numOfAxes = 0;
    if (Note(where + " axes", p_.GetImageAxis(tile, nullptr, 0, &numOfAxes), numOfAxes) && numOfAxes > 0 &&
        numOfAxes <= 16) {
      std::vector<tagAC_AXIS_INFO> axes(static_cast<size_t>(numOfAxes));
      int32_t got = 0;
      if (Note(where + " axis list", p_.GetImageAxis(tile, axes.data(), numOfAxes, &got), got))
        for (int32_t i = 0; i < std::min(got, numOfAxes); ++i)
          a_.Add(where + " axis " + std::to_string(axes[static_cast<size_t>(i)].type) + "=" +
                 std::to_string(axes[static_cast<size_t>(i)].number));
    }
    int32_t idSize = 0;
    if (Note(where + " channel size", p_.GetImageChannelId(tile, nullptr, 0, &idSize), idSize) && idSize > 0 &&
        idSize <= 256) {
      std::wstring id(static_cast<size_t>(idSize), L'\0');
      int32_t got = 0;
      if (Note(where + " channel", p_.GetImageChannelId(tile, &id[0], idSize, &got), got))
        a_.AddText(where + " channel id", id.c_str());
    }
    Bytes(where + " bytes", tile, tagAC_RECT{0, 0, 0, 0}, true);
    if (size.width >= 2 && size.height >= 2 && size.width < 1u << 20 && size.height < 1u << 20)
      Bytes(where + " part", tile, tagAC_RECT{size.width / 4, size.height / 4, size.width / 2, size.height / 2}, false);
    auto get = TileGet(tile);
    for (const std::wstring& axis : axes_)
      AskPropset(where, get, L"AxisPosition", L"axisName", axis);
    AskPropset(where, get, L"JpegTables");
    std::vector<std::wstring> stimulation;
    AskPropset(where, get, L"StimulationROIList", nullptr, {}, L"id", &stimulation);
    for (const std::wstring& id : stimulation)
      AskPropset(where, get, L"StimulationROIInfo", L"roiId", id);
  }

  // Asked once for the size, once with a buffer of exactly that size.
  void Bytes(const std::string& what, void* tile, tagAC_RECT rect, bool whole) {
    uint64_t needed = 0;
    if (!Note(what + " needed", p_.GetImageBody(tile, &rect, nullptr, 0, &needed), needed) || needed == 0 ||
        needed > caps_.bytes)
      return;
    std::string bytes(static_cast<size_t>(needed), '\0');
    uint64_t filled = 0;
    if (!Note(what, p_.GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&bytes[0]), needed, &filled), filled))
      return;
    a_.AddBytes(what + " read", bytes.data(), static_cast<size_t>(std::min(filled, needed)));
    if (whole)
      seen_->tileBytes += static_cast<size_t>(std::min(filled, needed));
  }

  void Thumbnail(void* doc) {
    int32_t needed = 0;
    if (!Note("thumbnail needed", p_.GetThumbnailData(doc, nullptr, 0, &needed), needed) || needed <= 0 ||
        static_cast<uint64_t>(needed) > caps_.bytes)
      return;
    std::string bytes(static_cast<size_t>(needed), '\0');
    int32_t filled = 0;
    if (Note("thumbnail", p_.GetThumbnailData(doc, reinterpret_cast<uint8_t*>(&bytes[0]), needed, &filled), filled))
      a_.AddBytes("thumbnail read", bytes.data(), static_cast<size_t>(std::min(filled, needed)));
  }

  void CustomData(void* doc) {
    int32_t count = 0;
    if (!Note("custom data", p_.GetSupportedCustomData(doc, nullptr, 0, &count), count) || count <= 0 || count > 64)
      return;
    std::vector<tagAC_CUSTOM_DATA_INFO> infos(static_cast<size_t>(count));
    int32_t got = 0;
    if (!Note("custom data list", p_.GetSupportedCustomData(doc, infos.data(), count, &got), got))
      return;
    for (int32_t i = 0; i < std::min(got, count); ++i) {
      if (infos[static_cast<size_t>(i)].key == nullptr)
        continue;
      const std::wstring key = infos[static_cast<size_t>(i)].key;
      const wchar_t zero[] = L"0";
      tagAC_PARAM_ELEMENT elements[] = {{L"groupId", const_cast<wchar_t*>(zero)},
                                        {L"levelId", const_cast<wchar_t*>(zero)}};
      tagAC_PARAM params{key == L"CroppedLevelImageSize" ? 2 : 0, elements};
      const std::string at = "custom " + Narrow(key);
      uint64_t needed = 0;
      if (!Note(at + " needed", p_.GetCustomData(doc, key.c_str(), &params, nullptr, 0, &needed), needed) ||
          needed == 0 || needed > caps_.bytes)
        continue;
      std::string bytes(static_cast<size_t>(needed), '\0');
      uint64_t filled = 0;
      if (Note(at, p_.GetCustomData(doc, key.c_str(), &params, reinterpret_cast<uint8_t*>(&bytes[0]), needed, &filled),
               filled))
        a_.AddBytes(at + " read", bytes.data(), static_cast<size_t>(std::min(filled, needed)));
    }
  }

  P& p_;
  walkanswers::Answers& a_;
  Caps caps_;
  Seen* seen_ = nullptr;
  // Of the group being walked: its channel IDs, axis names and regions.
  std::vector<std::wstring> channels_;
  std::vector<std::wstring> axes_;
  std::vector<std::wstring> regions_;
};

// The outcome of one open and two walks.
struct Outcome {
  int32_t open = -1;  // the result of the open
  Seen seen;
  // "" when the second walk on the same handle got every answer the first
  // got; otherwise the first answer that differed.
  std::string secondWalkDiffers;
};

// Opens the document in the mode given, walks it twice on the same handle,
// compares the walks and closes it.
template <class P>
Outcome OpenAndWalkTwice(P& p, const std::wstring& path, int32_t mode, const Caps& caps = Caps()) {
  Outcome outcome;
  void* doc = nullptr;
  outcome.open = p.Open(path.c_str(), mode, &doc);
  if (outcome.open != AC_OK || doc == nullptr)
    return outcome;
  walkanswers::Answers first;
  walkanswers::Answers second;
  outcome.seen = Walker<P>(p, first, caps).Document(doc);
  Walker<P>(p, second, caps).Document(doc);
  outcome.secondWalkDiffers = walkanswers::FirstDifference(first, second);
  p.Close(doc);
  return outcome;
}

}  // namespace hostwalk
