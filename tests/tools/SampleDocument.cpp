#include "SampleDocument.h"

#include <filesystem>

#include "TestSupport.h"
#include "ZylFixtures.h"

namespace zylsample {

namespace {
using namespace zylw;

const wchar_t kMicrometre[] = L"10^-6m^1";

Volume Measured(double value, const std::wstring& unit) {
  Volume v;
  v.Add(Double(0x10000002, value)).Add(Text(0x10000000, unit));
  return v;
}

Volume DocumentProperties() {
  Volume props;
  props.Add(Text(13, L"Sample document"))
      .Add(Int64(14, 1700000000))
      .Add(Text(15, L"Sample author"))
      .Add(Text(17, L"make_sample_zyl"))
      .Add(Text(34, L"Sample scanner"))
      .Add(Text(35, L"1.0"))
      .Add(Int32(18, 1))
      .Add(Int32(19, 2))
      .Add(Int32(20, 3))
      .Add(Int32(21, 4));
  return Volume().Add(Vol(2109, props));
}

Volume StackProperties() {
  Volume props = zylw::fixtures::StackProperties(L"Overview", 0.5);
  props.Add(Int64(2015, 1700000000));
  return props;
}

Volume GreyChannel() {
  Volume channel;
  channel.Add(Text(2021, L"Grey")).Add(Int32(2023, 4));
  return Volume().Add(Vol(2008, channel));
}

// Frame 0: its pixels are in the Kbt container.
Volume KbtFrame(uint32_t width, uint32_t height) {
  Volume kbt;
  kbt.Add(Int32s(2053, {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)}, 0x103));
  Volume frame;
  frame.Add(Vol(2006, Volume().Add(Vol(2014, Measured(0.0, kMicrometre))))).Add(Vol(2018, kbt));
  return frame;
}

// A grey ramp, different in each tile, so that a tile written out shows
// which one it is.
std::string TileBytes(const kbtwriter::AdditionalHeader& header, unsigned seed) {
  std::string bytes(size_t(header.tileWidth) * header.tileHeight, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i % header.tileWidth + i / header.tileWidth + 64 * seed) & 0xFF);
  return bytes;
}
}  // namespace

zylw::Document Document(uint32_t width, uint32_t height) {
  Volume stack;
  stack.Add(Vol(2005, StackProperties()))
      .Add(Vol(2007, GreyChannel()))
      .Add(UInt32s(2003, {1}))
      .Add(Vol(2002, KbtFrame(width, height)));
  Volume coll;
  coll.Add(UInt32s(2035, {4, 123}))
      .Add(Vol(2004, DocumentProperties()))
      .Add(Vol(2001, stack).WithSecondTag(kStackId))
      .Add(BlobField({4, 3, fixtures::MeasurementBody(1), {}}));
  zylw::Document doc;
  doc.root.Add(Vol(2000, coll));
  // The document is a TIFF file too: one small directory keeps its chain valid.
  TiffDirectory directory;
  directory.width = 4;
  directory.height = 2;
  directory.blocks = {"abcdefgh"};
  doc.directories = {directory};
  return doc;
}

kbtwriter::Native Container() {
  kbtwriter::Native kbt;  // 8-bit grey, uncompressed, 256 x 256 tiles
  // Index values: column, row, the stack's one (dummy) point-count entry, level.
  kbt.records.push_back({{0, 0, 0, 0}, TileBytes(kbt.header, 0)});
  kbt.records.push_back({{1, 0, 0, 0}, TileBytes(kbt.header, 1)});
  kbt.records.push_back({{0, 0, 0, 1}, TileBytes(kbt.header, 2)});
  return kbt;
}

std::string ContainerPath(const std::string& documentPath, uint32_t stackId) {
  const std::filesystem::path doc(documentPath);
  const std::string name = doc.filename().string();
  const std::string stem = name.substr(0, name.rfind('.'));
  return (doc.parent_path() / ("_" + stem + "_") / ("stack" + std::to_string(stackId)) / "frame_t.kbt").string();
}

kbtwriter::Grid TiledContainer(uint32_t columns, uint32_t rows, uint32_t tileWidth, uint32_t tileHeight) {
  kbtwriter::Grid grid;
  grid.header.tileWidth = tileWidth;
  grid.header.tileHeight = tileHeight;
  grid.columns = columns;
  grid.rows = rows;
  grid.tileBytes = tileWidth * tileHeight;
  grid.between = {0};  // the stack's one point-count entry
  return grid;
}

namespace {
// The stack's container path, with its folders made.
std::string NewContainerPath(const std::string& documentPath, uint32_t stackId) {
  const std::string container = ContainerPath(documentPath, stackId);
  std::filesystem::create_directories(std::filesystem::path(container).parent_path());
  return container;
}
}  // namespace

void WriteContainer(const std::string& documentPath, uint32_t stackId, const kbtwriter::Native& kbt) {
  testsupport::WriteFile(NewContainerPath(documentPath, stackId), kbtwriter::NativeBytes(kbt));
}

void Write(const std::string& documentPath) {
  Document().Write(documentPath);
  WriteContainer(documentPath, kStackId, Container());
}

void WriteTiled(const std::string& documentPath, const kbtwriter::Grid& grid, const kbtwriter::TileFill& fill) {
  Document(grid.columns * grid.header.tileWidth, grid.rows * grid.header.tileHeight).Write(documentPath);
  kbtwriter::WriteNativeGrid(NewContainerPath(documentPath, kStackId), grid, fill);
}

std::string TiffContainerPath(const std::string& documentPath) {
  return (std::filesystem::path(ContainerPath(documentPath, kStackId)).parent_path() / "frame_t.tif").string();
}

void WriteTiffContainer(const std::string& path) {
  const kbtwriter::Directory level0{32, 32, true, 16, 16, 0}, level1{16, 16, true, 16, 16, 0};
  // One image per level, each with the stack's one plane.
  const std::string xml = kbtwriter::OmeXml({{{{{"TheC", "0"}}}}, {{{{"TheC", "0"}}}}});
  kbtwriter::WriteOmeTiff(path, {level0, level1}, xml);
}

void WriteWithTiffContainer(const std::string& documentPath) {
  Document(32, 32).Write(documentPath);
  const std::string container = TiffContainerPath(documentPath);
  std::filesystem::create_directories(std::filesystem::path(container).parent_path());
  WriteTiffContainer(container);
}

}  // namespace zylsample
