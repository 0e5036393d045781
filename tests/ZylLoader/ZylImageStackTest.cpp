// The image stacks of a document: which stacks become images, what a stack
// says of itself, and where it keeps its pixels.
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "InternalErrorText.h"
#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "TestSupport.h"
#include "ZylImageWriter.h"
#include "ZylLoader/KbtFile.h"
#include "ZylLoader/ZylMultiDimImage.h"
#include "ZylTestSupport.h"

namespace {

using zylimg::FramePlan;
using zylimg::LayerPlan;
using zylimg::StackPlan;
using zylimg::Storage;

// Only the ID and the storage of frame 0 are set here; the rest keeps the defaults of the plan.
// Writing to frames[0] relies on a new StackPlan starting out with one frame.
StackPlan StackOf(uint32_t id, Storage storage = Storage::Kbt) {
  StackPlan stack;
  stack.id = id;
  stack.frames[0].storage = storage;
  return stack;
}

// The fields keep the order of the plans, so a test chooses the order of the stacks in the file by
// the order in which it lists them.
std::vector<zylw::Field> Fields(const std::vector<StackPlan>& stacks) {
  std::vector<zylw::Field> fields;
  for (const StackPlan& stack : stacks)
    fields.push_back(zylimg::StackField(stack));
  return fields;
}

// The IDs come out in the iteration order of the document's map, so comparing them with a list
// checks the order as well as the set. The call enumerates the stacks if that has not happened
// yet, and can therefore raise an internal error.
std::vector<unsigned int> IdsOf(CZylImgDoc& doc) {
  std::vector<unsigned int> ids;
  for (auto& entry : doc.MultiDimImages())
    ids.push_back(entry.first);
  return ids;
}

// The image is reached through the document, so `opened` has to outlive every use of the
// reference. The cast is needed because the map is declared over a more general image type than
// the one these tests question.
CZylMultiDimImage& OnlyImage(const zyltest::Opened& opened) {
  auto& images = opened.doc->MultiDimImages();
  EXPECT_EQ(images.size(), 1u);
  return *dynamic_cast<CZylMultiDimImage*>(images.begin()->second);
}

// --- Which stacks become images ---

struct ImagesCase {
  const char* what;
  std::vector<StackPlan> stacks;
  std::vector<unsigned int> ids;
};

// The first case lists 7, 2, 5 and expects 2, 5, 7, so file order must not show through. The two
// vector-graphics cases keep a sound stack 1 beside stack 3, which shows that passing over one
// stack does not cost the document its others.
TEST(ZylImageStacks, VisibleStacksHoldingPixelsBecomeImagesInAscendingIds) {
  const std::vector<ImagesCase> cases = {
      {"ids 7, 2, 5 in the file", {StackOf(7), StackOf(2, Storage::Tiff), StackOf(5)}, {2, 5, 7}},
      {"Kbt and TIFF references: the Kbt kind", {StackOf(4, Storage::KbtAndTiff)}, {4}},
      {"vector graphics only", {StackOf(1), StackOf(3, Storage::VectorGraphics)}, {1}},
      {"vector-graphics data the reader drops", {StackOf(1), StackOf(3, Storage::VectorGraphicsData)}, {1}},
      {"no stacks", {}, {}},
  };
  for (const ImagesCase& c : cases) {
    SCOPED_TRACE(c.what);
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(Fields(c.stacks)));
    ASSERT_TRUE(opened.Ok());
    errno = 0;
    EXPECT_EQ(IdsOf(*opened.doc), c.ids);
    // The map key and the ID the image reports about itself are two separate answers; they have to
    // agree for each entry.
    for (auto& entry : opened.doc->MultiDimImages())
      EXPECT_EQ(entry.second->ID(), entry.first);
  }
}

// --- Stacks whose first frame names no storage ---

// A stack whose frame 0 holds exactly the fields.
zylw::Field StackWithFrame0(uint32_t id, const std::vector<zylw::Field>& fields) {
  // Storage::Nothing keeps the plan from adding a reference of its own beside the given fields.
  StackPlan stack = StackOf(id, Storage::Nothing);
  stack.frames[0].fields = fields;
  return zylimg::StackField(stack);
}

using zylimg::DamagedKbtFile;
// An empty volume is enough for these tests: the enumeration counts the Kbt file reference as
// storage by its presence, as the case with vector-graphics data beside it shows by expecting an
// image.
const zylw::Field kKbtFile = zylw::Vol(2018, zylw::Volume());
const zylw::Field kTiffIfd = zylw::TiffIfd(2016, 1);
const zylw::Field kVectorGraphicsData = zylw::Extended(2017, zylw::kExtVectorGraphics, "vector");

// The expected texts quote 'stackID 1, Stack', so a test that compares with them must give the
// stack under test ID 1 and leave its name at the plan's default. The error is narrow because
// InternalErrorText returns it so; the logged texts are wide.
const std::string kNoStorageError =
    "Error: the first frame of stack 'stackID 1, Stack' names no storage for its pixels!";
