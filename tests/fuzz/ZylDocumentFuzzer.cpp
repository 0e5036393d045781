// libFuzzer target: any bytes, opened as a Zyl document in strict and in
// lenient mode, with everything read on demand read as well, twice on each
// handle. Soft failures and internal errors are answers; crashes, hangs,
// leaks, sanitizer reports and a second walk that gets another answer are
// findings.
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

// The path is made before the cleanup is registered: functions registered
// with atexit run before the static objects made earlier are destroyed, so
// the cleanup still finds the path.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InputPath();
  std::atexit(RemoveInput);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zylfuzz::Exercise(InputPath(), InputPath(), data, size);
  return 0;
}
