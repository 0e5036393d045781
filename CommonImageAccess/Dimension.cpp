#include "Dimension.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <map>
#include <sstream>

#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "ImgDoc.h"
#include "MultiDimImage.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool SameUnits(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr)
    return a == b;
  return std::wcscmp(a, b) == 0;
}
}  // namespace

double roundTo1stDecimal(double x) {
  if (std::isnan(x))
    return x;
  std::ostringstream out;
  out << x;
  return std::atof(out.str().c_str());
}

CDimension::CDimension(DimensionType::E type, CMultiDimImage& parent)
    : type_(type), parent_(parent), firstPoint_(kNaN), lastPoint_(kNaN), gapBetweenPoints_(kNaN) {}

CDimension::~CDimension() {}

bool CDimension::DbgIsCallingLastPointAllowed() { return !firstPointHookRunning_; }

// ---- evenly spaced or listed ----

bool CDimension::HasEvenlySpacedPoints() { return SpacingOfPoints() == Spacing::Even; }

// errno is cleared only for the computation itself, so that a failure kind
// recorded earlier in the same call survives a successful answer. While the
// hook runs the axis counts as listed, as a list found evenly spaced ends.
CDimension::Spacing CDimension::SpacingOfPoints() {
  const Spacing spacing = Lazily(spacing_, Spacing::Unset, [this](Spacing& known) {
    const int before = errno;
    errno = 0;
    known = Spacing::Listed;
    bool evenly = false;
    if (!HasEvenlySpacedPoints_init_andChangeToEvenlySpacedIfNeeded(evenly)) {
      ZYL_ASSERT(errno != 0, "Dimension", 113);
      return false;
    }
    errno = before;
    known = evenly ? Spacing::Even : Spacing::Listed;
    return true;
  });
  return spacing == Spacing::Unset ? Spacing::Failed : spacing;
}

bool CDimension::HasEvenlySpacedPoints_init_andChangeToEvenlySpacedIfNeeded(bool& evenly) {
  if (!HasEvenlySpacedPoints_init(evenly))
    return false;
  if (evenly)
    return true;
  return ConvertListToEvenlySpacedIfItIs(evenly);
}

// A listed axis whose differences agree to six significant digits becomes
// evenly spaced; its first point and gap are then already known.
bool CDimension::ConvertListToEvenlySpacedIfItIs(bool& evenly) {
  const std::vector<double>& points = CachedPoints();
  ZYL_ASSERT(!points.empty(), "Dimension", 136);
  if (points.size() == 1)
    return true;
  double gap = points[1] - points[0];
  for (size_t i = 2; i < points.size(); ++i) {
    const double r1 = roundTo1stDecimal(gap);
    const double r2 = roundTo1stDecimal(points[i] - points[i - 1]);
    gap = r2;
    if (std::isnan(r1) || std::isnan(r2) || r1 != r2)
      return true;
  }
  evenly = true;
  ZYL_ASSERT(!std::isnan(gap), "Dimension", 153);
  ZYL_ASSERT(std::isnan(gapBetweenPoints_), "Dimension", 154);
  gapBetweenPoints_ = gap;
  firstPoint_ = points[0];
  return true;
}

// The same errno rule; while the hook runs the answer is no.
bool CDimension::IsEachPointAPixel() {
  return Lazily(eachPointAPixel_, Answer::Unset, [this](Answer& known) {
           const int before = errno;
           errno = 0;
           known = Answer::No;
           bool eachIsPixel = false;
           if (!IsEachPointAPixel_init(eachIsPixel)) {
             ZYL_ASSERT(errno != 0, "Dimension", 170);
             return false;
           }
           errno = before;
           known = eachIsPixel ? Answer::Yes : Answer::No;
           return true;
         }) == Answer::Yes;
}

// ---- points ----

std::vector<double>& CDimension::Points() { return CachedPoints(); }

// Every member below is filled in place by its hook; one that fails or
// raises (a check after the hook) leaves it unset, so that a value that
// failed its checks is never served.
std::vector<double>& CDimension::CachedPoints() {
  return LazilyFilled(points_, [this](std::vector<double>& points) { return _Points_init(points); });
}

