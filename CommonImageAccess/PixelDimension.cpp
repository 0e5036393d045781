/*
 * Converts between real-world values along an image axis and pixels of the display window. A
 * position is measured from the window's origin and divided by zoom-out factor times point gap; a
 * length leaves the origin out. The origin comes from walking the document's images for the
 * smallest first point, and an axis here takes its first point from its image's coordinates.
 * Position conversions therefore rely on coordinates that are already built or can be built at
 * that moment.
 */
#include "PixelDimension.h"

#include <cmath>
#include <cwchar>
#include <limits>
#include <map>

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "Coordinate.h"
#include "ImgDoc.h"
#include "MultiDimImage.h"
#include "NoxUnitConversions.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPixelLimit = 4294967295.0;

bool IsPixelAxis(DimensionType::E type) { return type == DimensionType::X || type == DimensionType::Y; }
}  // namespace

CPixelDimension::CPixelDimension(DimensionType::E type, CMultiDimImage& image)
    : CDimension(type, image), realWorldCoordOfDisplayWindow_(kNaN) {}

const wchar_t* CPixelDimension::Name() {
  switch (Type()) {
    case DimensionType::X: return L"X (slide length) Dimension";
    case DimensionType::Y: return L"Y (slide breadth) Dimension";
    default: return L"Unknown/unexpected Dimension";
  }
}

bool CPixelDimension::IsEachPointAPixel_init(bool& eachIsPixel) {
  eachIsPixel = true;
  return true;
}

// While the image builds its coordinates, its X and Y origins are made by
// value on these axes; checking them against the last point would need the
// first point, which needs those very coordinates.
bool CPixelDimension::DbgIsCallingLastPointAllowed() {
  // FirstPoint_init is still working out the first point, so a last point that depends on it
  // cannot be had yet.
  if (FirstPointHookRunning())
    return false;
  if (!ParentMultiDimImg().IsInitialisingCoords())
    return true;
  ZYL_ASSERT(FirstPointNotYetAsked(), "PixelDimension", 47);
  return false;
}

// The image's own origin, moved to where its level-0 tile matrix starts when
// that matrix begins before the image.
bool CPixelDimension::FirstPoint_init(double& first) {
  ZYL_ASSERT(FirstPointHookRunning(), "PixelDimension", 54);
  ZYL_ASSERT(IsPixelAxis(Type()), "PixelDimension", 55);
  CMultiDimImage& image = ParentMultiDimImg();
  std::map<DimensionType::E, CCoordinate*>& coords = image.Coords();
  auto it = coords.find(Type());
  ZYL_ASSERT(it != coords.end() && it->second != nullptr, "PixelDimension", 59);
  double start = it->second->Value();
  const int cropping = Type() == DimensionType::X ? image.LeftCroppingOfLevel0TileMatrixInPixels()
                                                  : image.TopCroppingOfLevel0TileMatrixInPixels();
  // Only a matrix that begins before the image moves the start; zero or positive cropping leaves
  // it alone. With a cropping of -8 and a gap of 0.25 micrometres the start moves by -2. Without
  // units the gap is not applied and the start moves by -8, the pixel count itself.
  if (cropping < 0) {
    const wchar_t* units = Units();
    if (units == nullptr)
      start += cropping;
    else
      start += cropping * ConvertToUnits(GapBetweenPoints(), units, "m", 6);
  }
  first = start;
  return true;
}

double CPixelDimension::RealWorldCoordOfDisplayWindow() {
  return Lazily(realWorldCoordOfDisplayWindow_, kNaN,
                [this](double& coord) { return RealWorldCoordOfDisplayWindow_init(coord); });
}

bool CPixelDimension::RealWorldCoordOfDisplayWindow_init(double& coord) {
  ZYL_ASSERT(IsEachPointAPixel(), "PixelDimension", 82);
  if (!IsPixelAxis(Type())) {
    LOG_A(L"ZOZ currently fully supports only X and Y as pixel dims");
    return false;
  }
  coord = RealWorldXCoordOfDisplayWindow(Type() == DimensionType::Y);
  return true;
}

