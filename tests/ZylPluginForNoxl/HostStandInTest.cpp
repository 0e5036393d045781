// The command-line stand-in for the host, run on a fake document and on the
// sample document, as a user runs it from the shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "FakeFormat.h"
#include "PluginHost.h"
#include "SampleDocument.h"
#include "ZylStackDocument.h"

namespace {
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool CanRead(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0)
    return false;
  char byte = 0;
  const bool read = ::read(file, &byte, 1) >= 0;
  close(file);
  return read;
}
}  // namespace

TEST(HostStandIn, PrintsWhatAHostSeesAndWritesOneTile) {
  testsupport::TempDir dir;
  const std::string doc = dir.File("slide.fake");
  testsupport::WriteFile(doc, "image id=4 channels=2 z=3 levels=2x2,1x1\nhardware Scanner\nversion 3 build 12\n");
  const std::string tile = dir.File("tile.bin");
  int status = -1;
  const std::string output = RunStandIn(
      std::string(ZYL_HOST_STAND_IN) + " " + ZYL_FAKE_PLUGIN + " " + doc + " --tile 0 0 3 1 " + tile + " --at z 2",
      status);
  EXPECT_EQ(status, 0) << output;
  for (const char* line :
       {"format version: 0.0.3.12", "groups: 1", "  levels: 2", "  level 0: 0,0 512x512, areas 4",
        "    property set ImageSize", "  property set ChannelInfo(channelId=1)",
        "  property set AxisInfo(axisName=ZSTACK)", "    maxSize: 3", "  property set ObjectiveLensInfo: result 3",
        "property set SystemInfo", "  name: \"Scanner\"", "tile: 256,256 256x256, 65536 bytes written to"})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  fake::ImagePlan plan;
  EXPECT_EQ(testsupport::ReadFile(tile), fake::StoredBytes(plan, fake::TileKey{2, 1, 0, 0, 1, 1, 0}));
}

TEST(HostStandIn, ReportsAFailedOpen) {
  testsupport::TempDir dir;
  int status = -1;
  const std::string output =
      RunStandIn(std::string(ZYL_HOST_STAND_IN) + " " + ZYL_FAKE_PLUGIN + " " + dir.File("missing.fake"), status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("open: result 2"), std::string::npos) << output;
}

// As a user types it in the slide's folder: the document by its bare name.
TEST(HostStandIn, OpensASlideByItsBareNameFromItsFolder) {
  testsupport::TempDir dir;
  zylsample::Write(dir.File("sample.zyl"));
  int status = -1;
  const std::string output = RunStandIn("cd '" + dir.Path() + "' && " + ZYL_HOST_STAND_IN + " " + ZYL_SHIPPED_PLUGIN +
                                            " sample.zyl --tile 0 0 1 0 tile.bin",
                                        status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("  level 0: 0,0 512x256, areas 2"), std::string::npos) << output;
  EXPECT_NE(output.find("    area 1: 256,0 256x256"), std::string::npos) << "every area is listed\n" << output;
  EXPECT_NE(output.find("tile: 256,0 256x256, 65536 bytes written to"), std::string::npos) << output;
  EXPECT_EQ(testsupport::ReadFile(dir.File("tile.bin")), zylsample::Container().records[1].bytes);
}

