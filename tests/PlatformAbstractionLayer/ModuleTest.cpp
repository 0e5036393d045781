/*
 * Tests loading libraries by loose names, looking up symbols, mapping a handle back to its image
 * and path, and reading resources from files or from a global name table. The library tests work
 * on copies of the LZ4 library in a temporary folder, so the files found there are exactly the
 * ones the fixture placed. Tests of the current module compare the layer's answers with what the
 * loader and /proc report. Sizes are often asked for first with a null buffer and then used for
 * the real call.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Module.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "TestSupport.h"

namespace {

std::string ExecutablePath() {
  // With a null second argument realpath allocates the result, so it must be freed here. On
  // failure it gives null, which becomes an empty path, and freeing null does nothing.
  char* real = realpath("/proc/self/exe", nullptr);
  std::string path = real ? real : "";
  free(real);
  return path;
}

// Libraries of the test's own making: copies of a system library under
// names that exercise the naming rules.
class ModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dl_info info;
    // dladdr tells which file holds the LZ4 function, so no install path has to be written down.
    // Zero means no image was found; the fatal check then keeps the test body from running.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&LZ4_versionNumber), &info), 0);
    source_ = info.dli_fname;
    Copy("libfoo.so");
    Copy("bar.so");
  }
  void Copy(const std::string& name) {
    std::filesystem::copy_file(source_, dir_.File(name), std::filesystem::copy_options::overwrite_existing);
  }
  testsupport::TempDir dir_;
  std::string source_;
};

using VersionFn = int (*)();

}  // namespace

TEST_F(ModuleTest, NamingRulesFindTheLibrary) {
  // The folder holds only libfoo.so and bar.so. So "foo" needs both prefix and suffix, "foo.so"
  // the prefix, "libfoo" the suffix, "bar" only the suffix, and "bar.so" nothing. The prefix
  // belongs to the file name, not to the front of the whole path.
  for (const char* name : {"foo", "foo.so", "libfoo", "bar", "bar.so"}) {
    void* module = PAL_LoadLibrary(ToWide(dir_.File(name)).c_str());
    ASSERT_NE(module, nullptr) << name;
    auto version = reinterpret_cast<VersionFn>(PAL_GetProcAddress(module, "LZ4_versionNumber"));
    ASSERT_NE(version, nullptr) << name;
    EXPECT_EQ(version(), LZ4_versionNumber());
    EXPECT_EQ(PAL_GetProcAddress(module, "NoSuchSymbolAnywhere"), nullptr);
    EXPECT_EQ(PAL_GetProcAddress(module, nullptr), nullptr);
    // Each load is paired with a release, and 0 means success.
    EXPECT_EQ(PAL_ReleaseLibrary(module), 0) << name;
  }
}

TEST_F(ModuleTest, WhatCannotBeLoadedGivesNull) {
  PAL_LogCapture log;
  EXPECT_EQ(PAL_LoadLibrary(nullptr), nullptr);
  // A null name is answered quietly, so it adds nothing to the failures counted below.
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(PAL_LoadLibrary(ToWide(dir_.File("nothing")).c_str()), nullptr);
  EXPECT_EQ(PAL_LoadLibrary(L"surely_no_such_library_here"), nullptr);
  // A folder with a library's name is refused before the loader sees it.
  ASSERT_EQ(mkdir(dir_.File("libdirlib.so").c_str(), 0700), 0);
  EXPECT_EQ(PAL_LoadLibrary(ToWide(dir_.File("dirlib")).c_str()), nullptr);
  testsupport::WriteFile(dir_.File("libjunk.so"), "not a library");
  EXPECT_EQ(PAL_LoadLibrary(ToWide(dir_.File("junk")).c_str()), nullptr);
  size_t failures = 0;
  // Searching backwards from position 0 can match only at the start, so this counts messages with
  // that prefix. The four are the missing path, the unknown bare name, the folder and the junk
  // file.
  for (const auto& entry : log.Entries())
    failures += entry.message.rfind(L"Error loading dylib - ", 0) == 0;
  EXPECT_EQ(failures, 4u);
  // A backslash in the name is an internal error, not an ordinary load failure, so it raises
  // instead of giving null.
  EXPECT_THROW(PAL_LoadLibrary(L"dir\\libfoo.so"), CInternalError);
  EXPECT_EQ(PAL_ReleaseLibrary(nullptr), 1);
}

TEST_F(ModuleTest, LoadedImageIsIdentified) {
  const std::string path = dir_.File("libfoo.so");
  void* module = PAL_LoadLibrary(ToWide(path).c_str());
  ASSERT_NE(module, nullptr);
  Dl_info info;
  uint32_t index = 0;
  ASSERT_TRUE(dl_info_and_imgIdx_for_handle(module, &info, &index));
  EXPECT_STREQ(info.dli_fname, path.c_str());
  Dl_info ofSymbol;
  // Looks up the image a second way, from the address of one of its symbols, to confirm the base
  // address found from the handle.
  ASSERT_NE(dladdr(PAL_GetProcAddress(module, "LZ4_versionNumber"), &ofSymbol), 0);
  EXPECT_EQ(info.dli_fbase, ofSymbol.dli_fbase);
  EXPECT_GT(index, 0u);
  EXPECT_STREQ(pathname_for_handle(module), path.c_str());

  uint32_t needed = 0;
  // A null buffer with size zero asks only for the size. The answer includes the closing NUL: a
  // path of 20 ASCII characters needs 21.
  EXPECT_EQ(PAL_GetModulePath(module, nullptr, 0, &needed), 0);
  EXPECT_EQ(needed, path.size() + 1);
  std::wstring buffer(needed, L'#');
  EXPECT_EQ(PAL_GetModulePath(module, &buffer[0], needed, &needed), 0);
  EXPECT_STREQ(buffer.c_str(), ToWide(path).c_str());
  std::wstring small(4, L'#');
  // A buffer that is too small still gives 0 and stays untouched. The return value alone does not
  // tell a caller that the path was written; the needed size has to be compared with the capacity.
  EXPECT_EQ(PAL_GetModulePath(module, &small[0], 4, &needed), 0);
  EXPECT_EQ(small, L"####");
  PAL_LogCapture log;
  // Buffer and size must agree: a buffer with size zero, or a null buffer with a size, is refused
  // with 1.
  EXPECT_EQ(PAL_GetModulePath(module, &small[0], 0, &needed), 1);
  EXPECT_EQ(log.Count(L"pBuffer and nBufferSize must either be non-NULL and non-zero respectively, or be NULL "
                      L"and zero respectively."),
            1u);
  EXPECT_EQ(PAL_GetModulePath(module, nullptr, 4, &needed), 1);
  EXPECT_EQ(PAL_ReleaseLibrary(module), 0);
}

// A value that is no loader handle is compared, never followed.
TEST_F(ModuleTest, UnknownHandleIsNoImage) {
  int notAHandle = 0;
  Dl_info info;
  uint32_t index = 0;
  EXPECT_FALSE(dl_info_and_imgIdx_for_handle(&notAHandle, &info, &index));
  EXPECT_EQ(pathname_for_handle(&notAHandle), nullptr);
  EXPECT_EQ(pathname_for_handle(nullptr), nullptr);
  uint32_t needed = 0;
  EXPECT_EQ(PAL_GetModulePath(&notAHandle, nullptr, 0, &needed), 1);
}

TEST(CurrentModule, IsTheImageHoldingThisCode) {
  void* module = PAL_GetCurrentModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(PAL_GetCurrentModule(), module);
  EXPECT_EQ(GetModuleHandle(nullptr), module);
  // A name other than null gives no handle.
  EXPECT_EQ(GetModuleHandle(L"other"), nullptr);
  // The tests link the layer into the executable itself.
  void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_EQ(module, self);
  dlclose(self);
  const std::string exe = ExecutablePath();
  // The folder comes without a trailing slash: "/a/b/tests" gives "/a/b".
  EXPECT_EQ(DirOfCurrentModule(), ToWide(exe.substr(0, exe.rfind('/'))));
  uint32_t needed = 0;
  EXPECT_EQ(PAL_GetModulePath(module, nullptr, 0, &needed), 0);
  EXPECT_EQ(needed, exe.size() + 1);
}

TEST(CurrentModule, ExecutableFileName) {
  const std::wstring exe = ToWide(ExecutablePath());
  std::wstring buffer(exe.size() + 1, L'#');
  EXPECT_EQ(GetModuleFileNameW(nullptr, &buffer[0], static_cast<uint32_t>(buffer.size())), 1);
  EXPECT_STREQ(buffer.c_str(), exe.c_str());
  // One element less than before: the text itself would fit, but not its closing NUL, and that
  // raises an error.
  EXPECT_THROW(GetModuleFileNameW(nullptr, &buffer[0], static_cast<uint32_t>(exe.size())), CInternalError);
}

TEST(Resources, FromFiles) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("ten.bin"), "0123456789");
  const std::wstring path = ToWide(dir.File("ten.bin"));
  void* module = PAL_GetCurrentModule();
  char buffer[16] = {};
  uint32_t size = 0;
  // Four bytes cannot take ten, so the result is 5, the size reports the full 10, and the buffer
  // stays zeroed.
  EXPECT_EQ(PAL_GetResource(module, path.c_str(), buffer, 4, &size), 5);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(buffer[0], 0);
  size = 0;
  EXPECT_EQ(PAL_GetResource(module, path.c_str(), nullptr, 0, &size), 0);
  EXPECT_EQ(size, 10u);
  // Resources are raw bytes without a closing NUL, so a capacity equal to the size is enough.
  EXPECT_EQ(PAL_GetResource(module, path.c_str(), buffer, 10, &size), 0);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");

  EXPECT_EQ(PAL_GetResource(module, ToWide(dir.File("missing")).c_str(), buffer, 16, &size), 2);
  EXPECT_EQ(PAL_GetResource(module, ToWide(dir.Path()).c_str(), buffer, 16, &size), 2);
  // Opening a fifo for reading normally waits for a writer, and there is none here. The call must
  // answer 2, as for a missing file or a folder, and not hang.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(PAL_GetResource(module, ToWide(dir.File("fifo")).c_str(), buffer, 16, &size), 2);
  EXPECT_THROW(PAL_GetResource(module, L"a\\b", buffer, 16, &size), CInternalError);
  EXPECT_EQ(PAL_GetResource(nullptr, path.c_str(), buffer, 16, &size), 1);
  EXPECT_EQ(PAL_GetResource(module, nullptr, buffer, 16, &size), 1);
  EXPECT_EQ(PAL_GetResource(module, path.c_str(), buffer, 16, nullptr), 1);
}

TEST(Resources, ByNameFromTheTable) {
  void* module = PAL_GetCurrentModule();
  // The count starts at 99 so that the zero expected below must have been written by the call.
  // This first half needs the global table to be still unset.
  uint32_t size = 0, count = 99;
  PAL_LogCapture log;
  EXPECT_EQ(PAL_GetResource(module, L"icon", nullptr, 0, &size), 2);
  EXPECT_EQ(log.Count(L"Internal error! Please initalize g_nNumOfResources, wProperty and id!!!"), 1u);
  EXPECT_EQ(PAL_GetResourceNameList(nullptr, 0, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(PAL_GetResourceNameList(nullptr, 0, nullptr), 1);

  const wchar_t* names[] = {L"icon", L"splash"};
  const uint32_t ids[] = {7, 8};
  g_nox_nNumOfResources = 2;
  nox_wProperty = names;
  nox_id = ids;
  wchar_t* list[2] = {};
  // Room for one of two names gives 5, with the count reporting the 2 that are needed.
  EXPECT_EQ(PAL_GetResourceNameList(list, 1, &count), 5);
  EXPECT_EQ(count, 2u);
  ASSERT_EQ(PAL_GetResourceNameList(list, 2, &count), 0);
  EXPECT_STREQ(list[0], L"icon");
  EXPECT_STREQ(list[1], L"splash");
  // The list holds copies made with new[], not the table's own pointers, so the caller must delete
  // them.
  EXPECT_NE(list[0], names[0]);
  delete[] list[0];
  delete[] list[1];
  // The executable carries no resource sections.
  EXPECT_EQ(PAL_GetResource(module, L"icon", nullptr, 0, &size), 2);
  EXPECT_EQ(PAL_GetResource(module, L"other", nullptr, 0, &size), 2);
  int notAHandle = 0;
  EXPECT_EQ(PAL_GetResource(&notAHandle, L"splash", nullptr, 0, &size), 1);
  // The table points at arrays local to this test, so it is cleared before they go out of scope.
  g_nox_nNumOfResources = 0;
  nox_wProperty = nullptr;
  nox_id = nullptr;
}
