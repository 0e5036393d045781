#pragma once
// The Z (height above the slide), T (time) and L (wavelength) axes of a Zyl
// image stack, and the record in which the stack's dimension derivation
// gathers one such axis from the dimension channels and the frames.
#include <vector>

#include "CommonImageAccess/Dimension.h"
#include "CommonImageAccess/DimensionType.h"
#include "CommonUtil/Unset.h"

class CZylMultiDimImage;

// One Z, T or L axis while it is derived. Values are in the units the model
// keeps: micrometres for Z, seconds for T, nanometres for L.
class CZylNonPixDimWithUnits_MetaData {
public:
  // The first point of an axis whose channel gives no start.
  static constexpr double kUnsetFirstPoint = static_cast<double>(kUnset);

  CZylNonPixDimWithUnits_MetaData(double firstPoint, double gapBetweenPoints, DimensionType::E type);
  virtual ~CZylNonPixDimWithUnits_MetaData() = default;
  CZylNonPixDimWithUnits_MetaData(const CZylNonPixDimWithUnits_MetaData&) = default;
  CZylNonPixDimWithUnits_MetaData& operator=(const CZylNonPixDimWithUnits_MetaData&) = default;

  DimensionType::E DimType() const { return m_DimType; }
  double GapBetweenPoints() const { return m_GapBetweenPoints; }
  double FirstPoint() const { return m_FirstPoint; }
  bool HasUnsetFirstPoint() const { return m_FirstPoint == kUnsetFirstPoint; }
  // A frame gave a coordinate on an evenly spaced axis: from now on the
  // frames' coordinates are its points. Raises when already uneven.
  void ReMarkAsUnevelySpaced();

  // Set by the derivation's last step from the stack's point counts.
  unsigned int NumOfPoints = 0;
  // Explicit points in the order found; empty for an evenly spaced axis.
  std::vector<double> Points;

private:
  double m_FirstPoint;
  // 0 marks an unevenly spaced axis, whose points are the list.
  double m_GapBetweenPoints;
  DimensionType::E m_DimType;
};

class CZylNonPixelDimensionWithUnits : public CDimension {
public:
  // Keeps a copy of the record.
  CZylNonPixelDimensionWithUnits(DimensionType::E type, CZylMultiDimImage& image,
                                 const CZylNonPixDimWithUnits_MetaData& record);

  // The long name of Z, T or L; any other type raises.
  static const wchar_t* DimensionName(DimensionType::E type);

  const wchar_t* Name() override;
  bool HasEvenlySpacedPoints_init(bool& evenly) override;
  bool FirstPoint_init(double& first) override;
  bool NumOfPoints_init(unsigned int& count) override;
  bool GapBetweenPoints_init(double& gap) override;
  // False for an evenly spaced axis, which has no list.
  bool Points_init(std::vector<double>& points) override;
  bool IsEachPointAPixel_init(bool& eachIsPixel) override;
  // Placeholders by axis type; the base checks their kind and reports its
  // own canonical units.
  const wchar_t* NativeUnits() override;

private:
  void CheckEvenlySpaced();

  const CZylNonPixDimWithUnits_MetaData m_Record;
};
