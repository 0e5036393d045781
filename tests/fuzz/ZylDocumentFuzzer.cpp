// libFuzzer target: any bytes, opened as a Zyl document in strict and in
// lenient mode, with everything read on demand read as well. Soft failures
// and internal errors are answers; crashes, hangs, leaks and sanitizer
// reports are findings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInput.h"

namespace {
// One file per fuzzing process, rewritten for every input; in memory where
// the system offers a memory file system.
const std::string& InputPath() {
  static const std::string path = [] {
    return std::string(zylfuzz::ScratchBase()) + "/zyl-fuzz-" + std::to_string(getpid()) + ".zyl";
  }();
  return path;
}

void RemoveInput() { std::remove(InputPath().c_str()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (std::atexit(RemoveInput), true);
  (void)registered;
  zylfuzz::Exercise(InputPath(), InputPath(), data, size);
  return 0;
}
