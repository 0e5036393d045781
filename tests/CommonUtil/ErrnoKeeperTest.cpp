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
