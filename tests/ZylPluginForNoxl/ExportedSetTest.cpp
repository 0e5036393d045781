// What the shared library shows a host: exactly its interface, with a
// SONAME, the records in the platform's natural layout.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

#include "PluginHost.h"
#include "ResultCodes.h"

namespace {
// Inspects the built plug-in libraries from outside, with the symbol and ELF tools run as child
// processes, and compares their exported names with fixed lists. RunCommand collects a tool's
// output, ExportedNames turns a symbol listing into a set of plain names, and the tests compare
// that set in both directions. Another test scans the headers for export marks, so that the lists,
// the sources and the library keep to each other. The rest loads the shipped library for a few
// calls without a document and fixes the record sizes at compile time.
std::string RunCommand(const std::string& command) {
  std::string output;
  // The pipe is closed on each way out through pclose. If the command cannot be started the result
  // is empty text, which then fails the comparisons in the tests.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe)
    return output;
  char buffer[4096];
  // fread returns 0 at the end of the output or on an error, and both end the loop.
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get()))
    output.append(buffer, n);
  return output;
}

// The defined dynamic symbols, C++ names reduced to their base name.
std::set<std::string> ExportedNames(const char* library) {
  std::set<std::string> names;
  // Only symbols the library defines itself are listed, so what it imports from other libraries
  // does not enter the set.
  const std::string listing = RunCommand(std::string(ZYL_NM) + " -D --defined-only " + library);
  size_t from = 0;
  while (from < listing.size()) {
    size_t end = listing.find('\n', from);
    // Covers a last line without a line break. Without this, the npos end would wrap to 0 in the
    // step below and the loop would start again from the top.
    if (end == std::string::npos)
      end = listing.size();
    const std::string line = listing.substr(from, end - from);
    from = end + 1;
    // The name is the last column, so everything after the last blank is taken. Lines without a
    // blank hold no symbol entry and are skipped.
    const size_t blank = line.rfind(' ');
    if (blank == std::string::npos)
      continue;
    std::string name = line.substr(blank + 1);
    int status = 0;
    // Names with C linkage are not mangled, so the call fails with a non-zero status and the name
    // stays as listed. On success the text comes from malloc, hence the free below, which also
    // accepts null.
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
      name = demangled;
      // Cuts the parameter list and any ABI tag: "f[abi:cxx11](int)" becomes "f". Overloads thus
      // fall together into one entry. A variable has neither bracket and keeps its whole name.
      name = name.substr(0, name.find_first_of("(["));
    }
    std::free(demangled);
    names.insert(name);
  }
  return names;
}

// The calls a host looks up by name. A new call has to be added here, because the set is compared
// for equality with both the shipped and the test library.
const std::set<std::string> kInterface = {"_AC_CanAccess",
                                          "_AC_Open",
                                          "_AC_Close",
                                          "_AC_Connect",
                                          "_AC_Disconnect",
                                          "_AC_GetFileVersion",
                                          "_AC_GetNumOfGroups",
                                          "_AC_GetGroup",
                                          "_AC_ReleaseGroup",
                                          "_AC_GetNumOfLevels",
                                          "_AC_GetLevelImageSize",
                                          "_AC_GetNumOfArea",
                                          "_AC_GetArea",
                                          "_AC_GetAreaPosition",
                                          "_AC_ReleaseArea",
                                          "_AC_GetImage",
                                          "_AC_GetNextImage",
                                          "_AC_GetImageBody",
                                          "_AC_GetImageSize",
                                          "_AC_GetImageAxis",
                                          "_AC_GetImageChannelId",
                                          "_AC_ReleaseImage",
                                          "_AC_GetAreaProperty",
                                          "_AC_GetFrameProperty",
                                          "_AC_GetPropertyValue",
                                          "_AC_GetPropertyKeyList",
                                          "_AC_ReleaseProperty",
                                          "_AC_GetSupportedCustomData",
                                          "_AC_GetCustomData",
                                          "_AC_GetThumbnailData",
                                          "_AC_GetLUT",
                                          "_AC_GetAxisName"};

