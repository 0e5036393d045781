#pragma once
// What the module calls need of the dynamic loader beyond dlopen/dlsym:
// which loaded image a handle or an address belongs to, the running
// executable and the resources an image carries. PAL_LoaderLinux.cpp is this
// platform's implementation.
#include <cstddef>
#include <cstdint>
#include <string>

struct SLoadedImage {
  const char* path = nullptr;    // UTF-8; lives as long as the image is loaded
  const void* header = nullptr;  // where the image's file header is mapped
  uintptr_t displacement = 0;    // load address minus link-time address
  uint32_t index = 0;            // position among the loaded images
};

// The loaded image that a loader handle stands for; false for a handle of
// no loaded image (an unknown value is only compared, never followed).
bool LoaderImageOfHandle(void* handle, SLoadedImage& image);
// A new reference to the image that holds the address, or null.
void* LoaderHandleOfAddress(const void* address);
// The running executable's resolved path, or empty.
const std::string& LoaderExecutablePath();
// Bytes of resource `number` of a loaded image: the data object the image
// exports as "ResourceSeg_<number>".
bool LoaderResourceSection(void* handle, const SLoadedImage& image, uint32_t number, const void*& data, size_t& size);
