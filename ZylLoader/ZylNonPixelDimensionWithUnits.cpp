/*
 * Presents a derived Z, T or L axis record as a dimension that answers the base class's questions
 * about spacing, points, name and units. The gap decides which form holds: a non-zero gap means
 * first point, count and gap describe the axis, while a gap of 0 means the explicit list does. A
 * record can switch from the first form to the second while it is derived. The dimension works on
 * its own constant copy, so the record must be complete before the dimension is built.
 */
#include "ZylNonPixelDimensionWithUnits.h"

#include <cmath>

#include "CommonUtil/Logging.h"
#include "ZylMultiDimImage.h"

namespace {
constexpr const char* kSource = "ZylNonPixelDimensionWithUnits";
}  // namespace

CZylNonPixDimWithUnits_MetaData::CZylNonPixDimWithUnits_MetaData(double firstPoint, double gapBetweenPoints,
                                                                 DimensionType::E type)
    : m_FirstPoint(firstPoint), m_GapBetweenPoints(gapBetweenPoints), m_DimType(type) {}

// The gap is checked before it is cleared, so a second call on the same record raises. Clearing it
// is the whole switch: Points is not touched, and the caller has to fill it, or
// HasEvenlySpacedPoints_init later raises on the empty list.
void CZylNonPixDimWithUnits_MetaData::ReMarkAsUnevelySpaced() {
  ZYL_ASSERT(m_GapBetweenPoints != 0.0, kSource, 30);
  m_GapBetweenPoints = 0.0;
  LOG_A(L"Warning! found a coordinate absolute value for %s even though this dimension was marked as evenly "
        L"spaced! So now re-marking as being unevenly spaced...",
        DimensionTypeToString(m_DimType));
}

CZylNonPixelDimensionWithUnits::CZylNonPixelDimensionWithUnits(DimensionType::E type, CZylMultiDimImage& image,
                                                               const CZylNonPixDimWithUnits_MetaData& record)
    : CDimension(type, image), m_Record(record) {}

const wchar_t* CZylNonPixelDimensionWithUnits::DimensionName(DimensionType::E type) {
  switch (type) {
    case DimensionType::Z: return L"Z Dimension (Height from base of slide)";
    case DimensionType::T: return L"Time Dimension";
    case DimensionType::L: return L"Lambda (Wavelength) Dimension";
    default: break;
  }
  // Reached for a type other than Z, T or L. No value is returned after it, so AssertionFailed
  // must not come back.
  AssertionFailed(kSource, 60);
}

const wchar_t* CZylNonPixelDimensionWithUnits::Name() { return DimensionName(Type()); }

// A NaN gap counts as evenly spaced; the list must be empty exactly then.
bool CZylNonPixelDimensionWithUnits::HasEvenlySpacedPoints_init(bool& evenly) {
  // A gap of 0.5 with an empty list gives true, and a gap of 0 with the points {0, 0.7, 1.9} gives
  // false. A gap of 0.5 with a filled list, or a gap of 0 with an empty one, raises.
  evenly = m_Record.GapBetweenPoints() != 0.0;
  ZYL_ASSERT(evenly == m_Record.Points.empty(), kSource, 75);
  return true;
}

// The base asks for these values only while the axis is evenly spaced; a
// known answer of the base stands for a successful one.
void CZylNonPixelDimensionWithUnits::CheckEvenlySpaced() { ZYL_ASSERT(HasEvenlySpacedPoints(), kSource, 85); }

bool CZylNonPixelDimensionWithUnits::FirstPoint_init(double& first) {
  CheckEvenlySpaced();
  ZYL_ASSERT(!std::isnan(m_Record.FirstPoint()), kSource, 92);
  first = m_Record.FirstPoint();
  return true;
}

bool CZylNonPixelDimensionWithUnits::NumOfPoints_init(unsigned int& count) {
  CheckEvenlySpaced();
  // The count is 0 until the derivation's last step sets it, and the copy held here does not see a
  // later change.
  count = m_Record.NumOfPoints;
  return true;
}

bool CZylNonPixelDimensionWithUnits::GapBetweenPoints_init(double& gap) {
  CheckEvenlySpaced();
  gap = m_Record.GapBetweenPoints();
  return true;
}

bool CZylNonPixelDimensionWithUnits::Points_init(std::vector<double>& points) {
  // Skips the spacing check that the three methods above make, because this one may be asked for
  // either kind of axis. The false answer only says that there is no list; no failure kind is
  // recorded.
  points = m_Record.Points;
  return !points.empty();
}

bool CZylNonPixelDimensionWithUnits::IsEachPointAPixel_init(bool& eachIsPixel) {
  eachIsPixel = false;
  return true;
}

const wchar_t* CZylNonPixelDimensionWithUnits::NativeUnits() {
  // Indexed by the numeric value of the dimension type, so the entries must stay in the order of
  // that enumeration.
  static const wchar_t* const kByType[] = {L"10^-6m^1", L"10^-6m^1", L"10^-6m^1", L"10^-3s^1", L"10^-9m^1"};
  LOG_A(L"Note: the native units of this dimension are fixed placeholders, not read from the document.");
  // The unsigned cast turns a negative type into a large number, so the single comparison below
  // covers both ends of the table.
  const auto type = static_cast<unsigned int>(Type());
  if (type >= sizeof kByType / sizeof kByType[0])
    ZYL_ABORT();
  return kByType[type];
}
