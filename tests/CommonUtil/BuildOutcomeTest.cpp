#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <string>

#include "CommonUtil/FailureKind.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"

namespace {

// A build that ran once answers every later request as it ended, without
// running again, when the file decided its failure; one that failed
// through the environment runs again on the next request.
TEST(BuildOutcome, KeepsWhatTheFileDecidedAndTriesAgainWhatTheEnvironmentCaused) {
  struct Case {
    const char* name;
    std::function<bool()> fail;
    int kind;
    bool raises;
    bool kept;
  };
  const Case cases[] = {
      {"a check of the bytes", [] { return RecordFailure(FailureKind::MetadataMissing); }, ENOEXEC, false, true},
      {"an internal error", []() -> bool { AssertionFailed("Test", 1); }, 0, true, true},
      {"an internal error with a kind", [] { return RecordFailure(EINVAL) || (AssertionFailed("Test", 2), false); },
       EINVAL, true, true},
      {"no descriptor", [] { return RecordEnvironmentFailure(EMFILE); }, EMFILE, false, false},
      // A table the file asks for and the system cannot give is the file's
      // claim: asking again would ask for it again.
      {"no memory for a table", [] { return RecordFailure(FailureKind::NoMemory); }, ENOMEM, false, true},
      {"no memory for a make", []() -> bool { throw std::bad_alloc(); }, 0, true, true},
      {"a read that failed and raised",
       [] {
         NoteEnvironmentFailure();
         return RecordFailure(FailureKind::MetadataMissing) || (AssertionFailed("Test", 3), false);
       },
       ENOEXEC, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBuildOutcome outcome;
    int runs = 0;
    bool healed = false;
    const auto build = [&] {
      ++runs;
      errno = 0;
      return healed || c.fail();
    };
    for (int round = 0; round < 2; ++round) {
      errno = EDOM;
      bool raised = false;
      bool answer = false;
      try {
        answer = outcome.Run(build);
      } catch (...) {
        raised = true;
      }
      EXPECT_EQ(raised, c.raises) << round;
      EXPECT_FALSE(answer) << round;
      EXPECT_EQ(errno, c.kind) << round;
    }
    EXPECT_EQ(runs, c.kept ? 1 : 2);
    EXPECT_FALSE(outcome.Ready());
    // The environment healed: a build not kept now succeeds.
    healed = true;
    errno = EDOM;
    bool answer = false;
    try {
      answer = outcome.Run(build);
    } catch (...) {
    }
    EXPECT_EQ(answer, !c.kept);
    if (answer) {
      EXPECT_EQ(errno, EDOM) << "a build that succeeds leaves errno as it found it";
    }
  }
}

}  // namespace
