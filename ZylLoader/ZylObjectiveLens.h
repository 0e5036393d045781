#pragma once
// The objective lens of a Zyl image stack: the property set of the
// objective revolver among the devices of the stack's optical path. Holds
// references into the stack's metadata only; every operation reads the tags
// again.
#include "CommonImageAccess/ObjectiveLens.h"

class CZylMetaDataForStackLevelDevicePropSet;
class CZylMultiDimImage;

// The sub-type of the device that holds the objectives.
constexpr int kZylRevolverDeviceSubType = 20000;

class CZylObjectiveLens : public CObjectiveLens {
public:
  CZylObjectiveLens(CZylMetaDataForStackLevelDevicePropSet& propSet, CZylMultiDimImage& image)
      : m_PropSet(propSet), m_Image(image) {}
  ~CZylObjectiveLens() override {}

  const wchar_t* Name() override;
  double Magnification() override;
  const wchar_t* ImmersionMedium() override;
  // The stack's value, else that of the first channel, by ID, whose own
  // optical path has one; 0.0 when none has.
  double NumericalAperture() override;
  double WorkingDistance() override;
  const wchar_t* WorkingDistanceUnits() override;
  double RefractiveIndex() override;

private:
  CZylMetaDataForStackLevelDevicePropSet& m_PropSet;
  CZylMultiDimImage& m_Image;
};

// The text of an immersion code; "" for a code outside the table.
const wchar_t* ImmersionMediumOfCode(int code);