bool CDimension::_Points_init(std::vector<double>& points) {
  if (!Points_init(points))
    return false;
  ZYL_ASSERT(!points.empty() && points.size() < kUnset, "Dimension", 195);
  if (points.size() == 1)
    return true;
  const bool ascending = points[1] > points[0];
  for (size_t i = 1; i < points.size(); ++i) {
    const bool ordered = ascending ? points[i] > points[i - 1] : points[i] < points[i - 1];
    ZYL_ASSERT(ordered, "Dimension", 201);
  }
  return true;
}

// ---- first point, count, gap, last point ----

double CDimension::FirstPoint() { return CachedFirstPoint(); }

double CDimension::CachedFirstPoint() {
  return Lazily(firstPoint_, kNaN, [this](double& first) { return _FirstPoint_init(first); });
}

bool CDimension::_FirstPoint_init(double& first) {
  firstPointNotYetAsked_ = false;
  const Spacing spacing = SpacingOfPoints();
  if (spacing == Spacing::Even) {
    // A listed axis that turned out evenly spaced has its first point now.
    if (!std::isnan(first))
      return true;
    ZYL_ASSERT(!firstPointHookRunning_, "Dimension", 225);
    firstPointHookRunning_ = true;
    COnRaise ended([this] { firstPointHookRunning_ = false; });
    const bool ok = FirstPoint_init(first);
    firstPointHookRunning_ = false;
    ZYL_ASSERT(ok, "Dimension", 229);
    return true;
  }
  ZYL_ASSERT(spacing == Spacing::Listed, "Dimension", 232);
  const std::vector<double>& points = CachedPoints();
  ZYL_ASSERT(!points.empty(), "Dimension", 234);
  first = points[0];
  return true;
}

unsigned int CDimension::NumOfPoints() {
  return Lazily(numOfPoints_, kUnset, [this](unsigned int& count) { return _NumOfPoints_init(count); });
}

bool CDimension::_NumOfPoints_init(unsigned int& count) {
  const Spacing spacing = SpacingOfPoints();
  if (spacing == Spacing::Even)
    return NumOfPoints_init(count);
  ZYL_ASSERT(spacing == Spacing::Listed, "Dimension", 249);
  const std::vector<double>& points = CachedPoints();
  ZYL_ASSERT(!points.empty() && points.size() < kUnset, "Dimension", 251);
  count = static_cast<unsigned int>(points.size());
  return true;
}

bool CDimension::KnownCount(unsigned int& count) {
  count = NumOfPoints();
  return count != kUnset && count != 0;
}

unsigned int CDimension::MaxIdx() {
  const unsigned int count = NumOfPoints();
  ZYL_ASSERT(count != 0, "Dimension", 263);
  return count - 1;
}

// Asked only of an evenly spaced axis, which the spacing may find to be
// one and then knows its gap.
double CDimension::GapBetweenPoints() {
  return Lazily(gapBetweenPoints_, kNaN, [this](double& gap) {
    ZYL_ASSERT(SpacingOfPoints() == Spacing::Even, "Dimension", 270);
    return GapBetweenPoints_init(gap);
  });
}

double CDimension::LastPoint() { return CachedLastPoint(); }

double CDimension::CachedLastPoint() {
  return Lazily(lastPoint_, kNaN, [this](double& last) { return LastPoint_init(last); });
}

bool CDimension::LastPoint_init(double& last) {
  const Spacing spacing = SpacingOfPoints();
  if (spacing != Spacing::Even) {
    ZYL_ASSERT(spacing == Spacing::Listed, "Dimension", 289);
    const std::vector<double>& points = CachedPoints();
    ZYL_ASSERT(!points.empty(), "Dimension", 291);
    last = points.back();
    return true;
  }
  const double first = CachedFirstPoint();
  unsigned int count = 0;
  // An axis without points has no last point (count - 1 would wrap).
  if (std::isnan(first) || !KnownCount(count))
    return false;
  const double gap = GapBetweenPoints();
  if (std::isnan(gap))
    return false;
  last = first + static_cast<double>(count - 1) * gap;
  const std::vector<double>& points = CachedPoints();
  if (points.empty())
    return true;
  const double listedLast = points.back();
  if (gap < 0 && last > listedLast) {
    last = listedLast;
    return true;
  }
  if (listedLast > last)
    last = listedLast;
  return true;
}

// ---- index and value ----

