/*
 * Drives ObjThatHasCoords through a subclass, Obj, whose hooks copy public fields into their out
 * parameters and return a settable success flag. A test sets the fields, calls an accessor of the
 * base class and compares the answer, and where caching matters the call counters, with what the
 * class may keep. Raised assertions are matched by a name and a number, so the expectations must
 * follow the class when its checks move. The coordinate tests also pin down ownership: an object
 * deletes the coordinates it created and leaves those of other creators alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "FakeFormat.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// An object in pixels whose hooks answer from fields and count their calls.
class Obj : public ObjThatHasCoords {
public:
  Obj() : ObjThatHasCoords(false) {}
  bool Coords_init(CCoordMap& coords) override {
    ++coordCalls;
    if (fillCoords)
      fillCoords(coords, *this);
    return coordsSucceed;
  }
  bool PixelOrRealWorldWidth_init(double& width) override {
    width = width_;
    return widthSucceeds;
  }
  bool PixelOrRealWorldHeight_init(double& height) override {
    height = height_;
    return heightSucceeds;
  }
  bool ZoomoutFactor_init(double& factor) override {
    ++zoomCalls;
    factor = zoom;
    return zoomSucceeds;
  }
  // Gets the object itself, so that a test can name it as a coordinate's creator or call back into
  // it. While it is empty the hook succeeds without adding anything to the map.
  std::function<void(CCoordMap&, Obj&)> fillCoords;
  bool coordsSucceed = true;
  int coordCalls = 0;
  double width_ = 0, height_ = 0;
  bool widthSucceeds = true, heightSucceeds = true;
  double zoom = 1.0;
  bool zoomSucceeds = true;
  int zoomCalls = 0;
};

TEST(ObjThatHasCoords, PixelSizeIsCheckedBeforeItIsKept) {
  Obj o;
  o.width_ = 4294967294.0;
  EXPECT_EQ(o.PixelWidth(), 4294967294u);
  o.width_ = 256;
  EXPECT_EQ(o.PixelWidth(), 256u);
  // 4294967295 is refused because it is 0xFFFFFFFF, the answer for an unknown size, which leaves
  // 4294967294 as the largest width. NaN fails the same range check as -1, while 12.5 is in range
  // and fails the next check, for whole numbers.
  const std::pair<double, int> bad[] = {{4294967295.0, 84}, {-1.0, 84}, {kNaN, 84}, {12.5, 86}};
  for (const auto& b : bad) {
    o.width_ = b.first;
    EXPECT_RAISES_ASSERTION(o.PixelWidth(), "ObjThatHasCoords", b.second);
    // A failing hook makes the accessor fall back to the last good width, which shows what was
    // stored. The hook still writes the bad value before it returns false, so 256 also proves that
    // this write is ignored.
    o.widthSucceeds = false;
    EXPECT_EQ(o.PixelWidth(), 256u) << "a refused answer never becomes the last good one";
    o.widthSucceeds = true;
  }
  o.height_ = 3.5;
  EXPECT_RAISES_ASSERTION(o.PixelHeight(), "ObjThatHasCoords", 115);
  o.height_ = 4294967295.0;
  EXPECT_RAISES_ASSERTION(o.PixelHeight(), "ObjThatHasCoords", 113);
}

TEST(ObjThatHasCoords, PixelSizeIsAskedEveryTime) {
  Obj o;
  o.widthSucceeds = false;
  EXPECT_EQ(o.PixelWidth(), 0xFFFFFFFFu);
  o.widthSucceeds = true;
  o.width_ = 640;
  EXPECT_EQ(o.PixelWidth(), 640u);
  o.width_ = 320;
  EXPECT_EQ(o.PixelWidth(), 320u);
}

// Two failures cost two hook calls, the first success a third, and the last request is served from
// the kept 4.0, so the count stays at 3.
TEST(ObjThatHasCoords, ZoomoutFactorIsKeptOnlyOnSuccess) {
  Obj o;
  o.zoomSucceeds = false;
  EXPECT_TRUE(std::isnan(o.ZoomoutFactor()));
  EXPECT_TRUE(std::isnan(o.ZoomoutFactor()));
  EXPECT_EQ(o.zoomCalls, 2);
  o.zoomSucceeds = true;
  o.zoom = 4.0;
  EXPECT_EQ(o.ZoomoutFactor(), 4.0);
  EXPECT_EQ(o.ZoomoutFactor(), 4.0);
  EXPECT_EQ(o.zoomCalls, 3);
}

// An empty map counts as not built even though the hook returned true: two requests make two
// calls, the third fills the map, and the fourth adds no call.
TEST(ObjThatHasCoords, CoordinatesAreBuiltOnceAndRetriedWhileEmpty) {
  fake::Document doc({fake::ImagePlan{}});
  CDimension& x = *doc.MultiDimImages().at(0)->Dimensions().at(DimensionType::X);
  Obj o;
  EXPECT_TRUE(o.Coords().empty());
  EXPECT_TRUE(o.Coords().empty());
  EXPECT_EQ(o.coordCalls, 2);
  o.fillCoords = [&](CCoordMap& coords, Obj& self) { coords[DimensionType::X] = new CCoordinate(3u, x, &self); };
  EXPECT_EQ(o.Coords().at(DimensionType::X)->Index(), 3u);
  o.Coords();
  EXPECT_EQ(o.coordCalls, 3);
}

TEST(ObjThatHasCoords, FailedBuildDeletesOnlyItsOwnCoordinates) {
  fake::Document doc({fake::ImagePlan{}});
  CDimension& x = *doc.MultiDimImages().at(0)->Dimensions().at(DimensionType::X);
  // Lives on the stack with no creator, so deleting it along with the failed build would be an
  // invalid free.
  CCoordinate parents(1u, x, nullptr);
  Obj o;
  o.coordsSucceed = false;
  o.fillCoords = [&](CCoordMap& coords, Obj& self) {
    coords[DimensionType::X] = new CCoordinate(2u, x, &self);
    coords[DimensionType::Y] = &parents;
  };
  EXPECT_TRUE(o.Coords().empty());
  EXPECT_EQ(parents.Index(), 1u) << "the parent's coordinate survives";
}

TEST(ObjThatHasCoords, DestructionLeavesOtherCreatorsCoordinates) {
  fake::Document doc({fake::ImagePlan{}});
  CDimension& x = *doc.MultiDimImages().at(0)->Dimensions().at(DimensionType::X);
  CCoordinate parents(1u, x, nullptr);
  {
    // The inner scope runs the destructor of o while the parent's coordinate can still be checked.
    Obj o;
    o.fillCoords = [&](CCoordMap& coords, Obj& self) {
      coords[DimensionType::X] = &parents;
      coords[DimensionType::Y] = new CCoordinate(2u, x, &self);
    };
    o.Coords();
  }
  EXPECT_EQ(parents.Index(), 1u);
}

TEST(ObjThatHasCoords, HookThatAsksItsOwnCoordinatesRaises) {
  Obj o;
  o.fillCoords = [](CCoordMap&, Obj& self) { self.Coords(); };
  EXPECT_RAISES_ASSERTION(o.Coords(), "ObjThatHasCoords", 132);
  EXPECT_FALSE(o.IsInitialisingCoords()) << "the guard is cleared when the hook raises";
}

// An absent entry and a null entry fail different checks: 50 and 58 for the empty map, 52 and 60
// once the keys exist without a coordinate. The empty map is not kept, so the hook set later still
// gets its turn.
TEST(ObjThatHasCoords, PixelPositionNeedsXAndY) {
  Obj o;
  EXPECT_RAISES_ASSERTION(o.PixelX(), "ObjThatHasCoords", 50);
  EXPECT_RAISES_ASSERTION(o.PixelY(), "ObjThatHasCoords", 58);
  o.fillCoords = [](CCoordMap& coords, Obj&) {
    coords[DimensionType::X] = nullptr;
    coords[DimensionType::Y] = nullptr;
  };
  EXPECT_RAISES_ASSERTION(o.PixelX(), "ObjThatHasCoords", 52);
  EXPECT_RAISES_ASSERTION(o.PixelY(), "ObjThatHasCoords", 60);
}

TEST(ObjThatHasCoords, PixelRectOfAnImage) {
  fake::ImagePlan plan;
  plan.width = 640;
  plan.height = 480;
  fake::Document doc({plan});
  const CPixelRect rect = doc.MultiDimImages().at(0)->PixelRect();
  EXPECT_EQ(rect.x, 0u);
  EXPECT_EQ(rect.y, 0u);
  EXPECT_EQ(rect.width, 640u);
  EXPECT_EQ(rect.height, 480u);
}

}  // namespace