// The process-wide switches, texts and hooks the sources mark as exported.
const std::set<std::string> kProcessWide = {"EnablePrintfOntoScreen",
                                            "Log4CxxIsLoggingToStdout",
                                            "IsCommonUtilV2",
                                            "TicksPerMillisecond",
                                            "ErrMsg",
                                            "g_LocaleMutex",
                                            "PAL_PutLogInfo",
                                            "PAL_PutLogError",
                                            "PAL_GetPrivateProfileSectionNames",
                                            "PAL_GetPrivateProfileSection",
                                            "PAL_GetPrivateProfileString",
                                            "PAL_GetPrivateProfileInt",
                                            "PAL_GetEncodeBound",
                                            "PAL_Encode",
                                            "PAL_Decode",
                                            "PAL_IsSupportedDataCodec",
                                            "PAL_ReleaseDataCodec",
                                            "GetDataCodecApi",
                                            "SearchDataCodec",
                                            "LoadDefaultLZ4DataCodec",
                                            "GetDlls",
                                            "GetFileList",
                                            "GetDataCodecName",
                                            "LoadDataCodec",
                                            "g_nox_nNumOfResources",
                                            "nox_wProperty",
                                            "nox_id",
                                            "CMN_BYTEORDER",
                                            "CMN_GetSystemByteOrder",
                                            "CMN_sizeof",
                                            "CMN_GetBinData",
                                            "get_text_file_encoding",
                                            "ReadUtf16EncodedFile",
                                            "TrimWhiteSpace"};
}  // namespace

TEST(ExportedSet, IsExactlyTheInterfaceAndTheProcessWideSymbols) {
  std::set<std::string> expected = kInterface;
  expected.insert(kProcessWide.begin(), kProcessWide.end());
  // Equality catches both directions: a name that went missing and a helper that leaked out.
  EXPECT_EQ(ExportedNames(ZYL_SHIPPED_PLUGIN), expected);
}

// Every name the sources mark for export is in the expected set, so a newly
// marked symbol cannot be hidden by the version script unnoticed.
TEST(ExportedSet, CoversEverySymbolTheSourcesMarkForExport) {
  // Takes the word just before the first semicolon or opening bracket after the mark. In
  // "ZYL_EXPORT_C int CMN_sizeof(" the word "int" is followed by another word, so the match moves
  // on and captures CMN_sizeof.
  const std::regex marked(R"(ZYL_EXPORT(?:_C)?\s+[^;(]*?\b(\w+)\s*[;(\[])");
  std::set<std::string> found;
  for (const char* folder : {"CommonUtil", "PlatformAbstractionLayer", "CommonDefinitions", "UtilityProjects",
                             "CommonImageAccess", "ZylLoader", "ZylPluginForNoxl"}) {
    const std::filesystem::path root = std::filesystem::path(ZYL_SOURCE_DIR) / folder;
    // Walking a folder that does not exist would throw, so absent ones are passed over.
    if (!std::filesystem::exists(root))
      continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".h")
        continue;
      std::ifstream in(entry.path());
      // The lines are joined into one text so that a declaration spread over several lines still
      // matches. Lines with #define are left out, or the definition of the mark itself could be
      // taken for a declaration.
      std::string source;
      for (std::string line; std::getline(in, line);)
        if (line.find("#define") == std::string::npos)
          source += line + "\n";
      for (std::sregex_iterator it(source.begin(), source.end(), marked), end; it != end; ++it)
        found.insert((*it)[1]);
    }
  }
  // With a wrong source folder or a pattern that matches nothing, the loop below would have
  // nothing to check and the test would pass without testing.
  EXPECT_FALSE(found.empty());
  for (const std::string& name : found)
    EXPECT_EQ(kProcessWide.count(name), 1u) << name << " is marked for export but not in the exported set";
}

