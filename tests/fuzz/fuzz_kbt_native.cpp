// Native Kbt containers from arbitrary bytes: opening one, and building the
// pyramid levels of its records, must end in a result or an internal error,
// never in a crash, a hang or an unbounded allocation.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "KbtTestImage.h"
#include "KbtWriter.h"
#include "TestSupport.h"
#include "ZylLoader/KbtDeepZoomPyramidLevel.h"
#include "ZylLoader/KbtFile.h"

namespace {

void BuildLevels(kbttest::Image& image, CKbtFile& kbt) {
  std::map<uint32_t, std::vector<CKbtTile*>> byLevel;
  for (CKbtTile* tile : kbt.KbtTiles())
    byLevel[tile->m_Idx.PIdx].push_back(tile);
  for (auto& [level, records] : byLevel) {
    try {
      CKbtDeepZoomPyramidLevel pyramidLevel(static_cast<unsigned short>(level), image, records);
      pyramidLevel.NumOfCols();
      pyramidLevel.NumOfRows();
      pyramidLevel.DeepZoomTilesAreTogetherOnDisk();
    } catch (const CInternalError&) {
    }
  }
}

// Containers the writer makes for the fuzzed image, to start from.
void WriteSeeds(const std::string& folder) {
  kbtwriter::Native kbt;
  kbt.records = {{{0, 0, 1, 1, 0, 0}, "tile"}, {{1, 0, 0, 0, 2, 0}, "bytes"}, {{0, 0, 0, 0, 1, 1}, "x"}};
  testsupport::WriteFile(folder + "/plain.kbt", kbtwriter::NativeBytes(kbt));
  kbt.tableFirst = true;
  kbt.filler = 0xA5;
  testsupport::WriteFile(folder + "/table_first.kbt", kbtwriter::NativeBytes(kbt));
  kbt.header.components = 3;
  kbt.header.compression = 2;
  kbt.header.componentOrder = -1;
  testsupport::WriteFile(folder + "/rgb_jpeg.kbt", kbtwriter::NativeBytes(kbt));
}

}  // namespace

// With ZYL_FUZZ_SEED_DIR set, writes the seed containers there first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("ZYL_FUZZ_SEED_DIR"))
    WriteSeeds(folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testsupport::TempDir dir;
  static const std::string path = dir.File("frame_t.kbt");
  testsupport::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

  fake::ImagePlan plan;
  plan.z = 2;
  plan.channels = 2;
  plan.t = 3;
  fake::Document doc;
  kbttest::Image image(plan, doc, {DimensionType::Z, DimensionType::C, DimensionType::T});
  errno = 0;
  try {
    auto* kbt = new CKbtFile(ToWide(path), false, image, false);
    if (errno != 0) {
      delete kbt;  // not registered: the document does not own it
      return 0;
    }
    BuildLevels(image, *kbt);
  } catch (const CInternalError&) {
  }
  return 0;
}
