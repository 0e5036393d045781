// Codec libraries in the "plugin" folder beside the module. Only this test
// changes that folder; the copies it puts there speak LZ4 as well, so tests
// running meanwhile in other processes still see a correct "LZ4".
#include <gtest/gtest.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "PlatformAbstractionLayer/PAL_Module.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "PlatformAbstractionLayer/PAL_codec.h"
#include "tests/support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

std::string PluginFolder() { return Utf16ToUtf8(DirOfCurrentModule()) + "/plugin"; }

// Copies a built test library into the plugin folder. The copy is renamed
// into place, so a process that has the old file mapped keeps its own.
void Install(const std::string& library, const std::string& name) {
  const std::string bytes = testsupport::ReadFile(std::string(ZYL_TEST_CODEC_LIBRARIES) + "/" + library);
  ASSERT_FALSE(bytes.empty()) << library;
  const std::string staging = PluginFolder() + "/.staging-" + std::to_string(getpid());
  testsupport::WriteFile(staging, bytes);
  ASSERT_EQ(0, std::rename(staging.c_str(), (PluginFolder() + "/" + name).c_str()));
}

int32_t LibraryBoundExtra() {
  int32_t bound = 0;
  EXPECT_EQ(0, PAL_GetEncodeBound(L"LZ4", 1000, &bound));
  return bound - LZ4_compressBound(1000);
}

bool Supported(const wchar_t* name) {
  bool supported = false;
  EXPECT_EQ(0, PAL_IsSupportedDataCodec(name, &supported));
  return supported;
}

class CodecPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::remove_all(PluginFolder());
    ASSERT_EQ(0, PAL_ReleaseDataCodec());
  }
  void TearDown() override {
    EXPECT_EQ(0, PAL_ReleaseDataCodec());
    fs::remove_all(PluginFolder());
  }
};
}  // namespace

TEST_F(CodecPluginTest, LibrariesInThePluginFolderAreRegistered) {
  // No folder: only the built-in codec.
  {
    PAL_LogCapture log;
    EXPECT_EQ(0, LibraryBoundExtra());
    EXPECT_EQ(1u, log.Count(L"Add data built-in LZ4 codec", 295));
  }
  EXPECT_FALSE(Supported(L"NOCODEC"));

  // A codec library named for LZ4 replaces the built-in codec; a library
  // without a codec name, one missing an entry point and a folder that looks
  // like a library are passed over.
  ASSERT_TRUE(fs::create_directory(PluginFolder()));
  Install("zyl_test_codec_full1.so", "lz4datacodec.so");
  Install("zyl_test_codec_full1.so", "readme.so");
  Install("zyl_test_codec_partial.so", "nocodecdll.so");
  Install("zyl_test_codec_full2.so", "squeeze.so.txt");
  ASSERT_TRUE(fs::create_directory(PluginFolder() + "/folderdatacodec.so"));
  ASSERT_EQ(0, PAL_ReleaseDataCodec());
  {
    PAL_LogCapture log;
    EXPECT_TRUE(Supported(L"LZ4"));
    EXPECT_EQ(1u, log.Count(L"Add data codec: LZ4", 254));
    EXPECT_EQ(1u, log.Count(L"readme.so is not DataCodec.", 334));
    EXPECT_EQ(1u, log.Count(L"nocodecdll.so is not DataCodec.", 334));
    EXPECT_EQ(0u, log.Count(L"Add data built-in LZ4 codec"));
    EXPECT_EQ(3u, log.Entries().size());
  }
  EXPECT_EQ(1, LibraryBoundExtra());
  EXPECT_FALSE(Supported(L"NOCODEC"));
  EXPECT_FALSE(Supported(L"README"));
  EXPECT_FALSE(Supported(L"FOLDER"));

  // What the library encodes, liblz4 decodes, and the reverse.
  std::vector<char> data(5000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i % 7);
  std::vector<char> encoded(LZ4_compressBound(5000) + 1);
  int32_t written = 0;
  ASSERT_EQ(0, PAL_Encode(L"LZ4", data.data(), 5000, encoded.data(), int32_t(encoded.size()), &written));
  std::vector<char> decoded(5000);
  ASSERT_EQ(5000, LZ4_decompress_safe(encoded.data(), decoded.data(), written, 5000));
  EXPECT_EQ(data, decoded);
  EXPECT_EQ(0, PAL_Decode(L"LZ4", encoded.data(), written, decoded.data(), 5000, &written));
  EXPECT_EQ(5000, written);

  // Releasing while other threads encode waits for their calls, so no call
  // runs in a library that is being unloaded.
  std::atomic<bool> failed{false};
  std::vector<std::thread> coders;
  for (int t = 0; t < 4; ++t) {
    coders.emplace_back([&] {
      std::vector<char> out(encoded.size());
      for (int i = 0; i < 200; ++i) {
        int32_t n = 0;
        if (PAL_Encode(L"LZ4", data.data(), 5000, out.data(), int32_t(out.size()), &n) != 0)
          failed = true;
      }
    });
  }
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(0, PAL_ReleaseDataCodec());
  for (std::thread& t : coders)
    t.join();
  EXPECT_FALSE(failed);

  // Two libraries of one codec name: the one listed later wins.
  Install("zyl_test_codec_full2.so", "lz4dll.so");
  ASSERT_EQ(0, PAL_ReleaseDataCodec());
  EXPECT_EQ(2, LibraryBoundExtra());
  Install("zyl_test_codec_full1.so", "packerPlugin_ForHDF5.so");
  ASSERT_EQ(0, PAL_ReleaseDataCodec());
  EXPECT_TRUE(Supported(L"PACKER"));
  EXPECT_FALSE(Supported(L"packer"));
  int32_t bound = 0;
  EXPECT_EQ(0, PAL_GetEncodeBound(L"PACKER", 1000, &bound));
  EXPECT_EQ(LZ4_compressBound(1000) + 1, bound);

  // The folder gone, a release brings the built-in codec back.
  fs::remove_all(PluginFolder());
  ASSERT_EQ(0, PAL_ReleaseDataCodec());
  EXPECT_EQ(0, LibraryBoundExtra());
  EXPECT_FALSE(Supported(L"PACKER"));
}

TEST(CodecSearchTest, ListsOnlyLibraryFilesOfAFolder) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("b.so"), "x");
  testsupport::WriteFile(dir.File("a.so"), "x");
  testsupport::WriteFile(dir.File("c.txt"), "x");
  ASSERT_EQ(0, mkdir(dir.File("d.so").c_str(), 0700));
  const std::list<std::wstring> names = GetDlls(Utf8ToUtf16(dir.Path()));
  EXPECT_EQ((std::list<std::wstring>{L"a.so", L"b.so"}), names);
  EXPECT_TRUE(GetDlls(Utf8ToUtf16(dir.File("missing"))).empty());

  std::list<std::wstring> all{L"kept"};
  GetFileList(Utf8ToUtf16(dir.Path()), L"", all);
  EXPECT_EQ((std::list<std::wstring>{L"kept", L"a.so", L"b.so", L"c.txt"}), all);
}
