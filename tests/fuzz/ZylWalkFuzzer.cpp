// libFuzzer targets over the sample document walked as a host walks it: the
// fuzzed bytes are the document beside a sound Kbt container, or (built with
// ZYL_FUZZ_CONTAINER) the native container beside a sound document, or
// (built with ZYL_FUZZ_TIFF_CONTAINER) a container in TIFF form beside a
// sound document whose stack folder holds no native container. Each input is
// opened strict and lenient and read down to its tiles' bytes, twice on each
// handle. Soft failures and internal errors are answers; crashes, hangs,
// leaks, sanitizer reports and a second walk that gets another answer are
// findings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzInput.h"
#include "SampleDocument.h"

namespace {
// One folder per fuzzing process, in memory where the system offers a
// memory file system: the document and its container at their fixed names.
const std::string& Folder() {
  static const std::string folder = [] {
    return std::string(zylfuzz::ScratchBase()) + "/zyl-walk-" + std::to_string(getpid());
  }();
  return folder;
}

const std::string& DocumentPath() {
  static const std::string path = Folder() + "/sample.zyl";
  return path;
}

const std::string& FuzzedPath() {
#if defined(ZYL_FUZZ_CONTAINER)
  static const std::string path = zylsample::ContainerPath(DocumentPath(), zylsample::kStackId);
  return path;
#elif defined(ZYL_FUZZ_TIFF_CONTAINER)
  static const std::string path = zylsample::TiffContainerPath(DocumentPath());
  return path;
#else
  return DocumentPath();
#endif
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::filesystem::create_directories(Folder());
#ifdef ZYL_FUZZ_TIFF_CONTAINER
  zylsample::WriteWithTiffContainer(DocumentPath());
#else
  zylsample::Write(DocumentPath());
#endif
  FuzzedPath();
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zylfuzz::Exercise(FuzzedPath(), DocumentPath(), data, size);
  return 0;
}
