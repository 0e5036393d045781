#pragma once
// The X or Y axis, whose points are the pixels of pyramid level 0. It
// converts between real-world coordinates (micrometres) and pixel positions
// in the display window, the pixel space that every image of a document
// shares: its origin is the smallest first point of the axis over all images.
#include "Dimension.h"

class CPixelDimension : public CDimension {
public:
  // type is X or Y.
  CPixelDimension(DimensionType::E type, CMultiDimImage& image);

  const wchar_t* Name() override;
  bool DbgIsCallingLastPointAllowed() override;
  bool FirstPoint_init(double& first) override;
  bool IsEachPointAPixel_init(bool& eachIsPixel) override;

  // NaN while it cannot be computed.
  double RealWorldCoordOfDisplayWindow();
  // Pixel position in the display window at that zoom-out factor; raises
  // unless the result lies in 0 .. 4294967294.
  unsigned int CoordInPixels(double value, double zoomoutFactor);
  // CoordInPixels(FirstPoint(), zoom) + idx: the index counts pixels at zoom.
  unsigned int CoordInPixelsGivenIdx(unsigned int idx, double zoomoutFactor);
  // A real-world length in pixels at that zoom, with CoordInPixels' range.
  unsigned int PixelDistance(double distance, double zoomoutFactor);
  double CoordInRealWorldUnits(unsigned int pixel, double zoomoutFactor);
  double RealWorldDistance(unsigned int pixels, double zoomoutFactor);

  bool RealWorldCoordOfDisplayWindow_init(double& coord);
  double RealWorldXCoordOfDisplayWindow(bool forY);

private:
  double CheckedGap();
  unsigned int RoundedPixels(double d);

  double realWorldCoordOfDisplayWindow_;
};