const std::wstring kNoStorageWarning =
    L"Warning: the first frame of stack 'stackID 1, Stack' names no storage for its pixels; lenient mode passes over "
    L"it.";
const std::wstring kVectorGraphicsNote =
    L"Note: stack 'stackID 1, Stack' holds vector graphics only; it is not an image.";

// Damaged stacks raise in strict mode and are passed over with a warning in lenient mode.
// VectorGraphics stacks are passed over with a note in both modes, and Image stacks are listed in
// both.
enum class Frame0 { Damaged, VectorGraphics, Image };

// Stack 1 is the one under test, stack 2 a sound one beside it. A frame 0
// that names no storage, or lost the reference to it, belongs to a damaged
// file: strict mode refuses it with ENOEXEC, lenient mode passes over it
// with a warning. Vector graphics are no image in either mode.
TEST(ZylImageStacks, AFirstFrameWithoutStorageIsDamageUnlessItHoldsVectorGraphics) {
  const zylw::Field unknownTiffForm = zylw::Extended(2016, 12);
  // The field holds a plain Int32 but declares a size of 0x7FFFFFFF, that is 2147483647 bytes, so
  // its value claims to reach far beyond the end of this small document.
  const zylw::Field pastTheEnd = zylw::Int32(2018, 1).WithSize(0x7FFFFFFF);
  const struct {
    const char* what;
    std::vector<zylw::Field> frame0;
    Frame0 kind;
  } cases[] = {
      {"no reference at all", {}, Frame0::Damaged},
      {"a Kbt file volume that cannot be read", {DamagedKbtFile()}, Frame0::Damaged},
      {"a lost Kbt file volume beside a TIFF reference", {DamagedKbtFile(), kTiffIfd}, Frame0::Damaged},
      {"a lost Kbt file volume beside vector-graphics data", {DamagedKbtFile(), kVectorGraphicsData}, Frame0::Damaged},
      {"a TIFF reference of an unknown form", {unknownTiffForm}, Frame0::Damaged},
      {"a Kbt file field whose value passes the end of the file", {pastTheEnd}, Frame0::Damaged},
      {"vector-graphics data only", {kVectorGraphicsData}, Frame0::VectorGraphics},
      {"a vector-graphics volume only", {zylw::Vol(2017, zylw::Volume())}, Frame0::VectorGraphics},
      {"vector-graphics data beside a Kbt file volume", {kVectorGraphicsData, kKbtFile}, Frame0::Image},
      {"a lost TIFF reference beside a Kbt file volume", {unknownTiffForm, kKbtFile}, Frame0::Image},
  };
  // The pairs of cases separate losing a reference from never having had one. A lost Kbt volume
  // counts as damage even beside a TIFF reference or vector-graphics data, while a lost TIFF
  // reference does no harm as long as the Kbt volume is there.
  for (const auto& c : cases) {
    for (bool strict : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (strict ? ", strict" : ", lenient"));
      std::vector<zylw::Field> fields = {StackWithFrame0(1, c.frame0), zylimg::StackField(StackOf(2))};
      zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(fields), strict);
      // Opening succeeds even in strict mode. The missing storage is found when the images are
      // first asked for, not while the file is read.
      ASSERT_TRUE(opened.Ok());
      // The capture starts after the open, so the counts below cover the enumeration alone and not
      // what reading the damaged fields may have logged.
      PAL_LogCapture log;
      errno = 0;
      const std::string error = testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); });
      if (c.kind == Frame0::Damaged && strict) {
        EXPECT_EQ(error, kNoStorageError);
        EXPECT_EQ(errno, ENOEXEC);
        // Asked again, the document fails again rather than offer one image.
        errno = 0;
        EXPECT_EQ(testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); }), error);
        EXPECT_EQ(errno, ENOEXEC);
        continue;
      }
      EXPECT_EQ(error, "");
      EXPECT_EQ(errno, 0);
      const std::vector<unsigned int> ids = {1, 2};
      // The vector built from (1, 2) has one element of value 2, not the elements 1 and 2: when
      // stack 1 is passed over, stack 2 is still offered.
      EXPECT_EQ(IdsOf(*opened.doc), c.kind == Frame0::Image ? ids : std::vector<unsigned int>(1, 2));
      // The images have been asked for twice by now, once for the error text and once by IdsOf. A
      // count of 1 therefore also shows that the second request did not examine the stacks again.
      EXPECT_EQ(log.Count(kNoStorageWarning), c.kind == Frame0::Damaged ? 1u : 0u);
      EXPECT_EQ(log.Count(kVectorGraphicsNote), c.kind == Frame0::VectorGraphics ? 1u : 0u);
    }
  }
}

