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
      // QP vertical, QR a hair off horizontal: no slope-based form survives
      // the infinite slope of the vertical side.
      {{10, 50}, {10, 10}, {40, 10.000001}, {40, 50.000001}},
      {{10.000001, 50}, {10, 10}, {40, 10}, {40.000001, 50}},
      {{-3, 7}, {-3, -2}, {-3.5, -2}, {-3.5, 7}},  // both sides parallel to the axes, P above Q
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
    SCOPED_TRACE(testing::Message() << "(" << c.p1.x << "," << c.p1.y << ") (" << c.p2.x << "," << c.p2.y << ") ("
                                    << c.p3.x << "," << c.p3.y << ")");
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

TEST(ShapeGeometry, RectangleAroundAnEllipse) {
  struct Case {
    Xy centre, end1, end2;
    std::vector<Xy> corners;
  } cases[] = {
      {{10, 10}, {14, 10}, {10, 12}, {{6, 12}, {14, 12}, {14, 8}, {6, 8}}},
      // The first axis vertical, the second a hair off horizontal.
      {{10, 10}, {10, 50}, {40, 10.000001}, {{40, -29.999999}, {40, 50.000001}, {-20, 49.999999}, {-20, -30.000001}}},
      // Rotated by 45 degrees.
      {{0, 0}, {1, 1}, {-2, 2}, {{-3, 1}, {-1, 3}, {3, -1}, {1, -3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.end1.x << "," << c.end1.y << ")");
    std::vector<Pt*> out;
    GetEnclosingRectCoordsForEllipse(*new Pt(c.centre.x, c.centre.y), *new Pt(c.end1.x, c.end1.y),
                                     *new Pt(c.end2.x, c.end2.y), out);
    ExpectCorners(out, c.corners);
  }
}

// Corners of finite points beyond the double range may be infinite, but a
// NaN would pass every later range check unnoticed.
TEST(ShapeGeometry, FinitePointsFarOutNeverGiveANaNCorner) {
  const double big = 1.5e308;
  const Xy triples[][3] = {
      {{big, big}, {-big, -big}, {big, -big}},
      {{-big, big}, {big, big}, {-big, -big}},
      {{0, 0}, {big, -big}, {-big, big}},
      {{big, 0}, {-big, 0}, {-big, 0}},
  };
  for (const auto& t : triples) {
    Pt a(t[0].x, t[0].y), b(t[1].x, t[1].y), c(t[2].x, t[2].y);
    std::unique_ptr<Pt> d(Calc4thCoordOf3PtRect(a, b, c));
    EXPECT_FALSE(std::isnan(d->X()) || std::isnan(d->Y()));
    std::vector<Pt*> out;
    GetEnclosingRectCoordsForEllipse(*new Pt(a.X(), a.Y()), *new Pt(b.X(), b.Y()), *new Pt(c.X(), c.Y()), out);
    for (Pt* corner : out) {
      EXPECT_FALSE(std::isnan(corner->X()) || std::isnan(corner->Y()));
      delete corner;
    }
  }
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
  try {
    GetEnclosingRectCoordsForEllipse(c, p, p3, out);
    FAIL();
  } catch (const CInternalError& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: file VectorGraphicsImage, line 300");
  }
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(c.X(), 1.0);  // still alive: nothing was deleted
}

}  // namespace
