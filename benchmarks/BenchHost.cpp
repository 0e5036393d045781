/*
 * Reads a document through the plug-in's exported calls. A Slide holds the document and its group
 * 0 from construction to destruction; Read goes from an index to an area, from there to the tile
 * of channel "0", then to its bytes. Only the constructor throws on a failed call; the reading
 * methods turn failure into 0, null or -1.
 */
#include "BenchHost.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "CommonUtil/TextHelpers.h"

namespace bench {

Plugin& LoadedPlugin(const std::string& path) {
  static std::mutex mutex;
  // Allocated and never deleted, so no static destructor unloads a plug-in at exit.
  static auto* loaded = new std::map<std::string, std::unique_ptr<Plugin>>;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<Plugin>& plugin = (*loaded)[path];
  // When loading throws, the entry stays null and the next call for this path tries again.
  if (!plugin)
    plugin = std::make_unique<Plugin>(path.c_str());
  return *plugin;
}

Slide::Slide(Plugin& plugin, const std::string& path) : plugin_(plugin) {
  const std::wstring wide = ToWide(path);
  const int32_t opened = plugin_.Open(wide.c_str(), 0, &doc_);
  if (opened != 0)
    throw std::runtime_error("_AC_Open answered " + std::to_string(opened) + " for " + path);
  const int32_t grouped = plugin_.GetGroup(doc_, 0, &group_);
  if (grouped != 0 || group_ == nullptr) {
    // The destructor does not run when the constructor throws, so the document is closed here.
    plugin_.Close(doc_);
    throw std::runtime_error("_AC_GetGroup answered " + std::to_string(grouped) + " for " + path);
  }
}

Slide::~Slide() { plugin_.Close(doc_); }

uint64_t Slide::Tiles() const {
  int32_t areas = 0;
  // A negative count would turn into a huge unsigned one in the cast below.
  if (plugin_.GetNumOfArea(group_, 0, &areas) != 0 || areas < 0)
    return 0;
  return static_cast<uint64_t>(areas);
}

void* Slide::Area(uint64_t index) const {
  void* area = nullptr;
  return plugin_.GetArea(group_, 0, index, &area) == 0 ? area : nullptr;
}

void* Slide::Tile(void* area, const wchar_t* channel) const {
  void* tile = nullptr;
  return plugin_.GetImage(area, channel, nullptr, 0, &tile) == 0 ? tile : nullptr;
}

int32_t Slide::BitsInUse(const wchar_t* channel) const {
  void* area = Area(0);
  tagAC_PARAM_ELEMENT element{L"channelId", const_cast<wchar_t*>(channel)};
  tagAC_PARAM params{1, &element};
  void* set = nullptr;
  tagAC_VALUE value{};
  int32_t count = 1;
  if (area == nullptr || plugin_.GetAreaProperty(area, L"ChannelInfo", &params, &set) != 0 ||
      plugin_.GetPropertyValue(set, L"bitCount", &value, 1, &count) != 0 || count != 1 || value.type != AC_VT_INTEGER)
    return -1;
  return value.value.integer;
}

uint64_t Slide::Read(uint64_t index, uint8_t* buffer, uint64_t capacity) const {
  void* area = Area(index);
  void* tile = area == nullptr ? nullptr : Tile(area, L"0");
  if (tile == nullptr)
    return 0;
  tagAC_RECT whole = {0, 0, 0, 0};
  uint64_t filled = 0;
  // A filled size beyond the capacity counts as failure, so callers never look past their buffer.
  if (plugin_.GetImageBody(tile, &whole, buffer, capacity, &filled) != 0 || filled > capacity)
    return 0;
  return filled;
}

uint64_t ResidentBytes() {
  // The second field of statm: resident pages.
  std::ifstream statm("/proc/self/statm");
  // Both stay 0 when the file cannot be read, and the result is then 0.
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace bench
