// A host that asks again gets the same answer, through the shipped plug-in:
// a value whose checks failed is not served the second time, a container
// that cannot be read is not opened again for every request, and a frame
// whose tiles cannot be had spoils only the requests whose answer is its
// tile.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "HostWalk.h"
#include "KbtSlide.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylStackDocument.h"

namespace {

using namespace zylframes;

using kbtslide::Slide;
using kbtslide::Tile16;
using kbtslide::Tiles16;

// --- A value is kept only once every check on it has passed ---

// Level 0's records span two columns of 16 pixels, the image is 48 wide: the
// columns do not cover the image. Every request that needs the column count
// fails the same way; no area is ever handed out.
TEST(ZylAnswersStand, ALevelNarrowerThanTheImageFailsEveryRequestTheSameWay) {
  Plugin& p = ShippedPlugin();
  Slide slide(48, 16, 1);
  slide.WriteNative(Tiles16({Tile16(0, 0, 0, 0), Tile16(1, 0, 0, 0), Tile16(0, 0, 0, 1)}));
  void* group = slide.Group();
  for (int round = 0; round < 3; ++round) {
    int32_t areas = -1;
    EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::InternalFailure) << round;
    tagAC_RECT rect{};
    EXPECT_EQ(p.GetLevelImageSize(group, 0, &rect), AcResult::InternalFailure) << round;
    void* area = nullptr;
    EXPECT_NE(p.GetArea(group, 0, 0, &area), AcResult::Success) << round;
    EXPECT_EQ(area, nullptr) << round;
  }
}

// A measurement blob whose body does not begin as a version-3 body: the
// region walk raises, and raises again when asked again, rather than
// answering an empty list the second time.
TEST(ZylAnswersStand, ADamagedMeasurementBlobFailsTheRegionListEveryTime) {
  Plugin& p = ShippedPlugin();
  testsupport::TempDir dir;
  const std::string path = dir.File("sample.zyl");
  zylw::Document doc = zylsample::Document();
  doc.root.children[0].nested[0].children.back() =
      zylw::BlobField({4, 3, zylw::U32(7) + zylw::fixtures::MeasurementBody(1).substr(4), {}});
  doc.Write(path);
  zylsample::WriteContainer(path, zylsample::kStackId, zylsample::Container());
  void* handle = nullptr;
  const std::wstring wide = ToWide(path);
  ASSERT_EQ(p.Open(wide.c_str(), 0, &handle), AcResult::Success);
  void* group = nullptr;
  ASSERT_EQ(p.GetGroup(handle, 0, &group), AcResult::Success);
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  for (int round = 0; round < 3; ++round) {
    void* set = nullptr;
    EXPECT_EQ(p.GetAreaProperty(area, L"AnalysisROIList", nullptr, &set), AcResult::InternalFailure) << round;
    OneParam id(L"roiId", L"0");
    EXPECT_EQ(p.GetAreaProperty(area, L"AnalysisROIInfo", &id.list, &set), AcResult::InternalFailure) << round;
  }
  EXPECT_EQ(p.Close(handle), AcResult::Success);
}

// --- A failed file is remembered, not redone per request ---

// Counts the opens of one file while it lives. Closes are watched too: the
// system merges an event into an identical one not yet read, and an open
// always follows a close.
class OpenCounter {
public:
  explicit OpenCounter(const std::string& path)
      : fd_(inotify_init1(IN_NONBLOCK)), watch_(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE)) {}
  ~OpenCounter() { close(fd_); }
  bool Watching() const { return fd_ >= 0 && watch_ >= 0; }
  size_t Opens() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        opens_ += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
    return opens_;
  }

private:
  int fd_;
  int watch_;
  size_t opens_ = 0;
};

// A container that cannot be read is opened and decoded once: every later
// request that needs it gets the same result without opening it again.
struct UnreadableContainer {
  const char* name;
  const char* file;
  std::function<void(const std::string&)> write;
  int32_t result;
};

