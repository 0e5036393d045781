#pragma once
// The X or Y axis of a Zyl image stack: as many points as the image has
// pixels along it, spaced by the stack's pixel scale in micrometres.
#include <vector>

#include "CommonImageAccess/PixelDimension.h"

class CZylMultiDimImage;
class CZylMetaDataForMultiDimImgProps;

class CZylDimensionWithPixels : public CPixelDimension {
public:
  // type is X or Y. Nothing is read before the first request.
  CZylDimensionWithPixels(DimensionType::E type, CZylMultiDimImage& image, CZylMetaDataForMultiDimImgProps& props);

  bool HasEvenlySpacedPoints_init(bool& evenly) override;
  bool NumOfPoints_init(unsigned int& count) override;
  // The scale of this axis in micrometres; 1.0 for a document of a single
  // image that gives no scale.
  bool GapBetweenPoints_init(double& gap) override;
  // X and Y never have a list.
  bool Points_init(std::vector<double>& points) override;
  // Tag 2020, for Y tag 2064 when present; null while not found.
  const wchar_t* NativeUnits() override;
  bool NativeUnits_init(const wchar_t*& units);

private:
  bool IsX();

  CZylMetaDataForMultiDimImgProps& m_Props;
  const wchar_t* m_NativeUnits = nullptr;
};