// A document whose stacks are none of them images keeps that answer: the
// stacks are not looked at again on every request.
TEST(ZylImageStacks, AnEnumerationWithoutImagesIsKept) {
  const struct {
    const char* what;
    zylw::Field stack;
    bool strict;
    std::wstring logged;
  } cases[] = {
      {"vector graphics only", zylimg::StackField(StackOf(1, Storage::VectorGraphicsData)), true, kVectorGraphicsNote},
      {"a damaged stack, lenient", StackWithFrame0(1, {DamagedKbtFile()}), false, kNoStorageWarning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith({c.stack}), c.strict);
    ASSERT_TRUE(opened.Ok());
    PAL_LogCapture log;
    EXPECT_TRUE(opened.doc->MultiDimImages().empty());
    // An empty result has to be told apart from "not enumerated yet". If emptiness alone triggered
    // a new enumeration, this second request would log the text again and the count below would be
    // 2.
    EXPECT_TRUE(opened.doc->MultiDimImages().empty());
    EXPECT_EQ(log.Count(c.logged), 1u);
  }
}

// Every stack and every layer of a large document is looked at once per
// enumeration; this one simply has to finish.
TEST(ZylImageStacks, ManyStacksAndLayersGiveTheirImages) {
  const unsigned count = 2000;
  zyltest::Opened opened = zyltest::Open(zylimg::ManyStacksAndLayers(count));
  ASSERT_TRUE(opened.Ok());
  std::vector<unsigned int> expected;
  // The ID is count - i and i counts down, so the expected IDs ascend. For i = 1999, 1999 % 5 is 4
  // and ID 1 is left out; for i = 1998, 1998 % 4 is 2 and ID 2 is left out; i = 1997 passes both
  // tests and gives ID 3. In each run of 20 values 8 pass, which makes 800 images. The condition
  // must stay in step with ManyStacksAndLayers.
  for (unsigned i = count; i-- > 0;)
    if (i % 5 != 4 && i % 4 < 2)  // shown, and held in a Kbt container or TIFF directories
      expected.push_back(count - i);
  EXPECT_EQ(IdsOf(*opened.doc), expected);
}

TEST(ZylImageStacks, OnlyFrameZeroDecidesTheKind) {
  // Frame 0 is held in a Kbt container and frame 1 has vector graphics. Were later frames
  // considered, the stack would be dropped or rejected as a mixture.
  StackPlan stack = StackOf(9);
  stack.frames.push_back(FramePlan());
  stack.frames[1].storage = Storage::VectorGraphics;
  zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(Fields({stack})));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(IdsOf(*opened.doc), std::vector<unsigned int>{9});
}

// A strict open refuses the damaged document with ENOEXEC on every request;
// a lenient one is left without images. The failed build is kept, so the
// duplicate is found and logged once.
TEST(ZylImageStacks, DuplicateIdsLeaveTheDocumentWithoutImages) {
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    zyltest::Opened opened =
        zyltest::Open(zylimg::DocumentWith(Fields({StackOf(3), StackOf(3, Storage::Tiff)})), strict);
    ASSERT_TRUE(opened.Ok());
    for (int request = 0; request < 2; ++request) {
      // A new capture for each request makes the count belong to that request alone: the duplicate
      // is logged on the first one and not on the second, although errno is set on both.
      PAL_LogCapture log;
      errno = 0;
      // The 99 marks "never assigned". In strict mode the call raises before the assignment and 99
      // stays; in lenient mode it returns an empty map and 0 is stored. There errno is still
      // ENOEXEC, so a lenient caller can tell this emptiness from a document without stacks.
      size_t images = 99;
      const std::string error = testsupport::InternalErrorText([&] { images = opened.doc->MultiDimImages().size(); });
      EXPECT_EQ(error, strict ? "Error: Duplicate multidim image ID 3!" : "");
      EXPECT_EQ(errno, ENOEXEC);
      EXPECT_EQ(images, strict ? 99u : 0u);
      EXPECT_EQ(log.Count(L"Error: Duplicate multidim image ID 3!"), request == 0 ? 1u : 0u);
    }
  }
}

// A stack without frames, as a lenient open keeps a stack cut before them,
// is as damaged as one whose first frame names no storage.
TEST(ZylImageStacks, AStackWithoutFramesIsDamage) {
  StackPlan noFrames = StackOf(1);
  // StackOf has to run first, since it writes to frame 0; the frames can be removed only
  // afterwards.
  noFrames.frames.clear();
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(Fields({noFrames, StackOf(2)})), strict);
    ASSERT_TRUE(opened.Ok());
    PAL_LogCapture log;
    errno = 0;
    const std::string error = testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); });
    if (strict) {
      EXPECT_EQ(error, "Error: stack 'stackID 1, Stack' has no frame!");
      EXPECT_EQ(errno, ENOEXEC);
      continue;
    }
    EXPECT_EQ(error, "");
    // Passing over the stack without frames must not stop the enumeration, so stack 2 behind it is
    // still found.
    EXPECT_EQ(IdsOf(*opened.doc), std::vector<unsigned int>{2});
    EXPECT_EQ(log.Count(L"Warning: stack 'stackID 1, Stack' has no frame; lenient mode passes over it."), 1u);
  }
}

