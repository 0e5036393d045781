// The sample document walked as a host walks it (groups, levels, areas,
// tiles and their bytes, property sets) after every cut of the document and
// of its Kbt container: each opens with a result or fails softly or with an
// internal error; nothing crashes, hangs, leaks or reads out of bounds (the
// sanitizer build checks the last), and a second walk on the same handle
// gets every answer the first got.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "CommonImageAccess/DeepZoomTile.h"
#include "CommonImageAccess/Frame.h"
#include "CommonImageAccess/ImgDocFileUnit.h"
#include "FakeFormat.h"
#include "KbtWriter.h"
#include "SampleDocument.h"
#include "TestSupport.h"
#include "ZylExercise.h"
#include "ZylFramesTestSupport.h"
#include "ZylTestSupport.h"

namespace {

struct Tally {
  unsigned opened = 0, soft = 0, internal = 0;
  size_t tileBytes = 0;
};

// what names the variant in a failure message.
void OpenBoth(const std::string& path, Tally& tally, const std::string& what = "") {
  const std::wstring wide(path.begin(), path.end());
  for (bool strict : {true, false}) {
    zylw::WalkSeen seen;
    switch (zylw::OpenAndExercise(wide, strict, &seen)) {
      case zylw::OpenOutcome::Opened: ++tally.opened; break;
      case zylw::OpenOutcome::SoftFailure: ++tally.soft; break;
      case zylw::OpenOutcome::InternalError: ++tally.internal; break;
    }
    tally.tileBytes += seen.tileBytes;
    EXPECT_EQ(seen.secondWalkDiffers, "") << what << (strict ? ", strict" : ", lenient");
  }
}

// Rewrites one byte in place: the container is too large to write whole for
// every variant.
void PatchByte(const std::string& path, size_t offset, char value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(value);
  ASSERT_TRUE(file.good());
}

class ZylWalkSweep : public ::testing::Test {
protected:
  void SetUp() override {
    zylsample::Write(document_);
    documentBytes_ = testsupport::ReadFile(document_);
    containerBytes_ = testsupport::ReadFile(container_);
  }

