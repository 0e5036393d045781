/*
 * Tests path helpers of two kinds: those that only work on the text, often in place, and those
 * that resolve a path against the file system. The second kind runs in a fixture that moves the
 * process into a temporary folder, so relative paths can be used. Expected values are built from
 * that folder's resolved path, because the functions return paths with links followed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <string>

#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Path.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "TestSupport.h"

namespace {

// Runs an in-place call on a copy and returns what it left.
template <typename F>
std::wstring InPlace(const std::wstring& path, F call) {
  std::wstring buffer = path;
  // The added NUL is a real element of the string, so the call may work on it as on any C buffer.
  // The return below keeps only the text before the first NUL.
  buffer.push_back(L'\0');
  call(&buffer[0]);
  return std::wstring(buffer.c_str());
}

}  // namespace

TEST(PathText, IsUNCWantsTwoBackslashes) {
  EXPECT_EQ(PathIsUNC(L"\\\\server\\share"), 1);
  EXPECT_EQ(PathIsUNC(L"//server/share"), 0);
  EXPECT_EQ(PathIsUNC(L"\\server"), 0);
  EXPECT_EQ(PathIsUNC(L""), 0);
}

TEST(PathText, FindFileName) {
  struct {
    const wchar_t* path;
    // Offset 0 means the whole path comes back. That is also the answer for "a/b/", where nothing
    // follows the last separator. Both kinds of separator count, even mixed.
    size_t offset;
  } cases[] = {{L"a/b/c.txt", 4}, {L"a\\b\\c.txt", 4}, {L"c.txt", 0}, {L"a/b/", 0}, {L"a\\b/\u00e9.txt", 4}, {L"", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PathFindFileName(c.path), c.path + c.offset) << c.path;
  }
}

TEST(PathText, RemoveExtensionCutsAtLastDotWithSlashes) {
  auto cut = [](const std::wstring& p) { return InPlace(p, [](wchar_t* s) { PathRemoveExtension(s); }); };
  EXPECT_EQ(cut(L"a\\b.c\\d.txt"), L"a/b.c/d");
  // The last dot is cut wherever it stands, even in a folder name, so "a\b.c\d" loses "c\d" as
  // well. Backslashes turn into slashes only when something is cut.
  EXPECT_EQ(cut(L"a\\b.c\\d"), L"a/b");
  EXPECT_EQ(cut(L"abc"), L"abc");
  EXPECT_EQ(cut(L"a\\bc"), L"a\\bc");  // nothing cut: backslashes stay
  EXPECT_EQ(cut(L"\u00e4\u00f6\\x.y"), L"\u00e4\u00f6/x");
}

TEST(PathText, RemoveFileSpec) {
  struct {
    const wchar_t* path;
    const wchar_t* left;
    int result;
  } cases[] = {{L"a/b/c.txt", L"a/b", 1},
               {L"/x", L"", 1},
               {L"x", L"x", 0},
               {L"a\\b\\", L"a/b", 1},
               {L"\u00fc/\u00df", L"\u00fc", 1}};
  for (const auto& c : cases) {
    // Starts at -1, which is neither answer, so the check below sees only what the call returned:
    // 1 if something was cut, 0 if there was no separator.
    int result = -1;
    EXPECT_EQ(InPlace(c.path, [&](wchar_t* s) { result = PathRemoveFileSpec(s); }), c.left) << c.path;
    EXPECT_EQ(result, c.result) << c.path;
  }
}

TEST(PathText, RemoveBackslashRemovesOneSeparator) {
  wchar_t a[] = L"a\\b\\";
  // After a removal the pointer is at the new closing NUL, here index 3. When nothing is removed,
  // as in the next case, it is at the last character.
  EXPECT_EQ(PathRemoveBackslashW(a), a + 3);
  EXPECT_STREQ(a, L"a\\b");
  wchar_t b[] = L"a/b";
  EXPECT_EQ(PathRemoveBackslashW(b), b + 2);
  EXPECT_STREQ(b, L"a/b");
  wchar_t c[] = L"x//";
  PathRemoveBackslashW(c);
  EXPECT_STREQ(c, L"x/");
  wchar_t empty[] = L"";
  EXPECT_EQ(PathRemoveBackslashW(empty), empty);
}

class FullPathTest : public ::testing::Test {
protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    // The working folder belongs to the whole process, so the old one is saved first and restored
    // in TearDown, before the temporary folder member is destroyed.
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    testsupport::WriteFile(dir_.File("file.txt"), "x");
    ASSERT_EQ(mkdir(dir_.File("sub").c_str(), 0700), 0);
    char* real = realpath(dir_.Path().c_str(), nullptr);
    resolvedDir_ = real;
    free(real);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }
  testsupport::TempDir dir_;
  std::string oldCwd_;
  std::string resolvedDir_;
};

TEST_F(FullPathTest, CapacityDecidesWhetherTheFullPathIsWritten) {
  const std::wstring expected = ToWide(resolvedDir_ + "/file.txt");
  const uint32_t length = static_cast<uint32_t>(expected.size());
  std::wstring out(length + 8, L'#');
  // The capacity counts the closing NUL. For a result of 20 characters, capacity 20 writes nothing
  // and returns 21, while capacity 21 writes the path and returns 20.
  EXPECT_EQ(GetFullPathName(L"./sub/../file.txt", length, &out[0], nullptr), length + 1);
  EXPECT_EQ(out[0], L'#');
  EXPECT_EQ(GetFullPathName(L"file.txt", length + 1, &out[0], nullptr), length);
  EXPECT_STREQ(out.c_str(), expected.c_str());
}

TEST_F(FullPathTest, MissingPathGivesEmptyText) {
  wchar_t out[4] = L"abc";
  EXPECT_EQ(GetFullPathName(L"missing/file", 4, out, nullptr), 0u);
  EXPECT_STREQ(out, L"");
  EXPECT_EQ(_wfullpath(out, L"missing", 4), nullptr);
}

TEST_F(FullPathTest, WfullpathResolvesLinksAndChecksCapacity) {
  ASSERT_EQ(symlink("file.txt", "link"), 0);
  const std::wstring expected = ToWide(resolvedDir_ + "/file.txt");
  std::wstring out(expected.size() + 1, L'#');
  EXPECT_EQ(_wfullpath(&out[0], L"link", static_cast<int>(out.size())), &out[0]);
  EXPECT_STREQ(out.c_str(), expected.c_str());
  errno = 0;
  // One element too few gives null but leaves errno alone; only a capacity of zero sets EINVAL.
  EXPECT_EQ(_wfullpath(&out[0], L"link", static_cast<int>(expected.size())), nullptr);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(_wfullpath(&out[0], L"link", 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

// A resolved path longer than any fixed buffer must come out whole, and one
// that does not fit the caller's buffer must not be written past it.
TEST_F(FullPathTest, LongResolvedPathIsNeitherCutNorOverrun) {
  // Twelve names of 100 characters and 11 slashes make 1211 characters, before the folder in
  // front. The short link "deep" keeps the input small, so only the resolved result is long.
  std::string rel;
  for (int i = 0; i < 12; ++i) {
    const std::string part(100, static_cast<char>('a' + i));
    rel += (rel.empty() ? "" : "/") + part;
    ASSERT_EQ(mkdir(rel.c_str(), 0700), 0);
  }
  ASSERT_EQ(symlink(rel.c_str(), "deep"), 0);
  const std::wstring expected = ToWide(resolvedDir_ + "/" + rel);
  ASSERT_GT(expected.size(), 1200u);
  std::wstring out(2000, L'#');
  EXPECT_EQ(GetFullPathName(L"deep", 2000, &out[0], nullptr), expected.size());
  EXPECT_STREQ(out.c_str(), expected.c_str());
  std::wstring small(100, L'#');
  EXPECT_EQ(_wfullpath(&small[0], L"deep", 100), nullptr);
  // The whole buffer must be unchanged, which rules out a partly written path too.
  EXPECT_EQ(small, std::wstring(100, L'#'));
}

TEST_F(FullPathTest, OverlongInputIsAnInternalError) {
  PAL_LogCapture log;
  const std::wstring path(1000, L'a');
  std::wstring out(2000, L'#');
  // At 1000 characters the input is refused with a logged error. One character less is still
  // looked up, so the count stays at 1.
  EXPECT_EQ(_wfullpath(&out[0], path.c_str(), 2000), nullptr);
  EXPECT_EQ(log.Count(L"Internal error"), 1u);
  EXPECT_EQ(_wfullpath(&out[0], path.substr(1).c_str(), 2000), nullptr);  // merely missing
  EXPECT_EQ(log.Count(L"Internal error"), 1u);
}
