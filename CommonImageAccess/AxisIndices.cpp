#include "AxisIndices.h"

#include "CommonUtil/Logging.h"
#include "Coordinate.h"

CAxisIndices::CAxisIndices(CCoordMap& coords) {
  for (auto& entry : coords)
    if (entry.second != nullptr)
      Set(entry.first, entry.second->Index());
}

std::size_t CAxisIndices::Slot(DimensionType::E type) {
  ZYL_ASSERT(type < DimensionType::Count, "AxisIndices", 13);
  return type;
}
