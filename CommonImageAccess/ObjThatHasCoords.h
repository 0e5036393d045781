#pragma once
// Root of every model object that has a place in an image (image, frame,
// level, and the parts of an area or a tile): its coordinates, one per axis,
// and the pixel rectangle derived from them. Everything comes from four
// hooks on first demand; the object owns the coordinates whose creator it
// is.
#include <map>
#include <memory>

#include "CommonUtil/Unset.h"
#include "DimensionType.h"
#include "PixelRect.h"

class CCoordinate;

using CCoordMap = std::map<DimensionType::E, CCoordinate*>;

// A pixel size a hook answered, checked as every object's is: a whole number
// 0 .. 4294967294, or an internal error.
unsigned int CheckedPixelSize(double size, bool height);

class ObjThatHasCoords {
public:
  explicit ObjThatHasCoords(bool sizeInRealWorldUnits);
  // Deletes the coordinates this object created; leaves the others.
  virtual ~ObjThatHasCoords();
  ObjThatHasCoords(const ObjThatHasCoords&) = delete;
  ObjThatHasCoords& operator=(const ObjThatHasCoords&) = delete;

  // Fill the empty map; coordinates made here name this object as creator.
  virtual bool Coords_init(CCoordMap& coords) = 0;
  // In pixels (a whole number 0 .. 4294967294) unless the object's sizes are
  // in real-world units.
  virtual bool PixelOrRealWorldWidth_init(double& width) = 0;
  virtual bool PixelOrRealWorldHeight_init(double& height) = 0;
  virtual bool ZoomoutFactor_init(double& factor) = 0;

  // Built once; empty while the hook fails (asked again next time).
  CCoordMap& Coords();
  // NaN while not available.
  double ZoomoutFactor();
  unsigned int PixelX();
  unsigned int PixelY();
  // Asked of the hook on every call in pixel mode; the last good value (or
  // kUnset) while the hook fails.
  unsigned int PixelWidth();
  unsigned int PixelHeight();
  double RealWorldWidth();
  double RealWorldHeight();
  CPixelRect PixelRect();
  // The same, or false with the kind its hooks recorded while the place or a
  // side cannot be had: what a host is handed, which never carries kUnset
  // as a size.
  bool PixelRect(CPixelRect& rect);

  bool IsInitialisingCoords() const { return initialising_; }
  bool SizeInRealWorldUnits() const { return sizeInRealWorldUnits_; }

private:
  unsigned int PixelSize(bool height);
  double RealWorldSize(bool height);
  unsigned int PixelOfAxis(DimensionType::E type, int missingLine, int nullLine);
  CCoordinate& AxisCoordinate(DimensionType::E type, int missingLine, int nullLine);

  // What few objects are ever asked for, made on first demand.
  struct CLazyParts;
  CLazyParts& Lazy();

  std::unique_ptr<CLazyParts> lazy_;
  double zoomoutFactor_;
  unsigned int pixelWidth_ = kUnset;
  unsigned int pixelHeight_ = kUnset;
  bool initialising_ = false;
  bool sizeInRealWorldUnits_;
};
