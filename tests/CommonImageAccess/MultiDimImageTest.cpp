/*
 * Builds fake documents from small image plans and checks which answers an image derives once and
 * keeps, and which it asks its hooks for again. The `failing` map makes a hook fail under its
 * name, `calls` counts the runs, and `errno` carries the kind of failure next to an empty or null
 * result. The later tests read `madeFrames`, which records frame indices in the order they were
 * requested from the factory, to check the order, the number and the upper bound of frames.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "CommonImageAccess/ObjectiveLens.h"
#include "FakeFormat.h"

namespace {

// The types come out in the map's own order, so comparing the result with a vector checks the
// order of the axes as well as which ones are present.
std::vector<DimensionType::E> Keys(const CDimensionMap& dims) {
  std::vector<DimensionType::E> keys;
  for (auto& entry : dims)
    keys.push_back(entry.first);
  return keys;
}

// The failed derivation is kept with its kind, not derived again.
TEST(MultiDimImage, MissingMandatoryAxisIsENOEXECEveryTime) {
  fake::ImagePlan plan;
  plan.onlyX = true;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  fake::LogCapture log;
  errno = 0;
  EXPECT_TRUE(image.Dimensions().empty());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_TRUE(log.Contains(L"Missing mandatory dimension 'Y'!"));
  // Cleared again so that the second ENOEXEC can't be left over from the first request: the kept
  // failure has to record its kind anew.
  errno = 0;
  EXPECT_TRUE(image.Dimensions().empty());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(image.calls["DimensionHavingUnits_init"], 1);
}

TEST(MultiDimImage, AxesAndSignificantAxes) {
  fake::ImagePlan flat;
  // One Z point keeps Z among the dimensions but drops it from the significant ones. C and P stay
  // significant although each has a single point too, as the last two checks show.
  flat.z = 1;
  fake::ImagePlan stack;
  stack.id = 1;
  stack.z = 3;
  fake::Document doc({flat, stack});
  using D = DimensionType;
  CMultiDimImage& one = *doc.MultiDimImages().at(0);
  EXPECT_EQ(Keys(one.Dimensions()), (std::vector<D::E>{D::X, D::Y, D::Z, D::C, D::P}));
  EXPECT_EQ(Keys(one.SignificantDimensions()), (std::vector<D::E>{D::X, D::Y, D::C, D::P}));
  EXPECT_EQ(Keys(doc.MultiDimImages().at(1)->SignificantDimensions()),
            (std::vector<D::E>{D::X, D::Y, D::Z, D::C, D::P}));
  EXPECT_EQ(one.Dimensions().at(D::C)->NumOfPoints(), 1u);
  EXPECT_EQ(one.Dimensions().at(D::P)->NumOfPoints(), 1u);
}

TEST(MultiDimImage, TileSizeIsAskedEveryTimeAndUnknownWhenTheHookFails) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  EXPECT_EQ(image.DeepZoomTilePixelWidth(0), 256u);
  // From here on the width hook fails, and the result must turn from 256 into the unknown marker
  // 0xFFFFFFFF. Had the first answer been kept, 256 would come back.
  image.failing["DeepZoomTilePixelWidth_init"] = 0;
  EXPECT_EQ(image.DeepZoomTilePixelWidth(3), 0xFFFFFFFFu);
  image.failing.clear();
  EXPECT_EQ(image.DeepZoomTilePixelHeight(0), 256u);
  // Two width requests gave two runs, one good and one failed, so neither outcome was stored.
  EXPECT_EQ(image.calls["DeepZoomTilePixelWidth_init"], 2);
}

TEST(MultiDimImage, LevelVectorKeepsNullEntries) {
  fake::ImagePlan plan;
  // The `false` makes the middle level one that can't be had.
  plan.levels = {{2, 2}, {1, 1, false}, {1, 1}};
  fake::Document doc({plan});
  std::vector<CDeepZoomPyramidLevel*>& levels = doc.MultiDimImages().at(0)->DeepZoomPyramidLevels();
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_NE(levels[0], nullptr);
  EXPECT_EQ(levels[1], nullptr);
  // The null entry holds its place, so a level's position in the vector equals its number.
  // Dropping the null would move level 2 to position 1.
  EXPECT_EQ(levels[2]->Level(), 2u);
}

// A failed level build is kept with its kind: the pyramid is not built
// again for every request. The channels are asked again.
TEST(MultiDimImage, FailedLevelsAreKeptWithTheirKindAndFailedChannelsAskedAgain) {
  fake::ImagePlan plan;
  plan.channels = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  image.failing["DeepZoomPyramidLevels_init"] = ENOEXEC;
  image.failing["Channels_init"] = ENODATA;
  EXPECT_TRUE(image.DeepZoomPyramidLevels().empty());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_TRUE(image.Channels().empty());
  EXPECT_EQ(errno, ENODATA);
  // Both hooks could succeed now. The levels must still be empty with ENOEXEC and one run, while
  // the channels recover and give 2.
  image.failing.clear();
  errno = 0;
  EXPECT_TRUE(image.DeepZoomPyramidLevels().empty());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(image.calls["DeepZoomPyramidLevels_init"], 1);
  EXPECT_EQ(image.Channels().size(), 2u);
}

TEST(MultiDimImage, ChannelsAreAskedAgainWhileEmpty) {
  fake::ImagePlan plan;
  // The hook isn't made to fail here; it just yields no channels. An empty list counts as not yet
  // had, so the second request runs the hook again.
  plan.channels = 0;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  image.Channels();
  image.Channels();
  EXPECT_EQ(image.calls["Channels_init"], 2);
}

TEST(MultiDimImage, FailingLensIsNullAndLoggedEachTime) {
  fake::Document doc({fake::ImagePlan{}});
  fake::Image& image = doc.FakeImage(0);
  fake::LogCapture log;
  EXPECT_EQ(image.ObjectiveLens(), nullptr);
  EXPECT_EQ(image.ObjectiveLens(), nullptr);
  EXPECT_EQ(image.calls["ObjectiveLens_init"], 2);
  // The matching lines are counted because a search for the text would pass even if only the first
  // request had logged it.
  int lines = 0;
  for (const std::wstring& line : log.lines)
    lines += line.find(L"Error, returning NULL") != std::wstring::npos;
  EXPECT_EQ(lines, 2);
}

// Reduces each frame index to its Z, C, L and T numbers, in that column order, so that whole
// sequences can be compared at once.
std::vector<std::vector<unsigned int>> ZCLT(const std::vector<CFrameIdx>& indices) {
  std::vector<std::vector<unsigned int>> out;
  for (const CFrameIdx& i : indices)
    out.push_back({i.SubIdx(DimensionType::Z), i.SubIdx(DimensionType::C), i.SubIdx(DimensionType::L),
                   i.SubIdx(DimensionType::T)});
  return out;
}

TEST(Frames, OneFramePerCombinationInNestedOrder) {
  fake::ImagePlan plan;
  plan.z = 3;
  plan.channels = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  EXPECT_EQ(image.Frames().size(), 6u);
  // C varies faster than Z: both channels of Z 0 are made before Z 1 begins.
  EXPECT_EQ(ZCLT(image.madeFrames),
            (std::vector<std::vector<unsigned int>>{
                {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}}));
}

TEST(Frames, MakingOrderAndMapOrderDiffer) {
  fake::ImagePlan plan;
  plan.t = 2;
  plan.l = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  std::vector<CFrameIdx> mapOrder;
  // This call to `Frames()` is also what makes the frames, so it has to come before `madeFrames`
  // is compared.
  for (auto& entry : image.Frames())
    mapOrder.push_back(entry.first);
  // Made with L varying fastest (T before L in type order); kept in Z, C, L, T order.
  EXPECT_EQ(ZCLT(image.madeFrames),
            (std::vector<std::vector<unsigned int>>{{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}}));
  // In the map T varies fastest: (L 0, T 1) comes before (L 1, T 0), the reverse of the order in
  // which they were made.
  EXPECT_EQ(ZCLT(mapOrder),
            (std::vector<std::vector<unsigned int>>{{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, 1, 1}}));
}

TEST(Frames, SingleChannelImageHasOneFrame) {
  fake::Document doc({fake::ImagePlan{}});
  auto& frames = doc.FakeImage(0).Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames.begin()->first == CFrameIdx(0, 0, 0, 0));
}

// The frames made before the factory failed are deleted, and the failure is
// kept with its kind: no frame is made again for a later request.
TEST(Frames, FailingFactoryLeavesNoFramesAndIsNotAskedAgain) {
  fake::ImagePlan plan;
  plan.z = 2;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  image.failing["Frame_init"] = ENOEXEC;
  EXPECT_TRUE(image.Frames().empty());
  EXPECT_EQ(errno, ENOEXEC);
  image.failing.clear();
  // Taken after the failed attempt, so the test needn't say how many frames were requested before
  // the failure, only that no more are requested later.
  const size_t asked = image.madeFrames.size();
  errno = 0;
  EXPECT_TRUE(image.Frames().empty());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(image.madeFrames.size(), asked);
}

TEST(Frames, CountIsBoundedByWhatTheFilesHold) {
  fake::ImagePlan huge;
  // 60000 * 60000 * 3 is 10,800,000,000 frames, more than 32 bits can count, so the bound has to
  // hold for products beyond that range as well.
  huge.z = 60000;
  huge.t = 60000;
  huge.channels = 3;
  fake::Document doc(fake::DocumentPlan{{huge}, 4096});
  fake::Image& image = doc.FakeImage(0);
  EXPECT_TRUE(image.Frames().empty());
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_TRUE(image.madeFrames.empty()) << "refused before any frame is made";

  fake::ImagePlan fits;
  // 16 * 16 gives 256 frames, which 4096 bytes cover at 16 bytes each. With 4095 bytes only 255
  // whole shares remain and all frames are refused, not just the last.
  fits.z = 16;
  fits.channels = 16;
  fake::Document small(fake::DocumentPlan{{fits}, 4096});
  EXPECT_EQ(small.FakeImage(0).Frames().size(), 256u) << "4096 bytes back 256 frames";
  fake::Document tooSmall(fake::DocumentPlan{{fits}, 4095});
  EXPECT_TRUE(tooSmall.FakeImage(0).Frames().empty());
}

TEST(Frames, UnknownPointCountMakesNoFrames) {
  fake::ImagePlan plan;
  // This is the marker for an unknown count and must not be taken for a number of points to loop
  // over.
  plan.z = 0xFFFFFFFFu;
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  EXPECT_TRUE(image.Frames().empty());
  EXPECT_TRUE(image.madeFrames.empty());
}

}  // namespace
