// Damaged documents walked twice on one handle through the shipped plug-in,
// as a host that asks again walks them: every cut and every flipped byte of
// the fixture documents, of the sample document and of its container's
// headers and tile table. Whatever the first walk got (a result code, a
// count, a size, bytes, a property value), the second gets the same.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "HostWalk.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "TestSupport.h"
#include "ZylFixtures.h"

namespace {

struct Tally {
  size_t opened = 0;
  size_t tileBytes = 0;
};

// Strict and lenient, each walked twice on its own handle.
void WalkBoth(const std::string& path, const std::string& what, Tally& tally) {
  const std::wstring wide(path.begin(), path.end());
  for (int32_t mode : {0, AC_MODE_LENIENT}) {
    const hostwalk::Outcome outcome = hostwalk::OpenAndWalkTwice(ShippedPlugin(), wide, mode);
    tally.opened += outcome.open == AC_OK;
    tally.tileBytes += outcome.seen.tileBytes;
    EXPECT_EQ(outcome.secondWalkDiffers, "") << what << (mode == 0 ? ", strict" : ", lenient");
  }
}

void PatchByte(const std::string& path, size_t offset, char value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(value);
  ASSERT_TRUE(file.good());
}

const unsigned char kMasks[] = {0xFF, 0x80, 0x01};

// The file holds the bytes with byte i flipped by each mask in turn; the
// document is walked for each.
void WalkFlipped(const std::string& file, const std::string& bytes, size_t i, const std::string& document,
                 const std::string& what, Tally& tally) {
  for (unsigned char mask : kMasks) {
    std::string damaged = bytes;
    damaged[i] = static_cast<char>(damaged[i] ^ mask);
    testsupport::WriteFile(file, damaged);
    WalkBoth(document, what + " byte " + std::to_string(i) + " ^ " + std::to_string(mask), tally);
  }
}

TEST(ZylSecondWalk, TheIntactSampleIsWalkedToItsPixelsTheSameWayTwice) {
  testsupport::TempDir dir;
  const std::string document = dir.File("sample.zyl");
  zylsample::Write(document);
  Tally tally;
  WalkBoth(document, "sample", tally);
  EXPECT_EQ(tally.opened, 2u);
  // Three 256 x 256 grey tiles, each found through its area.
  EXPECT_GE(tally.tileBytes, 2u * 3 * 256 * 256);
}

TEST(ZylSecondWalk, EveryCutAndFlippedByteOfTheFixtureDocumentsAnswersTheSameTwice) {
  testsupport::TempDir dir;
  const std::string path = dir.File("damaged.zyl");
  for (const auto& [name, doc] : zylw::fixtures::All()) {
    const std::string bytes = doc.Bytes();
    Tally tally;
    for (size_t length = 0; length < bytes.size(); ++length) {
      testsupport::WriteFile(path, bytes.substr(0, length));
      WalkBoth(path, name + " cut to " + std::to_string(length), tally);
    }
    if (name == "rich")
      continue;  // the cut sweep covers it; flips of the small ones reach every header word
    for (size_t i = 0; i < bytes.size(); ++i)
      WalkFlipped(path, bytes, i, path, name, tally);
    EXPECT_GT(tally.opened, 0u) << name;
  }
}

class ZylSecondWalkOfTheSample : public ::testing::Test {
protected:
  void SetUp() override {
    zylsample::Write(document_);
    documentBytes_ = testsupport::ReadFile(document_);
    containerBytes_ = testsupport::ReadFile(container_);
    size_t payload = 0;
    for (const auto& record : zylsample::Container().records)
      payload += record.bytes.size();
    table_ = containerBytes_.size() - payload;
  }