TEST(ZylImageStacks, BrokenStacksRaiseAndKeepNoImage) {
  // This stack stands second, behind a sound stack 1. When it fails, stack 1 has already passed,
  // so a partly filled list is what a careless second request would hand out.
  StackPlan graphicsAndKbt = StackOf(2);
  graphicsAndKbt.frames[0].alsoVectorGraphics = true;
  zylw::Document noCollection;
  noCollection.root.Add(zylw::Int32(5, 1));
  const struct {
    const char* what;
    zylw::Document doc;
    // The number becomes part of the expected assertion text, so a case passes only if exactly
    // that check of ZylImgDoc fails, not merely some check. It has to follow when the checks there
    // move.
    int line;
  } cases[] = {
      {"no image collection", noCollection, 363},
      {"vector graphics and a Kbt reference", zylimg::DocumentWith(Fields({StackOf(1), graphicsAndKbt})), 410},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zyltest::Opened opened = zyltest::Open(c.doc);
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); }),
              zyltest::AssertionText("ZylImgDoc", c.line));
    // A failed enumeration is not served later as a shorter list.
    EXPECT_EQ(testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); }),
              zyltest::AssertionText("ZylImgDoc", c.line));
  }
}

// --- Display layers ---

struct LayersCase {
  const char* what;
  std::vector<LayerPlan> layers;
  std::vector<unsigned int> ids;  // when no line
  int line;                       // 0: none
};

// `hidden` has three states, and leaving it unset is not the same as false. After a hidden
// reference to stack 1, a reference with false shows the stack again, while one without a flag is
// an assertion failure.
LayerPlan Shows(int32_t id, std::optional<bool> hidden = std::nullopt) {
  LayerPlan layer;
  layer.stackToBeDisplayed = id;
  layer.hidden = hidden;
  return layer;
}

// No stack is named, because a layer must carry either an operation or a stack; a layer with both
// and a layer with neither are failures of their own below.
LayerPlan Operation(int32_t type) {
  LayerPlan layer;
  layer.operationType = type;
  return layer;
}

TEST(ZylImageStacks, DisplayLayersHideStacksAndAreCheckedWhole) {
  // The layer stands second, where index 1 would be due, so the indices run 0, 2 and break the
  // sequence.
  LayerPlan wrongIdx = Shows(2);
  wrongIdx.stackIdx = 2;
  LayerPlan both = Shows(1);
  both.operationType = 1;
  // The document always has two stacks, and the final check compares the number of references with
  // that, not the number of distinct stacks. Two references to stack 1 are enough, and stack 2,
  // which no layer mentions, is then an image too. Operation layers do not count, so a flow made
  // only of them fails like one with too few references.
  const std::vector<LayersCase> cases = {
      {"one hidden, one shown", {Shows(1, true), Shows(2, false)}, {2}, 0},
      {"no flags", {Shows(1), Shows(2)}, {1, 2}, 0},
      {"hidden then shown again", {Shows(1, true), Shows(1, false)}, {1, 2}, 0},
      {"an operation layer is not counted", {Operation(-1), Shows(1), Shows(2, true)}, {1}, 0},
      {"stack indices 0, 2", {Shows(1), wrongIdx}, {}, 201},
      {"both operation and stack", {both, Shows(2)}, {}, 223},
      {"operation type 2", {Operation(2), Shows(1), Shows(2)}, {}, 227},
      {"neither operation nor stack", {LayerPlan(), Shows(1), Shows(2)}, {}, 232},
      {"an unknown stack", {Shows(1), Shows(9)}, {}, 243},
      {"hidden, then an unflagged reference", {Shows(1, true), Shows(1)}, {}, 266},
      {"fewer references than stacks", {Shows(1)}, {}, 269},
      {"only operation layers", {Operation(1)}, {}, 269},
  };
  for (const LayersCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zylw::Field> fields = Fields({StackOf(1), StackOf(2, Storage::Tiff)});
    fields.push_back(zylimg::DisplayProcessFlow(c.layers));
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(fields));
    ASSERT_TRUE(opened.Ok());
    std::string error = testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); });
    if (c.line == 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(IdsOf(*opened.doc), c.ids);
    } else {
      EXPECT_EQ(error, zyltest::AssertionText("ZylImgDoc", c.line));
    }
  }
}