TEST(ZylAnswersStand, AContainerThatCannotBeReadIsOpenedOnceForAllRequests) {
  Plugin& p = ShippedPlugin();
  std::vector<kbtwriter::Record> records;
  for (int32_t c = 0; c < 8; ++c)
    records.push_back(Tile16(c, 0, 0, 0));
  records[5].numOfValues = 0xFFFF;
  const kbtwriter::Directory tiled{128, 16, true, 16, 16, 0};
  const UnreadableContainer cases[] = {
      {"a record's value count beyond the table", "frame_t.kbt",
       [&](const std::string& path) { testsupport::WriteFile(path, kbtwriter::NativeBytes(Tiles16(records))); },
       AcResult::MetadataMissing},
      // The XML parser's own exception: no failure kind is recorded.
      {"OME-XML that does not parse", "frame_t.tif",
       [&](const std::string& path) { kbtwriter::WriteOmeTiff(path, {tiled}, "<OME><Image"); },
       AcResult::InternalFailure},
  };
  for (const UnreadableContainer& c : cases) {
    Slide slide(128, 16, 1);
    const std::string container = slide.Folder() + "/" + c.file;
    c.write(container);
    OpenCounter counter(container);
    ASSERT_TRUE(counter.Watching()) << c.name;
    void* group = slide.Group();
    for (int round = 0; round < 20; ++round) {
      int32_t areas = 0;
      EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), c.result) << c.name << " " << round;
      tagAC_RECT rect{};
      EXPECT_EQ(p.GetLevelImageSize(group, 0, &rect), c.result) << c.name << " " << round;
      void* area = nullptr;
      EXPECT_EQ(p.GetArea(group, 0, 0, &area), c.result) << c.name << " " << round;
    }
    EXPECT_EQ(counter.Opens(), 1u) << c.name;
  }
}

// Every descriptor the process may open taken, until Release() or the end
// of the scope: the next open fails with EMFILE.
class NoFreeDescriptors {
public:
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    limited_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
    for (int fd; (fd = dup(0)) >= 0;)
      taken_.push_back(fd);
    full_ = errno == EMFILE;
  }
  ~NoFreeDescriptors() { Release(); }
  bool Full() const { return limited_ && full_; }
  void Release() {
    for (int fd : taken_)
      close(fd);
    taken_.clear();
    if (limited_)
      setrlimit(RLIMIT_NOFILE, &saved_);
    limited_ = false;
  }

private:
  rlimit saved_{};
  bool limited_ = false;
  bool full_ = false;
  std::vector<int> taken_;
};

// A container that cannot be opened for want of a descriptor is not a
// failure of the file: once descriptors are free again, the same handle
// opens it, and a sound one answers in full. A damaged one is then decoded
// once and its failure kept, as when it opened at the first try.
TEST(ZylAnswersStand, AContainerOpenThatFailedForWantOfADescriptorIsTriedAgain) {
  Plugin& p = ShippedPlugin();
  std::vector<kbtwriter::Record> records;
  for (int32_t c = 0; c < 8; ++c)
    records.push_back(Tile16(c, 0, 0, 0));
  std::vector<kbtwriter::Record> damaged = records;
  damaged[5].numOfValues = 0xFFFF;
  const kbtwriter::Directory tiled{128, 16, true, 16, 16, 0};
  const struct {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> write;
    int32_t result;  // once descriptors are free
  } cases[] = {
      {"a sound native container", "frame_t.kbt",
       [&](const std::string& path) { testsupport::WriteFile(path, kbtwriter::NativeBytes(Tiles16(records))); },
       AcResult::Success},
      {"a sound container in TIFF form", "frame_t.tif",
       [&](const std::string& path) { kbtwriter::WriteOmeTiff(path, {tiled}, ""); }, AcResult::Success},
      {"a record's value count beyond the table", "frame_t.kbt",
       [&](const std::string& path) { testsupport::WriteFile(path, kbtwriter::NativeBytes(Tiles16(damaged))); },
       AcResult::MetadataMissing},
  };
  // The sanitizers' runtime needs a descriptor of its own the first time it
  // meets an object's type: the types of both forms are met once before.
  for (int sound = 0; sound < 2; ++sound) {
    Slide slide(128, 16, 1);
    cases[sound].write(slide.Folder() + "/" + cases[sound].file);
    void* group = slide.Group();
    int32_t areas = 0;
    ASSERT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::Success);
    tagAC_RECT rect{};
    ASSERT_EQ(p.GetLevelImageSize(group, 0, &rect), AcResult::Success);
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Slide slide(128, 16, 1);
    const std::string container = slide.Folder() + "/" + c.file;
    c.write(container);
    OpenCounter counter(container);
    ASSERT_TRUE(counter.Watching());
    void* group = slide.Group();
    {
      NoFreeDescriptors none;
      ASSERT_TRUE(none.Full());
      for (int round = 0; round < 3; ++round) {
        int32_t areas = 0;
        EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), AcResult::InternalFailure) << round;
        void* area = nullptr;
        EXPECT_EQ(p.GetArea(group, 0, 0, &area), AcResult::InternalFailure) << round;
      }
    }
    for (int round = 0; round < 5; ++round) {
      int32_t areas = 0;
      EXPECT_EQ(p.GetNumOfArea(group, 0, &areas), c.result) << round;
      if (c.result == AcResult::Success) {
        EXPECT_EQ(areas, 8) << round;
      }
      tagAC_RECT rect{};
      EXPECT_EQ(p.GetLevelImageSize(group, 0, &rect), c.result) << round;
      void* area = nullptr;
      EXPECT_EQ(p.GetArea(group, 0, 0, &area), c.result) << round;
    }
    EXPECT_EQ(counter.Opens(), 1u);
  }
}

