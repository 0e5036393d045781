// This platform's loader calls behind PAL_Loader.h: the image list comes from
// dl_iterate_phdr (link map and program headers), handles are matched by
// asking the loader for each image's handle without loading anything, and
// the executable is the target of /proc/self/exe.
#include "PlatformAbstractionLayer/PAL_Loader.h"

#include <dlfcn.h>
#include <link.h>

#include <vector>

#include "PlatformAbstractionLayer/PAL_Path.h"

namespace {

// Names are copied: another thread may unload an image once the walk is
// over.
struct SImageEntry {
  std::string name;
  const void* header;
  uintptr_t displacement;
};

int CollectImage(dl_phdr_info* info, size_t /*size*/, void* out) {
  const void* header = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && ph.p_offset == 0) {
      header = reinterpret_cast<const void*>(info->dlpi_addr + ph.p_vaddr);
      break;
    }
  }
  static_cast<std::vector<SImageEntry>*>(out)->push_back(
      {info->dlpi_name ? info->dlpi_name : "", header, info->dlpi_addr});
  return 0;
}

// The loader's handle of an image that is already loaded, or null. The
// first image is the executable, whose handle is the one of dlopen(NULL).
void* HandleOfLoadedImage(const SImageEntry& image, bool isExecutable) {
  if (isExecutable)
    return dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (image.name.empty())
    return nullptr;
  return dlopen(image.name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

}  // namespace

bool LoaderImageOfHandle(void* handle, SLoadedImage& image) {
  if (!handle)
    return false;
  std::vector<SImageEntry> images;
  dl_iterate_phdr(&CollectImage, &images);
  for (size_t i = images.size(); i > 0; --i) {
    const SImageEntry& entry = images[i - 1];
    void* candidate = HandleOfLoadedImage(entry, i == 1);
    if (!candidate)
      continue;
    dlclose(candidate);
    if (candidate != handle || !entry.header)
      continue;
    // The handle is known good now; its own link map holds a name that
    // lives as long as the image.
    link_map* map = nullptr;
    if (i > 1 && (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map))
      return false;
    image.path = i == 1 ? LoaderExecutablePath().c_str() : map->l_name;
    image.header = entry.header;
    image.displacement = entry.displacement;
    image.index = static_cast<uint32_t>(i - 1);
    return true;
  }
  return false;
}

void* LoaderHandleOfAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
    return nullptr;
  if (!map->l_name || !map->l_name[0])
    return dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  return dlopen(map->l_name, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

const std::string& LoaderExecutablePath() {
  static const std::string path = [] {
    std::string resolved;
    return ResolvePath("/proc/self/exe", resolved) ? resolved : std::string();
  }();
  return path;
}

bool LoaderResourceSection(void* handle, const SLoadedImage& image, uint32_t number, const void*& data, size_t& size) {
  const std::string symbol = "ResourceSeg_" + std::to_string(number);
  void* address = dlsym(handle, symbol.c_str());
  if (!address)
    return false;
  Dl_info info;
  ElfW(Sym)* entry = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&entry), RTLD_DL_SYMENT) || !entry)
    return false;
  // dlsym also searches the image's dependencies: only the image's own
  // object counts.
  if (info.dli_fbase != image.header)
    return false;
  data = address;
  size = entry->st_size;
  return true;
}