TEST(ExportedSet, TheTestSeamIsOnlyInTheTestBuild) {
  std::set<std::string> expected = kInterface;
  expected.insert(kProcessWide.begin(), kProcessWide.end());
  // These names must be present in the test library and absent from the shipped one. A new seam
  // function has to be added here or the comparison below fails.
  for (const char* seam : {"ZylTestSeam_SetLogObserver", "ZylTestSeam_LastStrictMode",
                           "ZylTestSeam_MaxConcurrentThumbnailCalls", "ZylTestSeam_ResetConcurrency"}) {
    expected.insert(seam);
    EXPECT_EQ(ShippedPlugin().Symbol(seam), nullptr) << seam;
  }
  EXPECT_EQ(ExportedNames(ZYL_FAKE_PLUGIN), expected);
  // The document factory is internal to the plug-in, and the test build supplies its own.
  EXPECT_EQ(ShippedPlugin().Symbol("NewImgDoc"), nullptr);
}

TEST(ExportedSet, TheLibraryHasASoname) {
  // The dynamic section carries the name that the loader records for programs linked against the
  // library, so the version suffix is part of the contract.
  const std::string dynamic = RunCommand(std::string(ZYL_READELF) + " -d " + ZYL_SHIPPED_PLUGIN);
  EXPECT_NE(dynamic.find("Library soname: [libZylPluginForNoxl.so.1]"), std::string::npos) << dynamic;
}

TEST(ExportedSet, TheShippedLibraryLoadsAndAnswersWithoutADocument) {
  Plugin& plugin = ShippedPlugin();
  EXPECT_EQ(plugin.CanAccess(nullptr), 0);
  // The answer is 1 although the file does not exist and its name does not end like a slide's, so
  // a host cannot read it as proof that an open will succeed.
  EXPECT_EQ(plugin.CanAccess(L"/no/such/file.txt"), 1);
  EXPECT_EQ(plugin.Connect(), AcResult::Success);
  EXPECT_EQ(plugin.Disconnect(), AcResult::Success);
  int32_t size = 0;
  EXPECT_EQ(plugin.GetAxisName(AC_AT_TIME, nullptr, 0, &size), AcResult::Success);
  EXPECT_EQ(size, 15);
  // Starts non-null, so that the null check after the failed open proves that the call wrote it.
  void* doc = reinterpret_cast<void*>(1);
  EXPECT_EQ(plugin.Open(nullptr, 0, &doc), AcResult::InvalidParameter);
  EXPECT_NE(plugin.Open(L"/no/such/slide.zyl", 0, &doc), AcResult::Success);
  EXPECT_EQ(doc, nullptr);
  // The switches are there and off.
  auto* printf = static_cast<unsigned char*>(plugin.Symbol("EnablePrintfOntoScreen"));
  ASSERT_NE(printf, nullptr);
  EXPECT_EQ(*printf, 0);
}

// Natural x86_64 layout: 8-byte members on 8-byte boundaries, so value and
// axis records are 16 bytes apart in an array, not 12.
static_assert(sizeof(tagAC_VALUE) == 16 && offsetof(tagAC_VALUE, value) == 8, "value record");
// Hosts pass arrays of these records, so a changed size would shift every element after the first.
static_assert(sizeof(tagAC_AXIS_INFO) == 16 && offsetof(tagAC_AXIS_INFO, number) == 8, "axis record");
static_assert(sizeof(tagAC_PARAM) == 16 && offsetof(tagAC_PARAM, elements) == 8, "parameter list");
static_assert(sizeof(tagAC_PARAM_ELEMENT) == 16, "parameter");
static_assert(sizeof(tagAC_RECT) == 32, "rectangle");
static_assert(sizeof(tagAC_CUSTOM_DATA_INFO) == 16, "custom data");
static_assert(sizeof(tagAC_FILE_VERSION) == 16, "version");
// Paths, names and property texts cross the interface as wchar_t, so both sides must agree on its
// width.
static_assert(sizeof(wchar_t) == 4, "wide text");
