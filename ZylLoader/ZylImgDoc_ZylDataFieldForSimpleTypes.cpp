/*
 * Turns one tagged field of simple type into a data field node. The field code is looked up in the
 * type table, which yields an element size and count that are checked against the stored byte
 * size. A single non-array value is then read straight from the reader, while anything else goes
 * through ReadDataArray as a block of raw elements or decoded text. Sizes are settled before any
 * value is read, so a field with inconsistent sizes raises before memory is taken for it.
 */
#include <cstring>
#include <memory>

#include "CommonUtil/BasicArray.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ZylDataFieldTypes.h"
#include "ZylImgDoc.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc_ZylDataFieldForSimpleTypes";
}  // namespace

// Returns false for a code the type table lacks, leaving elementSize unset. Otherwise the count
// comes from the table for an inline array, is 1 for an inline scalar, and is derived from the
// byte size for the rest: 12 bytes of 4-byte elements give 3.
bool CZylImgDoc::ParseDataSizeInBytesAndFieldType(int32_t fieldType, bool isInline, uint32_t dataSizeInBytes,
                                                  bool& isArray, uint32_t& numOfElements, int32_t& elementKind,
                                                  uint32_t& elementSize) const {
  isArray = false;
  numOfElements = 1;
  elementKind = fieldType;
  const CZylFieldType* type = ZylFieldTypes::Find(fieldType);
  if (type == nullptr)
    return false;

  elementSize = type->elementSize;
  if (type->isArray) {
    isArray = true;
    elementKind = type->elementKind;
    // A scalar's inline value is refused by its reader.
    if (type->inlineRefusedLine != 0)
      ZYL_ASSERT(!isInline, kSource, type->inlineRefusedLine);
    if (isInline)
      numOfElements = type->inlineCount;
  }
  if (!isInline) {
    switch (type->countRule) {
      case CZylCountRule::Any: break;
      case CZylCountRule::Exactly:
        // The division drops a remainder, which the whole-elements check further down catches:
        // with elementSize 4 and count 2, 11 bytes pass here and raise there.
        ZYL_ASSERT(dataSizeInBytes / elementSize == type->count, kSource, type->countLine);
        break;
      case CZylCountRule::MultipleOf:
        // With count 2 and elementSize 8, 32 bytes pass and 24 raise.
        ZYL_ASSERT(dataSizeInBytes % (type->count * elementSize) == 0, kSource, type->countLine);
        break;
      // Another count is only logged; the field is still read with the elements it has.
      case CZylCountRule::ExpectTwo:
        if (dataSizeInBytes / elementSize != type->count)
          ZYL_LOG(kSource, "ParseDataSizeInBytesAndFieldType", 279,
                  L"PLEASE CLARIFY: rather than 2 elements as per spec, fieldType %d has %u elements! Tag path: %s",
                  268, dataSizeInBytes / elementSize, DbgTagPathToString().c_str());
        break;
    }
  }

  if (isInline) {
    // An inline field has no separate data, so a byte size other than 0 contradicts it. Its
    // elements must fit the 4-byte value word: two of 2 bytes do, two of 4 do not.
    ZYL_ASSERT(dataSizeInBytes == 0, kSource, 372);
    if (isArray)
      ZYL_ASSERT(numOfElements * elementSize <= 4, kSource, 374);
    else
      ZYL_ASSERT(numOfElements == 1, kSource, 377);
  } else {
    ZYL_ASSERT(dataSizeInBytes % elementSize == 0, kSource, 382);
    numOfElements = dataSizeInBytes / elementSize;
  }
  return true;
}

namespace {
// Reads one scalar of the code at the reader's position into the value;
// false for a code without a scalar read.
bool ReadScalar(CommonUtil::CBinaryFileReader& reader, int32_t fieldType, bool isInline, CDataWithType& value) {
  const CZylFieldType* type = ZylFieldTypes::Find(fieldType);
  if (type == nullptr || type->isArray || type->read == CZylScalarRead::None)
    return false;
  // This is the refusal that ParseDataSizeInBytesAndFieldType leaves to the reader for scalars. A
  // line number other than 0 doubles as the flag.
  if (type->inlineRefusedLine != 0)
    ZYL_ASSERT(!isInline, kSource, type->inlineRefusedLine);
  switch (type->read) {
    case CZylScalarRead::Char:
      value.type = DWT_CHAR;
      value.value.c = reader.ReadChar();
      return true;
    case CZylScalarRead::Short:
      value.type = DWT_SHORT;
      value.value.s = reader.ReadShort();
      return true;
    case CZylScalarRead::Int32:
      value.type = DWT_INT;
      value.value.i = reader.ReadInt32();
      return true;
    case CZylScalarRead::Int64:
      value.type = DWT_INT64;
      value.value.i64 = reader.ReadInt64();
      return true;
    case CZylScalarRead::Float:
      value.type = DWT_FLOAT;
      value.value.f = reader.ReadFloat();
      return true;
    case CZylScalarRead::Double:
      value.type = DWT_DOUBLE;
      value.value.d = reader.ReadDouble();
      return true;
    case CZylScalarRead::Dword:
      value.type = DWT_UINT;
      value.value.u = reader.ReadDword();
      return true;
    case CZylScalarRead::None: break;
  }
  return false;
}
}  // namespace

