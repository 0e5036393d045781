#include "VectorGraphicsShapes.h"

#include <cmath>

#include "CommonUtil/Logging.h"

namespace {
double Slope(const CVectorGraphicsPoint& from, const CVectorGraphicsPoint& to) {
  return (to.Y() - from.Y()) / (to.X() - from.X());
}
}  // namespace

// The line through p parallel to qr meets the line through r parallel to pq
// at p + r - q. Formed as a sum rather than from the sides' slopes, a side
// parallel to an axis is no special case, and finite corners never give a
// NaN (an infinite coordinate only for a corner beyond the double range).
CVectorGraphicsPoint* Calc4thCoordOf3PtRect(CVectorGraphicsPoint& p, CVectorGraphicsPoint& q, CVectorGraphicsPoint& r) {
  return new CVectorGraphicsPoint((p.X() + r.X()) - q.X(), (p.Y() + r.Y()) - q.Y());
}

CVectorGraphicsPoint* CalcP2FromP1AndMidpoint(CVectorGraphicsPoint& p1, CVectorGraphicsPoint& m) {
  return new CVectorGraphicsPoint(2 * m.X() - p1.X(), 2 * m.Y() - p1.Y());
}

// The centre lies where the perpendicular bisectors of p1p2 and p2p3 meet.
// A vertical chord has a horizontal bisector, which fixes the centre's y
// directly; so does a horizontal first chord for x, and y then comes from
// the second bisector instead of dividing by the first chord's zero slope.
CVectorGraphicsPoint* GetCenterOfCircleFor3ptCircle(CVectorGraphicsPoint& p1, CVectorGraphicsPoint& p2,
                                                    CVectorGraphicsPoint& p3) {
  const double x1 = p1.X(), y1 = p1.Y(), x2 = p2.X(), y2 = p2.Y(), x3 = p3.X(), y3 = p3.Y();
  const double ma = Slope(p1, p2);
  const double mb = Slope(p2, p3);
  double cx;
  double cy;
  if (!std::isfinite(mb)) {
    cx = ((x1 + x2) - ma * (y3 - y1)) / 2;
    cy = (y2 + y3) / 2;
  } else if (!std::isfinite(ma)) {
    cx = ((x2 + x3) + mb * (y3 - y1)) / 2;
    cy = (y1 + y2) / 2;
  } else {
    cx = (ma * mb * (y3 - y1) + ma * (x2 + x3) - mb * (x1 + x2)) / (2 * (ma - mb));
    if (ma == 0)
      cy = (y2 + y3) / 2 - (cx - (x2 + x3) / 2) / mb;
    else
      cy = (ma * (y1 + y2) + (x1 + x2) - 2 * cx) / (2 * ma);
  }
  return new CVectorGraphicsPoint(cx, cy);
}

void GetEnclosingRectCoordsFor2ptCircle(CVectorGraphicsPoint& c, CVectorGraphicsPoint& p,
                                        std::vector<CVectorGraphicsPoint*>& out) {
  ZYL_ASSERT(out.empty(), "VectorGraphicsImage", 164);
  const double dx = p.X() - c.X();
  const double dy = p.Y() - c.Y();
  const double r = std::sqrt(dx * dx + dy * dy);
  const double cx = c.X();
  const double cy = c.Y();
  out.reserve(4);
  out.push_back(new CVectorGraphicsPoint(cx - r, cy + r));
  out.push_back(new CVectorGraphicsPoint(cx + r, cy + r));
  out.push_back(new CVectorGraphicsPoint(cx + r, cy - r));
  out.push_back(new CVectorGraphicsPoint(cx - r, cy - r));
  delete &c;
  delete &p;
}

void GetEnclosingRectCoordsFor3ptCircle(CVectorGraphicsPoint& p1, CVectorGraphicsPoint& p2, CVectorGraphicsPoint& p3,
                                        std::vector<CVectorGraphicsPoint*>& out) {
  ZYL_ASSERT(out.empty(), "VectorGraphicsImage", 263);
  CVectorGraphicsPoint* centre = GetCenterOfCircleFor3ptCircle(p1, p2, p3);
  GetEnclosingRectCoordsFor2ptCircle(*centre, p1, out);
  delete &p2;
  delete &p3;
}

// With u = e1 - c and v = e2 - c, the corners are c - u + v, c + u + v,
// c + u - v and c - u - v. Each is grouped so that an overflow of one
// partial sum is never met by one of the opposite sign: finite points never
// give a NaN corner.
void GetEnclosingRectCoordsForEllipse(CVectorGraphicsPoint& c, CVectorGraphicsPoint& e1, CVectorGraphicsPoint& e2,
                                      std::vector<CVectorGraphicsPoint*>& out) {
  ZYL_ASSERT(out.empty(), "VectorGraphicsImage", 300);
  const double cx = c.X(), cy = c.Y(), x1 = e1.X(), y1 = e1.Y(), x2 = e2.X(), y2 = e2.Y();
  out.reserve(4);
  out.push_back(new CVectorGraphicsPoint((x2 - x1) + cx, (y2 - y1) + cy));
  out.push_back(new CVectorGraphicsPoint((x1 + x2) - cx, (y1 + y2) - cy));
  out.push_back(new CVectorGraphicsPoint((x1 - x2) + cx, (y1 - y2) + cy));
  out.push_back(new CVectorGraphicsPoint(((cx - x1) + (cx - x2)) + cx, ((cy - y1) + (cy - y2)) + cy));
  delete &c;
  delete &e1;
  delete &e2;
}
