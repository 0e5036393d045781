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
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylFixtures.h"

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
