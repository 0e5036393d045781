#pragma once
// A host's reading of a document through the shipped plug-in, as the
// benchmarks drive it: only the exported calls, in the order a host makes
// them (open, group 0, then for each tile its area, the tile of channel "0"
// and the tile's bytes).
#include <cstdint>
#include <string>

#include "PluginLibrary.h"

namespace bench {

// The plug-in at path, loaded on first use and never unloaded.
Plugin& LoadedPlugin(const std::string& path);

class Slide {
public:
  // Opens the document and takes its first group; throws when either fails.
  Slide(Plugin& plugin, const std::string& path);
  ~Slide();
  Slide(const Slide&) = delete;
  Slide& operator=(const Slide&) = delete;

  // The number of areas of level 0; 0 when the plug-in gives none.
  uint64_t Tiles() const;
  // Reads the whole tile of area `index` of level 0 into the buffer; the
  // bytes filled, 0 when any call fails or the tile does not fit.
  uint64_t Read(uint64_t index, uint8_t* buffer, uint64_t capacity) const;
  // Area `index` of level 0; null when the plug-in gives none.
  void* Area(uint64_t index) const;
  // The tile of the channel at the area, as _AC_GetImage finds it; null when
  // it fails or the area holds none.
  void* Tile(void* area, const wchar_t* channel) const;
  // The "bitCount" of the channel's "ChannelInfo" (bits in use); -1 when a
  // call fails.
  int32_t BitsInUse(const wchar_t* channel) const;

private:
  Plugin& plugin_;
  void* doc_ = nullptr;
  void* group_ = nullptr;
};

// Resident bytes of this process.
uint64_t ResidentBytes();

}  // namespace bench
