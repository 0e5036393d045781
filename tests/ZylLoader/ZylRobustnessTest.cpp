// Damaged documents: every cut of sound fixtures opens or fails softly as
// the cut allows, every flipped byte opens with a result or fails softly or
// with an internal error; nothing crashes, hangs, leaks or reads out of
// bounds (the sanitizer build checks the last), and a second walk on the
// same handle gets every answer the first got.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZylExercise.h"
#include "ZylFixtures.h"
#include "ZylTestSupport.h"

namespace {

struct Tally {
  unsigned opened = 0, soft = 0, internal = 0;
};

Tally Sweep(const std::string& name, const std::vector<std::string>& variants) {
  testsupport::TempDir dir;
  const std::string path = dir.File("damaged.zyl");
  const std::wstring wide(path.begin(), path.end());
  Tally tally;
  for (size_t variant = 0; variant < variants.size(); ++variant) {
    testsupport::WriteFile(path, variants[variant]);
    for (bool strict : {true, false}) {
      zylw::WalkSeen seen;
      switch (zylw::OpenAndExercise(wide, strict, &seen)) {
        case zylw::OpenOutcome::Opened: ++tally.opened; break;
        case zylw::OpenOutcome::SoftFailure: ++tally.soft; break;
        case zylw::OpenOutcome::InternalError: ++tally.internal; break;
      }
      EXPECT_EQ(seen.secondWalkDiffers, "") << name << " variant " << variant << (strict ? ", strict" : ", lenient");
    }
  }
  return tally;
}

// A strict open needs every header of the tag tree: cut before the last of
// them, the open fails softly; cut behind it (in the last value, a blob
// body or the TIFF directories after the tree) it opens. A lenient open
// goes on with whatever the cut left of the tree once the root volume's
// header is whole. Nothing ends in an internal error.
TEST(ZylRobustness, EveryCutOfADocumentOpensOrFailsSoftlyAsItsHeadersAllow) {
  constexpr size_t kRootHeaderEnd = 8 + 20;
  testsupport::TempDir dir;
  const std::string path = dir.File("cut.zyl");
  const std::wstring wide(path.begin(), path.end());
  for (const auto& [name, doc] : zylw::fixtures::All()) {
    const std::string bytes = doc.Bytes();
    const uint64_t headersEnd = zyltest::HeadersEnd(doc);
    ASSERT_LE(headersEnd, bytes.size()) << name;
    for (size_t length = 0; length <= bytes.size(); ++length) {
      testsupport::WriteFile(path, bytes.substr(0, length));
      for (bool strict : {true, false}) {
        const bool opens = length >= (strict ? headersEnd : kRootHeaderEnd);
        zylw::WalkSeen seen;
        EXPECT_EQ(zylw::OpenAndExercise(wide, strict, &seen),
                  opens ? zylw::OpenOutcome::Opened : zylw::OpenOutcome::SoftFailure)
            << name << " cut to " << length << (strict ? ", strict" : ", lenient");
        EXPECT_EQ(seen.secondWalkDiffers, "") << name << " cut to " << length << (strict ? ", strict" : ", lenient");
      }
    }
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
    const Tally tally = Sweep(name, variants);
    EXPECT_EQ(tally.opened + tally.soft + tally.internal, 2 * variants.size()) << name;
  }
}

}  // namespace
