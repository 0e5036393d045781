/*
 * Describes the X or Y pixel axis of a Zyl image: its point count comes from the image's pixel
 * size, its spacing from the stored frame scale. GapBetweenPoints_init checks the scale first and
 * only then asks NativeUnits for the stored unit, which decides whether the scale is converted to
 * metres. The unit text is worked out through Lazily and points into the metadata's own array, so
 * it must not outlive m_Props.
 */
#include "ZylDimensionWithPixels.h"

#include <cmath>
#include <cwchar>

#include "CommonImageAccess/ImgDoc.h"
#include "CommonImageAccess/NoxUnitConversions.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Logging.h"
#include "ZylFormat.h"
#include "ZylMultiDimImage.h"

namespace {
constexpr const char* kSource = "ZylDimensionWithPixels";

// The text of a stored unit field when it ends inside the field.
bool UnitText(const CArrayStartAndSize<wchar_t>& field, const wchar_t*& text) {
  if (field.start == nullptr)
    return false;
  // wcsnlen gives field.size when no terminator lies inside the field, so "mm" plus a terminator
  // in 4 units gives 2 and passes, while 4 units without one are refused. An empty field is
  // refused too (0 >= 0).
  if (wcsnlen(field.start, field.size) >= field.size) {
    LOG_A(L"unexpected: string length longer than array size!");
    return false;
  }
  text = field.start;
  return true;
}
}  // namespace

CZylDimensionWithPixels::CZylDimensionWithPixels(DimensionType::E type, CZylMultiDimImage& image,
                                                 CZylMetaDataForMultiDimImgProps& props)
    : CPixelDimension(type, image), m_Props(props) {}

bool CZylDimensionWithPixels::IsX() {
  const DimensionType::E type = Type();
  // Callers read false as Y, which holds only because other dimension types are stopped here.
  ZYL_ASSERT(type == DimensionType::X || type == DimensionType::Y, kSource, 40);
  return type == DimensionType::X;
}

bool CZylDimensionWithPixels::HasEvenlySpacedPoints_init(bool& evenly) {
  evenly = true;
  return true;
}

bool CZylDimensionWithPixels::NumOfPoints_init(unsigned int& count) {
  CMultiDimImage& image = ParentMultiDimImg();
  count = IsX() ? image.PixelWidth() : image.PixelHeight();
  return true;
}

bool CZylDimensionWithPixels::GapBetweenPoints_init(double& gap) {
  const CArrayStartAndSize<double>* scale = m_Props.ImgFrameScaleRWC();
  if (scale == nullptr) {
    LOG_A(L"Missing mandatory tag 2001\\2005\\2019!!!");
    // With several images a missing scale leaves the gap unknown; a lone image gets 1.0, without
    // its unit being looked at.
    if (ParentMultiDimImg().ParentImgDoc().MultiDimImages().size() != 1)
      return false;
    LOG_A(L"This is tolerable if there is just a single ZYL Layer, which is fortunately the case here. In this "
          L"case we shall assume what Quorvel does and return value of 1.");
    gap = 1.0;
    return true;
  }
  ZYL_ASSERT(scale->size == 2, kSource, 70);
  // The negated test below also catches NaN, which "gap <= 0.0" would let through.
  gap = scale->start[IsX() ? 0 : 1];
  // A scale that is not positive would make every position fall off the
  // axis; the gap is then unknown rather than wrong.
  if (!(gap > 0.0)) {
    LOG_A(L"Invalid pixel scale %f in tag 2001\\2005\\2019!", gap);
    return false;
  }
  const wchar_t* units = NativeUnits();
  if (units == nullptr)
    return false;
  if (IsValidUnitOfLength(units)) {
    gap = ConvertToUnits(gap, units, "m", 6);
    return true;
  }
  // A unit that is not a length cannot be converted, so it is accepted only with a scale of
  // exactly 1.
  ZYL_ASSERT(gap == 1.0, kSource, 84);
  return true;
}

bool CZylDimensionWithPixels::Points_init(std::vector<double>& points) {
  ZYL_ASSERT(points.empty(), kSource, 89);
  // No list is given: the axis reports even spacing, so count and gap describe it.
  return false;
}

// The X text is written before the Y text is checked: a check that raises
// leaves no text behind.
const wchar_t* CZylDimensionWithPixels::NativeUnits() {
  return Lazily<const wchar_t*>(m_NativeUnits, nullptr,
                                [this](const wchar_t*& units) { return NativeUnits_init(units); });
}

bool CZylDimensionWithPixels::NativeUnits_init(const wchar_t*& units) {
  ZYL_ASSERT(units == nullptr, kSource, 100);
  const CArrayStartAndSize<wchar_t>* field = m_Props.ImgFrameUnitRWC();
  if (field == nullptr) {
    LOG_A(L"WARNING: Could not find units for dim '%s'!", DimensionTypeToString(Type()));
    return false;
  }
  if (!UnitText(*field, units))
    return false;
  if (IsX())
    return true;
  // Y uses its own unit if one is stored; otherwise the X text already in units serves both axes.
  if (const CArrayStartAndSize<wchar_t>* yField = m_Props.ImgFrameYUnitRWC())
    return UnitText(*yField, units);
  return true;
}