// Two checks of the flow concern the stack asked about: each stack meets its
// own failure when its turn comes, after the stacks before it passed theirs.
TEST(ZylImageStacks, AStacksOwnFlowFailureComesInItsTurn) {
  StackPlan graphicsAndKbt = StackOf(1);
  graphicsAndKbt.frames[0].alsoVectorGraphics = true;
  // It shares ID 1 with the stack before it but not the storage. The flow shows ID 1, so the clash
  // surfaces as an assertion about the flow and not as the duplicate-ID error.
  StackPlan sameId = StackOf(1, Storage::Tiff);
  // Three references satisfy the count for three stacks, even when all of them name stack 1; that
  // is how the shared ID 2 gets past the flow and reaches the duplicate check. In the last case
  // the unknown stack 7 is reported although stack 2 has a flow failure of its own, because checks
  // of the whole flow precede those made stack by stack.
  const struct {
    const char* what;
    std::vector<StackPlan> stacks;
    std::vector<LayerPlan> layers;
    std::string error;
  } cases[] = {
      {"hidden, then unflagged: the second stack's own",
       {StackOf(1), StackOf(2), StackOf(3)},
       {Shows(1), Shows(2, true), Shows(2)},
       zyltest::AssertionText("ZylImgDoc", 266)},
      {"the first stack's kind fails before the second stack's flow",
       {graphicsAndKbt, StackOf(2), StackOf(3)},
       {Shows(1), Shows(2, true), Shows(2)},
       zyltest::AssertionText("ZylImgDoc", 410)},
      {"a later stack shares a shown ID",
       {StackOf(1), sameId, StackOf(2)},
       {Shows(1), Shows(1), Shows(2)},
       zyltest::AssertionText("ZylImgDoc", 250)},
      // Only the duplicate itself is refused.
      {"a shared ID no layer shows is no failure of the flow",
       {StackOf(1), StackOf(2), StackOf(2)},
       {Shows(1), Shows(1), Shows(1)},
       "Error: Duplicate multidim image ID 2!"},
      {"a failure of the flow itself comes first",
       {StackOf(1), StackOf(2), StackOf(3)},
       {Shows(1), Shows(2, true), Shows(2), Shows(7)},
       zyltest::AssertionText("ZylImgDoc", 243)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zylw::Field> fields = Fields(c.stacks);
    fields.push_back(zylimg::DisplayProcessFlow(c.layers));
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(fields));
    ASSERT_TRUE(opened.Ok());
    const std::string error = testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); });
    EXPECT_EQ(error, c.error);
  }
}

TEST(ZylImageStacks, LaterChannelsOfALayerCarryNothing) {
  const struct {
    uint32_t tag;
    int line;
  } cases[] = {{10056, 213}, {10000, 214}, {10005, 215}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<zylw::Field> fields = Fields({StackOf(1)});
    zylw::Field flow = zylimg::DisplayProcessFlow({Shows(1)});
    zylw::Volume extra;
    // 10056 is written as a Bool and the other two tags as an Int32, so that each value has the
    // type its tag is meant to have and the failure comes from its presence in a later channel.
    extra.Add(c.tag == 10056 ? zylw::Bool(c.tag, true) : zylw::Int32(c.tag, 1));
    // The path leads from the flow to its first and only layer, and into that layer's volume. The
    // extra 2013 volume is appended behind what DisplayProcessFlow wrote, which makes it a later
    // channel.
    flow.nested[0].children[0].nested[0].Add(zylw::Vol(2013, extra));
    fields.push_back(flow);
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(fields));
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(testsupport::InternalErrorText([&] { opened.doc->MultiDimImages(); }),
              zyltest::AssertionText("ZylImgDoc", c.line));
  }
}

TEST(ZylImageStacks, AHiddenStackInAKbtContainerIsPassedOver) {
  std::vector<zylw::Field> fields = Fields({StackOf(1), StackOf(2, Storage::Tiff)});
  fields.push_back(zylimg::DisplayProcessFlow({Shows(1, true), Shows(2)}));
  zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(fields));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(IdsOf(*opened.doc), std::vector<unsigned int>{2});
}

TEST(ZylImageStacks, AHiddenStackIsPassedOverWhateverItsFirstFrameLost) {
  // The same frame 0 counts as damage when its stack is visible. Here the hidden flag settles the
  // matter before the storage is judged, so neither an error nor an image results.
  std::vector<zylw::Field> fields = {StackWithFrame0(1, {DamagedKbtFile()}), zylimg::StackField(StackOf(2))};
  fields.push_back(zylimg::DisplayProcessFlow({Shows(1, true), Shows(2)}));
  zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(fields));
  ASSERT_TRUE(opened.Ok());
  EXPECT_EQ(IdsOf(*opened.doc), std::vector<unsigned int>{2});
}

// --- What a stack says of itself ---

TEST(ZylImageStack, NameDescriptionAndCreationTime) {
  // Times are seconds since the start of 1970 in UTC. 86399 is 24 * 3600 - 1, the last second of
  // the first day. 1700000000 is 19675 whole days and 80000 seconds, and 80000 seconds are
  // 22:13:20.
  const struct {
    int64_t seconds;
    const wchar_t* text;
  } times[] = {{0, L"1970-01-01T00:00:00+00:00"},
               {86399, L"1970-01-01T23:59:59+00:00"},
               {1700000000, L"2023-11-14T22:13:20+00:00"}};
  for (const auto& t : times) {
    StackPlan stack = StackOf(12);
    stack.name = L"Overview";
    stack.creationTime = t.seconds;
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(Fields({stack})));
    ASSERT_TRUE(opened.Ok());
    CZylMultiDimImage& image = OnlyImage(opened);
    EXPECT_EQ(image.ID(), 12u);
    EXPECT_STREQ(image.Name(), L"Overview");
    // The plan sets no description. The getter then answers with an empty string rather than null,
    // which EXPECT_STREQ would reject.
    EXPECT_STREQ(image.Description(), L"");
    EXPECT_EQ(image.CreationTime(), t.text);
  }
}