// The smallest first point of this axis over all images of the document.
double CPixelDimension::RealWorldXCoordOfDisplayWindow(bool forY) {
  const DimensionType::E type = forY ? DimensionType::Y : DimensionType::X;
  double smallest = kNaN;
  bool haveReference = false;
  const wchar_t* referenceUnits = nullptr;
  for (auto& entry : ParentMultiDimImg().ParentImgDoc().MultiDimImages()) {
    std::map<DimensionType::E, CDimension*>& dims = entry.second->Dimensions();
    auto it = dims.find(type);
    ZYL_ASSERT(it != dims.end() && it->second != nullptr, "PixelDimension", 100);
    CDimension& dim = *it->second;
    ZYL_ASSERT(dim.HasEvenlySpacedPoints(), "PixelDimension", 102);
    ZYL_ASSERT(dim.IsEachPointAPixel(), "PixelDimension", 103);
    const double first = dim.FirstPoint();
    // An image whose first point is unknown is left out of the search; if that holds for all of
    // them, the result is NaN.
    if (std::isnan(first))
      continue;
    const wchar_t* units = dim.Units();
    if (!haveReference) {
      // The first image with a known first point sets the units for the rest. Values are compared
      // as they stand, without rescaling, so differing unit texts must stop the search.
      haveReference = true;
      referenceUnits = units;
    } else if (units != nullptr && referenceUnits != nullptr && std::wcscmp(units, referenceUnits) != 0) {
      LOG_A(L"UNEXPECTED! HOW TO HANDLE THIS?");
      ZYL_ABORT();
    }
    // The NaN test lets the first value in, since a comparison with NaN is false.
    if (std::isnan(smallest) || first < smallest)
      smallest = first;
  }
  return smallest;
}

// The gap is a divisor in CoordInPixels, hence the check against zero. A negative gap passes here,
// whereas PixelDistance insists on a positive one.
double CPixelDimension::CheckedGap() {
  const double gap = GapBetweenPoints();
  ZYL_ASSERT(gap != 0.0, "PixelDimension", 123);
  ZYL_ASSERT(IsEachPointAPixel(), "PixelDimension", 124);
  return gap;
}

// Halves round up; a result outside 0 .. 4294967294 (or NaN) raises instead
// of wrapping.
unsigned int CPixelDimension::RoundedPixels(double d) {
  // NaN fails this comparison. A slightly negative position such as -0.4, as rounding errors can
  // give, is accepted and becomes 0.
  ZYL_ASSERT(d > -0.5, "PixelDimension", 131);
  ZYL_ASSERT(d < kPixelLimit, "PixelDimension", 132);
  const double rounded = std::floor(d + 0.5);
  // Rounding can still reach the limit: 4294967294.7 passes the check before it but rounds to
  // 4294967295.
  ZYL_ASSERT(rounded < kPixelLimit, "PixelDimension", 134);
  return static_cast<unsigned int>(rounded);
}

unsigned int CPixelDimension::CoordInPixels(double value, double zoomoutFactor) {
  const double gap = CheckedGap();
  // With the origin at 100, a gap of 0.5 and zoom-out factor 4, a value of 300 gives 200 / 2 =
  // pixel 100.
  return RoundedPixels((value - RealWorldCoordOfDisplayWindow()) / (zoomoutFactor * gap));
}

unsigned int CPixelDimension::CoordInPixelsGivenIdx(unsigned int idx, double zoomoutFactor) {
  // Added in 64 bits, so that a sum too large for unsigned int is caught by the check below and
  // does not wrap.
  const unsigned long long pixel = static_cast<unsigned long long>(CoordInPixels(FirstPoint(), zoomoutFactor)) + idx;
  ZYL_ASSERT(pixel < UINT32_MAX, "PixelDimension", 146);
  return static_cast<unsigned int>(pixel);
}

unsigned int CPixelDimension::PixelDistance(double distance, double zoomoutFactor) {
  const double gap = GapBetweenPoints();
  ZYL_ASSERT(gap > 0.0, "PixelDimension", 152);
  ZYL_ASSERT(IsEachPointAPixel(), "PixelDimension", 153);
  ZYL_ASSERT(distance >= 0.0, "PixelDimension", 154);
  return RoundedPixels(distance / (zoomoutFactor * gap));
}

double CPixelDimension::CoordInRealWorldUnits(unsigned int pixel, double zoomoutFactor) {
  const double gap = CheckedGap();
  // Reverses CoordInPixels except for its rounding: pixel 100 at factor 4, gap 0.5 and origin 100
  // gives 100 * 4 * 0.5 + 100 = 300.
  return pixel * zoomoutFactor * gap + RealWorldCoordOfDisplayWindow();
}

double CPixelDimension::RealWorldDistance(unsigned int pixels, double zoomoutFactor) {
  const double gap = CheckedGap();
  // A length has no origin to add, so 100 pixels at factor 4 and gap 0.5 are 200.
  return pixels * zoomoutFactor * gap;
}
