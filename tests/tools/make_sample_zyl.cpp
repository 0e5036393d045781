// Writes the sample Zyl document, with its Kbt container beside it, to the
// path given, and prints the paths of the two files.
//
//   make_sample_zyl <folder>/<name>.zyl
#include <exception>
#include <iostream>
#include <string>

#include "SampleDocument.h"

namespace {
const char kUsage[] = "usage: make_sample_zyl <folder>/<name>.zyl\n"
                      "Writes the sample document there and its container beside it, in\n"
                      "<folder>/_<name>_/stack1/frame_t.kbt, and prints the two paths.\n";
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
    zylsample::Write(arg);
    std::cout << arg << "\n" << zylsample::ContainerPath(arg, zylsample::kStackId) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_sample_zyl: " << e.what() << "\n";
    return 1;
  }
}
