/*
 * Reads one 12-byte entry of a TIFF directory and renders its tag, type and count as text.
 */
#include "IfdEntry.h"

#include "CommonUtil/TextHelpers.h"

namespace {

std::string FieldTypeName(uint32_t type) {
  static const char* const kNames[] = {"TIFF_FIELD_BYTE",      "TIFF_FIELD_ASCII",    "TIFF_FIELD_SHORT",
                                       "TIFF_FIELD_LONG",      "TIFF_FIELD_RATIONAL", "TIFF_FIELD_SBYTE",
                                       "TIFF_FIELD_UNDEFINED", "TIFF_FIELD_SSHORT",   "TIFF_FIELD_SLONG",
                                       "TIFF_FIELD_SRATIONAL", "TIFF_FIELD_FLOAT",    "TIFF_FIELD_DOUBLE"};
  // Type codes start at 1: 3 picks kNames[2], "TIFF_FIELD_SHORT", while 0 or 13 falls through to
  // the text with the number.
  if (type >= 1 && type <= 12)
    return kNames[type - 1];
  return "(unknown TIFF field type " + ToString(type) + ")";
}

}  // namespace

CIfdEntry::CIfdEntry(CommonUtil::CBinaryFileReader& reader) {
  // The order of the reads is the entry's field order in the file.
  tag_ = reader.ReadUInt16();
  fieldType_ = static_cast<TiffFieldType::E>(reader.ReadUInt16());
  numOfValues_ = reader.ReadUInt32();
  valueOrOffset_ = reader.ReadUInt32();
}

std::string CIfdEntry::ToString() const {
  const uint32_t type = fieldType_;
  // The leading :: is needed because this method's name hides the free function.
  return "Tag: " + ::ToString(static_cast<unsigned int>(tag_)) + "\n" + "FieldType: " + ::ToString(type) + " (" +
         FieldTypeName(type) + ")\n" + "NumOfValues: " + ::ToString(numOfValues_) + "\n";
}
