// The sample document walked as a host walks it (groups, levels, areas,
// tiles and their bytes, property sets) after every cut of the document and
// of its Kbt container: each opens with a result or fails softly or with an
// internal error; nothing crashes, hangs, leaks or reads out of bounds (the
// sanitizer build checks the last).
#include <gtest/gtest.h>

#include <filesystem>

#include "KbtWriter.h"
#include "SampleDocument.h"
#include "TestSupport.h"
#include "ZylExercise.h"

namespace {

struct Tally {
  unsigned opened = 0, soft = 0, internal = 0;
  size_t tileBytes = 0;
};

void OpenBoth(const std::string& path, Tally& tally) {
  const std::wstring wide(path.begin(), path.end());
  for (bool strict : {true, false}) {
    zylw::WalkSeen seen;
    switch (zylw::OpenAndExercise(wide, strict, &seen)) {
      case zylw::OpenOutcome::Opened: ++tally.opened; break;
      case zylw::OpenOutcome::SoftFailure: ++tally.soft; break;
      case zylw::OpenOutcome::InternalError: ++tally.internal; break;
    }
    tally.tileBytes += seen.tileBytes;
  }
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

TEST_F(ZylWalkSweep, EveryCutOfTheDocumentWalksOrFailsCleanly) {
  Tally tally;
  for (size_t length = 0; length <= documentBytes_.size(); ++length) {
    testsupport::WriteFile(document_, documentBytes_.substr(0, length));
    OpenBoth(document_, tally);
  }
  EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * (documentBytes_.size() + 1));
  EXPECT_GE(tally.opened, 2u);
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
    OpenBoth(document_, tally);
  }
  EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * cuts.size());
  EXPECT_GT(tally.tileBytes, 0u);
}

TEST_F(ZylWalkSweep, AMissingContainerWalksOrFailsCleanly) {
  std::filesystem::remove(container_);
  Tally tally;
  OpenBoth(document_, tally);
  EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2u);
  EXPECT_EQ(tally.tileBytes, 0u);
}

}  // namespace
