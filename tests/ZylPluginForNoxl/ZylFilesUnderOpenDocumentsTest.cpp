// Files under the shipped plug-in that change after the open or are not
// regular files. libtiff reads through the plug-in's own reader and maps
// nothing, so a file cut short under an open document fails the tile read
// with a result code (a fault would end this process), and a path that
// names a FIFO or a folder fails at once instead of waiting for a writer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylFixtures.h"
#include "ZylRegionWriter.h"

namespace {

// Where the first tile of level 0 is stored.
enum class Storage { NativeContainer, TiffContainer, DocumentDirectory };

// Also the document's name, so that each has a stack folder of its own.
const char* NameOf(Storage storage) {
  switch (storage) {
    case Storage::NativeContainer: return "native";
    case Storage::TiffContainer: return "tiff-form";
    case Storage::DocumentDirectory: return "held";
  }
  return "";
}

std::string Block(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(i * 7 + seed * 13);
  return bytes;
}

std::string StackFolder(const std::string& documentPath) {
  return std::filesystem::path(zylsample::ContainerPath(documentPath, zylsample::kStackId)).parent_path().string();
}

class ZylFilesUnderOpenDocuments : public ::testing::Test {
protected:
  void TearDown() override { Close(); }
  void Close() {
    if (doc != nullptr) {
      EXPECT_EQ(p.Close(doc), AcResult::Success);
    }
    doc = nullptr;
  }
  // Writes a document whose tiles are stored as asked and answers the file
  // that holds their bytes.
  std::string Write(Storage storage) {
    switch (storage) {
      case Storage::NativeContainer:
        zylsample::Write(document);
        return zylsample::ContainerPath(document, zylsample::kStackId);
      case Storage::TiffContainer: {
        zylsample::Document().Write(document);
        std::filesystem::create_directories(StackFolder(document));
        const std::string container = StackFolder(document) + "/frame_t.tif";
        kbtwriter::WriteOmeTiff(container, {{zylsample::kWidth, zylsample::kHeight, true, 256, 256}}, "");
        return container;
      }
      case Storage::DocumentDirectory:
        zylw::fixtures::HeldInDirectory1({Block(256, 0), Block(256, 1), Block(256, 2)}, 0).Write(document);
        return document;
    }
    return "";
  }
  int32_t Open() {
    const std::wstring wide = ToWide(document);
    return p.Open(wide.c_str(), 0, &doc);
  }
  void* FirstTile() {
    void* group = nullptr;
    void* area = nullptr;
    void* tile = nullptr;
    EXPECT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    EXPECT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
    EXPECT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
    return tile;
  }
  int32_t ReadWhole(void* tile, std::string& bytes) {
    tagAC_RECT whole = {};
    uint64_t filled = 0;
    return p.GetImageBody(tile, &whole, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled);
  }

  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  std::string document = dir.File("slide.zyl");
  void* doc = nullptr;
};

// Read once, the file that holds the tile is cut to nothing: the next reads
// of the same tile fail with a result code, and the document still closes.
// No file of the document is mapped at any point.
TEST_F(ZylFilesUnderOpenDocuments, ATileWhoseFileIsCutShortFailsWithAResultCode) {
  for (const Storage storage : {Storage::NativeContainer, Storage::TiffContainer, Storage::DocumentDirectory}) {
    SCOPED_TRACE(NameOf(storage));
    Close();
    document = dir.File(std::string(NameOf(storage)) + ".zyl");
    const std::string pixels = Write(storage);
    ASSERT_EQ(Open(), AcResult::Success);
    void* tile = FirstTile();
    ASSERT_NE(tile, nullptr);
    const std::string stored = WholeTileBytes(p, tile);
    ASSERT_FALSE(stored.empty());
    int32_t thumbnailBytes = 0;
    p.GetThumbnailData(doc, nullptr, 0, &thumbnailBytes);  // the document's first directory, through libtiff
    EXPECT_FALSE(testsupport::IsMappedInThisProcess(document));
    EXPECT_FALSE(testsupport::IsMappedInThisProcess(pixels));

    ASSERT_EQ(truncate(pixels.c_str(), 0), 0);
    std::string bytes(stored.size(), '\x55');
    EXPECT_EQ(ReadWhole(tile, bytes), AcResult::InternalFailure);
    EXPECT_EQ(ReadWhole(tile, bytes), AcResult::InternalFailure);
  }
}

// The exported text of the last internal error, cleared by a test before
// the call it watches.
std::string& LastInternalError(Plugin& p) { return *static_cast<std::string*>(p.Symbol("_Z6ErrMsgB5cxx11")); }

// A container cut short after the open, under reads that the plug-in leaves
// until the document's lock is released: the bytes the file still holds
// are read, and the rest fails with the read-failed kind's code (8) without
// an internal error; the next request fails the same way.
TEST_F(ZylFilesUnderOpenDocuments, AContainerCutShortUnderADeferredReadFailsWithoutAnInternalError) {
  constexpr size_t kTile = 256 * 256;
  zylsample::Document().Write(document);
  kbtwriter::Native kbt;  // 8-bit grey, uncompressed
  kbt.records.push_back({{0, 0, 0, 0}, Block(kTile, 1)});
  kbt.records.push_back({{1, 0, 0, 0}, Block(kTile, 2)});
  kbt.records.push_back({{0, 0, 0, 1}, Block(kTile, 3)});
  zylsample::WriteContainer(document, zylsample::kStackId, kbt);
  const std::string container = zylsample::ContainerPath(document, zylsample::kStackId);
  ASSERT_EQ(Open(), AcResult::Success);
  void* group = nullptr;
  ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  void* tiles[2] = {};
  for (uint64_t a = 0; a < 2; ++a) {
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, 0, a, &area), AcResult::Success);
    ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tiles[a]), AcResult::Success);
    ASSERT_NE(tiles[a], nullptr);
  }
  // The channel's pixel format is learnt before the cut, so that every read
  // below is the tile's own.
  EXPECT_EQ(WholeTileBytes(p, tiles[0]), Block(kTile, 1));
  tagAC_RECT corner{0, 0, 1, 1};
  uint8_t pixel = 0;
  uint64_t filled = 0;
  ASSERT_EQ(p.GetImageBody(tiles[0], &corner, &pixel, 1, &filled), AcResult::Success);
  // The level-1 tile and the last 100 bytes of area 1's tile go.
  ASSERT_EQ(truncate(container.c_str(), static_cast<off_t>(std::filesystem::file_size(container) - kTile - 100)), 0);

  const std::string second = Block(kTile, 2);
  struct Case {
    const char* what;
    void* tile;
    tagAC_RECT rect;
    int32_t result;
    std::string bytes;
  };
  const Case cases[] = {
      {"area 0's whole tile, still held", tiles[0], {}, AcResult::Success, Block(kTile, 1)},
      {"area 1's whole tile", tiles[1], {}, AcResult::InternalFailure, ""},
      {"the first row of area 1's tile, still held",
       tiles[1],
       {0, 0, 256, 1},
       AcResult::Success,
       second.substr(0, 256)},
      {"the last row of area 1's tile", tiles[1], {0, 255, 256, 1}, AcResult::InternalFailure, ""},
      {"the last pixel of area 1's tile", tiles[1], {255, 255, 1, 1}, AcResult::InternalFailure, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int request = 0; request < 2; ++request) {
      LastInternalError(p).clear();
      tagAC_RECT rect = c.rect;
      std::string bytes(kTile, '\x55');
      uint64_t filled = 77;
      EXPECT_EQ(p.GetImageBody(c.tile, &rect, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size(), &filled), c.result);
      EXPECT_EQ(LastInternalError(p), "");
      if (c.result == AcResult::Success) {
        ASSERT_EQ(filled, c.bytes.size());
        EXPECT_EQ(bytes.substr(0, filled), c.bytes);
      } else {
        EXPECT_EQ(filled, 0u);
      }
    }
  }
}

