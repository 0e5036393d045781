#pragma once
// The objective lens an image was taken with. Texts stay valid as long as
// the lens object.
class CObjectiveLens {
public:
  CObjectiveLens() {}
  virtual ~CObjectiveLens() {}
  CObjectiveLens(const CObjectiveLens&) = delete;
  CObjectiveLens& operator=(const CObjectiveLens&) = delete;

  virtual const wchar_t* Name() = 0;
  virtual double Magnification() = 0;
  virtual const wchar_t* ImmersionMedium() = 0;
  virtual double NumericalAperture() = 0;
  virtual double WorkingDistance() = 0;
  virtual const wchar_t* WorkingDistanceUnits() = 0;
  virtual double RefractiveIndex() = 0;
};
