#pragma once
// One axis of an image: its points (evenly spaced or an explicit strictly
// monotonic list), their units and the conversion between index and value.
// Every property is computed once through the hooks of the concrete class.
#include <cstdint>
#include <vector>

#include "CommonUtil/Unset.h"
#include "DimensionType.h"

class CMultiDimImage;

class CDimension {
public:
  CDimension(DimensionType::E type, CMultiDimImage& parent);
  virtual ~CDimension();
  CDimension(const CDimension&) = delete;
  CDimension& operator=(const CDimension&) = delete;

  virtual const wchar_t* Name() = 0;
  // Whether a coordinate made by value may check itself against the last
  // point now; false while the first-point hook runs.
  virtual bool DbgIsCallingLastPointAllowed();

  // Hooks of the concrete dimension. A false return of the evenly-spaced and
  // each-point-a-pixel hooks must come with errno set.
  virtual bool HasEvenlySpacedPoints_init(bool& evenly) = 0;
  virtual bool FirstPoint_init(double& first) = 0;
  virtual bool NumOfPoints_init(unsigned int& count) = 0;
  virtual bool GapBetweenPoints_init(double& gap) = 0;
  virtual bool Points_init(std::vector<double>& points) = 0;
  virtual bool IsEachPointAPixel_init(bool& eachIsPixel) = 0;
  virtual const wchar_t* NativeUnits() = 0;

  DimensionType::E Type() const { return type_; }
  CMultiDimImage& ParentMultiDimImg() const { return parent_; }

  // kUnset when unknown.
  unsigned int NumOfPoints();
  // NumOfPoints() - 1; a count of 0 raises.
  unsigned int MaxIdx();
  // Empty when the axis has no list.
  std::vector<double>& Points();
  double FirstPoint();
  // NaN when unknown.
  double LastPoint();
  // Only for an evenly spaced axis (raises otherwise); NaN when unknown.
  double GapBetweenPoints();
  // False also when the question failed; errno then holds the hook's kind.
  // A known answer leaves errno alone.
  bool HasEvenlySpacedPoints();
  bool IsEachPointAPixel();
  // One of the canonical unit texts, or null.
  const wchar_t* Units();
  double Value(unsigned int idx);
  // kUnset when the value is off the axis or the axis' end is unknown.
  unsigned int Idx(double value);
  // False for every index while the count is 0 or unknown.
  bool IsValidCoordIdx(unsigned int idx);
  // Between the first and the last point, in either direction; false while
  // the last point is unknown.
  bool IsValidCoordinate(double value);

protected:
  bool FirstPointNotYetAsked() const { return firstPointNotYetAsked_; }
  bool FirstPointHookRunning() const { return firstPointHookRunning_; }

private:
  enum class Spacing : unsigned char { Unset, Even, Listed, Failed };
  enum class Answer : unsigned char { Unset, No, Yes };
  Spacing SpacingOfPoints();
  bool KnownCount(unsigned int& count);
  std::vector<double>& CachedPoints();
  double CachedFirstPoint();
  double CachedLastPoint();

  bool _NumOfPoints_init(unsigned int& count);
  bool _FirstPoint_init(double& first);
  bool _Points_init(std::vector<double>& points);
  bool LastPoint_init(double& last);
  bool HasEvenlySpacedPoints_init_andChangeToEvenlySpacedIfNeeded(bool& evenly);
  bool ConvertListToEvenlySpacedIfItIs(bool& evenly);
  bool Units_init(const wchar_t*& units);
  void DbgCheckNativeUnitsAgreeAcrossImages();
  unsigned int IdxOnEvenlySpacedAxis(double value);
  unsigned int IdxOnListedAxis(double value);

  bool firstPointNotYetAsked_ = true;
  bool firstPointHookRunning_ = false;
  DimensionType::E type_;
  CMultiDimImage& parent_;
  double firstPoint_;
  double lastPoint_;
  double gapBetweenPoints_;
  unsigned int numOfPoints_ = kUnset;
  const wchar_t* units_ = nullptr;
  std::vector<double> points_;
  Spacing spacing_ = Spacing::Unset;
  Answer eachPointAPixel_ = Answer::Unset;
};

// Rounds to six significant digits (the default stream form), not to one
// decimal; NaN stays NaN.
double roundTo1stDecimal(double x);
