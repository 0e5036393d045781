#include "WalkDocuments.h"

#include <filesystem>

#include "KbtWriter.h"
#include "SampleDocument.h"
#include "ZylFixtures.h"
#include "ZylStackDocument.h"

namespace zylwalkdocs {

namespace {
using namespace zylframes;

// Distinct bytes for every record, so that a tile read shows which it is.
kbtwriter::Record Tile(std::vector<int32_t> values, unsigned seed) {
  return {std::move(values), Pattern(16 * 16, seed)};
}

void WriteKbt(const std::string& path, const Stack& stack, const std::vector<kbtwriter::Record>& records) {
  StackDocument(stack, {}).Write(path);
  kbtwriter::Native kbt;
  kbt.header.tileWidth = kbt.header.tileHeight = 16;
  kbt.records = records;
  zylsample::WriteContainer(path, zylframes::kStackId, kbt);
}

Stack ChannelsStack() {
  Stack stack;
  stack.dimensions = {CAxis(3)};
  stack.counts = {3};
  for (int c = 0; c < 3; ++c)
    stack.frames.push_back(KbtFrame(32, 32));
  return stack;
}

// Records: column, row, channel, level; a container keeps the records of a
// level together, levels in order.
void Channels(const std::string& path) {
  std::vector<kbtwriter::Record> records;
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t row = 0; row < 2; ++row)
      for (int32_t col = 0; col < 2; ++col)
        records.push_back(Tile({col, row, c, 0}, static_cast<unsigned>(records.size())));
  for (int32_t c = 0; c < 3; ++c)
    records.push_back(Tile({0, 0, c, 1}, static_cast<unsigned>(records.size())));
  WriteKbt(path, ChannelsStack(), records);
}

// The file header alone is 100 bytes short of whole.
void ContainerCut(const std::string& path) {
  Channels(path);
  std::filesystem::resize_file(zylsample::ContainerPath(path, zylframes::kStackId), 100);
}

// Records: column, row, z, t, channel, level.
void ZtFrames(const std::string& path) {
  Stack stack;
  stack.dimensions = {ZAxis(), TAxis(), CAxis(2)};
  stack.counts = {2, 2, 2};
  for (int f = 0; f < 8; ++f)
    stack.frames.push_back(KbtFrame(16, 16));
  std::vector<kbtwriter::Record> records;
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t t = 0; t < 2; ++t)
      for (int32_t z = 0; z < 2; ++z)
        records.push_back(Tile({0, 0, z, t, c, 0}, static_cast<unsigned>(records.size())));
  WriteKbt(path, stack, records);
}

void DocumentStrips(const std::string& path) {
  zylw::fixtures::HeldInDirectory1({Pattern(32 * 8, 1), Pattern(32 * 8, 2), Pattern(32 * 8, 3)}).Write(path);
}
}  // namespace

std::vector<std::string> Names() { return {"channels", "z-t-frames", "tiff-container", "document-strips", "sample"}; }

std::vector<std::string> DamagedNames() { return {"container-missing", "container-cut"}; }

bool Write(const std::string& name, const std::string& path) {
  if (name == "channels")
    Channels(path);
  else if (name == "container-missing")
    StackDocument(ChannelsStack(), {}).Write(path);
  else if (name == "container-cut")
    ContainerCut(path);
  else if (name == "z-t-frames")
    ZtFrames(path);
  else if (name == "tiff-container")
    zylsample::WriteWithTiffContainer(path);
  else if (name == "document-strips")
    DocumentStrips(path);
  else if (name == "sample")
    zylsample::Write(path);
  else
    return false;
  return true;
}

}  // namespace zylwalkdocs
