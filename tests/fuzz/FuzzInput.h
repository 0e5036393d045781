#pragma once
// What every document fuzz target does with one input: write the bytes to a
// file, then open the document in strict and in lenient mode and read
// everything a host would, twice on each handle: through the model, and
// through the plug-in's functions as a host calls them. A second walk that
// gets an answer the first did not is a finding like a crash: the target
// aborts with the answer that differed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostWalk.h"
#include "PluginLibrary.h"
#include "ZylExercise.h"

namespace zylfuzz {
// The folder that ZYL_FUZZ_SCRATCH names (the fuzzing script's, which it
// removes however the target ended: an abort runs no exit handler), else one
// in memory where the system offers a memory file system.
inline const char* ScratchBase() {
  if (const char* folder = std::getenv("ZYL_FUZZ_SCRATCH"); folder != nullptr && *folder != '\0')
    return folder;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  return written;
}

// The plug-in's functions as linked into the target, under the names a host
// resolves.
struct LinkedPlugin {
#define ZYL_LINKED(name) decltype(&::_AC_##name) name = &::_AC_##name;
  ZYL_AC_FUNCTIONS(ZYL_LINKED)
#undef ZYL_LINKED
};

[[noreturn]] inline void SecondWalkDiffered(const char* walk, bool strict, const std::string& difference) {
  std::fprintf(stderr, "the second %s walk (%s) got another answer: %s\n", walk, strict ? "strict" : "lenient",
               difference.c_str());
  std::abort();
}

// Writes the input to inputPath and exercises the document at documentPath.
inline void Exercise(const std::string& inputPath, const std::string& documentPath, const uint8_t* data, size_t size) {
  if (!WriteInput(inputPath, data, size))
    return;
  const std::wstring path(documentPath.begin(), documentPath.end());
  static LinkedPlugin plugin;
  for (bool strict : {true, false}) {
    zylw::WalkSeen seen;
    zylw::OpenAndExercise(path, strict, &seen);
    if (!seen.secondWalkDiffers.empty())
      SecondWalkDiffered("model", strict, seen.secondWalkDiffers);
    const hostwalk::Outcome host = hostwalk::OpenAndWalkTwice(plugin, path, strict ? 0 : AC_MODE_LENIENT);
    if (!host.secondWalkDiffers.empty())
      SecondWalkDiffered("host", strict, host.secondWalkDiffers);
  }
}
}  // namespace zylfuzz