// --- A broken frame spoils only its own answers ---

// A stack of two channels whose channel-1 frame cannot have its tiles, and
// the tiles of channel 0 at level 0 in stored order.
struct BrokenChannel {
  const char* name;
  zylw::Document doc;
  std::optional<std::vector<kbtwriter::Record>> records;  // the container's, when the stack has one
  std::vector<std::string> healthy;
};

std::vector<BrokenChannel> BrokenChannels() {
  Stack inContainer;
  inContainer.dimensions = {CAxis(2)};
  inContainer.counts = {2};
  inContainer.frames = {KbtFrame(32, 16), KbtFrame(32, 16)};
  // Two levels; channel 1's frame stores one tile, fewer than the levels.
  const std::vector<kbtwriter::Record> records = {Tile16(0, 0, 0, 0), Tile16(0, 0, 1, 0), Tile16(1, 0, 0, 0),
                                                  Tile16(0, 0, 0, 1)};
  // Channel 1's directory has strips of 12 rows, the level's grid (from
  // channel 0's) strips of 8: its strips lie in no cell. Channel 0's first
  // size query must not read channel 1's directory, which the check of the
  // channel's compression over every frame's directory selects last.
  Stack inDocument;
  inDocument.dimensions = {CAxis(2)};
  inDocument.counts = {2};
  inDocument.frames = {DocumentFrame(1, 32, 24), DocumentFrame(2, 32, 24)};
  const std::vector<std::string> strips = {Pattern(256, 1), Pattern(256, 2), Pattern(256, 3)};
  TiffDirectory healthy;
  healthy.width = 32;
  healthy.height = 24;
  healthy.rowsPerStrip = 8;
  healthy.blocks = strips;
  TiffDirectory broken = healthy;
  broken.rowsPerStrip = 12;
  broken.blocks = {Pattern(384, 4), Pattern(384, 5)};
  return {{"container", StackDocument(inContainer, {}), records, {records[0].bytes, records[2].bytes}},
          {"document", StackDocument(inDocument, {SmallDirectory(), healthy, broken}), std::nullopt, strips}};
}

// Channel 0's walk passes over channel 1's tiles without building that
// frame's; a request whose answer is channel 1's tile fails, every time.
TEST(ZylAnswersStand, TheWalkOverAHealthyChannelPassesOverABrokenOne) {
  Plugin& p = ShippedPlugin();
  for (const BrokenChannel& c : BrokenChannels()) {
    testsupport::TempDir dir;
    const std::string path = dir.File("slide.zyl");
    c.doc.Write(path);
    if (c.records) {
      std::filesystem::create_directories(dir.File("_slide_/stack" + std::to_string(kStackId)));
      testsupport::WriteFile(dir.File("_slide_/stack" + std::to_string(kStackId) + "/frame_t.kbt"),
                             kbtwriter::NativeBytes(Tiles16(*c.records)));
    }
    void* doc = nullptr;
    const std::wstring wide = ToWide(path);
    ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success) << c.name;
    void* group = nullptr;
    ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success) << c.name;
    void* area = nullptr;
    ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success) << c.name;
    const wchar_t* healthy[] = {L"0"};
    const wchar_t* both[] = {L"0", L"1"};
    for (int round = 0; round < 2; ++round) {
      void* tile = nullptr;
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success) << c.name << " " << round;
      for (size_t i = 0; i < c.healthy.size(); ++i) {
        ASSERT_NE(tile, nullptr) << c.name << " " << round << " " << i;
        EXPECT_EQ(WholeTileBytes(p, tile), c.healthy[i]) << c.name << " " << round << " " << i;
        const int32_t result = p.GetNextImage(area, healthy, 1, nullptr, 0, &tile);
        EXPECT_EQ(result, i + 1 < c.healthy.size() ? AcResult::Success : AcResult::NoFurtherTile)
            << c.name << " " << round << " " << i;
      }
      ASSERT_EQ(p.GetImage(area, L"0", nullptr, 0, &tile), AcResult::Success) << c.name << " " << round;
      EXPECT_EQ(p.GetNextImage(area, both, 2, nullptr, 0, &tile),
                c.records ? AcResult::InternalFailure : AcResult::Success)
          << c.name << " " << round;
      EXPECT_EQ(p.GetImage(area, L"1", nullptr, 0, &tile), AcResult::InternalFailure) << c.name << " " << round;
    }
    EXPECT_EQ(p.Close(doc), AcResult::Success) << c.name;
  }
}

