// Writes one named document of the fixture writer's set to the path given,
// for tests that run outside the C++ test programs.
//
//   make_fixture_zyl <name> <folder>/<name>.zyl
#include <exception>
#include <iostream>
#include <string>

#include "ZylFixtures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_fixture_zyl <fixture name> <document.zyl>\n";
    return 2;
  }
  try {
    for (const auto& [name, doc] : zylw::fixtures::All()) {
      if (name != argv[1])
        continue;
      doc.Write(argv[2]);
      return 0;
    }
    std::cerr << "make_fixture_zyl: no fixture named " << argv[1] << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "make_fixture_zyl: " << e.what() << "\n";
    return 1;
  }
}
