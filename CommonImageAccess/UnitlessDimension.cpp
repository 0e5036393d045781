/*
 * Answers the dimension's queries with fixed values, so that point i lies at 0.0 + i * 1.0.
 */
#include "UnitlessDimension.h"

#include "CommonUtil/Logging.h"

bool CUnitlessDimension::HasEvenlySpacedPoints_init(bool& evenly) {
  evenly = true;
  return true;
}

bool CUnitlessDimension::FirstPoint_init(double& first) {
  first = 0.0;
  return true;
}

bool CUnitlessDimension::GapBetweenPoints_init(double& gap) {
  gap = 1.0;
  return true;
}

// False because there is no list to give: the points follow from the start and gap. The vector
// must arrive empty and stays so.
bool CUnitlessDimension::Points_init(std::vector<double>& points) {
  ZYL_ASSERT(points.empty(), "UnitlessDimension", 21);
  return false;
}

bool CUnitlessDimension::IsEachPointAPixel_init(bool& eachIsPixel) {
  eachIsPixel = false;
  return true;
}

const wchar_t* CUnitlessDimension::NativeUnits() { ZYL_ABORT(); }
