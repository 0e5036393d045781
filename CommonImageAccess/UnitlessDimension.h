#pragma once
// An axis counted 0, 1, 2, ... without units: evenly spaced from 0 with gap 1,
// no point list, not pixels. Subclasses give the name and the count.
#include "Dimension.h"

class CUnitlessDimension : public CDimension {
public:
  using CDimension::CDimension;

  bool HasEvenlySpacedPoints_init(bool& evenly) override;
  bool FirstPoint_init(double& first) override;
  bool GapBetweenPoints_init(double& gap) override;
  bool Points_init(std::vector<double>& points) override;
  bool IsEachPointAPixel_init(bool& eachIsPixel) override;
  // Not supported: raises through oldAbortCommonUtil.
  const wchar_t* NativeUnits() override;
};