  testsupport::TempDir dir_;
  const std::string document_ = dir_.File("sample.zyl");
  const std::string container_ = zylsample::ContainerPath(document_, zylsample::kStackId);
  std::string documentBytes_;
  std::string containerBytes_;
  size_t table_ = 0;  // the headers and the tile table, before the tile bytes
};

TEST_F(ZylSecondWalkOfTheSample, EveryCutOfTheDocumentAnswersTheSameTwice) {
  Tally tally;
  for (size_t length = 0; length < documentBytes_.size(); ++length) {
    testsupport::WriteFile(document_, documentBytes_.substr(0, length));
    WalkBoth(document_, "document cut to " + std::to_string(length), tally);
  }
  EXPECT_GT(tally.tileBytes, 0u);
}

// The measurement blob is read when the regions are first asked for: a
// damaged one must fail that request the same way every time.
TEST_F(ZylSecondWalkOfTheSample, EveryFlippedByteOfTheMeasurementBlobAnswersTheSameTwice) {
  zylw::Document doc = zylsample::Document();
  doc.root.children[0].nested[0].children.back().Labelled("blob");
  const uint64_t blob = doc.Lay().fields.at("blob");
  ASSERT_EQ(doc.Bytes(), documentBytes_);
  Tally tally;
  for (size_t i = blob; i < documentBytes_.size() && i < blob + 24 + 12 + zylw::fixtures::MeasurementBody(1).size();
       ++i)
    WalkFlipped(document_, documentBytes_, i, document_, "document", tally);
  EXPECT_GT(tally.opened, 0u);
}

TEST_F(ZylSecondWalkOfTheSample, EveryCutAndFlippedByteOfTheContainerTableAnswersTheSameTwice) {
  Tally tally;
  for (size_t length = 0; length <= table_; ++length) {
    testsupport::WriteFile(container_, containerBytes_.substr(0, length));
    WalkBoth(document_, "container cut to " + std::to_string(length), tally);
  }
  testsupport::WriteFile(container_, containerBytes_);
  for (size_t i = 0; i < table_; ++i) {
    for (unsigned char mask : kMasks) {
      PatchByte(container_, i, static_cast<char>(containerBytes_[i] ^ mask));
      WalkBoth(document_, "container byte " + std::to_string(i) + " ^ " + std::to_string(mask), tally);
    }
    PatchByte(container_, i, containerBytes_[i]);
  }
  EXPECT_GT(tally.tileBytes, 0u);
}

// The directories of a little-endian TIFF file: where each begins and ends
// (its entry count, entries and next offset).
std::vector<std::pair<size_t, size_t>> TiffDirectories(const std::string& bytes) {
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<std::pair<size_t, size_t>> directories;
  for (size_t at = u32(4); at != 0 && at + 2 <= bytes.size() && directories.size() < 8;) {
    const size_t end = at + 2 + 12 * size_t{u16(at)} + 4;
    directories.emplace_back(at, end);
    at = end <= bytes.size() ? u32(end - 4) : 0;
  }
  return directories;
}

// A container in TIFF form: every cut through its directories and every
// flipped byte of them (the tile bytes between are read only as a whole).
TEST(ZylSecondWalkOfATiffFormContainer, EveryCutAndFlippedByteOfItsDirectoriesAnswersTheSameTwice) {
  testsupport::TempDir dir;
  const std::string document = dir.File("sample.zyl");
  zylsample::WriteWithTiffContainer(document);
  const std::string container = zylsample::TiffContainerPath(document);
  const std::string bytes = testsupport::ReadFile(container);
  const std::vector<std::pair<size_t, size_t>> directories = TiffDirectories(bytes);
  ASSERT_EQ(directories.size(), 2u);
  Tally tally;
  std::vector<size_t> positions;
  for (size_t i = 0; i < 8; ++i)
    positions.push_back(i);
  for (const auto& [begin, end] : directories)
    for (size_t i = begin; i < end && i < bytes.size(); ++i)
      positions.push_back(i);
  for (size_t i : positions) {
    testsupport::WriteFile(container, bytes.substr(0, i));
    WalkBoth(document, "container cut to " + std::to_string(i), tally);
    WalkFlipped(container, bytes, i, document, "container", tally);
  }
  EXPECT_GT(tally.tileBytes, 0u);
}

// The first directory says five samples a pixel, for grey pixels: the
// channel's format does not fit, whichever directory a tile read selected
// before, and however often it is asked.
TEST(ZylSecondWalkOfATiffFormContainer, TheChannelFormatIsTheFirstDirectorysWhateverWasReadBefore) {
  Plugin& p = ShippedPlugin();
  for (bool tileFirst : {false, true}) {
    testsupport::TempDir dir;
    const std::string document = dir.File("sample.zyl");
    zylsample::WriteWithTiffContainer(document);
    const std::string container = zylsample::TiffContainerPath(document);
    std::string bytes = testsupport::ReadFile(container);
    const size_t first = TiffDirectories(bytes).at(0).first;
    bool patched = false;
    for (size_t entry = first + 2; entry + 12 <= first + 2 + 12 * size_t(uint8_t(bytes[first])); entry += 12)
      if (uint8_t(bytes[entry]) == 277 - 256 && uint8_t(bytes[entry + 1]) == 1) {
        bytes[entry + 8] = 5;
        patched = true;
      }
    ASSERT_TRUE(patched);
    testsupport::WriteFile(container, bytes);
    void* doc = nullptr;
    const std::wstring wide(document.begin(), document.end());
    ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
    if (tileFirst) {
      void* area = nullptr;
      ASSERT_EQ(p.GetArea(group, 1, 0, &area), AcResult::Success);
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success);
      EXPECT_EQ(WholeTileBytes(p, tile).size(), 16u * 16);
    }
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
    OneParam channel(L"channelId", L"0");
    for (int round = 0; round < 2; ++round) {
      void* set = nullptr;
      EXPECT_EQ(p.GetAreaProperty(area, L"ChannelInfo", &channel.list, &set), AcResult::InternalFailure)
          << (tileFirst ? "tile first, " : "") << round;
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success);
  }
}

}  // namespace
