/*
 * Checks that bytes written to a temporary directory read back unchanged.
 */
#include <gtest/gtest.h>
#include "TestSupport.h"

TEST(TestSupport, TempDirRoundTripsBytes) {
  testsupport::TempDir dir;
  // The explicit length keeps the bytes from ending at the zero.
  std::string bytes("a\0b", 3);
  testsupport::WriteFile(dir.File("x.bin"), bytes);
  EXPECT_EQ(testsupport::ReadFile(dir.File("x.bin")), bytes);
}