// --- An answer does not depend on what was asked before ---

// A stack held in the document, one frame per channel, each in its own
// directory of three strips: a rectangle of channel 1's first strip is cut
// from channel 1's strip, also after the tile size and the pixel size were
// read from the first frame's directory on the way.
TEST(ZylAnswersStand, ARectangleOfALaterFrameIsCutFromThatFramesOwnStrip) {
  Plugin& p = ShippedPlugin();
  Stack stack;
  stack.dimensions = {CAxis(2)};
  stack.counts = {2};
  stack.frames = {DocumentFrame(1, 32, 24), DocumentFrame(2, 32, 24)};
  TiffDirectory first;
  first.width = 32;
  first.height = 24;
  first.rowsPerStrip = 8;
  first.blocks = {Pattern(256, 1), Pattern(256, 2), Pattern(256, 3)};
  TiffDirectory second = first;
  second.blocks = {Pattern(256, 7), Pattern(256, 8), Pattern(256, 9)};
  testsupport::TempDir dir;
  const std::string path = dir.File("slide.zyl");
  StackDocument(stack, {SmallDirectory(), first, second}).Write(path);
  void* doc = nullptr;
  const std::wstring wide = ToWide(path);
  ASSERT_EQ(p.Open(wide.c_str(), 0, &doc), AcResult::Success);
  void* group = nullptr;
  ASSERT_EQ(p.GetGroup(doc, 0, &group), AcResult::Success);
  void* area = nullptr;
  ASSERT_EQ(p.GetArea(group, 0, 0, &area), AcResult::Success);
  for (const wchar_t* channel : {L"1", L"0"}) {
    void* tile = nullptr;
    ASSERT_EQ(p.GetImage(area, channel, nullptr, 0, &tile), AcResult::Success);
    const std::string strip = channel[0] == L'1' ? second.blocks[0] : first.blocks[0];
    for (int round = 0; round < 2; ++round) {
      tagAC_RECT rect{2, 1, 4, 2};
      uint64_t needed = 0;
      ASSERT_EQ(p.GetImageBody(tile, &rect, nullptr, 0, &needed), AcResult::Success);
      ASSERT_EQ(needed, 8u);
      std::string part(needed, '\0');
      ASSERT_EQ(p.GetImageBody(tile, &rect, reinterpret_cast<uint8_t*>(&part[0]), needed, &needed), AcResult::Success);
      EXPECT_EQ(part, strip.substr(32 + 2, 4) + strip.substr(64 + 2, 4)) << "channel " << channel[0] << " " << round;
    }
  }
  EXPECT_EQ(p.Close(doc), AcResult::Success);
}

// Two documents whose answers once depended on what the handle had built
// before, walked twice on one handle and asked on fresh handles after
// different first requests: every answer is the same.
//  - Two stacks, the first with X in seconds (no length), the second
//    without its point counts: the first's level size raises while it
//    compares the units of every image, and making the second's axes on
//    the way recorded a kind that the raise was then mapped from.
//  - A stack without a name whose channel's display limits start below 0:
//    "ChannelInfo" raises, after a log line that looked the name up.
struct HistoryDocument {
  const char* name;
  std::function<zylw::Document()> make;
  std::vector<uint32_t> stacks;  // IDs whose containers are written
  // A first request on a handle, then the request compared.
  std::function<int32_t(Plugin&, void* doc)> first;
  std::function<int32_t(Plugin&, void* doc)> asked;
};