double CDimension::Value(unsigned int idx) {
  const bool pixelAxis = type_ == DimensionType::X || type_ == DimensionType::Y;
  if (!pixelAxis) {
    unsigned int count = 0;
    ZYL_ASSERT(KnownCount(count) && idx < count, "Dimension", 323);
  }
  const Spacing spacing = SpacingOfPoints();
  if (spacing == Spacing::Even)
    return static_cast<double>(idx) * GapBetweenPoints() + CachedFirstPoint();
  ZYL_ASSERT(spacing == Spacing::Listed, "Dimension", 328);
  const std::vector<double>& points = CachedPoints();
  ZYL_ASSERT(idx < points.size(), "Dimension", 330);
  return points[idx];
}

unsigned int CDimension::Idx(double value) {
  const double first = CachedFirstPoint();
  const double last = CachedLastPoint();
  // Without a known end nothing bounds the index.
  if (std::isnan(last))
    return kUnset;
  if (last > first) {
    if (value < first || value > last)
      return kUnset;
  } else if (value > first || value < last) {
    return kUnset;
  }
  if (HasEvenlySpacedPoints())
    return IdxOnEvenlySpacedAxis(value);
  return IdxOnListedAxis(value);
}

unsigned int CDimension::IdxOnEvenlySpacedAxis(double value) {
  const double gap = GapBetweenPoints();
  if (gap == 0.0)
    return kUnset;
  const double d = value - CachedFirstPoint();
  if (!(d == 0.0 || (d > 0 && gap > 0) || (d < 0 && gap < 0)))
    return kUnset;
  const double nearest = std::floor(d / gap + 0.5);
  unsigned int count = 0;
  if (!KnownCount(count) || !(nearest >= 0.0 && nearest < static_cast<double>(count)))
    return kUnset;
  return static_cast<unsigned int>(nearest);
}

// The last point at or before the value in the axis' direction.
unsigned int CDimension::IdxOnListedAxis(double value) {
  const unsigned int maxIdx = MaxIdx();
  const std::vector<double>& points = CachedPoints();
  const bool ascending = points.size() < 2 || points[1] > points[0];
  unsigned int i = 0;
  while (i <= maxIdx && i < points.size() && (ascending ? points[i] <= value : points[i] >= value))
    ++i;
  return i - 1;
}

bool CDimension::IsValidCoordIdx(unsigned int idx) {
  unsigned int count = 0;
  return KnownCount(count) && idx < count;
}

bool CDimension::IsValidCoordinate(double value) {
  const double first = CachedFirstPoint();
  const double last = CachedLastPoint();
  if (std::isnan(first) || std::isnan(last))
    return false;
  if (last >= first)
    return first <= value && value <= last;
  return last <= value && value <= first;
}

// ---- units ----

const wchar_t* CDimension::Units() {
  return Lazily<const wchar_t*>(units_, nullptr, [this](const wchar_t*& units) { return Units_init(units); });
}

bool CDimension::Units_init(const wchar_t*& units) {
  ZYL_ASSERT(units == nullptr, "Dimension", 401);
  // Counted axes have no units to ask for.
  if (type_ == DimensionType::C || type_ == DimensionType::P || type_ == DimensionType::Dummy) {
    units = kUnitsNone;
    return true;
  }
  const wchar_t* native = NativeUnits();
  switch (type_) {
    case DimensionType::T:
      if (!IsValidUnitOfTime(native))
        return false;
      units = kUnitsMillisecond;
      return true;
    case DimensionType::L:
      if (!IsValidUnitOfLength(native))
        return false;
      units = kUnitsNanometre;
      return true;
    case DimensionType::Z: units = kUnitsMicrometre; return true;
    default: break;
  }
  if (IsValidUnitOfLength(native)) {
    units = kUnitsMicrometre;
    return true;
  }
  DbgCheckNativeUnitsAgreeAcrossImages();
  return false;
}

// X and Y without a unit of length: every image of the document must give
// the same native units on this axis.
void CDimension::DbgCheckNativeUnitsAgreeAcrossImages() {
  const wchar_t* own = NativeUnits();
  for (auto& entry : parent_.ParentImgDoc().MultiDimImages()) {
    std::map<DimensionType::E, CDimension*>& dims = entry.second->Dimensions();
    auto it = dims.find(type_);
    ZYL_ASSERT(it != dims.end() && it->second != nullptr, "Dimension", 443);
    ZYL_ASSERT(SameUnits(own, it->second->NativeUnits()), "Dimension", 444);
  }
}
