/*
 * Runs the directory-search, temp-folder and folder calls against real entries on disk and checks
 * their results, their errno and what is left on disk. Most tests build a scratch folder through
 * testsupport::TempDir, pass its paths in as wide text, and look at the outcome with plain POSIX
 * calls such as lstat and stat. The search tests share a fixture and mostly go through Search,
 * which runs one whole find sequence and returns names with attributes. The current folder and the
 * umask belong to the whole process, so tests that change them put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_Dir.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ScopedHome.h"
#include "TestSupport.h"

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone. Every lstat
// failure reads as absent, not just a missing entry.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Every name a search hands out, with its attributes.
std::vector<std::pair<std::wstring, uint32_t>> Search(const std::string& pattern) {
  std::vector<std::pair<std::wstring, uint32_t>> found;
  WIN32_FIND_DATA data;
  HANDLE handle = FindFirstFile(ToWide(pattern).c_str(), &data);
  // A pattern without matches and a folder that cannot be searched both come back as an empty
  // list. Tests that care about the handle itself call FindFirstFile directly.
  if (handle == INVALID_HANDLE_VALUE)
    return found;
  // FindFirstFile has already filled data with the first match, so it is stored before
  // FindNextFile overwrites the record.
  do {
    found.emplace_back(data.cFileName, data.dwFileAttributes);
  } while (FindNextFile(handle, &data));
  // This has to be EXPECT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns one.
  EXPECT_EQ(FindClose(handle), 1);
  return found;
}

using Found = std::vector<std::pair<std::wstring, uint32_t>>;

}  // namespace

// The entries are chosen so that "*.dll" matches two files and a folder. That makes the attribute
// column matter as well as the name.
class FindFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // b.dll is made before a.dll, so a listing in creation order would not pass for one in name
    // order.
    for (const char* name : {"b.dll", "a.dll", "c.txt"})
      testsupport::WriteFile(dir_.File(name), "x");
    ASSERT_EQ(mkdir(dir_.File("sub.dll").c_str(), 0700), 0);
  }
  testsupport::TempDir dir_;
};

TEST_F(FindFileTest, MatchesInNameOrderWithAttributes) {
  // The expected attribute is 128 for a file and 16 for a folder.
  EXPECT_EQ(Search(dir_.Path() + "/*.dll"), (Found{{L"a.dll", 128}, {L"b.dll", 128}, {L"sub.dll", 16}}));
  EXPECT_EQ(Search(dir_.Path() + "/c.t?t"), (Found{{L"c.txt", 128}}));
  EXPECT_EQ(Search(dir_.Path() + "/*.so"), Found{});
}

TEST_F(FindFileTest, StarAlsoListsDotEntries) {
  const Found all = Search(dir_.Path() + "/*");
  // Four entries from SetUp plus "." and ".." make six. The ASSERT also guards the indexing below,
  // which would read past the end of a shorter list.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0], (std::pair<std::wstring, uint32_t>{L".", 16}));
  EXPECT_EQ(all[1], (std::pair<std::wstring, uint32_t>{L"..", 16}));
}

TEST_F(FindFileTest, FirstRecordCarriesThePattern) {
  WIN32_FIND_DATA data;
  const std::string pattern = dir_.Path() + "/*.txt";
  HANDLE handle = FindFirstFile(ToWide(pattern).c_str(), &data);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The record keeps the entire pattern, folder included, as narrow text. c.txt is the sole match,
  // so the next step already reports the end with 0.
  EXPECT_STREQ(data.cSearchPattern, pattern.c_str());
  EXPECT_EQ(FindNextFile(handle, &data), 0);
  EXPECT_EQ(FindClose(handle), 1);
}

TEST_F(FindFileTest, MissingFolderOrNoSlashFails) {
  WIN32_FIND_DATA data;
  EXPECT_EQ(FindFirstFile(ToWide(dir_.Path() + "/nothere/*").c_str(), &data), INVALID_HANDLE_VALUE);
  // Here the folder part names a regular file, which fails just as a missing folder does.
  EXPECT_EQ(FindFirstFile(ToWide(dir_.File("c.txt") + "/*").c_str(), &data), INVALID_HANDLE_VALUE);
  // Without a slash the whole text is the folder, and no name can match.
  char cwd[4096];
  // The old folder is saved because chdir affects the whole process. The check in between is an
  // EXPECT, so its failure does not skip the way back.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  EXPECT_EQ(FindFirstFile(L".", &data), INVALID_HANDLE_VALUE);
  ASSERT_EQ(chdir(cwd), 0);
}

// The folder is a path, not a pattern: brackets in it name themselves.
TEST_F(FindFileTest, BracketsInTheFolderAreLiteral) {
  const std::string folder = dir_.File("x[1]");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  testsupport::WriteFile(folder + "/p.dll", "x");
  EXPECT_EQ(Search(folder + "/*.dll"), (Found{{L"p.dll", 128}}));
}

// Opening an entry would block on a FIFO; a search never opens one.
TEST_F(FindFileTest, FifoEntryDoesNotBlock) {
  ASSERT_EQ(mkfifo(dir_.File("a.fifo").c_str(), 0600), 0);
  EXPECT_EQ(Search(dir_.Path() + "/*.fifo"), (Found{{L"a.fifo", 128}}));
}

// Each search judges its entries in its own folder, whatever was searched
// since.
TEST_F(FindFileTest, InterleavedSearchesKeepTheirOwnFolder) {
  // Both folders hold the names a.dll and b.dll, but here they are folders and in dir_ they are
  // files. The attribute therefore shows which folder an entry was judged in.
  testsupport::TempDir other;
  ASSERT_EQ(mkdir(other.File("a.dll").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(other.File("b.dll").c_str(), 0700), 0);
  WIN32_FIND_DATA first, second;
  HANDLE h1 = FindFirstFile(ToWide(dir_.Path() + "/*.dll").c_str(), &first);
  HANDLE h2 = FindFirstFile(ToWide(other.Path() + "/*.dll").c_str(), &second);
  ASSERT_NE(h1, INVALID_HANDLE_VALUE);
  ASSERT_NE(h2, INVALID_HANDLE_VALUE);
  EXPECT_NE(h1, h2);
  // The first search moves on after the second was opened. If it used the newer folder, b.dll
  // would come out as 16 instead of 128.
  ASSERT_EQ(FindNextFile(h1, &first), 1);
  EXPECT_STREQ(first.cFileName, L"b.dll");
  EXPECT_EQ(first.dwFileAttributes, 128u);
  ASSERT_EQ(FindNextFile(h2, &second), 1);
  EXPECT_EQ(second.dwFileAttributes, 16u);
  EXPECT_EQ(FindClose(h2), 1);
  EXPECT_EQ(FindClose(h1), 1);
}

TEST_F(FindFileTest, UnknownAndClosedHandles) {
  PAL_LogCapture log;
  WIN32_FIND_DATA data;
  EXPECT_EQ(FindClose(INVALID_HANDLE_VALUE), 0);
  // Closing INVALID_HANDLE_VALUE fails without a log entry, while closing a stale handle, as
  // below, fails and logs once.
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(FindNextFile(INVALID_HANDLE_VALUE, &data), 0);
  HANDLE handle = FindFirstFile(ToWide(dir_.Path() + "/*.dll").c_str(), &data);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FindClose(handle), 1);
  EXPECT_EQ(FindClose(handle), 0);
  EXPECT_EQ(log.Count(L"Error \u2013 invalid handle specified!!!"), 1u);
  EXPECT_EQ(FindNextFile(handle, &data), 0);
  // A closed handle is never handed out again, so it cannot reach a new
  // search.
  HANDLE next = FindFirstFile(ToWide(dir_.Path() + "/*.dll").c_str(), &data);
  EXPECT_NE(next, handle);
  EXPECT_EQ(FindClose(next), 1);
}

TEST_F(FindFileTest, ParallelSearchesSeeTheirOwnEntries) {
  std::vector<std::thread> threads;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Even threads look for the one .txt file and odd threads for the three .dll entries, so a
      // mix-up between searches gives a wrong size and a count below 50. Each thread writes just
      // its own element, and the totals are read after the joins.
      for (int i = 0; i < 50; ++i)
        good[t] += Search(dir_.Path() + (t % 2 ? "/*.dll" : "/*.txt")).size() == (t % 2 ? 3u : 1u);
    });
  for (auto& thread : threads)
    thread.join();
  for (int count : good)
    EXPECT_EQ(count, 50);
}

TEST(TempFolder, IsPrivateToTheUser) {
  wchar_t buffer[1000];
  // Success is reported as 1, not as the length of the path.
  ASSERT_EQ(GetTempPath(1000, buffer), 1);
  const std::string folder = Utf16ToUtf8(buffer);
  EXPECT_EQ(folder, "/var/tmp/.temp-" + std::to_string(geteuid()));
  struct stat st;
  // With lstat a symbolic link in this place would fail the S_ISDIR check instead of being
  // followed to a folder.
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  // The capacity must include the terminator: a buffer of exactly the path's length is refused,
  // and one element more is enough.
  const uint32_t length = static_cast<uint32_t>(wcslen(buffer));
  EXPECT_EQ(GetTempPath(length, buffer), 0);
  EXPECT_EQ(GetTempPath(length + 1, buffer), 1);
}

TEST(TempFolder, EnsurePrivateFolderChecksWhatIsThere) {
  testsupport::TempDir dir;
  const std::string fresh = dir.File("fresh");
  // A mask of 0777 strips all permission bits from a newly made folder, so a plain mkdir with 0700
  // would leave mode 0. It is restored at once because it applies to the whole process.
  const mode_t oldMask = umask(0777);
  EXPECT_TRUE(EnsurePrivateFolder(fresh));  // the mask does not lock the owner out
  umask(oldMask);
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(EnsurePrivateFolder(fresh));  // already made: not an error

  // An existing folder of the same owner that is open to others is accepted, but its mode is
  // tightened to 0700 on the way.
  ASSERT_EQ(chmod(fresh.c_str(), 0777), 0);
  EXPECT_TRUE(EnsurePrivateFolder(fresh));
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  testsupport::WriteFile(dir.File("file"), "x");
  EXPECT_FALSE(EnsurePrivateFolder(dir.File("file")));
  // The link leads to a folder that was accepted just above, so the refusal is due to the link
  // itself.
  ASSERT_EQ(symlink(fresh.c_str(), dir.File("link").c_str()), 0);
  EXPECT_FALSE(EnsurePrivateFolder(dir.File("link")));
  // Giving a folder to another user takes root rights, so the check for a foreign owner runs just
  // for root.
  if (geteuid() == 0) {
    const std::string foreign = dir.File("foreign");
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(EnsurePrivateFolder(foreign));
  }
}

TEST(TempFolder, RacingCreatorsAllSucceed) {
  testsupport::TempDir dir;
  const std::string folder = dir.File("race");
  std::vector<std::thread> threads;
  // Elements of type int are separate objects that threads may write at the same time. A
  // std::vector<bool> may pack neighbours into one word, and the writes would race.
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { ok[t] = EnsurePrivateFolder(folder); });
  for (auto& thread : threads)
    thread.join();
  // Threads that lose the race find the folder already there and must still report success.
  for (int result : ok)
    EXPECT_EQ(result, 1);
}

TEST(TempFolder, TempFilePathsAreUuidsInTheFolder) {
  wchar_t folder[1000];
  ASSERT_EQ(GetTempPath(1000, folder), 1);
  std::wstring a, b;
  ASSERT_EQ(GetTempFilePath(a), 0);
  ASSERT_EQ(GetTempFilePath(b), 0);
  EXPECT_NE(a, b);
  // The form is that of a random UUID in capitals: the 4 opening the third group is the version,
  // and 8, 9, A or B opening the fourth is the variant.
  const std::wregex form(std::wstring(folder) +
                         L"/[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(a, form)) << Utf16ToUtf8(a);
  EXPECT_TRUE(std::regex_match(b, form)) << Utf16ToUtf8(b);
  // The call just makes up a path; creating the file is left to the caller.
  EXPECT_FALSE(Exists(Utf16ToUtf8(a)));
}

TEST(TempFolder, TempFileNameCreatesAnEmptyPrivateFile) {
  testsupport::TempDir dir;
  wchar_t out[1000];
  ASSERT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 0, out), 1);
  const std::string name = Utf16ToUtf8(out);
  // After the folder come a slash (1), the prefix "ab" (2), six generated characters and ".tmp"
  // (4).
  ASSERT_EQ(name.size(), dir.Path().size() + 1 + 2 + 6 + 4);
  EXPECT_EQ(name.compare(0, dir.Path().size() + 3, dir.Path() + "/ab"), 0);
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  wchar_t second[1000];
  // The same arguments again must lead to a different file.
  ASSERT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 0, second), 1);
  EXPECT_STRNE(out, second);
}

TEST(TempFolder, TempFileNameRefusals) {
  testsupport::TempDir dir;
  wchar_t out[1000];
  // A nonzero third number is refused; the calls that succeed in these tests pass 0.
  EXPECT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 5, out), 0);
  EXPECT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 0, nullptr), 0);
  EXPECT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), std::wstring(1000, L'p').c_str(), 0, out), 0);
  EXPECT_EQ(GetTempFileName(ToWide(dir.File("missing")).c_str(), L"ab", 0, out), 0);
  EXPECT_EQ(GetTempFileName(nullptr, L"ab", 0, out), 0);
  EXPECT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), nullptr, 0, out), 0);
  EXPECT_EQ(Search(dir.Path() + "/*.tmp"), Found{});  // nothing was left behind
}

TEST(TempFolder, RefusalsLogAndHonourTheHaltSwitch) {
  testsupport::TempDir dir;
  ScopedHome home;
  PAL_LogCapture log;
  wchar_t out[1000];
  // Without the marker a refusal is logged and returned as 0. Once MarkerAsFile has run, the same
  // call throws CInternalError instead.
  EXPECT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 5, out), 0);
  EXPECT_EQ(log.Count(L"Internal error"), 1u);
  home.MarkerAsFile();
  EXPECT_THROW(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 5, out), CInternalError);
  // Three elements cannot hold the temp path, so this is the short-buffer refusal, raised as an
  // exception while the marker is there.
  EXPECT_THROW(GetTempPath(3, out), CInternalError);
  home.RemoveMarker();
  EXPECT_EQ(GetTempFileName(ToWide(dir.Path()).c_str(), L"ab", 0, out), 1);  // the lock was given back
}

TEST(Folders, CreateMkdirAndSetCurrent) {
  testsupport::TempDir dir;
  const std::wstring a = ToWide(dir.File("a"));
  EXPECT_EQ(CreateDirectory(a.c_str(), nullptr), 1);
  struct stat st;
  ASSERT_EQ(stat(dir.File("a").c_str(), &st), 0);
  // Just the group and other bits are checked; none of them may be set.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  EXPECT_EQ(CreateDirectory(a.c_str(), nullptr), 0);
  errno = 0;
  EXPECT_EQ(_wmkdir(a.c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(_wmkdir(ToWide(dir.File("b")).c_str()), 0);

  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // A failed change must leave the process in the folder it was in, which the two getcwd results
  // confirm.
  EXPECT_EQ(SetCurrentDirectory(ToWide(dir.File("missing")).c_str()), 0);
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  EXPECT_EQ(SetCurrentDirectory(a.c_str()), 1);
  // Goes back to the starting folder, since later tests in this process share it.
  EXPECT_EQ(SetCurrentDirectory(Utf8ToUtf16(before).c_str()), 1);
}

TEST(Folders, DeleteGoesOneLevelDeep) {
  testsupport::TempDir dir;
  const std::string top = dir.File("top");
  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  testsupport::WriteFile(top + "/f1", "1");
  testsupport::WriteFile(top + "/f2", "2");
  ASSERT_EQ(mkdir((top + "/empty").c_str(), 0700), 0);
  // Plain files and an empty subfolder are removed together with the folder itself.
  EXPECT_EQ(delete_dir_recursive(ToWide(top).c_str()), 0);
  EXPECT_FALSE(Exists(top));

  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((top + "/full").c_str(), 0700), 0);
  testsupport::WriteFile(top + "/full/x", "x");
  testsupport::WriteFile(top + "/f", "x");
  // A subfolder with content stops the removal, but the failure is partial: full/x stays, while
  // the file f directly inside top is gone.
  EXPECT_EQ(DeleteDirectoryWithFiles(ToWide(top).c_str()), -1);
  EXPECT_TRUE(Exists(top + "/full/x"));
  EXPECT_FALSE(Exists(top + "/f"));

  testsupport::WriteFile(dir.File("plain"), "x");
  // A path that names a plain file is deleted too. The second call finds nothing there and returns
  // -1.
  EXPECT_EQ(delete_dir_recursive(ToWide(dir.File("plain")).c_str()), 0);
  EXPECT_FALSE(Exists(dir.File("plain")));
  EXPECT_EQ(delete_dir_recursive(ToWide(dir.File("plain")).c_str()), -1);
}

// A link inside the folder goes as a link; what it points at stays.
TEST(Folders, DeleteDoesNotFollowLinks) {
  testsupport::TempDir dir;
  const std::string top = dir.File("top"), kept = dir.File("kept");
  ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
  testsupport::WriteFile(kept + "/precious", "x");
  ASSERT_EQ(symlink(kept.c_str(), (top + "/link").c_str()), 0);
  SHFILEOPSTRUCTW request{FO_DELETE, nullptr};
  const std::wstring wideTop = ToWide(top);
  // The request holds just a pointer, so wideTop has to outlive the call.
  request.pFrom = wideTop.c_str();
  EXPECT_EQ(SHFileOperationW(&request), 0);
  EXPECT_FALSE(Exists(top));
  EXPECT_TRUE(Exists(kept + "/precious"));
  // This operation code is not reported through the return value: the call throws.
  request.wFunc = 1;
  EXPECT_THROW(SHFileOperationW(&request), CInternalError);
}