// Stack volume i of the sample document's collection.
zylw::Volume& StackOf(zylw::Document& doc, size_t i) {
  auto& children = doc.root.children[0].nested[0].children;
  size_t seen = 0;
  for (auto& field : children)
    if (field.tag == 2001 && seen++ == i)
      return field.nested[0];
  throw std::logic_error("no such stack");
}
zylw::Volume& PropsOf(zylw::Volume& stack) { return stack.children[0].nested[0]; }

int32_t LevelSize(Plugin& p, void* doc, int32_t group) {
  void* g = nullptr;
  if (p.GetGroup(doc, group, &g) != AcResult::Success)
    return -1;
  tagAC_RECT rect{};
  return p.GetLevelImageSize(g, 0, &rect);
}

int32_t ChannelInfo(Plugin& p, void* doc) {
  void* g = nullptr;
  void* area = nullptr;
  if (p.GetGroup(doc, 0, &g) != AcResult::Success || p.GetArea(g, 0, 0, &area) != AcResult::Success)
    return -1;
  OneParam channel(L"channelId", L"0");
  void* set = nullptr;
  return p.GetAreaProperty(area, L"ChannelInfo", &channel.list, &set);
}

std::vector<HistoryDocument> HistoryDocuments() {
  return {
      {"X in seconds beside a stack without point counts",
       [] {
         zylw::Document doc = zylsample::Document();
         zylw::Field second = doc.root.children[0].nested[0].children[2];
         second.secondTag = zylsample::kStackId + 1;
         doc.root.children[0].nested[0].children.insert(doc.root.children[0].nested[0].children.begin() + 3, second);
         zylw::Volume& seconds = PropsOf(StackOf(doc, 0));
         seconds.children[2] = zylw::Doubles(2019, {1.0, 1.0}, 11);
         seconds.children[3] = zylw::Text(2020, L"10^0s^1");
         zylw::Volume& uncounted = StackOf(doc, 1);
         uncounted.children.erase(uncounted.children.begin() + 2);  // tag 2003
         return doc;
       },
       {zylsample::kStackId, zylsample::kStackId + 1},
       [](Plugin& p, void* doc) { return LevelSize(p, doc, 1); },
       [](Plugin& p, void* doc) { return LevelSize(p, doc, 0); }},
      {"a stack without a name whose display limits start below 0",
       [] {
         zylw::Document doc = zylsample::Document();
         zylw::Volume& stack = StackOf(doc, 0);
         PropsOf(stack).children.erase(PropsOf(stack).children.begin());  // tag 2030
         stack.children[1].nested[0].children[0].nested[0].Add(zylw::Doubles(2003, {-1.0, 10.0}, 11));
         return doc;
       },
       {zylsample::kStackId},
       [](Plugin& p, void* doc) { return ChannelInfo(p, doc); },
       [](Plugin& p, void* doc) { return ChannelInfo(p, doc); }},
  };
}

TEST(ZylAnswersStand, AnAnswerDoesNotDependOnWhatEarlierRequestsBuilt) {
  Plugin& p = ShippedPlugin();
  for (const HistoryDocument& d : HistoryDocuments()) {
    SCOPED_TRACE(d.name);
    testsupport::TempDir dir;
    const std::string path = dir.File("sample.zyl");
    d.make().Write(path);
    for (uint32_t id : d.stacks)
      zylsample::WriteContainer(path, id, zylsample::Container());
    const std::wstring wide = ToWide(path);
    for (int32_t mode : {0, AC_MODE_LENIENT}) {
      SCOPED_TRACE(mode == 0 ? "strict" : "lenient");
      const hostwalk::Outcome walked = hostwalk::OpenAndWalkTwice(p, wide, mode);
      ASSERT_EQ(walked.open, AC_OK);
      EXPECT_EQ(walked.secondWalkDiffers, "");
      // Asked first, after the other request, and again.
      std::vector<int32_t> answers;
      for (bool primed : {false, true}) {
        void* doc = nullptr;
        ASSERT_EQ(p.Open(wide.c_str(), mode, &doc), AcResult::Success);
        if (primed)
          d.first(p, doc);
        answers.push_back(d.asked(p, doc));
        answers.push_back(d.asked(p, doc));
        EXPECT_EQ(p.Close(doc), AcResult::Success);
      }
      EXPECT_EQ(answers, std::vector<int32_t>(4, AcResult::InternalFailure));
    }
  }
}

}  // namespace
