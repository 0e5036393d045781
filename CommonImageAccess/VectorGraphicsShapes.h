#pragma once
// Geometry that turns the stored forms of region shapes into corner lists.
// Points are heap objects: the functions returning a point hand a new one to
// the caller; those filling a vector append four new corners and delete the
// points they were given. Degenerate circles give infinite or NaN
// coordinates, never an error; rectangle and ellipse corners of finite
// points are never NaN.
#include <vector>

#include "VectorGraphicsImage.h"

// The corner opposite q of the rectangle with corners p, q, r (q between p
// and r).
CVectorGraphicsPoint* Calc4thCoordOf3PtRect(CVectorGraphicsPoint& p, CVectorGraphicsPoint& q, CVectorGraphicsPoint& r);
// p1 mirrored through the midpoint m.
CVectorGraphicsPoint* CalcP2FromP1AndMidpoint(CVectorGraphicsPoint& p1, CVectorGraphicsPoint& m);
// The centre of the circle through the three points.
CVectorGraphicsPoint* GetCenterOfCircleFor3ptCircle(CVectorGraphicsPoint& p1, CVectorGraphicsPoint& p2,
                                                    CVectorGraphicsPoint& p3);
// The axis-aligned square around the circle of centre c through p, corners
// (left, top), (right, top), (right, bottom), (left, bottom) with y growing
// upwards. out must be empty; c and p are deleted.
void GetEnclosingRectCoordsFor2ptCircle(CVectorGraphicsPoint& c, CVectorGraphicsPoint& p,
                                        std::vector<CVectorGraphicsPoint*>& out);
// The same for the circle through three points; they are deleted.
void GetEnclosingRectCoordsFor3ptCircle(CVectorGraphicsPoint& p1, CVectorGraphicsPoint& p2, CVectorGraphicsPoint& p3,
                                        std::vector<CVectorGraphicsPoint*>& out);
// The rectangle around the ellipse of centre c whose axes end at e1 and e2,
// its sides parallel to the axes: corners c - u + v, c + u + v, c + u - v,
// c - u - v with u = e1 - c, v = e2 - c. out must be empty; the three points
// are deleted.
void GetEnclosingRectCoordsForEllipse(CVectorGraphicsPoint& c, CVectorGraphicsPoint& e1, CVectorGraphicsPoint& e2,
                                      std::vector<CVectorGraphicsPoint*>& out);