  testsupport::TempDir dir_;
  const std::string document_ = dir_.File("sample.zyl");
  const std::string container_ = zylsample::ContainerPath(document_, zylsample::kStackId);
  std::string documentBytes_;
  std::string containerBytes_;
};

TEST_F(ZylWalkSweep, TheIntactSampleIsReadToItsPixels) {
  Tally tally;
  OpenBoth(document_, tally);
  EXPECT_EQ(tally.opened, 2u);
  // Three 256 x 256 grey tiles, each found through its area and its frame.
  EXPECT_GE(tally.tileBytes, 2u * 2 * 3 * 256 * 256);
}

// A strict open needs all headers of the tag tree, a lenient one only the
// root volume's. Cut anywhere behind the stack, the lenient open keeps the
// whole stack and the walk still reads its tiles' bytes.
TEST_F(ZylWalkSweep, EveryCutOfTheDocumentWalksOrFailsSoftly) {
  constexpr size_t kRootHeaderEnd = 8 + 20;
  zylw::Document doc = zylsample::Document();
  const uint64_t headersEnd = zyltest::HeadersEnd(doc);
  doc.root.children[0].nested[0].children.back().Labelled("after the stack");
  const uint64_t stackEnd = doc.Lay().fields.at("after the stack");
  ASSERT_EQ(doc.Bytes(), documentBytes_);
  const std::wstring wide(document_.begin(), document_.end());
  for (size_t length = 0; length <= documentBytes_.size(); ++length) {
    testsupport::WriteFile(document_, documentBytes_.substr(0, length));
    for (bool strict : {true, false}) {
      zylw::WalkSeen seen;
      const bool opens = length >= (strict ? headersEnd : kRootHeaderEnd);
      EXPECT_EQ(zylw::OpenAndExercise(wide, strict, &seen),
                opens ? zylw::OpenOutcome::Opened : zylw::OpenOutcome::SoftFailure)
          << "cut to " << length << (strict ? ", strict" : ", lenient");
      EXPECT_EQ(seen.secondWalkDiffers, "") << "cut to " << length << (strict ? ", strict" : ", lenient");
      if (opens && length >= stackEnd) {
        EXPECT_GT(seen.tileBytes, 0u) << "cut to " << length << (strict ? ", strict" : ", lenient");
      }
    }
  }
}

// Every cut through the headers and the tile table; through the tile bytes,
// which are read only as a whole, every record boundary and a stride.
std::vector<size_t> ContainerCuts(const kbtwriter::Native& kbt, size_t size) {
  size_t payload = 0;
  for (const auto& record : kbt.records)
    payload += record.bytes.size();
  const size_t firstPayload = size - payload;
  std::vector<size_t> cuts;
  for (size_t length = 0; length <= firstPayload; ++length)
    cuts.push_back(length);
  size_t boundary = firstPayload;
  for (const auto& record : kbt.records) {
    for (size_t step = 1; step < record.bytes.size(); step += 997)
      cuts.push_back(boundary + step);
    boundary += record.bytes.size();
    cuts.push_back(boundary - 1);
    cuts.push_back(boundary);
  }
  return cuts;
}

TEST_F(ZylWalkSweep, EveryCutOfTheContainerWalksOrFailsCleanly) {
  const std::vector<size_t> cuts = ContainerCuts(zylsample::Container(), containerBytes_.size());
  ASSERT_EQ(cuts.back(), containerBytes_.size());
  Tally tally;
  for (size_t length : cuts) {
    testsupport::WriteFile(container_, containerBytes_.substr(0, length));
    OpenBoth(document_, tally, "container cut to " + std::to_string(length));
  }
  EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * cuts.size());
  EXPECT_GT(tally.tileBytes, 0u);
}

// The headers and the tile table decide every read of the tile bytes.
TEST_F(ZylWalkSweep, EveryFlippedByteOfTheContainerTableWalksOrFailsCleanly) {
  const kbtwriter::Native kbt = zylsample::Container();
  size_t payload = 0;
  for (const auto& record : kbt.records)
    payload += record.bytes.size();
  const size_t table = containerBytes_.size() - payload;
  Tally tally;
  for (size_t i = 0; i < table; ++i) {
    for (unsigned char mask : {0xFF, 0x80, 0x01}) {
      PatchByte(container_, i, static_cast<char>(containerBytes_[i] ^ mask));
      OpenBoth(document_, tally, "container byte " + std::to_string(i) + " ^ " + std::to_string(mask));
    }
    PatchByte(container_, i, containerBytes_[i]);
  }
  EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * 3 * table);
}

// The fuzz target of containers in TIFF form starts from this one.
TEST(ZylWalkSweepOfATiffFormContainer, TheSampleWithItsContainerInTiffFormIsReadToItsPixels) {
  testsupport::TempDir dir;
  const std::string document = dir.File("sample.zyl");
  zylsample::WriteWithTiffContainer(document);
  Tally tally;
  OpenBoth(document, tally, "TIFF form");
  EXPECT_EQ(tally.opened, 2u);
  // Five 16 x 16 grey tiles over two levels, through areas and frames.
  EXPECT_GE(tally.tileBytes, 2u * 5 * 16 * 16);
}

TEST_F(ZylWalkSweep, AMissingContainerWalksOrFailsCleanly) {
  std::filesystem::remove(container_);
  Tally tally;
  OpenBoth(document_, tally);
  EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2u);
  EXPECT_EQ(tally.tileBytes, 0u);
}

// A record whose stated bytes run past the end of the container: its size
// is not handed to the host to allocate (up to 4 GiB for a damaged size
// field), the request fails as the read would; the sound tiles still read.
struct RecordPastTheEnd {
  const char* name;
  std::optional<uint64_t> offset;
  std::optional<uint32_t> size;
};

