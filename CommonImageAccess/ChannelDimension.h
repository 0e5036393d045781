#pragma once
// The C axis: one point per channel of the image.
#include "UnitlessDimension.h"

class CChannelDimension : public CUnitlessDimension {
public:
  using CUnitlessDimension::CUnitlessDimension;

  const wchar_t* Name() override;
  bool NumOfPoints_init(unsigned int& count) override;
};