// The caller owns the returned node. Null means an unknown code, a scalar without a read, or an
// array that ReadDataArray did not deliver; contradicting sizes raise instead.
CZylDataField* CZylImgDoc::FinishReadingZylDataFieldForSimpleTypes(uint32_t tag, int32_t fieldType,
                                                                   uint32_t dataSizeInBytes, uint32_t secondTag,
                                                                   bool bit29Only, bool isInline) {
  ZYL_ASSERT(!(bit29Only && isInline), kSource, 19);
  bool isArray = false;
  uint32_t numOfElements = 0;
  int32_t elementKind = 0;
  uint32_t elementSize = 0;
  if (!ParseDataSizeInBytesAndFieldType(fieldType, isInline, dataSizeInBytes, isArray, numOfElements, elementKind,
                                        elementSize))
    return nullptr;

  CDataWithType value;
  std::memset(&value, 0, sizeof value);
  // An array code with one element still becomes an array. A scalar code whose bytes hold several
  // elements takes the array path too, with its own code as element kind.
  if (numOfElements == 1 && !isArray) {
    if (!ReadScalar(*this, fieldType, isInline, value)) {
      ZYL_LOG(kSource, "FinishReadingZylDataFieldForSimpleTypes", 125,
              L"NOT READING ZYL DATA FIELD HAVING SIMPLE TYPE %d", fieldType);
      return nullptr;
    }
    return new CZylDataFieldForSimpleTypes(tag, secondTag, value, fieldType);
  }

  bool elementIsArray = true;
  uint32_t elementCount = 0;
  int32_t elementElementKind = 0;
  uint32_t elementElementSize = 0;
  // The element kind is parsed as if it were a field of its own with elementSize bytes. It must
  // come out as exactly one scalar, which rules out arrays of arrays and a table entry whose two
  // sizes disagree.
  ZYL_ASSERT(ParseDataSizeInBytesAndFieldType(elementKind, false, elementSize, elementIsArray, elementCount,
                                              elementElementKind, elementElementSize) &&
                 elementCount == 1 && !elementIsArray,
             kSource, 55);
  // The cast has to come before the multiplication: in 32 bits, 0x40000000 elements of 4 bytes
  // would give 0.
  const uint64_t byteCount = static_cast<uint64_t>(numOfElements) * elementSize;
  if (isInline)
    ZYL_ASSERT(byteCount <= 4, kSource, 70);
  else
    ZYL_ASSERT(byteCount == dataSizeInBytes, kSource, 66);
  // An inline array is the first bytes of the inline value word.
  std::unique_ptr<CBasicArray> array(ReadDataArray(elementSize, byteCount, elementKind));
  if (!array)
    return nullptr;
  value.type = DWT_BASEARRAY;
  // The pointer is only lent until the node exists, so the array is freed if making the node
  // raises. After release this method no longer frees it.
  value.value.array = array.get();
  auto* node = new CZylDataFieldForSimpleTypes(tag, secondTag, value, fieldType);
  array.release();
  return node;
}

CBasicArray* CZylImgDoc::ReadDataArray(uint32_t elementSize, uint64_t byteCount, int32_t elementKind) {
  if (elementKind == kZylTextUnit)
    ZYL_ASSERT(elementSize == 2, kSource, 423);
  ZYL_ASSERT(elementSize != 0 && byteCount % elementSize == 0, kSource, 401);
  // Nothing is allocated for bytes the file does not hold.
  const uint64_t position = GetCurrentOffset();
  // Comparing with the rest of the file avoids a sum that could overflow, and position is tested
  // first so that the subtraction cannot wrap. In a file of 1000 bytes at position 900, 100 bytes
  // pass and 101 raise. The 32-bit limit is needed by the cast for ReadData.
  ZYL_ASSERT(position <= FileSize() && byteCount <= FileSize() - position && byteCount <= UINT32_MAX, kSource, 405);
  // Values may overlap in a damaged file: together they take no more than
  // the file holds.
  if (!TakeValueBytes(byteCount, position))
    return nullptr;
  std::unique_ptr<unsigned char[]> stored;
  if (byteCount != 0) {
    stored.reset(new unsigned char[byteCount]);
    ReadData(stored.get(), static_cast<uint32_t>(byteCount), 0);
  }
  if (elementKind != kZylTextUnit) {
    const auto count = static_cast<unsigned int>(byteCount / elementSize);
    return new CBasicArray(stored.release(), elementSize, count, elementKind);
  }
  // A wide character is a code point: a stored surrogate pair becomes one,
  // a lone surrogate stays as stored. A terminating 0 follows, which the
  // count includes.
  const uint64_t units = byteCount / 2;
  // Decoding never yields more characters than units, so one extra place is enough for the
  // terminator. Five units with one surrogate pair take a buffer of 6, decode to 4 characters and
  // are reported as 5 elements.
  std::unique_ptr<unsigned char[]> wide(new unsigned char[(units + 1) * sizeof(wchar_t)]);
  wchar_t* text = reinterpret_cast<wchar_t*>(wide.get());
  const size_t length = PAL_DecodeUtf16Le(stored.get(), static_cast<size_t>(units), text);
  text[length] = 0;
  return new CBasicArray(wide.release(), sizeof(wchar_t), static_cast<unsigned int>(length + 1), kZylTextUnit);
}
