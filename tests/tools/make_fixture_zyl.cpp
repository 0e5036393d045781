// Writes one named document to the path given, for tests that run outside
// the C++ test programs: one of the fixture writer's set, or one of the walk
// documents, which come with their containers beside them.
//
//   make_fixture_zyl <name> <folder>/<name>.zyl
//   make_fixture_zyl --list
//   make_fixture_zyl --walk-documents <folder>   (the walk documents and
//       "jpeg-tables", each as <folder>/<name>.zyl; prints their paths)
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "WalkDocuments.h"
#include "ZylFixtures.h"

namespace {
int Usage() {
  std::cerr << "usage: make_fixture_zyl <fixture name> <document.zyl>\n"
               "       make_fixture_zyl --list   (the names, one a line)\n"
               "       make_fixture_zyl --walk-documents <folder>\n";
  return 2;
}
// A fixture writer's document or a walk document; false for an unknown name.
bool WriteNamed(const std::string& name, const std::string& path) {
  for (const auto& fixture : zylw::fixtures::All()) {
    if (fixture.first != name)
      continue;
    fixture.second.Write(path);
    return true;
  }
  return zylwalkdocs::Write(name, path);
}

int WalkDocuments(const std::string& folder) {
  std::vector<std::string> names = zylwalkdocs::Names();
  names.push_back("jpeg-tables");
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name + ".zyl";
    WriteNamed(name, path);
    std::cout << path << "\n";
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& fixture : zylw::fixtures::All())
      std::cout << fixture.first << "\n";
    for (const std::string& name : zylwalkdocs::Names())
      std::cout << name << "\n";
    for (const std::string& name : zylwalkdocs::DamagedNames())
      std::cout << name << "\n";
    return 0;
  }
  if (argc != 3 || (std::string(argv[1]).rfind("-", 0) == 0 && std::string(argv[1]) != "--walk-documents"))
    return Usage();
  try {
    if (std::string(argv[1]) == "--walk-documents")
      return WalkDocuments(argv[2]);
    if (WriteNamed(argv[1], argv[2]))
      return 0;
    std::cerr << "make_fixture_zyl: no fixture named " << argv[1] << " (--list names them)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "make_fixture_zyl: " << e.what() << "\n";
    return 1;
  }
}
