#pragma once
// A build of the plug-in loaded by path as the host loads it, with the 32
// functions resolved by name.
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "PluginForNoxl/_Accessor.h"

// The list is laid out by hand: the formatter would re-wrap it differently on each run.
// clang-format off
#define ZYL_AC_FUNCTIONS(X)                                                                                      \
  X(CanAccess) X(Open) X(Close) X(Connect) X(Disconnect) X(GetFileVersion) X(GetNumOfGroups) X(GetGroup)         \
  X(ReleaseGroup) X(GetNumOfLevels) X(GetLevelImageSize) X(GetNumOfArea) X(GetArea) X(GetAreaPosition)            \
  X(ReleaseArea) X(GetImage) X(GetNextImage) X(GetImageBody) X(GetImageSize) X(GetImageAxis) X(GetImageChannelId) \
  X(ReleaseImage) X(GetAreaProperty) X(GetFrameProperty) X(GetPropertyValue) X(GetPropertyKeyList)               \
  X(ReleaseProperty) X(GetSupportedCustomData) X(GetCustomData) X(GetThumbnailData) X(GetLUT) X(GetAxisName)
// clang-format on

class Plugin {
public:
  explicit Plugin(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr)
      throw std::runtime_error(dlerror());
#define ZYL_RESOLVE(name) name = Resolve<decltype(&::_AC_##name)>("_AC_" #name);
    ZYL_AC_FUNCTIONS(ZYL_RESOLVE)
#undef ZYL_RESOLVE
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // The address of a symbol, or null when the library does not export it.
  void* Symbol(const char* name) const { return dlsym(handle_, name); }
  template <typename F>
  F Resolve(const char* name) const {
    void* address = Symbol(name);
    if (address == nullptr)
      throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(address);
  }

#define ZYL_MEMBER(name) decltype(&::_AC_##name) name = nullptr;
  ZYL_AC_FUNCTIONS(ZYL_MEMBER)
#undef ZYL_MEMBER

private:
  void* handle_;
};
