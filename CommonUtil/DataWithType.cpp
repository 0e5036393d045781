/*
 * Hands out the storage of a typed value and renders it as diagnostic text, both steered by the
 * type code. That code is checked before anything relies on it: access asserts on an unknown one,
 * while the text form answers with a fixed message. Scalars lie in the union itself; an array is
 * only pointed to and stays its owner's.
 */
#include "CommonUtil/DataWithType.h"

#include <sstream>

#include "CommonUtil/BasicArray.h"
#include "CommonUtil/Logging.h"

namespace {
// Indexed by type code, so the order must follow DWT_TYPE: code 9 gives "DWT_CHAR".
const char* const kTypeNames[] = {
    "DWT_INT",   "DWT_UINT",   "DWT_SHORT", "DWT_USHORT", "DWT_INT64", "DWT_UINT64",    "DWT_FLOAT",
    "DWT_DWORD", "DWT_DOUBLE", "DWT_CHAR",  "DWT_UCHAR",  "DWT_WCHAR", "DWT_BASEARRAY",
};

bool IsKnownType(int32_t type) { return type >= DWT_INT && type <= DWT_BASEARRAY; }

void WriteScalar(std::ostream& out, const CDataWithType& v) {
  switch (v.type) {
    case DWT_INT: out << v.value.i; break;
    case DWT_UINT: out << v.value.u; break;
    case DWT_SHORT: out << v.value.s; break;
    case DWT_USHORT: out << v.value.us; break;
    case DWT_INT64: out << v.value.i64; break;
    case DWT_UINT64: out << v.value.u64; break;
    case DWT_FLOAT: out << static_cast<double>(v.value.f); break;
    case DWT_DWORD: out << v.value.dw; break;
    case DWT_DOUBLE: out << v.value.d; break;
    // The number keeps unprintable characters legible: 'A' gives "A(65)".
    case DWT_CHAR: out << v.value.c << '(' << static_cast<int>(v.value.c) << ')'; break;
    case DWT_UCHAR: out << v.value.uc; break;
    // Written as a number, since the stream is narrow: L'A' gives 65.
    case DWT_WCHAR: out << static_cast<int32_t>(v.value.wc); break;
  }
}

void WriteArray(std::ostream& out, const CBasicArray* array) {
  // The pointer comes from a data field that may have had no elements.
  if (array == nullptr) {
    out << ", no array";
    return;
  }
  out << ", size of each element = " << array->ElementSize() << " bytes"
      << ", num of eles = " << array->NumOfElements();
}
}  // namespace

void* CDataWithType::GetData() {
  // Checked from both sides: the code is a signed field filled from files.
  ZYL_ASSERT(IsKnownType(type), "DataWithType", 56);
  if (type == DWT_BASEARRAY)
    return value.array;
  // Points into this record, so it is valid only as long as the record is.
  return &value;
}

std::string CDataWithType::ToString() const {
  // Must precede the name lookup, which an unknown code would index out of bounds.
  if (!IsKnownType(type))
    return "Unknown DWT_TYPE!!!";
  std::ostringstream out;
  out << "type=" << kTypeNames[type];
  if (type == DWT_BASEARRAY) {
    WriteArray(out, value.array);
  } else {
    out << ", value = ";
    WriteScalar(out, *this);
  }
  return out.str();
}