TEST(ZylKbtRecordBounds, ARecordPastTheEndOfTheContainerFailsItsSizeQuery) {
  const RecordPastTheEnd cases[] = {{"size", std::nullopt, 0xFF010000u},
                                    {"size by one byte", std::nullopt, 256 * 256 + 1},
                                    {"offset", uint64_t{1} << 40, std::nullopt}};
  for (const RecordPastTheEnd& c : cases) {
    kbtwriter::Native kbt;
    for (const std::vector<int32_t>& values : {std::vector<int32_t>{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}})
      kbt.records.push_back({values, zylframes::Pattern(256 * 256, static_cast<unsigned>(kbt.records.size()))});
    // The damaged record is the last one stored, so that it ends at the end.
    kbt.records[2].offset = c.offset;
    kbt.records[2].size = c.size;
    zylframes::Stack stack;
    stack.dimensions = {zylframes::CAxis(1)};
    stack.counts = {1};
    stack.frames = {zylframes::KbtFrame(512, 256)};
    zyltest::Opened opened = zylframes::OpenStack(zylframes::StackDocument(stack, {}), &kbt);
    CZylMultiDimImage* image = zylframes::Image(opened);
    ASSERT_NE(image, nullptr) << c.name;
    ASSERT_EQ(image->Frames().size(), 1u) << c.name;
    CDeepZoomTileMap& tiles = image->Frames().begin()->second->DeepZoomTiles();
    ASSERT_EQ(tiles.size(), 3u) << c.name;

    CDeepZoomTile* damaged = tiles.at(CDeepZoomTileIdx(0, 0, 1));
    CArrayStartAndSize<unsigned char> query(nullptr, 0);
    errno = 0;
    EXPECT_FALSE(damaged->PixelBuf(query)) << c.name;
    EXPECT_EQ(errno, EIO) << c.name;
    CPixelRect part(0, 0, 2, 2);
    errno = 0;
    EXPECT_FALSE(damaged->PixelBuf(query, part)) << c.name;
    EXPECT_EQ(errno, EIO) << c.name;

    CDeepZoomTile* sound = tiles.at(CDeepZoomTileIdx(1, 0, 0));
    std::string out(256 * 256, '\0');
    CArrayStartAndSize<unsigned char> whole(reinterpret_cast<unsigned char*>(&out[0]), 256 * 256);
    ASSERT_TRUE(sound->PixelBuf(whole)) << c.name;
    EXPECT_EQ(out, kbt.records[1].bytes) << c.name;
  }
}

// A file unit whose reads answer true but leave a failure kind behind (as a
// container does when the image's axes fail on the way) is failed and
// deleted by its opener; it must not stay registered with the document,
// which would delete it again on close.
class ReadLeavingErrno : public CImgDocFileUnit {
public:
  ReadLeavingErrno(const std::wstring& path, CImgDoc& doc)
      : CImgDocFileUnit(path, 1, Extensions(), false, true, &doc) {}
  bool ReadFileHeader() override { return true; }
  bool ReadFileMetaData() override {
    errno = ENOEXEC;
    return true;
  }

private:
  static std::vector<std::wstring>& Extensions() {
    static std::vector<std::wstring> extensions{L"kbt"};
    return extensions;
  }
};

TEST(ZylFileUnitRegistration, AReadThatLeavesAFailureKindDoesNotRegisterTheUnit) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("frame_t.kbt"), "data");
  const std::string path = dir.File("frame_t.kbt");
  auto doc = std::make_unique<fake::Document>();
  auto* unit = new ReadLeavingErrno(std::wstring(path.begin(), path.end()), *doc);
  ASSERT_EQ(errno, 0);
  unit->ContinueCtor();
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_TRUE(doc->FileUnits().empty());
  EXPECT_TRUE(doc->FileUnitFileNames().empty());
  delete unit;  // as the opener does; the document's close must not delete it again
  doc.reset();
}

}  // namespace
