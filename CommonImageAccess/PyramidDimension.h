#pragma once
// The P axis: one point per entry of the image's pyramid-level list.
#include "UnitlessDimension.h"

class CPyramidDimension : public CUnitlessDimension {
public:
  using CUnitlessDimension::CUnitlessDimension;

  const wchar_t* Name() override;
  // Fails when the image has no levels.
  bool NumOfPoints_init(unsigned int& count) override;
};
