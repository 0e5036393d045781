// A lazily kept value is kept only once every check on it has passed: a hook
// that wrote its answer and then raised (or whose answer a later check
// refused by raising) leaves nothing that a second request would serve. A
// failed build is kept, and a second request fails the same way without
// building again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommonUtil/Logging.h"
#include "DimsTestDoubles.h"
#include "DimsTestImage.h"
#include "FakeFormat.h"

namespace {

[[noreturn]] void Raise() { BreakOrThrow("Assertion failed: file Hook, line 1"); }

class RaisingLevel : public fake::PyramidLevel {
public:
  using fake::PyramidLevel::PyramidLevel;
  bool NumOfCols_init(unsigned int& cols) override {
    cols = 8;
    Raise();
  }
  bool ZoomoutFactor_init(double& factor) override {
    factor = 2.0;
    Raise();
  }
};

class RaisingChannel : public FakeChannel {
public:
  using FakeChannel::FakeChannel;
  bool CompressionType_init(PixelFrameCompressionType::E& type) override {
    type = PixelFrameCompressionType::RAW;
    Raise();
  }
};

// Its bits-in-use hook raises once it has asked for the bytes per pixel.
class RaisingBitsFormat : public FakePixelFormat {
public:
  using FakePixelFormat::FakePixelFormat;
  bool MaxNumOfUsedBits_init(unsigned int& bits) override {
    NumOfBytes();
    bits = 8;
    Raise();
  }
};

class RaisingFirstPoint : public FakeDimension {
public:
  using FakeDimension::FakeDimension;
  bool FirstPoint_init(double& first) override {
    first = 5.0;
    Raise();
  }
};

class RaisingCropping : public fake::Image {
public:
  using fake::Image::Image;
  bool LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) override {
    left = 3;
    Raise();
  }
};

struct RaisingCase {
  const char* name;
  std::function<void()> ask;
};

TEST(RaisingHooks, AValueWhoseChecksRaisedIsNeverServed) {
  fake::ImagePlan plan;
  plan.levels = {{2, 2}};
  fake::Document doc({plan});
  fake::Image& image = doc.FakeImage(0);
  RaisingLevel level(0, image);
  DimsDocument dims;
  DimsImage& dimsImage = dims.AddImage(1);
  RaisingChannel channel(dimsImage);
  FakeChannel plainChannel(dimsImage);
  RaisingBitsFormat bitsFormat(plainChannel);
  FakePixelFormat noSpace(plainChannel);
  noSpace.space = 0xFFFFFFFFu;
  RaisingFirstPoint first(DimensionType::Z, dimsImage, Even(0.0, 1.0, 4));
  // A list given for an evenly spaced axis must be monotonic: the last point
  // is worked out before the list is checked.
  DimensionAnswers unordered = Even(0.0, 1.0, 3);
  unordered.hasList = true;
  unordered.list = {0.0, 2.0, 1.0};
  FakeDimension last(DimensionType::Z, dimsImage, unordered);
  RaisingCropping cropping(fake::ImagePlan{}, doc);
  const RaisingCase cases[] = {
      {"a level's column count", [&] { level.NumOfCols(); }},
      {"a level's zoom-out factor", [&] { level.ZoomoutFactor(); }},
      {"a channel's compression", [&] { channel.CompressionType(); }},
      {"the bytes per pixel, whose bits in use raised", [&] { bitsFormat.NumOfBytes(); }},
      {"the component count, whose colour space fails", [&] { noSpace.NumOfPixelComponents(); }},
      {"an axis's first point", [&] { first.FirstPoint(); }},
      {"an axis's last point", [&] { last.LastPoint(); }},
      {"an image's left cropping", [&] { cropping.LeftCroppingOfLevel0TileMatrixInPixels(); }},
  };
  for (const RaisingCase& c : cases) {
    const std::string text = fake::InternalErrorOf(c.ask);
    EXPECT_NE(text, "") << c.name;
    EXPECT_EQ(fake::InternalErrorOf(c.ask), text) << c.name << ", asked again";
  }
}

// The second frame cannot be made: the frames made before it are deleted,
// and every later request raises the same without making any frame again.
class RaisingFrameFactory : public fake::Image {
public:
  using fake::Image::Image;
  // Like the format's factory, it takes over the index also when it raises.
  CFrame* Frame_init(CFrameIdx& idx) override {
    if (!madeFrames.empty()) {
      delete &idx;
      Raise();
    }
    return fake::Image::Frame_init(idx);
  }
};

TEST(RaisingHooks, AFrameBuildThatRaisedRaisesAgainWithoutBuilding) {
  fake::Document doc;
  fake::ImagePlan plan;
  plan.z = 3;
  RaisingFrameFactory image(plan, doc);
  const std::string text = fake::InternalErrorOf([&] { image.Frames(); });
  EXPECT_NE(text, "");
  const size_t asked = image.madeFrames.size();
  EXPECT_EQ(fake::InternalErrorOf([&] { image.Frames(); }), text);
  EXPECT_EQ(image.madeFrames.size(), asked);
}

// The document's images: the image made before the build raised is
// deleted, and the build is not run again.
class RaisingImages : public fake::Document {
public:
  RaisingImages() : fake::Document({fake::ImagePlan{}}) {}
  bool MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) override {
    ++builds;
    fake::Document::MultiDimImages_init(images);
    EXPECT_FALSE(images.empty());
    Raise();
  }
  int builds = 0;
};

TEST(RaisingHooks, AnImageBuildThatRaisedRaisesAgainWithoutBuilding) {
  RaisingImages doc;
  const std::string text = fake::InternalErrorOf([&] { doc.MultiDimImages(); });
  EXPECT_NE(text, "");
  EXPECT_EQ(fake::InternalErrorOf([&] { doc.MultiDimImages(); }), text);
  EXPECT_EQ(doc.builds, 1);
}

}  // namespace
