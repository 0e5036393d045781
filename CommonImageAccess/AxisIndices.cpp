/*
 * Fills the by-value index table from a coordinate map, and keeps the raise for a bad axis type
 * out of line.
 */
#include "AxisIndices.h"

#include "CommonUtil/Logging.h"
#include "Coordinate.h"

CAxisIndices::CAxisIndices(CCoordMap& coords) {
  for (auto& entry : coords)
    if (entry.second != nullptr)
      Set(entry.first, entry.second->Index());
}

void CAxisIndices::BadType() { AssertionFailed("AxisIndices", 13); }