// A document cut short inside the XML text of its regions after the open:
// the region list fails as a read of the blob's head would, on every
// request, rather than showing an image without regions.
TEST_F(ZylFilesUnderOpenDocuments, RegionsCutShortAfterTheOpenAreAnInternalFailure) {
  zylw::Document written = zylw::fixtures::HeldInDirectory1({Block(256, 0), Block(256, 1), Block(256, 2)});
  written.root.children[0].nested[0].Add(
      zylregion::V4Blob(zylregion::V4Object(L"R", L"qz.rotrectangle", {{0, 0}, {4, 0}, {0, 3}})));
  const std::string bytes = written.Bytes();
  written.Write(document);
  // The text follows its byte-order mark; the cut leaves its first bytes.
  const size_t text = bytes.find(std::string("\xFF\xFE<\0m\0q\0", 8));
  ASSERT_NE(text, std::string::npos);
  ASSERT_EQ(Open(), AcResult::Success);
  void* group = nullptr;
  void* area = nullptr;
  ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  ASSERT_EQ(truncate(document.c_str(), static_cast<off_t>(text + 12)), 0);
  for (int request = 0; request < 2; ++request) {
    void* list = nullptr;
    EXPECT_EQ(p.GetAreaProperty(area, L"AnalysisROIList", nullptr, &list), AcResult::InternalFailure);
    EXPECT_EQ(list, nullptr);
  }
}

// A document path that names a FIFO, a folder, a device or a socket fails
// the open at once with EINVAL's code: the name has the document's
// extension, but it is not a file of any type the plug-in reads.
TEST_F(ZylFilesUnderOpenDocuments, ADocumentThatIsNoRegularFileFailsTheOpenAtOnce) {
  ASSERT_EQ(mkfifo(dir.File("fifo.zyl").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.File("folder.zyl").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/null", dir.File("device.zyl").c_str()), 0);
  testsupport::MakeSocketFile(dir.File("socket.zyl"));
  for (const char* name : {"fifo.zyl", "folder.zyl", "device.zyl", "socket.zyl"}) {
    document = dir.File(name);
    EXPECT_EQ(Open(), AcResult::InvalidParameter) << name;
    EXPECT_EQ(doc, nullptr) << name;
  }
}

// A FIFO where the stack's container belongs is found but refused when the
// image needs it; the document and its other calls go on.
TEST_F(ZylFilesUnderOpenDocuments, AContainerThatIsAFifoFailsTheImagesCallsAtOnce) {
  zylsample::Document().Write(document);
  std::filesystem::create_directories(StackFolder(document));
  ASSERT_EQ(mkfifo((StackFolder(document) + "/frame_t.kbt").c_str(), 0600), 0);
  ASSERT_EQ(Open(), AcResult::Success);
  void* group = nullptr;
  ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  int32_t levels = -1;
  EXPECT_EQ(p.GetNumOfLevels(group, &levels), AcResult::InvalidParameter);
  int32_t thumbnailBytes = 0;
  EXPECT_EQ(p.GetThumbnailData(doc, nullptr, 0, &thumbnailBytes), AcResult::Success);
}

}  // namespace
