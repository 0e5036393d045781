#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "CommonUtil/ErrnoKeeper.h"

TEST(ErrnoKeeper, GivesErrnoBackOnEveryWayOut) {
  errno = EIO;
  {
    CErrnoKeeper keeper;
    EXPECT_EQ(errno, EIO);
    errno = EINVAL;
  }
  EXPECT_EQ(errno, EIO);

  {
    CErrnoKeeper keeper(CErrnoKeeper::StartClean);
    EXPECT_EQ(errno, 0);
    errno = ENOENT;
  }
  EXPECT_EQ(errno, EIO);

  try {
    CErrnoKeeper keeper(CErrnoKeeper::StartClean);
    errno = ENOMEM;
    throw std::runtime_error("raised");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(errno, EIO);
  }
  errno = 0;
}

// A keeper for the normal path only gives errno back when its scope returns;
// what its scope recorded before raising stays for the caller.
TEST(ErrnoKeeper, OnReturnOnlyLeavesTheKindOfARaise) {
  errno = EIO;
  {
    CErrnoKeeper keeper(CErrnoKeeper::KeepCurrent, CErrnoKeeper::OnReturnOnly);
    errno = ENOEXEC;
  }
  EXPECT_EQ(errno, EIO);

  try {
    CErrnoKeeper keeper(CErrnoKeeper::KeepCurrent, CErrnoKeeper::OnReturnOnly);
    errno = ENOEXEC;
    throw std::runtime_error("raised");
  } catch (const std::runtime_error&) {
    EXPECT_EQ(errno, ENOEXEC);
  }

  // Made while another exception unwinds (in a destructor), a scope that
  // returns normally still gives errno back.
  struct RestoresWhileUnwinding {
    ~RestoresWhileUnwinding() {
      errno = EIO;
      {
        CErrnoKeeper keeper(CErrnoKeeper::KeepCurrent, CErrnoKeeper::OnReturnOnly);
        errno = ENOMEM;
      }
      seen = errno;
    }
    int& seen;
  };
  int seen = 0;
  try {
    RestoresWhileUnwinding guard{seen};
    throw std::runtime_error("raised");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(seen, EIO);
  errno = 0;
}