// The properties volume and its name are mandatory, a creation time is not:
// a stack without one has no time to tell, and leaves errno as it was.
TEST(ZylImageStack, MissingNameOrTimeIsReportedNotRead) {
  StackPlan noProps = StackOf(1);
  noProps.withProps = false;
  StackPlan noName = StackOf(1);
  noName.name.reset();
  const struct {
    const char* what;
    StackPlan stack;
    // This is the errno expected after CreationTime. Without properties the getter sets ENOEXEC;
    // with properties but no time it must leave the EDOM that the test put there beforehand.
    int timeKind;
  } cases[] = {{"no properties", noProps, ENOEXEC}, {"no name, no time", noName, EDOM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(Fields({c.stack})));
    ASSERT_TRUE(opened.Ok());
    CZylMultiDimImage& image = OnlyImage(opened);
    errno = 0;
    EXPECT_STREQ(image.Name(), L"");
    EXPECT_EQ(errno, ENOEXEC);
    errno = EDOM;
    EXPECT_EQ(image.CreationTime(), L"");
    EXPECT_EQ(errno, c.timeKind);
  }
}

TEST(ZylImageStack, StagePositionIsOptionalBelowTheProperties) {
  StackPlan full = StackOf(1);
  full.withDevPropSet = true;
  full.stageX = 12.5;
  full.stageXUnit = L"10^-6m^1";
  full.stageY = -3.0;
  full.stageYUnit = L"10^-3m^1";
  StackPlan noSet = StackOf(1);
  StackPlan emptySet = StackOf(1);
  emptySet.withDevPropSet = true;
  StackPlan noProps = StackOf(1);
  noProps.withProps = false;
  const struct {
    const char* what;
    StackPlan stack;
    double x, y;
    const wchar_t* xUnit;
    const wchar_t* yUnit;
    // Before each getter errno is set to EINVAL, so an expected 0 means the getter cleared it. A
    // missing device set or stage volume is an ordinary absence, reported as NAN and an empty unit
    // with errno 0; missing properties give the same values but ENOEXEC.
    int error;
  } cases[] = {
      {"value and unit", full, 12.5, -3.0, L"10^-6m^1", L"10^-3m^1", 0},
      {"no device set", noSet, NAN, NAN, L"", L"", 0},
      {"no stage volumes", emptySet, NAN, NAN, L"", L"", 0},
      {"no properties", noProps, NAN, NAN, L"", L"", ENOEXEC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zyltest::Opened opened = zyltest::Open(zylimg::DocumentWith(Fields({c.stack})));
    ASSERT_TRUE(opened.Ok());
    CZylMultiDimImage& image = OnlyImage(opened);
    const std::function<void(double, double (CZylMultiDimImage::*)())> value = [&](double expected, auto get) {
      errno = EINVAL;
      double v = (image.*get)();
      // NAN compares unequal to itself, so both sides are first compared as to being NAN, and the
      // values only when a number is expected.
      EXPECT_EQ(std::isnan(v), std::isnan(expected));
      if (!std::isnan(expected)) {
        EXPECT_EQ(v, expected);
      }
      EXPECT_EQ(errno, c.error);
    };
    value(c.x, &CZylMultiDimImage::StageXPositionValue);
    value(c.y, &CZylMultiDimImage::StageYPositionValue);
    errno = EINVAL;
    EXPECT_STREQ(image.StageXPositionUnits(), c.xUnit);
    EXPECT_EQ(errno, c.error);
    errno = EINVAL;
    EXPECT_STREQ(image.StageYPositionUnits(), c.yUnit);
    EXPECT_EQ(errno, c.error);
  }
}

// --- Where the pixels lie ---

class ZylKbtBinding : public ::testing::Test {
protected:
  // A document "name" in a fresh folder with one stack of the given storage.
  void OpenStack(Storage storage, const std::string& name = "doc.zyl", uint32_t id = 7) {
    // Assigning `opened` replaces the previous document, so a test may call this repeatedly, but
    // whatever it took from the earlier image is no longer usable. The file name matters because
    // the stack folder is derived from it.
    opened = zyltest::OpenBytes(zylimg::DocumentWith(Fields({StackOf(id, storage)})).Bytes(), true, name);
    ASSERT_TRUE(opened.Ok());
    image = &OnlyImage(opened);
  }
  // For "doc.zyl" and ID 7 the result ends in "/_doc_/stack7", beside the document in its folder.
  std::string StackFolder(const std::string& stem = "doc", uint32_t id = 7) const {
    return opened.dir->Path() + "/_" + stem + "_/stack" + std::to_string(id);
  }
  // The files go into the default folder, so this helps only documents called "doc.zyl" whose
  // stack has ID 7.
  void Put(const std::vector<std::string>& names, const std::string& bytes = "x") {
    std::filesystem::create_directories(StackFolder());
    for (const std::string& name : names)
      testsupport::WriteFile(StackFolder() + "/" + name, bytes);
  }
  // Each char is widened by itself, which is right for ASCII text such as the names used here.
  std::wstring Wide(const std::string& text) const { return std::wstring(text.begin(), text.end()); }

  zyltest::Opened opened;
  // It points to an image of the document in `opened` and must be fetched anew after each open.
  CZylMultiDimImage* image = nullptr;
};

TEST_F(ZylKbtBinding, TheStackFolderLiesBesideTheDocument) {
  OpenStack(Storage::Kbt, "c.d.zyl", 7);
  // Only the last extension is dropped: "c.d.zyl" gives "_c.d_", not "_c_".
  EXPECT_EQ(image->KbtFolderPath(), Wide(opened.dir->Path() + "/_c.d_/stack7"));
}

// Neither the name nor the extension decides alone: frame_t.kbt wins over frame_t_0.tif, yet
// frame_t.tiff wins over frame_t_0.kbt, and frame_t_0.tif over frame_t.tiff. Two .kbt candidates
// side by side give no choice at all, and a file under another name is ignored.
TEST_F(ZylKbtBinding, TheContainerIsChosenAmongTheCandidates) {
  const struct {
    std::vector<std::string> files;
    const char* chosen;  // "" none
    bool tiff;
  } cases[] = {
      {{"frame_t.kbt"}, "frame_t.kbt", false},
      {{"frame_t.kbt", "frame_t_0.tif"}, "frame_t.kbt", false},
      {{"frame_t_0.kbt", "frame_t.tiff"}, "frame_t.tiff", true},
      {{"frame_t_0.tif", "frame_t_0.tiff"}, "frame_t_0.tiff", true},
      {{"frame_t_0.tif", "frame_t.tiff"}, "frame_t_0.tif", true},
      {{"frame_t.tif"}, "frame_t.tif", true},
      {{"frame_t_0.kbt"}, "frame_t_0.kbt", false},
      {{"frame_t.kbt", "frame_t_0.kbt"}, "", false},
      {{"other.kbt"}, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    OpenStack(Storage::Kbt);
    Put(c.files);
    // The probes of absent names leave no kind behind.
    errno = EINVAL;
    std::wstring chosen = image->KbtFileName(Wide(StackFolder()));
    EXPECT_EQ(chosen, *c.chosen ? Wide(StackFolder() + "/" + c.chosen) : L"");
    EXPECT_EQ(errno, EINVAL);
    std::filesystem::remove_all(StackFolder());
  }
}

TEST_F(ZylKbtBinding, ADirectoryIsNoCandidate) {
  OpenStack(Storage::Kbt);
  // The directory bears the very name of a candidate, so a test for mere existence would accept
  // it.
  std::filesystem::create_directories(StackFolder() + "/frame_t.kbt");
  EXPECT_FALSE(FileExists(L"frame_t.kbt", Wide(StackFolder()).c_str()));
  EXPECT_EQ(image->KbtFileName(Wide(StackFolder())), L"");
  Put({"frame_t_0.kbt"});
  // With a null folder the first argument is taken as the whole path.
  EXPECT_TRUE(FileExists(Wide(StackFolder() + "/frame_t_0.kbt"), nullptr));
}

// Deciding is no failure, and finding the decision made is none either:
// errno is the caller's on both.
TEST_F(ZylKbtBinding, TheDecisionIsTakenOnceAndLeavesErrnoAsItWas) {
  // A TIFF stack neither uses a container nor misses one, even with a matching file on disk.
  // UsesKbtFile being false therefore does not mean that a file is missing; that takes a Kbt stack
  // without a candidate.
  const struct {
    Storage storage;
    bool files;
    bool uses, missing;
  } cases[] = {
      {Storage::Kbt, true, true, false},
      {Storage::Kbt, false, false, true},
      {Storage::Tiff, true, false, false},
  };
  for (const auto& c : cases) {
    OpenStack(c.storage);
    if (c.files)
      Put({"frame_t.kbt"});
    // The first round makes the decision and then removes the folder; the second must repeat the
    // same answers without it. Starting once from EINVAL and once from 0 shows that errno is
    // neither cleared nor set.
    for (int round = 0; round < 2; ++round) {
      errno = EINVAL;
      EXPECT_EQ(image->UsesKbtFile(), c.uses);
      EXPECT_EQ(errno, EINVAL);
      errno = 0;
      EXPECT_EQ(image->IsKbtFileMissing(), c.missing);
      EXPECT_EQ(errno, 0);
      EXPECT_EQ(image->HasMissingTilesConcept(), c.uses);
      // Files that come or go later change nothing.
      std::filesystem::remove_all(StackFolder());
    }
  }
}

TEST_F(ZylKbtBinding, NullTilesAreExpectedOnlyOfContainers) {
  OpenStack(Storage::Kbt);
  // The container must be in place before the first question about it, since the decision is kept
  // from then on.
  Put({"frame_t.kbt"});
  EXPECT_TRUE(image->DbgValidateNullDeepZoomTile());
  EXPECT_TRUE(image->DbgDoesNotUseIFD0());
  OpenStack(Storage::Tiff);
  EXPECT_NE(testsupport::InternalErrorText([&] { image->DbgValidateNullDeepZoomTile(); }), "");
}

TEST_F(ZylKbtBinding, AMissingContainerIsReportedAsMissingMetadata) {
  OpenStack(Storage::Kbt);
  errno = 0;
  EXPECT_EQ(testsupport::InternalErrorText([&] { image->DbgDoesNotUseIFD0(); }),
            "TODO: complete for missing KBT file case");
  EXPECT_EQ(errno, ENOEXEC);
  std::vector<CDeepZoomPyramidLevel*> levels;
  errno = 0;
  EXPECT_EQ(testsupport::InternalErrorText([&] { image->DeepZoomPyramidLevels_init(levels); }),
            "KBT file missing! TODO: try and read coarse data.");
  EXPECT_EQ(errno, ENOEXEC);
  // A value no real width would have shows that the raised error leaves the output argument
  // untouched.
  unsigned int width = 0xFFFFFFFFu;
  EXPECT_EQ(testsupport::InternalErrorText([&] { image->DeepZoomTilePixelWidth_init(width, 0); }),
            "KBT file missing! TODO: try and read coarse data.");
  EXPECT_EQ(width, 0xFFFFFFFFu);
}

// A failed open is kept with its kind: later calls do not open the file
// again (gone from disk, it would now give ENOENT) and register nothing.
TEST_F(ZylKbtBinding, AContainerThatCannotBeReadIsKeptFailedAndNeverRegistered) {
  OpenStack(Storage::Kbt);
  Put({"frame_t.tif"}, "not a container");
  errno = 0;
  EXPECT_EQ(image->KbtFile(), nullptr);
  const int kind = errno;
  // The exact kind is left open. It must be nonzero, and it must differ from ENOENT, because
  // ENOENT is what a second open would give once the folder is gone; otherwise the loop below
  // could not tell a kept failure from a new one.
  EXPECT_NE(kind, 0);
  EXPECT_NE(kind, ENOENT);
  std::filesystem::remove_all(StackFolder());
  for (int round = 0; round < 2; ++round) {
    errno = 0;
    EXPECT_EQ(image->KbtFile(), nullptr);
    EXPECT_EQ(errno, kind);
    // FileUnits is keyed by the stack ID, here 7. A container that failed to open must not appear
    // there.
    EXPECT_EQ(opened.doc->FileUnits().count(7), 0u);
  }
  // Gone between the decision and the open: a file that cannot be opened.
  OpenStack(Storage::Kbt);
  Put({"frame_t.tif"}, "not a container");
  // This question makes the decision while the file still exists. Without it the stack would be
  // judged after the removal and count as missing its container, and the failing open would not be
  // reached.
  ASSERT_TRUE(image->UsesKbtFile());
  std::filesystem::remove_all(StackFolder());
  errno = 0;
  EXPECT_EQ(image->KbtFile(), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(ZylKbtBinding, TheContainerIsAskedOnlyOfStacksThatUseOne) {
  OpenStack(Storage::Tiff);
  // Asking a TIFF stack for its container is a caller's mistake and raises; a null result is the
  // answer for a container that could not be opened.
  EXPECT_NE(testsupport::InternalErrorText([&] { image->KbtFile(); }), "");
}

// The first element of the shift is the left cropping and the second the top. A Kbt stack needs
// both: with {-256} alone even the left value is refused. A TIFF stack succeeds without a shift
// and reports 0 for both.
TEST_F(ZylKbtBinding, TheLevel0CroppingComesFromTheFirstFrame) {
  const struct {
    Storage storage;
    std::optional<std::vector<int32_t>> shift;
    bool ok;
    int left, top;
  } cases[] = {
      {Storage::Kbt, std::vector<int32_t>{-256, -128}, true, -256, -128},
      {Storage::Kbt, std::vector<int32_t>{-256}, false, 0, 0},
      {Storage::Kbt, std::nullopt, false, 0, 0},
      {Storage::Tiff, std::nullopt, true, 0, 0},
  };
  for (const auto& c : cases) {
    StackPlan stack = StackOf(7, c.storage);
    stack.frames[0].tileMatrixShift = c.shift;
    opened = zyltest::Open(zylimg::DocumentWith(Fields({stack})));
    ASSERT_TRUE(opened.Ok()) << opened.error << " " << opened.internalError;
    image = &OnlyImage(opened);
    Put({"frame_t.kbt"});
    // The 99 lies outside the expected results, so a refused call is seen to leave its output as
    // it was.
    int left = 99;
    int top = 99;
    EXPECT_EQ(image->LeftCroppingOfLevel0TileMatrixInPixels_init(left), c.ok);
    EXPECT_EQ(image->TopCroppingOfLevel0TileMatrixInPixels_init(top), c.ok);
    EXPECT_EQ(left, c.ok ? c.left : 99);
    EXPECT_EQ(top, c.ok ? c.top : 99);
  }
}

}  // namespace
