// A value made on first use, and a build of owned pointers: a make that
// succeeds leaves errno as the caller had it, whatever its steps recorded
// or cleared on the way; one that fails leaves its kind.
#include "CommonUtil/LazyValue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <vector>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Unset.h"

namespace {

// What the steps of a make do to errno before it succeeds: an inner failure
// that the make got over, or an inner step that cleared it.
struct Step {
  const char* name;
  int before;  // errno as the caller had it
  int inner;   // errno as the steps leave it
};
const Step kSteps[] = {
    {"an inner failure", 0, ENOENT},
    {"an inner failure after the caller's own", EINVAL, ENOENT},
    {"an inner step that clears the caller's kind", EINVAL, 0},
};

TEST(LazyValue, AValueMadeLeavesErrnoAsTheCallerHadIt) {
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    unsigned int member = kUnset;
    errno = s.before;
    EXPECT_EQ(Lazily(member, kUnset,
                     [&](unsigned int& out) {
                       out = 7;
                       errno = s.inner;
                       return true;
                     }),
              7u);
    EXPECT_EQ(errno, s.before);
    // With a check, which may record on its own way too.
    unsigned int checked = kUnset;
    errno = s.before;
    Lazily(
        checked, kUnset,
        [](unsigned int& out) {
          out = 3;
          return true;
        },
        [&](unsigned int) { errno = s.inner; });
    EXPECT_EQ(checked, 3u);
    EXPECT_EQ(errno, s.before);
  }
  // A make that fails leaves its kind, and the value unset.
  unsigned int member = kUnset;
  errno = 0;
  EXPECT_EQ(Lazily(member, kUnset, [](unsigned int&) { return RecordFailure(ENOEXEC); }), kUnset);
  EXPECT_EQ(errno, ENOEXEC);
}

TEST(LazyValue, AContainerFilledLeavesErrnoAsTheCallerHadIt) {
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    std::map<int, int> filled;
    errno = s.before;
    LazilyFilled(filled, [&](std::map<int, int>& out) {
      out[1] = 2;
      errno = s.inner;
      return true;
    });
    EXPECT_EQ(filled.size(), 1u);
    EXPECT_EQ(errno, s.before);
  }
  std::vector<int> unfilled;
  errno = 0;
  LazilyFilled(unfilled, [](std::vector<int>& out) {
    out.push_back(1);
    return RecordFailure(ENOEXEC);
  });
  EXPECT_TRUE(unfilled.empty());
  EXPECT_EQ(errno, ENOEXEC);
}

TEST(LazyValue, AnOwnedBuildLeavesErrnoAsTheCallerHadIt) {
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    std::vector<int*> owned;
    errno = s.before;
    EXPECT_TRUE(FillOwned(owned, [&] {
      owned.push_back(new int(1));
      errno = s.inner;
      return true;
    }));
    EXPECT_EQ(owned.size(), 1u);
    EXPECT_EQ(errno, s.before);
    CallDeleteOnAllPointersIn(owned);
  }
  std::vector<int*> failed;
  errno = 0;
  EXPECT_FALSE(FillOwned(failed, [&] {
    failed.push_back(new int(1));
    return RecordFailure(ENOEXEC);
  }));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(errno, ENOEXEC);
}

}  // namespace
