#pragma once
// The stored field types of simple data fields: for each code, the size and
// kind of one element, how a value of one element is read, and the rules of
// its stored size. The type table (CZylImgDoc::ParseDataSizeInBytesAndFieldType)
// and the scalar reader both read this one table, so an element's size and
// the read of it cannot disagree. Codes absent from it are refused.
#include <cstddef>
#include <cstdint>

// The element kind of stored text: one 16-bit unit, held as one wide
// character. Never stored as a field type itself.
constexpr int32_t kZylTextUnit = -3;

// How a value of one element is read; None for a code that has no scalar
// form (text units).
enum class CZylScalarRead : uint8_t { None, Char, Short, Int32, Int64, Float, Double, Dword };

// The rule an array code's stored size must follow (the inline value aside).
enum class CZylCountRule : uint8_t {
  Any,         // any whole number of elements, none included
  Exactly,     // exactly count elements
  MultipleOf,  // a whole multiple of count elements, none included
  ExpectTwo,   // any number; other than two is logged and accepted
};

struct CZylFieldType {
  int32_t code;
  uint32_t elementSize;  // bytes of one stored element
  bool isArray;          // an array code: the value is always an array
  int32_t elementKind;   // the kind of one element; a scalar code's own code
  CZylScalarRead read;   // a scalar code's read of one element
  // The assertion line that refuses an inline value; 0 when one is allowed.
  int inlineRefusedLine;
  CZylCountRule countRule;
  uint32_t count;
  int countLine;
  // Elements of an inline array value.
  uint32_t inlineCount;
};

namespace ZylFieldTypes {

constexpr CZylFieldType Scalar(int32_t code, uint32_t size, CZylScalarRead read, int inlineRefusedLine = 0) {
  return {code, size, false, code, read, inlineRefusedLine, CZylCountRule::Any, 0, 0, 1};
}
constexpr CZylFieldType Array(int32_t code, uint32_t size, int32_t kind, int inlineRefusedLine,
                              CZylCountRule rule = CZylCountRule::Any, uint32_t count = 0, int countLine = 0,
                              uint32_t inlineCount = 1) {
  return {code, size, true, kind, CZylScalarRead::None, inlineRefusedLine, rule, count, countLine, inlineCount};
}

using R = CZylScalarRead;
using C = CZylCountRule;

// Ordered by code. The lines are those the assertion texts of the value
// reader ("ZylImgDoc_ZylDataFieldForSimpleTypes") name.
constexpr CZylFieldType kTable[] = {
    Scalar(kZylTextUnit, 2, R::None),
    Scalar(1, 1, R::Char),
    Scalar(2, 1, R::Char),
    Scalar(3, 2, R::Short),
    Scalar(4, 2, R::Short),
    Scalar(5, 4, R::Int32),
    Scalar(6, 4, R::Int32),
    Scalar(7, 8, R::Int64, 106),
    Scalar(8, 8, R::Int64, 106),
    Scalar(9, 4, R::Float),
    Scalar(10, 8, R::Double, 116),
    Array(11, 8, 10, 180, C::Exactly, 2, 181),
    Scalar(12, 1, R::Char),
    Array(13, 2, kZylTextUnit, 0),
    Scalar(14, 4, R::Dword),
    Scalar(18, 8, R::Int64, 106),
    Scalar(19, 8, R::Double, 116),
    Array(0x100, 4, 5, 197, C::Exactly, 2, 198),
    Array(0x101, 4, 5, 204, C::Exactly, 3, 205),
    Array(0x102, 4, 5, 211, C::MultipleOf, 4, 212),
    Array(0x103, 4, 5, 217, C::Exactly, 4, 218),
    Array(0x104, 8, 10, 260, C::MultipleOf, 2, 261),
    Array(0x105, 8, 10, 223, C::Exactly, 3, 224),
    Array(0x106, 8, 10, 230, C::MultipleOf, 4, 231),
    Array(0x107, 8, 10, 238, C::Exactly, 4, 239),
    Array(0x108, 8, 10, 238, C::Exactly, 4, 239),
    Array(0x109, 8, 10, 245, C::Exactly, 9, 246),
    Array(0x10A, 8, 10, 252, C::Exactly, 16, 253),
    Array(0x10B, 4, 5, 197, C::Exactly, 2, 198),
    Array(0x10C, 8, 10, 270, C::ExpectTwo, 2),
    // Byte triples; an inline value holds one.
    Array(0x10D, 1, 2, 0, C::MultipleOf, 3, 291, 3),
    Array(0x10E, 1, 2, 0, C::MultipleOf, 3, 291, 3),
    Scalar(0x10F, 4, R::Int32),
    Scalar(0x110, 4, R::Int32),
    Scalar(0x111, 4, R::Int32),
    Array(0x112, 4, 5, 297, C::Exactly, 2, 298),
    Array(0x113, 4, 5, 304, C::Exactly, 3, 305),
    Array(0x114, 4, 5, 311, C::Exactly, 4, 312),
    Array(0x115, 4, 5, 318, C::Exactly, 5, 319),
    Array(0x117, 8, 10, 325, C::Exactly, 2, 326),
    Array(0x118, 8, 10, 332, C::Exactly, 3, 333),
    Array(0x11B, 8, 7, 339, C::Exactly, 2, 340),
    Array(0x1008, 1, 2, 0, C::MultipleOf, 3, 291, 3),
    Array(0x2000, 2, kZylTextUnit, 351),
    // Signed bytes, like the byte triples.
    Array(0x2001, 1, 2, 345),
    Array(0x2002, 2, kZylTextUnit, 351),
    Array(0x2003, 4, 5, 360),
    Array(0x2007, 4, 5, 360),
    Array(0x2008, 4, 5, 360),
    Array(0x2116, 4, 5, 360),
};
constexpr size_t kTableSize = sizeof kTable / sizeof kTable[0];

// The row of the code, or null for a code the table refuses.
constexpr const CZylFieldType* Find(int32_t code) {
  size_t low = 0;
  size_t high = kTableSize;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    if (kTable[mid].code < code)
      low = mid + 1;
    else
      high = mid;
  }
  return low < kTableSize && kTable[low].code == code ? &kTable[low] : nullptr;
}

