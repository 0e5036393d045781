#pragma once
// The typed value of a data field: a type code and either the value itself or
// an owned-elsewhere CBasicArray.
#include <cstdint>
#include <string>

class CBasicArray;

enum DWT_TYPE : int32_t {
  DWT_INT = 0,
  DWT_UINT = 1,
  DWT_SHORT = 2,
  DWT_USHORT = 3,
  DWT_INT64 = 4,
  DWT_UINT64 = 5,
  DWT_FLOAT = 6,
  DWT_DWORD = 7,
  DWT_DOUBLE = 8,
  DWT_CHAR = 9,
  DWT_UCHAR = 10,
  DWT_WCHAR = 11,
  DWT_BASEARRAY = 12,
};

// A plain record: whoever embeds it fills it and, for DWT_BASEARRAY, deletes
// the array when the embedding record goes away.
struct CDataWithType {
  int32_t type;
  union {
    int32_t i;
    uint32_t u;
    int16_t s;
    uint16_t us;
    int64_t i64;
    uint64_t u64;
    float f;
    uint32_t dw;
    double d;
    char c;
    unsigned char uc;
    wchar_t wc;
    CBasicArray* array;
    unsigned char bytes[8];
  } value;

  int32_t GetType() const { return type; }
  // Codes 0 to 11: the address of the value area, to be read or written as
  // the code's type. Code 12: the array pointer itself (possibly null).
  void* GetData();
  // Diagnostic text, e.g. "type=DWT_INT, value = 42".
  std::string ToString() const;
};

static_assert(sizeof(CDataWithType::value) == 8, "the value area is 8 bytes");

// A name paired with a typed value that it does not own.
class CDataWithNameAndType {
public:
  CDataWithNameAndType(std::wstring name_, CDataWithType* value_) : name(std::move(name_)), value(value_) {}
  virtual ~CDataWithNameAndType() = default;

  std::wstring name;
  CDataWithType* value;
};
