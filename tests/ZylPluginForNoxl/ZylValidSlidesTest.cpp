// Valid slides read whole through the shipped plug-in, as a host reads them:
// stacks without point counts or with dummy axes before their channels, a
// document opened by every form of its path, creation times that neither
// the document nor the image records, and regions with a side parallel to
// an axis.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylImageWriter.h"
#include "ZylRegionWriter.h"
#include "ZylVocabulary.h"
#include "ZylWriter.h"

namespace {
using namespace zylw;
using zylimg::StackPlan;

constexpr uint32_t kStack = zylsample::kStackId;

std::string TileOf(char letter, size_t size = 256 * 256) { return std::string(size, letter); }

struct Slide {
  Document doc;
  std::optional<kbtwriter::Native> kbt;  // the stack's container, when it has one
};

void Write(const Slide& slide, const std::string& path) {
  slide.doc.Write(path);
  if (slide.kbt)
    zylsample::WriteContainer(path, kStack, *slide.kbt);
}

// The document's own first directory, which keeps its TIFF chain valid.
TiffDirectory SmallDirectory() {
  TiffDirectory directory;
  directory.width = 4;
  directory.height = 2;
  directory.blocks = {"abcdefgh"};
  return directory;
}

// A stack of one frame whose pixels are in a container of two 256 x 256
// tiles side by side, 'a' and 'b', on one level. Every record holds four
// values: column, row, the stack's one point-count entry (or nothing in its
// place), level.
Slide KbtSlide(StackPlan stack, std::vector<Field> moreCollectionFields = {}) {
  stack.id = kStack;
  std::vector<Field> collection = {zylimg::StackField(stack)};
  for (Field& field : moreCollectionFields)
    collection.push_back(std::move(field));
  Slide slide{zylimg::DocumentWith(collection, {SmallDirectory()}), kbtwriter::Native()};
  slide.kbt->records.push_back({{0, 0, 0, 0}, TileOf('a')});
  slide.kbt->records.push_back({{1, 0, 0, 0}, TileOf('b')});
  return slide;
}

// One grey channel counted by tag 2003, as most stacks are.
StackPlan GreyStack() {
  StackPlan stack;
  stack.dimensions = {zylimg::Dimension({zylimg::DimChannel(4, std::wstring(L"Grey"))})};
  stack.pointsPerDim = {1};
  return stack;
}

// A host's session on one document: opened on construction, closed with the
// object.
class Session {
public:
  explicit Session(const std::wstring& path) { EXPECT_EQ(p.Open(path.c_str(), 0, &doc_), AcResult::Success); }
  explicit Session(const std::string& path) : Session(ToWide(path)) {}
  ~Session() {
    if (doc_ != nullptr) {
      EXPECT_EQ(p.Close(doc_), AcResult::Success);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Opened() const { return doc_ != nullptr; }
  void* Group() {
    void* group = nullptr;
    EXPECT_EQ(p.GetGroup(doc_, 0, &group), AcResult::Success);
    return group;
  }
  void* Area(uint64_t index) {
    void* area = nullptr;
    EXPECT_EQ(p.GetArea(Group(), 0, index, &area), AcResult::Success);
    return area;
  }
  // The stored bytes of a tile of level 0, or "<no tile>".
  std::string Bytes(uint64_t area, const wchar_t* channel, std::vector<tagAC_AXIS_INFO> axes = {}) {
    void* tile = nullptr;
    const int32_t result =
        p.GetImage(Area(area), channel, axes.empty() ? nullptr : axes.data(), static_cast<int32_t>(axes.size()), &tile);
    EXPECT_EQ(result, AcResult::Success);
    return tile != nullptr ? WholeTileBytes(p, tile) : "<no tile>";
  }

  Plugin& p = ShippedPlugin();

private:
  void* doc_ = nullptr;
};

// ---- stacks read down to their tile bytes ----

// A Z axis of two planes (from its start and step), two dummy dimension
// volumes and two channels, counted positionally: [2, 1, 1, 2]. The stack is
// held in the document, one frame per directory, Z varying fastest.
Slide ZDummiesAndChannelsInTheDocument() {
  StackPlan stack;
  stack.id = kStack;
  Volume z = zylimg::DimChannel(1);
  z.Add(zylvoc::ValueWithUnit(2012, 0.0, L"10^-6m^1")).Add(zylvoc::ValueWithUnit(2013, 2.0, L"10^-6m^1"));
  stack.dimensions = {
      zylimg::Dimension({z}), Volume(), Volume(),
      zylimg::Dimension({zylimg::DimChannel(4, std::wstring(L"A")), zylimg::DimChannel(4, std::wstring(L"B"))})};
  stack.pointsPerDim = {2, 1, 1, 2};
  stack.frames.clear();
  std::vector<TiffDirectory> directories = {SmallDirectory()};
  for (uint32_t f = 0; f < 4; ++f) {
    zylimg::FramePlan frame;
    frame.storage = zylimg::Storage::Tiff;
    frame.tiffIfd = 1 + f;
    frame.boundary = {0, 0, 32, 24};
    stack.frames.push_back(frame);
    TiffDirectory directory;
    directory.width = 32;
    directory.height = 24;
    directory.blocks = {TileOf(static_cast<char>('a' + f), 32 * 24)};
    directories.push_back(directory);
  }
  return Slide{zylimg::DocumentWith({zylimg::StackField(stack)}, directories), std::nullopt};
}

struct TileRead {
  uint64_t area;
  const wchar_t* channel;
  std::vector<tagAC_AXIS_INFO> axes;
  std::string bytes;
};

TEST(ZylValidStacks, ReadDownToTheirTileBytes) {
  struct Case {
    const char* name;
    std::function<Slide()> slide;
    std::vector<TileRead> reads;
  };
  const Case cases[] = {
      {"no dimension volumes and no point counts, in a container",
       [] { return KbtSlide(StackPlan()); },
       {{0, L"0", {}, TileOf('a')}, {1, L"0", {}, TileOf('b')}}},
      {"no dimension volumes and no point counts, in the document",
       [] {
         StackPlan stack;
         stack.id = kStack;
         stack.frames[0].storage = zylimg::Storage::Tiff;
         stack.frames[0].boundary = {0, 0, 32, 24};
         TiffDirectory directory;
         directory.width = 32;
         directory.height = 24;
         directory.blocks = {TileOf('q', 32 * 24)};
         return Slide{zylimg::DocumentWith({zylimg::StackField(stack)}, {SmallDirectory(), directory}), std::nullopt};
       },
       {{0, L"0", {}, TileOf('q', 32 * 24)}}},
      {"two dummy dimensions between Z and the channels",
       ZDummiesAndChannelsInTheDocument,
       {{0, L"0", {Axis(AC_AT_Z, 0)}, TileOf('a', 32 * 24)},
        {0, L"0", {Axis(AC_AT_Z, 1)}, TileOf('b', 32 * 24)},
        {0, L"1", {Axis(AC_AT_Z, 0)}, TileOf('c', 32 * 24)},
        {0, L"1", {Axis(AC_AT_Z, 1)}, TileOf('d', 32 * 24)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string path = dir.File("slide.zyl");
    Write(c.slide(), path);
    Session session(path);
    ASSERT_TRUE(session.Opened());
    int32_t levels = -1;
    ASSERT_EQ(session.p.GetNumOfLevels(session.Group(), &levels), AcResult::Success);
    EXPECT_EQ(levels, 1);
    for (const TileRead& read : c.reads)
      EXPECT_EQ(session.Bytes(read.area, read.channel, read.axes), read.bytes)
          << "area " << read.area << ", channel " << std::string(read.channel, read.channel + wcslen(read.channel));
  }
}

// ---- the path a host passes ----

// Runs in another current directory until it goes (ctest runs each test in
// a process of its own; a whole-binary run gets its directory back).
class ScopedCurrentDirectory {
public:
  explicit ScopedCurrentDirectory(const std::string& dir) {
    char old[PATH_MAX];
    EXPECT_NE(getcwd(old, sizeof old), nullptr);
    old_ = old;
    EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
  }
  ~ScopedCurrentDirectory() { EXPECT_EQ(chdir(old_.c_str()), 0); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
  std::string old_;
};

std::wstring Backslashed(std::string path) {
  for (char& ch : path)
    if (ch == '/')
      ch = '\\';
  return ToWide(path);
}

TEST(ZylDocumentPaths, EveryFormOfThePathFindsTheSameContainer) {
  testsupport::TempDir top;
  const std::string folder = top.File("run");
  std::filesystem::create_directories(folder);
  zylsample::Write(folder + "/sample.zyl");
  const kbtwriter::Native kbt = zylsample::Container();
  struct Case {
    const char* form;
    std::string cwd;
    std::wstring path;
  };
  const Case cases[] = {
      {"bare name", folder, L"sample.zyl"},
      {"dot folder", folder, L"./sample.zyl"},
      {"dot folder, backslash", folder, L".\\sample.zyl"},
      {"relative with a folder", top.Path(), L"run/sample.zyl"},
      {"relative with a folder, backslash", top.Path(), L"run\\sample.zyl"},
      {"relative through a parent", folder, L"../run/sample.zyl"},
      {"absolute", "/", ToWide(folder + "/sample.zyl")},
      {"absolute, backslashes", "/", Backslashed(folder + "/sample.zyl")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ScopedCurrentDirectory cwd(c.cwd);
    Session session(c.path);
    ASSERT_TRUE(session.Opened());
    int32_t levels = -1;
    ASSERT_EQ(session.p.GetNumOfLevels(session.Group(), &levels), AcResult::Success);
    EXPECT_EQ(levels, 2);
    EXPECT_EQ(session.Bytes(0, L"0"), kbt.records[0].bytes);
    EXPECT_EQ(session.Bytes(1, L"0"), kbt.records[1].bytes);
  }
}

// ---- "CreationDateTime" ----

Field DocumentTime(std::optional<int64_t> seconds) {
  Volume set;
  set.Add(Text(13, L"A note"));
  if (seconds)
    set.Add(Int64(14, *seconds));
  return Vol(zylvoc::kImgCollProps, Volume().Add(Vol(zylvoc::kImgDocPropSet, set)));
}

TEST(ZylCreationDateTime, TheDocumentsTimeElseTheImagesElseNone) {
  struct Case {
    std::optional<int64_t> document;
    std::optional<int64_t> image;
    int32_t result;
    const wchar_t* text;
  };
  const Case cases[] = {
      {86399, 0, AcResult::Success, L"1970-01-01T23:59:59+00:00"},
      {std::nullopt, 86400, AcResult::Success, L"1970-01-02T00:00:00+00:00"},
      {std::nullopt, std::nullopt, AcResult::NoData, nullptr},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    StackPlan stack = GreyStack();
    stack.creationTime = c.image;
    testsupport::TempDir dir;
    const std::string path = dir.File("slide.zyl");
    Write(KbtSlide(stack, {DocumentTime(c.document)}), path);
    Session session(path);
    ASSERT_TRUE(session.Opened());
    void* area = session.Area(0);
    // A failure is not kept: the second request is answered afresh.
    for (int request = 0; request < 2; ++request) {
      void* set = nullptr;
      ASSERT_EQ(session.p.GetAreaProperty(area, L"CreationDateTime", nullptr, &set), c.result);
      if (c.text == nullptr)
        continue;
      const std::vector<tagAC_VALUE> values = Values(set, L"dateTime", session.p);
      ASSERT_EQ(values.size(), 1u);
      ASSERT_EQ(values[0].type, AC_VT_STRING);
      EXPECT_EQ(std::wstring(values[0].value.text), c.text);
    }
  }
}

// ---- regions with a side parallel to an axis ----

using zylregion::XY;

// The corner of a rotated rectangle, the ends of its sides: the first side
// vertical, the second a hair off horizontal. As the axes of an ellipse,
// the same points.
const XY kCorner{10.5, 10.5};
const XY kUp{10.5, 50.5};
const XY kAcross{40.5, 10.500001};

Field V3RegionsBlob() {
  using zylvoc::Point;
  return zylregion::V3Blob({
      zylregion::V3Tree(L"qz.rotrectangle", L"rectangle",
                        {Point(21344, kCorner.first, kCorner.second), Point(21345, kUp.first, kUp.second),
                         Point(21346, kAcross.first, kAcross.second)}),
      zylregion::V3Tree(L"qz.rotellipses", L"ellipse",
                        {Point(21347, kCorner.first, kCorner.second), Point(21348, kUp.first, kUp.second),
                         Point(21349, kAcross.first, kAcross.second)}),
  });
}

Field V4RegionsBlob() {
  return zylregion::V4Blob(zylregion::V4Object(L"rectangle", L"qz.rotrectangle", {kCorner, kUp, kAcross}) +
                           zylregion::V4Object(L"ellipse", L"qz.rotellipses", {kCorner, kUp, kAcross}));
}

std::vector<std::pair<int32_t, int32_t>> Data(Session& session, void* area, const wchar_t* roiId) {
  OneParam id(L"roiId", roiId);
  void* info = nullptr;
  EXPECT_EQ(session.p.GetAreaProperty(area, L"AnalysisROIInfo", &id.list, &info), AcResult::Success);
  std::vector<std::pair<int32_t, int32_t>> points;
  if (info == nullptr)
    return points;
  for (const tagAC_VALUE& value : Values(info, L"data", session.p))
    points.emplace_back(value.value.point.x, value.value.point.y);
  return points;
}

TEST(ZylRegions, AVerticalSideGivesFiniteCornersInEitherBlobVersion) {
  // In pixels of area 0 after the half-pixel shift: the rectangle's corners
  // in stored order with the fourth inserted third, then the corners around
  // the ellipse.
  const std::vector<std::pair<int32_t, int32_t>> rectangle = {{10, 10}, {10, 50}, {40, 50}, {40, 10}};
  const std::vector<std::pair<int32_t, int32_t>> ellipse = {{40, -30}, {40, 50}, {-20, 50}, {-20, -30}};
  const std::pair<const char*, std::function<Field()>> blobs[] = {{"version 3", V3RegionsBlob},
                                                                  {"version 4", V4RegionsBlob}};
  for (const auto& [version, blob] : blobs) {
    SCOPED_TRACE(version);
    testsupport::TempDir dir;
    const std::string path = dir.File("slide.zyl");
    Write(KbtSlide(GreyStack(), {blob()}), path);
    Session session(path);
    ASSERT_TRUE(session.Opened());
    void* area = session.Area(0);
    EXPECT_EQ(Data(session, area, L"0"), rectangle);
    EXPECT_EQ(Data(session, area, L"1"), ellipse);
  }
}

}  // namespace