constexpr bool IsOrdered() {
  for (size_t i = 1; i < kTableSize; ++i)
    if (kTable[i - 1].code >= kTable[i].code)
      return false;
  return true;
}

// Each array code's elements are a scalar code of the same element size
// (what the value reader's element check asks of every array it reads); an
// inline array fits the inline value word.
constexpr bool ElementsAreScalars() {
  for (const CZylFieldType& row : kTable) {
    if (!row.isArray)
      continue;
    const CZylFieldType* element = Find(row.elementKind);
    if (element == nullptr || element->isArray || element->elementSize != row.elementSize)
      return false;
    if (row.inlineRefusedLine == 0 && row.inlineCount * row.elementSize > 4)
      return false;
  }
  return true;
}

// A scalar code is read as wide as its element.
constexpr uint32_t ReadWidth(CZylScalarRead read) {
  switch (read) {
    case R::Char: return 1;
    case R::Short: return 2;
    case R::Int32:
    case R::Float:
    case R::Dword: return 4;
    case R::Int64:
    case R::Double: return 8;
    case R::None: break;
  }
  return 0;
}
constexpr bool ScalarsReadTheirElementSize() {
  for (const CZylFieldType& row : kTable)
    if (!row.isArray && row.read != R::None && ReadWidth(row.read) != row.elementSize)
      return false;
  return true;
}

static_assert(IsOrdered(), "the field types are looked up by code");
static_assert(ElementsAreScalars(), "an array's elements are a scalar code of its element size");
static_assert(ScalarsReadTheirElementSize(), "a scalar is read as wide as its element");

}  // namespace ZylFieldTypes
