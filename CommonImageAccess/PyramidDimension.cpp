#include "PyramidDimension.h"

#include "CommonUtil/TextHelpers.h"
#include "MultiDimImage.h"

const wchar_t* CPyramidDimension::Name() { return L"Dimension for Deepzoom Pyramid Levels"; }

bool CPyramidDimension::NumOfPoints_init(unsigned int& count) {
  // Empty places for levels without data count as points.
  count = ToUint32WithCheck(ParentMultiDimImg().DeepZoomPyramidLevels().size());
  return count != 0;
}
