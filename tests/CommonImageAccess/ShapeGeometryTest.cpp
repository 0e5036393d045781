#include "VectorGraphicsShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CommonUtil/Logging.h"

namespace {

using Pt = CVectorGraphicsPoint;

struct Xy {
  double x, y;
};

void ExpectPoint(std::unique_ptr<Pt> p, Xy want) {
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->X(), want.x);
  EXPECT_DOUBLE_EQ(p->Y(), want.y);
}

TEST(ShapeGeometry, FourthCornerOfARectangle) {
  struct Case {
    Xy p, q, r, d;
  } cases[] = {
      {{0, 0}, {2, 0}, {2, 3}, {0, 3}},   // PQ horizontal, QR vertical
      {{0, 0}, {0, 3}, {2, 3}, {2, 0}},   // PQ vertical, QR horizontal
      {{0, 0}, {1, 1}, {0, 2}, {-1, 1}},  // rotated by 45 degrees
      {{1, 0}, {3, 2}, {2, 3}, {0, 1}},
  };
  for (const Case& c : cases) {
    Pt p(c.p.x, c.p.y), q(c.q.x, c.q.y), r(c.r.x, c.r.y);
    ExpectPoint(std::unique_ptr<Pt>(Calc4thCoordOf3PtRect(p, q, r)), c.d);
  }
}

TEST(ShapeGeometry, MirrorThroughMidpoint) {
  Pt p1(1, 2), m(3, 3);
  ExpectPoint(std::unique_ptr<Pt>(CalcP2FromP1AndMidpoint(p1, m)), {5, 4});
}

TEST(ShapeGeometry, CentreOfCircleThroughThreePoints) {
  struct Case {
    Xy p1, p2, p3, centre;
  } cases[] = {
      {{0, 0}, {0, 2}, {2, 2}, {1, 1}},     // first chord vertical
      {{0, 0}, {4, 2}, {4, -2}, {2.5, 0}},  // second chord vertical
      {{0, 0}, {1, 1}, {2, 0}, {1, 0}},     // general position
      {{0, 0}, {2, 0}, {2, 2}, {1, 1}},     // first chord horizontal, second vertical
      {{0, 0}, {2, 0}, {1, 1}, {1, 0}},     // first chord horizontal, second sloped
      {{-3, 4}, {3, 4}, {5, 0}, {0, 0}},    // first chord horizontal, radius 5
      {{2, 2}, {2, 0}, {0, 0}, {1, 1}},     // first chord vertical, second horizontal
      {{0, 5}, {4, 3}, {-5, 0}, {0, 0}},    // general position, radius 5
  };
  for (const Case& c : cases) {
    Pt p1(c.p1.x, c.p1.y), p2(c.p2.x, c.p2.y), p3(c.p3.x, c.p3.y);
    SCOPED_TRACE(testing::Message() << "(" << c.p1.x << "," << c.p1.y << ") (" << c.p2.x << "," << c.p2.y
                                    << ") (" << c.p3.x << "," << c.p3.y << ")");
    ExpectPoint(std::unique_ptr<Pt>(GetCenterOfCircleFor3ptCircle(p1, p2, p3)), c.centre);
  }
}

TEST(ShapeGeometry, CoincidentPointsGiveNonFiniteCentreWithoutRaising) {
  Pt p1(1, 1), p2(1, 1), p3(1, 1);
  std::unique_ptr<Pt> c(GetCenterOfCircleFor3ptCircle(p1, p2, p3));
  EXPECT_FALSE(std::isfinite(c->X()) && std::isfinite(c->Y()));
}

void ExpectCorners(std::vector<Pt*>& out, const std::vector<Xy>& want) {
  ASSERT_EQ(out.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(out[i]->X(), want[i].x) << i;
    EXPECT_DOUBLE_EQ(out[i]->Y(), want[i].y) << i;
    delete out[i];
  }
}

// The sanitizer run checks that the given points are deleted exactly once.
TEST(ShapeGeometry, SquareAroundCircleFromCentreAndPoint) {
  std::vector<Pt*> out;
  GetEnclosingRectCoordsFor2ptCircle(*new Pt(10, 10), *new Pt(13, 14), out);
  ExpectCorners(out, {{5, 15}, {15, 15}, {15, 5}, {5, 5}});
}

TEST(ShapeGeometry, SquareAroundCircleThroughThreePoints) {
  std::vector<Pt*> out;
  GetEnclosingRectCoordsFor3ptCircle(*new Pt(0, 0), *new Pt(2, 0), *new Pt(2, 2), out);
  const double r = std::sqrt(2.0);
  ExpectCorners(out, {{1 - r, 1 + r}, {1 + r, 1 + r}, {1 + r, 1 - r}, {1 - r, 1 - r}});
}

TEST(ShapeGeometry, ZeroRadiusGivesFourCopiesOfTheCentre) {
  std::vector<Pt*> out;
  GetEnclosingRectCoordsFor2ptCircle(*new Pt(3, 4), *new Pt(3, 4), out);
  ExpectCorners(out, {{3, 4}, {3, 4}, {3, 4}, {3, 4}});
}

TEST(ShapeGeometry, NonEmptyOutputRaisesAndKeepsThePoints) {
  Pt kept(0, 0);
  std::vector<Pt*> out{&kept};
  Pt c(1, 1), p(2, 2), p3(3, 3);
  try {
    GetEnclosingRectCoordsFor2ptCircle(c, p, out);
    FAIL();
  } catch (const CInternalError& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: file VectorGraphicsImage, line 164");
  }
  try {
    GetEnclosingRectCoordsFor3ptCircle(c, p, p3, out);
    FAIL();
  } catch (const CInternalError& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: file VectorGraphicsImage, line 263");
  }
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(c.X(), 1.0);  // still alive: nothing was deleted
}

}  // namespace
