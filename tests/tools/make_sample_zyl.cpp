// Writes the sample Zyl document, with its Kbt container beside it, to the
// path given.
//
//   make_sample_zyl <folder>/<name>.zyl
#include <exception>
#include <iostream>

#include "SampleDocument.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample_zyl <document.zyl>\n";
    return 2;
  }
  try {
    zylsample::Write(argv[1]);
    std::cout << argv[1] << "\n" << zylsample::ContainerPath(argv[1], zylsample::kStackId) << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "make_sample_zyl: " << e.what() << "\n";
    return 1;
  }
}
