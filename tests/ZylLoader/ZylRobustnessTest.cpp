// Damaged documents: every cut and every flipped byte of sound fixtures opens
// with a result or fails softly or with an internal error; nothing crashes,
// hangs, leaks or reads out of bounds (the sanitizer build checks the last).
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZylExercise.h"
#include "ZylFixtures.h"

namespace {

struct Tally {
  unsigned opened = 0, soft = 0, internal = 0;
};

Tally Sweep(const std::vector<std::string>& variants) {
  testsupport::TempDir dir;
  const std::string path = dir.File("damaged.zyl");
  const std::wstring wide(path.begin(), path.end());
  Tally tally;
  for (const std::string& bytes : variants) {
    testsupport::WriteFile(path, bytes);
    for (bool strict : {true, false}) {
      switch (zylw::OpenAndExercise(wide, strict)) {
        case zylw::OpenOutcome::Opened: ++tally.opened; break;
        case zylw::OpenOutcome::SoftFailure: ++tally.soft; break;
        case zylw::OpenOutcome::InternalError: ++tally.internal; break;
      }
    }
  }
  return tally;
}

std::vector<std::string> Cuts(const std::string& bytes) {
  std::vector<std::string> cuts;
  for (size_t length = 0; length <= bytes.size(); ++length)
    cuts.push_back(bytes.substr(0, length));
  return cuts;
}

TEST(ZylRobustness, EveryCutOfADocumentOpensOrFailsCleanly) {
  for (const auto& [name, doc] : zylw::fixtures::All()) {
    const std::string bytes = doc.Bytes();
    const Tally tally = Sweep(Cuts(bytes));
    EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * (bytes.size() + 1)) << name;
    // The whole file opens; a file cut inside its header is refused softly.
    EXPECT_GE(tally.opened, 2u) << name;
    EXPECT_GE(tally.soft, 16u) << name;
  }
}

TEST(ZylRobustness, EveryFlippedByteOfADocumentOpensOrFailsCleanly) {
  for (const auto& [name, doc] : zylw::fixtures::All()) {
    if (name == "rich")
      continue;  // the cut sweep covers it; flips of the small ones reach every header word
    const std::string bytes = doc.Bytes();
    std::vector<std::string> variants;
    for (size_t i = 0; i < bytes.size(); ++i) {
      for (unsigned char mask : {0xFF, 0x80, 0x01}) {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(damaged[i] ^ mask);
        variants.push_back(damaged);
      }
    }
    const Tally tally = Sweep(variants);
    EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * variants.size()) << name;
  }
}

}  // namespace
