#pragma once
// One 12-byte entry of a TIFF image file directory, read in place from the
// file (little endian). Nothing is checked: users validate the fields.
#include <cstdint>
#include <string>

#include "CommonUtil/BinaryFileReader.h"

// The TIFF 6.0 field types; any other value is kept as read.
namespace TiffFieldType {
enum E : uint32_t {
  TIFF_FIELD_BYTE = 1,
  TIFF_FIELD_ASCII = 2,
  TIFF_FIELD_SHORT = 3,
  TIFF_FIELD_LONG = 4,
  TIFF_FIELD_RATIONAL = 5,
  TIFF_FIELD_SBYTE = 6,
  TIFF_FIELD_UNDEFINED = 7,
  TIFF_FIELD_SSHORT = 8,
  TIFF_FIELD_SLONG = 9,
  TIFF_FIELD_SRATIONAL = 10,
  TIFF_FIELD_FLOAT = 11,
  TIFF_FIELD_DOUBLE = 12
};
}

class CIfdEntry {
public:
  // Reads tag, field type, number of values and value (or offset) at the
  // reader's current position; the reader ends 12 bytes further on.
  explicit CIfdEntry(CommonUtil::CBinaryFileReader& reader);
  virtual ~CIfdEntry() {}

  uint16_t Tag() const { return tag_; }
  TiffFieldType::E FieldType() const { return fieldType_; }
  uint32_t NumOfValues() const { return numOfValues_; }
  uint32_t ValueOrOffset() const { return valueOrOffset_; }

  // "Tag: N\nFieldType: N (NAME)\nNumOfValues: N\n".
  std::string ToString() const;

private:
  uint16_t tag_;
  TiffFieldType::E fieldType_;
  uint32_t numOfValues_;
  uint32_t valueOrOffset_;
};
