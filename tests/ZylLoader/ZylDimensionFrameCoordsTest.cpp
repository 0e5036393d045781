// The frames' Z, T and L coordinates checked against and completing what the
// dimension channels gave, and the frame count against the point counts.
#include <gtest/gtest.h>

#include <cmath>

#include "PlatformAbstractionLayer/PAL_LogCapture.h"
#include "ZylDimensionsTestSupport.h"

namespace {
using namespace zyldimtest;
using testsupport::InternalErrorText;
constexpr DimensionType::E Z = DimensionType::Z, T = DimensionType::T, L = DimensionType::L;

using Frames = std::vector<std::optional<std::vector<zylw::Field>>>;

// One frame per Z value, each with its coordinate.
Frames ZFrames(const std::vector<double>& zs) {
  // The number of frames follows the number of values, so a case can supply more or fewer frames
  // than its point count.
  Frames frames;
  for (double z : zs)
    frames.push_back(std::vector<zylw::Field>{ZCoord(z)});
  return frames;
}

std::vector<double> PointsOf(const CZylDimDataMap& data, DimensionType::E kind) { return data.at(kind).Points; }

// The derivation's records just before they become dimensions.
struct Records {
  // True only if the frame step ran and accepted the records; it stays false when the channel step
  // fails first.
  bool ok = false;
  // The errno left by the frame step, or 0 if that step was not reached or did not return.
  int error = 0;
  std::string raised;
  CZylDimDataMap data;
};

// Runs the two steps in the order they depend on: the channels fill the records, then the frames
// check and complete those same records. Internal errors are caught as text, so a test can tell a
// raised error from a plain false with an errno.
Records FromFrames(const StackLayout& layout) {
  Records r;
  OpenedStack s = Open(layout);
  if (s.image == nullptr) {
    // The prefix keeps the text from being empty, so a stack that failed to open cannot pass for a
    // run without an internal error.
    r.raised = "not opened: " + s.opened.internalError;
    return r;
  }
  r.raised = InternalErrorText([&] {
    if (!s.image->GetDimDataFromDimChannels(r.data))
      return;
    // Cleared right before the call, so that an errno left by opening the stack or reading the
    // channels is not taken for the result of the frame step.
    errno = 0;
    r.ok = s.image->GetOrValidateDimMetaDatasFromFrames(r.data);
    r.error = errno;
  });
  return r;
}

// The default Z starts at 0 with a step of 2, so the coordinates 0, 2, 4 agree with the channel.
StackLayout ZStack(std::vector<uint32_t> counts, Frames frames, zylw::Field z = ZDim(0, 2)) {
  StackLayout layout;
  layout.dims = {z};
  layout.counts = std::move(counts);
  layout.frames = std::move(frames);
  return layout;
}

TEST(ZylDimensionFrameCoords, AnEvenlySpacedZStaysSoWithoutCoordinates) {
  // The frames do have property volumes, but these are empty. Nothing contradicts the step, so the
  // gap of 2 stays and no list of points is built.
  StackLayout layout = ZStack({3}, Frames(3, std::vector<zylw::Field>{}));
  layout.storage = Storage::Document;
  Records r = FromFrames(layout);
  ASSERT_TRUE(r.ok) << r.raised;
  EXPECT_DOUBLE_EQ(r.data.at(Z).GapBetweenPoints(), 2.0);
  EXPECT_TRUE(PointsOf(r.data, Z).empty());
}

TEST(ZylDimensionFrameCoords, CoordinatesBecomeThePointsAndAreTakenOncePerTimePoint) {
  StackLayout layout;
  layout.dims = {ZDim(0, 2), TDim(0, 1)};
  layout.counts = std::vector<uint32_t>{3, 2};
  layout.frames.clear();
  // Z runs fastest, giving six frames for 3 x 2 points. Z values 0, 2, 4 come round again at the
  // second time point and must not be added a second time.
  for (double t : {0.0, 1.0})
    for (double z : {0.0, 2.0, 4.0})
      layout.frames.push_back(std::vector<zylw::Field>{ZCoord(z), TCoord(t)});
  PAL_LogCapture log;
  Records r = FromFrames(layout);
  ASSERT_TRUE(r.ok) << r.raised;
  EXPECT_EQ(PointsOf(r.data, Z), (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(PointsOf(r.data, T), (std::vector<double>{0, 1}));
  // Listed points and a gap exclude each other, so the gap drops to 0 as soon as coordinates are
  // taken, even though these are in fact 2 apart.
  EXPECT_EQ(r.data.at(Z).GapBetweenPoints(), 0.0);
  EXPECT_EQ(log.Count(L"Warning! found a coordinate absolute value for Z even though this dimension was marked as "
                      L"evenly spaced! So now re-marking as being unevenly spaced..."),
            1u);
}

// Z fastest: a time point spans three frames; the T coordinates of the
// frames inside a time point are neither compared nor added.
TEST(ZylDimensionFrameCoords, TPointsComeFromTheFirstFrameOfEachTimePoint) {
  StackLayout layout;
  layout.dims = {ZDim(0, 2), TDim(0, 1)};
  layout.counts = std::vector<uint32_t>{3, 4};
  layout.frames.clear();
  // The T values are 0, 0.25, 0.5 in the first time point, then 1, 1.25, 1.5 and so on. All twelve
  // differ, so taking more than the first of each three would exceed the four T points.
  for (int t = 0; t < 4; ++t)
    for (int z = 0; z < 3; ++z)
      layout.frames.push_back(std::vector<zylw::Field>{TCoord(t + z * 0.25)});
  Records r = FromFrames(layout);
  ASSERT_TRUE(r.ok) << r.raised;
  EXPECT_EQ(PointsOf(r.data, T), (std::vector<double>{0, 1, 2, 3}));
  // The frames carry no Z coordinate, so Z keeps its step although T was turned into a list.
  EXPECT_DOUBLE_EQ(r.data.at(Z).GapBetweenPoints(), 2.0);
}

// The accepted rows show the rules: a value already listed adds no point, so 0, 2, 2, 4, 0 fits a
// count of 3, and a list may descend throughout. With 0, 2, 1 the third value turns back, which
// raises.
TEST(ZylDimensionFrameCoords, CoordinatesThatContradictTheChannelOrTheCount) {
  struct Case {
    const char* what;
    uint32_t count;
    std::vector<double> zs;
    // The number is part of the expected assertion text, so it has to follow when that assertion
    // moves within its source file.
    int line;  // of the assertion raised; 0: accepted
  } cases[] = {
      {"first coordinate differs from the start", 3, {1, 2, 3}, 566},
      {"more values than points", 3, {0, 2, 4, 6}, 578},
      {"repeats are one point", 3, {0, 2, 2, 4, 0}, 0},
      {"descending", 4, {0, -2, -4, -6}, 0},
      {"out of order at the third value", 4, {0, 2, 1}, 581},
      {"out of order at the fourth value", 4, {0, 2, 4, 3}, 581},
      {"a coordinate that is not a number", 3, {0, std::nan("")}, 575},
  };
  for (auto& c : cases) {
    Records r = FromFrames(ZStack({c.count}, ZFrames(c.zs)));
    if (c.line != 0) {
      EXPECT_EQ(r.raised, zyltest::AssertionText("ZylMultiDimImage_Dimensions", c.line)) << c.what;
      continue;
    }
    ASSERT_TRUE(r.ok) << c.what << r.raised;
    EXPECT_EQ(PointsOf(r.data, Z).front(), 0.0) << c.what;
    // The count is an upper bound for the list, not its exact length; fewer distinct coordinates
    // are accepted.
    EXPECT_LE(PointsOf(r.data, Z).size(), c.count) << c.what;
  }
}

// A coordinate volume that is present must be complete. Either half missing raises an internal
// error instead of being skipped like an absent coordinate.
TEST(ZylDimensionFrameCoords, ACoordinateVolumeNeedsValueAndUnits) {
  for (auto coord :
       {ValueVolume(zylvoc::kZCoord, 0.0, std::nullopt), ValueVolume(zylvoc::kZCoord, std::nullopt, L"10^-6m^1")}) {
    Records r = FromFrames(ZStack({1}, Frames{std::vector<zylw::Field>{coord}}));
    EXPECT_NE(r.raised, "");
  }
}

// With no step and no coordinates, the outcome depends on the start and the count. Without a start
// the points are numbered from 1, so a count of 3 gives 1, 2, 3. A start of 5 serves as the only
// point of a single plane, but cannot supply three.
TEST(ZylDimensionFrameCoords, FinalShapesOfRecordsWithoutStepOrCoordinates) {
  const zylw::Field noStart = Dim(Channel(1));
  const zylw::Field startOnly = Dim(Channel(1, {ValueVolume(2012, 5, L"10^-6m^1")}));
  const zylw::Field lStartOnly = Dim(Channel(3, {ValueVolume(2039, 500, L"10^-9m^1")}));
  struct Case {
    const char* what;
    zylw::Field dim;
    uint32_t count;
    std::vector<double> points;  // empty: the derivation fails
    // Failure does not imply an errno: Z with too few points leaves ENOEXEC, while L without a
    // step fails with errno still 0.
    int error;
  } cases[] = {
      {"numbered", noStart, 3, {1, 2, 3}, 0},
      {"a single plane at the start", startOnly, 1, {5}, 0},
      {"one point cannot stand for three", startOnly, 3, {}, ENOEXEC},
      {"L without step", lStartOnly, 1, {}, 0},
  };
  for (auto& c : cases) {
    Records r = FromFrames(ZStack({c.count}, Frames(c.count, std::vector<zylw::Field>{}), c.dim));
    ASSERT_EQ(r.raised, "") << c.what;
    // Each stack has one dimension, so finding an L record is enough to tell the L case from the Z
    // cases.
    const DimensionType::E kind = r.data.count(L) ? L : Z;
    if (c.points.empty()) {
      EXPECT_FALSE(r.ok) << c.what;
      EXPECT_EQ(r.error, c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(r.ok) << c.what;
    EXPECT_EQ(PointsOf(r.data, kind), c.points) << c.what;
  }
}

// 6 frames for Z 3, T 2, C 2: a Kbt container may hold every channel in one
// frame; the document's own directories may not.
TEST(ZylDimensionFrameCoords, TheFrameCountMayLeaveOutChannelsOnlyInAKbtContainer) {
  for (Storage storage : {Storage::MissingKbt, Storage::Document}) {
    StackLayout layout;
    layout.storage = storage;
    layout.dims = {ZDim(0, 1), TDim(0, 1), CDim(2)};
    // The full product is 3 x 2 x 2 = 12, twice the number of frames; without the channels it is 3
    // x 2 = 6, which matches.
    layout.counts = std::vector<uint32_t>{3, 2, 2};
    layout.frames.assign(6, std::vector<zylw::Field>{});
    PAL_LogCapture log;
    Records r = FromFrames(layout);
    ASSERT_EQ(r.raised, "");
    const bool kbt = storage == Storage::MissingKbt;
    EXPECT_EQ(r.ok, kbt);
    EXPECT_EQ(log.Count(L"Warning : KBT File is  missing..."), kbt ? 0u : 1u);
    // The product without channels equals the frame count in both runs, so this message must not
    // appear even where the stack is refused.
    EXPECT_EQ(log.Count(L"Warnign! frameCount is not equal to  productOfNumOfPointsOfDimsExceptChannelDim"), 0u);
  }
}

// 641 x 6700417 = 2^32 + 1: a product kept in 32 bits would match one frame.
TEST(ZylDimensionFrameCoords, APointCountProductDoesNotWrapOntoTheFrameCount) {
  StackLayout layout;
  layout.storage = Storage::Document;
  layout.dims = {ZDim(0, 1), TDim(0, 1)};
  layout.counts = std::vector<uint32_t>{641, 6700417};
  PAL_LogCapture log;
  Records r = FromFrames(layout);
  ASSERT_EQ(r.raised, "");
  // The true product, 4294967297, is far from the frame count, so the stack is refused through the
  // same message as other stacks held in the document.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(log.Count(L"Warning : KBT File is  missing..."), 1u);
}

// A dimension of no points before T leaves no frames per time point.
TEST(ZylDimensionFrameCoords, AnEmptyDimensionBeforeTFailsInsteadOfDividingByZero) {
  StackLayout layout;
  layout.dims = {ZDim(0, 1), TDim(0, 1)};
  // T comes after a Z of 0 points, so the product of the counts before T, which gives the frames
  // per time point, is 0.
  layout.counts = std::vector<uint32_t>{0, 2};
  layout.frames = {std::vector<zylw::Field>{TCoord(0)}, std::vector<zylw::Field>{TCoord(1)}};
  Records r = FromFrames(layout);
  ASSERT_EQ(r.raised, "");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ENOEXEC);
}

TEST(ZylDimensionFrameCoords, FramesWithoutPropertiesAreSkipped) {
  Frames frames = ZFrames({0, 2, 4});
  // A reset entry is a frame with no properties at all, unlike an empty vector, which is a
  // property volume without fields.
  frames[1].reset();
  Records r = FromFrames(ZStack({3}, frames));
  ASSERT_TRUE(r.ok) << r.raised;
  // The middle frame adds nothing, and the two remaining values are accepted against a count of 3.
  EXPECT_EQ(PointsOf(r.data, Z), (std::vector<double>{0, 4}));
}

}  // namespace
