/*
 * Builds an object's coordinates on demand and derives its pixel position and its size in pixels
 * and in real-world units. Hooks supply the raw values, and a coordinate's axis converts between
 * the two units at the object's zoom-out factor. sizeInRealWorldUnits_ says which unit the size
 * hooks answer in, and so which of PixelSize and RealWorldSize asks the hook and which converts
 * the other's result. A position or a converted size needs its axis in the coordinate map; a
 * missing one raises.
 */
#include "ObjThatHasCoords.h"

#include <cmath>
#include <limits>
#include <vector>

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "Coordinate.h"
#include "PixelDimension.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Undoes a build that failed halfway. Coordinates made by others are only dropped from the map,
// and the map must end up empty because Coords takes an empty map as not yet built.
void DeleteOwnCoords(CCoordMap& coords, const ObjThatHasCoords* owner) {
  for (auto& entry : coords)
    if (entry.second != nullptr && entry.second->Creator() == owner)
      delete entry.second;
  coords.clear();
}
}  // namespace

// The coordinates this object made are noted when its map is built, while
// every coordinate in the map is alive: the others belong to objects that
// may be gone by the time this one is destroyed.
struct ObjThatHasCoords::CLazyParts {
  CCoordMap coords;
  std::vector<CCoordinate*> own;
  double realWorldWidth = kNaN;
  double realWorldHeight = kNaN;
};

ObjThatHasCoords::ObjThatHasCoords(bool sizeInRealWorldUnits)
    : zoomoutFactor_(kNaN), sizeInRealWorldUnits_(sizeInRealWorldUnits) {}

ObjThatHasCoords::~ObjThatHasCoords() {
  if (lazy_)
    for (CCoordinate* coordinate : lazy_->own)
      delete coordinate;
}

ObjThatHasCoords::CLazyParts& ObjThatHasCoords::Lazy() {
  if (!lazy_)
    lazy_.reset(new CLazyParts);
  return *lazy_;
}

CCoordMap& ObjThatHasCoords::Coords() {
  CCoordMap& coords = Lazy().coords;
  if (!coords.empty())
    return coords;
  // A hook that asks for this object's own coordinates would come back here with the map half
  // filled; the flag turns that into an error.
  ZYL_ASSERT(!initialising_, "ObjThatHasCoords", 132);
  initialising_ = true;
  bool ok;
  try {
    ok = Coords_init(coords);
  } catch (...) {
    initialising_ = false;
    DeleteOwnCoords(coords, this);
    throw;
  }
  initialising_ = false;
  if (!ok) {
    DeleteOwnCoords(coords, this);
    return coords;
  }
  // Ownership is recorded only after the hook succeeded, so a coordinate deleted on the failure
  // paths above never gets into the list the destructor deletes.
  for (auto& entry : coords)
    if (entry.second != nullptr && entry.second->Creator() == this)
      lazy_->own.push_back(entry.second);
  return coords;
}

double ObjThatHasCoords::ZoomoutFactor() {
  return Lazily(zoomoutFactor_, kNaN, [this](double& factor) { return ZoomoutFactor_init(factor); });
}

CCoordinate& ObjThatHasCoords::AxisCoordinate(DimensionType::E type, int missingLine, int nullLine) {
  CCoordMap& coords = Coords();
  auto it = coords.find(type);
  ZYL_ASSERT(it != coords.end(), "ObjThatHasCoords", missingLine);
  ZYL_ASSERT(it->second != nullptr, "ObjThatHasCoords", nullLine);
  return *it->second;
}

unsigned int ObjThatHasCoords::PixelOfAxis(DimensionType::E type, int missingLine, int nullLine) {
  CCoordinate& coord = AxisCoordinate(type, missingLine, nullLine);
  return coord.PixelValue(ZoomoutFactor());
}

unsigned int ObjThatHasCoords::PixelX() { return PixelOfAxis(DimensionType::X, 50, 52); }
unsigned int ObjThatHasCoords::PixelY() { return PixelOfAxis(DimensionType::Y, 58, 60); }

unsigned int CheckedPixelSize(double size, bool height) {
  // NaN fails the first comparison, and the upper bound keeps the cast below within the range of
  // unsigned int.
  ZYL_ASSERT(size >= 0 && size < 4294967295.0, "ObjThatHasCoords", height ? 113 : 84);
  ZYL_ASSERT(size == std::floor(size), "ObjThatHasCoords", height ? 115 : 86);
  return static_cast<unsigned int>(size);
}

// A hook's answer is checked before it is kept, so a bad answer never becomes
// the "last good value" served while the hook fails.
unsigned int ObjThatHasCoords::PixelSize(bool height) {
  unsigned int& field = height ? pixelHeight_ : pixelWidth_;
  if (sizeInRealWorldUnits_) {
    const double realWorld = RealWorldSize(height);
    // Unlike pixel mode, an unknown size here gives kUnset and not the last good value.
    if (std::isnan(realWorld))
      return kUnset;
    CCoordinate& coord = height ? AxisCoordinate(DimensionType::Y, 58, 60) : AxisCoordinate(DimensionType::X, 50, 52);
    field = coord.PixDim().PixelDistance(realWorld, ZoomoutFactor());
    return field;
  }
  double size = 0;
  if (!(height ? PixelOrRealWorldHeight_init(size) : PixelOrRealWorldWidth_init(size)))
    return field;
  field = CheckedPixelSize(size, height);
  return field;
}

unsigned int ObjThatHasCoords::PixelWidth() { return PixelSize(false); }
unsigned int ObjThatHasCoords::PixelHeight() { return PixelSize(true); }

double ObjThatHasCoords::RealWorldSize(bool height) {
  // The reference stays good across the calls below, because Lazy makes its parts once and does
  // not replace them.
  double& cache = height ? Lazy().realWorldHeight : Lazy().realWorldWidth;
  if (!std::isnan(cache))
    return cache;
  if (sizeInRealWorldUnits_) {
    double size = kNaN;
    if (!(height ? PixelOrRealWorldHeight_init(size) : PixelOrRealWorldWidth_init(size)))
      return kNaN;
    cache = size;
    return cache;
  }
  // Only pixel mode gets here, where PixelSize asks the hook directly, so the two methods do not
  // call each other in a circle. The converted result is then cached, although the pixel size
  // itself is asked for again on later calls.
  const unsigned int pixels = height ? PixelHeight() : PixelWidth();
  if (pixels == kUnset)
    return kNaN;
  CCoordinate& coord = height ? AxisCoordinate(DimensionType::Y, 58, 60) : AxisCoordinate(DimensionType::X, 50, 52);
  cache = coord.PixDim().RealWorldDistance(pixels, ZoomoutFactor());
  return cache;
}

double ObjThatHasCoords::RealWorldWidth() { return RealWorldSize(false); }
double ObjThatHasCoords::RealWorldHeight() { return RealWorldSize(true); }

CPixelRect ObjThatHasCoords::PixelRect() {
  const uint64_t x = PixelX();
  const uint64_t y = PixelY();
  const uint64_t width = PixelWidth();
  const uint64_t height = PixelHeight();
  return CPixelRect(x, y, width, height);
}

bool ObjThatHasCoords::PixelRect(CPixelRect& rect) {
  // Asked first because PixelX and PixelY raise on an empty map, where this overload has to return
  // false. The caller's rect is written only once both sides are known.
  if (Coords().empty())
    return false;
  const unsigned int width = PixelWidth();
  const unsigned int height = PixelHeight();
  if (width == kUnset || height == kUnset)
    return false;
  rect = CPixelRect(PixelX(), PixelY(), width, height);
  return true;
}
