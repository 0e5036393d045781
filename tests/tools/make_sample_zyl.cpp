// Writes the sample Zyl document, with its Kbt container beside it, to the
// path given, making the folders it needs, and prints the paths of the two
// files.
//
//   make_sample_zyl <folder>/<name>.zyl
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "SampleDocument.h"

namespace {
const char kUsage[] = "usage: make_sample_zyl <folder>/<name>.zyl\n"
                      "Writes the sample document there and its container beside it, in\n"
                      "<folder>/_<name>_/stack1/frame_t.kbt, making the folders that are not\n"
                      "there, and prints the two paths.\n";

// The writers say only that a file cannot be written: the file's folder is
// made and the file opened here first, so that a failure carries the
// system's reason. Empty when the file can be written.
std::string CannotWrite(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty())
    std::filesystem::create_directories(folder, error);
  if (error)
    return "cannot make the folder " + folder.string() + ": " + error.message();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return "cannot write " + path + ": " + std::strerror(errno);
  std::fclose(file);
  return std::string();
}
}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc == 2 ? argv[1] : "";
  if (arg == "-h" || arg == "--help") {
    std::cout << kUsage;
    return 0;
  }
  // A name that starts like an option is taken for a mistyped one, not for
  // a file to write.
  if (argc != 2 || arg.empty() || arg[0] == '-') {
    std::cerr << kUsage;
    return 2;
  }
  try {
    const std::string container = zylsample::ContainerPath(arg, zylsample::kStackId);
    std::string refused = CannotWrite(arg);
    if (refused.empty()) {
      refused = CannotWrite(container);
      // An empty document without its container would only mislead.
      if (!refused.empty())
        std::remove(arg.c_str());
    }
    if (!refused.empty()) {
      std::cerr << "make_sample_zyl: " << refused << "\n";
      return 1;
    }
    zylsample::Write(arg);
    std::cout << arg << "\n" << container << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_sample_zyl: " << e.what() << "\n";
    return 1;
  }
}
