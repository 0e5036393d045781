#pragma once
// Rescaling between the power-of-ten unit texts ("10^-6m^1", "10^0s^1") and
// the units in which the model keeps Z (micrometres), T (seconds) and
// L (nanometres) values.
#include <string>

#include "DimensionType.h"

// value, given in units, expressed in 10^-exponent of baseUnit ("m" or "s").
// Empty units are accepted only for a value of 0 (or NaN), which is returned.
double ConvertToUnits(double value, std::wstring units, const char* baseUnit, unsigned int exponent);

// Z to micrometres, T to seconds, L to nanometres; any other type raises.
// A null unit counts as empty.
double ConvertToNoxUnits(double value, const wchar_t* units, DimensionType::E type);
double ConvertToNoxZDimUnits(double value, std::wstring units);
double ConvertToNoxTDimUnits(double value, std::wstring units);
double ConvertToNoxLDimUnits(double value, std::wstring units);

// floor(v + 0.5): halves go towards positive infinity; NaN stays NaN.
double myRound(double v);
