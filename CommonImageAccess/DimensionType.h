#pragma once
// The axes of an image, their short names, the axes every image must have,
// the canonical unit texts and the checks that tell a unit of length or time.
#include <cstdint>
#include <vector>

class DimensionType {
public:
  enum E : uint32_t { X = 0, Y = 1, Z = 2, T = 3, L = 4, C = 5, P = 6, Dummy = 7 };
  static constexpr uint32_t Count = 8;
};

// "X", "Y", ... or the placeholder text for Dummy; 8 or more raises.
const char* DimensionTypeToString(const DimensionType::E& type);

// X, Y, C, P in this order.
extern const std::vector<DimensionType::E> MandatoryDimensions;

// The canonical units that dimensions hand out; Units() returns these very
// pointers.
extern const wchar_t* const kUnitsMicrometre;   // "10^-6m^1": X, Y, Z
extern const wchar_t* const kUnitsNanometre;    // "10^-9m^1": L
extern const wchar_t* const kUnitsMillisecond;  // "10^-3s^1": T
extern const wchar_t* const kUnitsNone;         // C, P and the dummy axis

// "10^-" digits "m^1": only negative powers of ten of the metre.
bool IsValidUnitOfLength(const wchar_t* unit);
// "10^-" digits "s^1" or exactly "10^0s^1".
bool IsValidUnitOfTime(const wchar_t* unit);