// What the command line (and the sample maker beside it) answers, on
// stdout, on stderr and in its exit status: 0 when every request answered
// success or "not there", 1 when one failed or a file cannot be written
// (told on stderr too, the last line counting them), 2 for a usage error, 0
// for help.
TEST(HostStandIn, ExitStatusAndMessagesSayWhatHappened) {
  testsupport::TempDir dir;
  const std::string sample = dir.File("sample.zyl");
  zylsample::Write(sample);
  const std::string bytes = testsupport::ReadFile(sample);
  const std::string damaged = dir.File("damaged.zyl");
  testsupport::WriteFile(damaged, bytes.substr(0, bytes.size() / 4));
  // The sample's document without the container folder beside it.
  const std::string lonely = dir.File("lonely.zyl");
  testsupport::WriteFile(lonely, bytes);
  // The sample with its container cut inside the tile records.
  testsupport::TempDir cutDir;
  const std::string cut = cutDir.File("cut.zyl");
  zylsample::Write(cut);
  const std::string container = zylsample::ContainerPath(cut, zylsample::kStackId);
  testsupport::WriteFile(container, testsupport::ReadFile(container).substr(0, 100));
  // The sample with a folder where its container goes.
  testsupport::TempDir unreadableDir;
  const std::string folderContainer = unreadableDir.File("folder.zyl");
  zylsample::Write(folderContainer);
  const std::string containerFile = zylsample::ContainerPath(folderContainer, zylsample::kStackId);
  ASSERT_EQ(std::remove(containerFile.c_str()), 0);
  ASSERT_EQ(mkdir(containerFile.c_str(), 0755), 0);
  // Two Z planes by two time points by two channels; the tile of channel c
  // at z and t is record c * 4 + t * 2 + z, whose bytes its index seeds.
  const std::string zt = dir.File("zt.zyl");
  int made = -1;
  RunStandIn(std::string(ZYL_FIXTURE_MAKER) + " z-t-frames " + zt, made);
  ASSERT_EQ(made, 0);
  const std::string notALibrary = dir.File("notes.txt");
  testsupport::WriteFile(notALibrary, "not a library\n");

  const std::string plugin = ZYL_SHIPPED_PLUGIN;
  const std::string usage = "usage: NoxlHostStandIn <plug-in library> <document> [--lenient]";
  const std::string oneFailed = "NoxlHostStandIn: 1 request failed";
  const std::string damagedText = "(MetadataMissing: the document or a file it names is damaged)";
  const std::string internalText = "(InternalFailure: an internal error of the plug-in)";
  const std::string noFolder = "the container folder " + dir.File("_lonely_") +
                               " is missing: an image whose tiles lie in a container is looked for in " +
                               dir.File("_lonely_") +
                               "/stack<ID>/ as frame_t.kbt, frame_t_0.kbt, frame_t.tif, frame_t.tiff, frame_t_0.tif "
                               "or frame_t_0.tiff";
  const std::string order = "the plug-in library and the document come first, then the options (a file whose "
                            "name begins with \"-\" is given as ./NAME)";
  const std::string notHere = ", given where the plug-in library goes: the plug-in library comes first, then the "
                              "document";
  auto refused = [&](const std::string& what) { return std::vector<std::string>{"NoxlHostStandIn: " + what, usage}; };
  struct Case {
    const char* what;
    std::string folder;  // where it runs
    std::string arguments;
    int status;
    std::vector<std::string> out;  // lines stdout holds; none with status 2: stdout stays empty
    std::vector<std::string> err;  // lines stderr holds; none at all: stderr stays empty
    std::string lastErr;           // stderr's last line
    std::vector<std::pair<std::string, std::string>> files = {};  // files written, with their bytes
    const char* program = ZYL_HOST_STAND_IN;
  };
  const std::string tileTo = " --tile 0 0 1 0 " + dir.File("tile.bin");
  const std::string ztTile = " --tile 0 0 0 1 " + dir.File("zt.bin");
  // The z-t-frames document holds no creation time: its listing says so,
  // which is no failure.
  const std::string noCreationTime =
      "  property set CreationDateTime: result 3 (NoData: the document holds no such data)";
  const std::string madeSample = dir.File("new/deeper/sample.zyl");
  std::vector<Case> cases = {
      {"the sample",
       dir.Path(),
       plugin + " " + sample,
       0,
       {"groups: 1", "  property set ObjectiveLensInfo: result 3 (NoData: the document holds no such data)",
        "    area 0: 0,0 256x256", "    area 1: 256,0 256x256",
        "      (ImageSize is the size of one area, the level's tile; the level is 512x256)",
        "    axisName: (none: the image has no Z, time or wavelength axis)"},
       {},
       ""},
      {"a tile of the sample",
       dir.Path(),
       plugin + " " + sample + tileTo,
       0,
       {"tile: 256,0 256x256, 65536 bytes written to " + dir.File("tile.bin"),
        "  property set JpegTables: result 27 (NotStoredAsJpeg: this frame is not stored as JPEG)"},
       {},
       ""},
      {"a tile at a plane the sample does not have",
       dir.Path(),
       plugin + " " + sample + tileTo + " --at z 1",
       1,
       {"tile: result 1 (InvalidParameter: the plug-in does not take this request or one of its values)"},
       {"NoxlHostStandIn: tile at group 0, level 0, area 1: result 1 (InvalidParameter: the plug-in does not take "
        "this request or one of its values)"},
       oneFailed},
      {"a missing file",
       dir.Path(),
       plugin + " " + dir.File("missing.zyl"),
       1,
       {"open: result 2 (FileNotOpened: a file cannot be opened); the document cannot be read: No such file or "
        "directory"},
       {"NoxlHostStandIn: open: result 2 (FileNotOpened: a file cannot be opened); the document cannot be read: No "
        "such file or directory"},
       oneFailed},
      {"a folder",
       dir.Path(),
       plugin + " " + dir.Path(),
       1,
       {"open: result 1 (InvalidParameter: the plug-in does not take this request or one of its values); the "
        "document cannot be read: Is a directory"},
       {},
       oneFailed},
      {"a tile of a document with Z and T axes, none given",
       dir.Path(),
       plugin + " " + zt + ztTile,
       0,
       {"tile: 0,0 16x16, 256 bytes written to " + dir.File("zt.bin"), "  at: z 0 (not given), t 0 (not given)",
        noCreationTime},
       {},
       "",
       {{dir.File("zt.bin"), zylframes::Pattern(256, 4)}}},
      {"a tile of a document with Z and T axes, Z given",
       dir.Path(),
       plugin + " " + zt + ztTile + " --at z 1",
       0,
       {"tile: 0,0 16x16, 256 bytes written to " + dir.File("zt.bin"), "  at: z 1, t 0 (not given)", noCreationTime},
       {},
       "",
       {{dir.File("zt.bin"), zylframes::Pattern(256, 5)}}},
      {"an axis given twice",
       dir.Path(),
       plugin + " " + zt + ztTile + " --at z 1 --at t 0 --at z 0",
       2,
       {},
       refused("--at: the axis z is given twice; a tile lies at one plane of each axis"),
       ""},
      {"a missing output folder",
       dir.Path(),
       plugin + " " + sample + " --tile 0 0 1 0 " + dir.File("missing/tile.bin"),
       1,
       {"tile: cannot write " + dir.File("missing/tile.bin") + ": No such file or directory",
        "  property set JpegTables: result 27 (NotStoredAsJpeg: this frame is not stored as JPEG)"},
       {"NoxlHostStandIn: tile at group 0, level 0, area 1: cannot write " + dir.File("missing/tile.bin") +
        ": No such file or directory"},
       oneFailed},
      {"a folder where the container goes",
       dir.Path(),
       plugin + " " + folderContainer,
       1,
       {"  (the container folder " + unreadableDir.File("_folder_") +
        " holds stack1: frame_t.kbt (which cannot be read: Is a directory))"},
       {},
       oneFailed},
      {"an option before the plug-in and the document",
       dir.Path(),
       "--lenient " + plugin + " " + sample,
       2,
       {},
       refused("\"--lenient\" is given before the plug-in library and the document: " + order),
       ""},
      {"an option before the document",
       dir.Path(),
       plugin + " --tile 0 0 1 0 out.bin " + sample,
       2,
       {},
       refused("\"--tile\" is given before the document: " + order),
       ""},
      {"the document where the plug-in goes",
       dir.Path(),
       sample + " " + plugin,
       2,
       {},
       refused("\"" + sample + "\" is a document" + notHere),
       ""},
      {"a file that is no library where the plug-in goes",
       dir.Path(),
       notALibrary + " " + sample,
       2,
       {},
       refused("\"" + notALibrary + "\" is no shared library" + notHere),
       ""},
      {"-- first",
       dir.Path(),
       "-- " + plugin + " " + sample,
       2,
       {},
       refused("\"--\" ends no options here: " + order),
       ""},
      {"-- among the options",
       dir.Path(),
       plugin + " " + sample + " -- --lenient",
       2,
       {},
       refused("\"--\" ends no options here: " + order),
       ""},
      {"the sample maker into a folder not yet there",
       dir.Path(),
       madeSample,
       0,
       {madeSample, dir.File("new/deeper/_sample_/stack1/frame_t.kbt")},
       {},
       "",
       {{madeSample, bytes}},
       ZYL_SAMPLE_MAKER},
      {"the sample maker where no folder can be made",
       dir.Path(),
       notALibrary + "/sample.zyl",
       1,
       {},
       {},
       "make_sample_zyl: cannot make the folder " + notALibrary + ": Not a directory",
       {},
       ZYL_SAMPLE_MAKER},
      {"a damaged document",
       dir.Path(),
       plugin + " " + damaged,
       1,
       {"open: result 25 " + damagedText},
       {"NoxlHostStandIn: open: result 25 " + damagedText},
       oneFailed},
      {"a missing container folder",
       dir.Path(),
       plugin + " " + lonely,
       1,
       {"  levels: result 25 " + damagedText, "  (" + noFolder + ")"},
       {"NoxlHostStandIn: group 0, levels: result 25 " + damagedText, "NoxlHostStandIn: " + noFolder},
       oneFailed},
      {"a container cut inside its records",
       dir.Path(),
       plugin + " " + cut,
       1,
       {"  levels: result 8 " + internalText + "; the plug-in says: Assertion failed: file BinaryFileReader, line 117",
        "  (the container folder " + cutDir.File("_cut_") + " holds stack1: frame_t.kbt)"},
       {"NoxlHostStandIn: group 0, levels: result 8 " + internalText +
        "; the plug-in says: Assertion failed: file BinaryFileReader, line 117"},
       oneFailed},
      {"letters for numbers",
       dir.Path(),
       plugin + " " + sample + " --tile a b c 0 out.bin",
       2,
       {},
       refused("--tile: the group \"a\" is not an index (decimal digits, at most 2147483647)"),
       ""},
      {"a negative area",
       dir.Path(),
       plugin + " " + sample + " --tile 0 0 -1 0 out.bin",
       2,
       {},
       refused("--tile: the area \"-1\" is not an index (decimal digits, at most 18446744073709551615)"),
       ""},
      {"a level past 32 bits",
       dir.Path(),
       plugin + " " + sample + " --tile 0 2147483648 0 0 out.bin",
       2,
       {},
       refused("--tile: the level \"2147483648\" is not an index (decimal digits, at most 2147483647)"),
       ""},
      {"a number with a tail",
       dir.Path(),
       plugin + " " + sample + " --tile 0 0 1x 0 out.bin",
       2,
       {},
       refused("--tile: the area \"1x\" is not an index (decimal digits, at most 18446744073709551615)"),
       ""},
      {"an empty number",
       dir.Path(),
       plugin + " " + sample + " --tile 0 '' 1 0 out.bin",
       2,
       {},
       refused("--tile: the level \"\" is not an index (decimal digits, at most 2147483647)"),
       ""},
      {"a plane by name",
       dir.Path(),
       plugin + " " + sample + tileTo + " --at z one",
       2,
       {},
       refused("--at: the index \"one\" is not an index (decimal digits, at most 9223372036854775807)"),
       ""},
      {"an unknown axis",
       dir.Path(),
       plugin + " " + sample + tileTo + " --at q 1",
       2,
       {},
       refused("--at: the axis \"q\" is none of z, t and l"),
       ""},
      {"a plane without its index",
       dir.Path(),
       plugin + " " + sample + tileTo + " --at z",
       2,
       {},
       refused("--at: 1 value given, 2 expected"),
       ""},
      {"a plane without a tile",
       dir.Path(),
       plugin + " " + sample + " --at z 1",
       2,
       {},
       refused("--at: without --tile; it names the plane of the tile --tile writes"),
       ""},
      {"too few tile arguments",
       dir.Path(),
       plugin + " " + sample + " --tile 0 0 1",
       2,
       {},
       refused("--tile: 3 values given, 5 expected"),
       ""},
      {"tile arguments cut by the next option",
       dir.Path(),
       plugin + " " + sample + " --tile 0 0 1 0 --lenient",
       2,
       {},
       refused("--tile: 4 values given, 5 expected"),
       ""},
      {"two tiles",
       dir.Path(),
       plugin + " " + sample + tileTo + tileTo,
       2,
       {},
       refused("--tile: given twice; one tile is written a run"),
       ""},
      {"no arguments", dir.Path(), "", 2, {}, refused("a plug-in library and a document are needed"), ""},
      {"no document", dir.Path(), plugin, 2, {}, refused("a document is needed after the plug-in library"), ""},
      {"an unknown option",
       dir.Path(),
       plugin + " " + sample + " --fast",
       2,
       {},
       refused("\"--fast\" is no option"),
       ""},
      {"a third argument",
       dir.Path(),
       plugin + " " + sample + " other.zyl",
       2,
       {},
       refused("\"other.zyl\" is no option (a third argument?)"),
       ""},
      {"-h",
       dir.Path(),
       "-h",
       0,
       {usage, "  --lenient  open the document leniently: a data field that cannot be parsed", "  --at z|t|l <index>",
        "             with --tile: the tile's plane on the Z axis (z), the time axis"},
       {},
       ""},
      {"a channel named -h",
       dir.Path(),
       plugin + " " + sample + " --tile 0 0 1 -h " + dir.File("tile.bin"),
       1,
       {"tile: result 1 (InvalidParameter: the plug-in does not take this request or one of its values)"},
       {},
       oneFailed},
      {"--help after the arguments", dir.Path(), plugin + " " + sample + " --help", 0, {usage}, {}, ""},
      {"a bare plug-in name in its folder",
       FolderOf(plugin),
       "libZylPluginForNoxl.so " + sample,
       0,
       {"groups: 1"},
       {},
       ""},
      {"a bare plug-in name elsewhere",
       dir.Path(),
       "libZylPluginForNoxl.so " + sample,
       1,
       {},
       {"NoxlHostStandIn: cannot load the plug-in: ./libZylPluginForNoxl.so: cannot open shared object file: No such "
        "file or directory"},
       ""},
  };
  // Root reads a file whatever its mode: there the case cannot be shown.
  const std::string locked = dir.File("locked.zyl");
  testsupport::WriteFile(locked, bytes);
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  if (!CanRead(locked))
    cases.push_back({"a document without read permission",
                     dir.Path(),
                     plugin + " " + locked,
                     1,
                     {"open: result 8 " + internalText + "; the document cannot be read: Permission denied"},
                     {},
                     oneFailed});
  else
    std::cout << "not shown here, since this user reads a file of mode 000: a document without read permission\n";
  const std::string errFile = dir.File("stderr.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = -1;
    const std::string out =
        RunStandIn("cd '" + c.folder + "' && " + c.program + " " + c.arguments + " 2>'" + errFile + "'", status);
    const std::string err = testsupport::ReadFile(errFile);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << out << err;
    const std::vector<std::string> outLines = Lines(out), errLines = Lines(err);
    for (const std::string& line : c.out)
      EXPECT_TRUE(HasLine(outLines, line)) << line << "\n" << out;
    if (c.status == 2) {
      EXPECT_EQ(out, "");
    }
    for (const std::string& line : c.err)
      EXPECT_TRUE(HasLine(errLines, line)) << line << "\n" << err;
    if (!c.lastErr.empty()) {
      ASSERT_FALSE(errLines.empty());
      EXPECT_EQ(errLines.back(), c.lastErr);
    }
    if (c.err.empty() && c.lastErr.empty()) {
      EXPECT_EQ(err, "");
    }
    for (const auto& file : c.files)
      EXPECT_TRUE(testsupport::ReadFile(file.first) == file.second) << file.first;
  }
}

// Read as one stream, as a terminal shows it, a failure told on stderr
// follows the line of the listing it belongs to.
TEST(HostStandIn, AFailureFollowsItsLineOfTheListing) {
  testsupport::TempDir dir;
  const std::string lonely = dir.File("lonely.zyl");
  zylsample::Document().Write(lonely);
  int status = -1;
  const std::vector<std::string> lines =
      Lines(RunStandIn(std::string(ZYL_HOST_STAND_IN) + " " + ZYL_SHIPPED_PLUGIN + " " + lonely + " 2>&1", status));
  const std::string damaged = "result 25 (MetadataMissing: the document or a file it names is damaged)";
  const auto listed = std::find(lines.begin(), lines.end(), "  levels: " + damaged);
  ASSERT_NE(listed, lines.end());
  ASSERT_LT(listed + 1, lines.end());
  EXPECT_EQ(*(listed + 1), "NoxlHostStandIn: group 0, levels: " + damaged);
  EXPECT_EQ(lines.back(), "NoxlHostStandIn: 1 request failed");
}
