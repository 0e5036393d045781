// Writes the seed corpus of a fuzz target: the fixture writer's documents
// (one of them with overlapping values), and for the walking targets the
// sample document or its container (native or in TIFF form).
//   zyl_fuzz_seeds TARGET FOLDER
#include <cstdio>
#include <string>

#include "KbtWriter.h"
#include "SampleDocument.h"
#include "TestSupport.h"
#include "ZylFixtures.h"
#include "ZylImageWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argv[0]);
    return 2;
  }
  const std::string target = argv[1];
  const std::string folder = argv[2];
  if (target == "zyl_walk_container") {
    testsupport::WriteFile(folder + "/sample.kbt", kbtwriter::NativeBytes(zylsample::Container()));
    return 0;
  }
  if (target == "zyl_walk_tiff_container") {
    zylsample::WriteTiffContainer(folder + "/sample.tif");
    return 0;
  }
  if (target != "zyl_document" && target != "zyl_walk_document") {
    std::fprintf(stderr, "no seeds for target %s\n", target.c_str());
    return 2;
  }
  for (const auto& [name, doc] : zylw::fixtures::All())
    doc.Write(folder + "/" + name + ".zyl");
  // Stacks of every kind, each behind a display layer, within the inputs'
  // longest length.
  zylimg::ManyStacksAndLayers(200).Write(folder + "/many-stacks.zyl");
  // Values claiming each other's bytes, up to the longest input fuzzed.
  zylw::fixtures::OverlappingValues(4000).Write(folder + "/overlapping-values.zyl");
  if (target == "zyl_walk_document")
    zylsample::Document().Write(folder + "/sample.zyl");
  return 0;
}
