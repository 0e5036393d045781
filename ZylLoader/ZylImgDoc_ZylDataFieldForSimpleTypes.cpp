#include <cstring>
#include <memory>

#include "CommonUtil/BasicArray.h"
#include "ZylImgDoc.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc_ZylDataFieldForSimpleTypes";
// The element kind of stored text: one 16-bit unit, held as one wide character.
constexpr int32_t kTextUnit = -3;
}  // namespace

bool CZylImgDoc::ParseDataSizeInBytesAndFieldType(int32_t fieldType, bool isInline, uint32_t dataSizeInBytes,
                                                  bool& isArray, uint32_t& numOfElements, int32_t& elementKind,
                                                  uint32_t& elementSize) const {
  isArray = false;
  numOfElements = 1;
  elementKind = fieldType;
  auto scalar = [&](uint32_t size) { elementSize = size; };
  // An array of elements of the kind; inline values are refused at the line
  // given, or allowed (refuseLine 0).
  auto array = [&](uint32_t size, int32_t kind, int refuseLine) {
    elementSize = size;
    elementKind = kind;
    isArray = true;
    if (refuseLine != 0)
      ZYL_ASSERT(!isInline, kSource, refuseLine);
  };
  auto exactly = [&](uint32_t count, int line) {
    if (!isInline)
      ZYL_ASSERT(dataSizeInBytes / elementSize == count, kSource, line);
  };
  auto multipleOf = [&](uint32_t count, int line) {
    if (!isInline)
      ZYL_ASSERT(dataSizeInBytes % (count * elementSize) == 0, kSource, line);
  };

  switch (fieldType) {
    case kTextUnit: scalar(2); break;
    case 1: case 2: case 12: scalar(1); break;
    case 3: case 4: scalar(2); break;
    case 5: case 6: case 9: case 14: case 0x10F: case 0x110: case 0x111: scalar(4); break;
    case 7: case 8: case 10: case 18: case 19: scalar(8); break;
    case 11: array(8, 10, 180); exactly(2, 181); break;
    case 13: array(2, kTextUnit, 0); break;
    case 0x100: case 0x10B: array(4, 5, 197); exactly(2, 198); break;
    case 0x101: array(4, 5, 204); exactly(3, 205); break;
    case 0x102: array(4, 5, 211); multipleOf(4, 212); break;
    case 0x103: array(4, 5, 217); exactly(4, 218); break;
    case 0x104: array(8, 10, 260); multipleOf(2, 261); break;
    case 0x105: array(8, 10, 223); exactly(3, 224); break;
    case 0x106: array(8, 10, 230); multipleOf(4, 231); break;
    case 0x107: case 0x108: array(8, 10, 238); exactly(4, 239); break;
    case 0x109: array(8, 10, 245); exactly(9, 246); break;
    case 0x10A: array(8, 10, 252); exactly(16, 253); break;
    case 0x10C:
      array(8, 10, 270);
      if (dataSizeInBytes / elementSize != 2)
        ZYL_LOG(kSource, "ParseDataSizeInBytesAndFieldType", 279,
                L"PLEASE CLARIFY: rather than 2 elements as per spec, fieldType %d has %u elements! Tag path: %s", 268,
                dataSizeInBytes / elementSize, DbgTagPathToString().c_str());
      break;
    case 0x10D: case 0x10E: case 0x1008:
      array(1, 2, 0);
      multipleOf(3, 291);
      if (isInline)
        numOfElements = 3;
      break;
    case 0x112: array(4, 5, 297); exactly(2, 298); break;
    case 0x113: array(4, 5, 304); exactly(3, 305); break;
    case 0x114: array(4, 5, 311); exactly(4, 312); break;
    case 0x115: array(4, 5, 318); exactly(5, 319); break;
    case 0x117: array(8, 10, 325); exactly(2, 326); break;
    case 0x118: array(8, 10, 332); exactly(3, 333); break;
    case 0x11B: array(8, 7, 339); exactly(2, 340); break;
    // Signed bytes, like the byte triples.
    case 0x2001: array(1, 2, 345); break;
    case 0x2000: case 0x2002: array(2, kTextUnit, 351); break;
    case 0x2003: case 0x2007: case 0x2008: case 0x2116: array(4, 5, 360); break;
    default: return false;
  }

  if (isInline) {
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
// false for a code without a scalar reader.
bool ReadScalar(CommonUtil::CBinaryFileReader& reader, int32_t fieldType, bool isInline, CDataWithType& value) {
  switch (fieldType) {
    case 1: case 2: case 12:
      value.type = DWT_CHAR;
      value.value.c = reader.ReadChar();
      return true;
    case 3: case 4:
      value.type = DWT_SHORT;
      value.value.s = reader.ReadShort();
      return true;
    case 5: case 6: case 0x10F: case 0x110: case 0x111:
      value.type = DWT_INT;
      value.value.i = reader.ReadInt32();
      return true;
    case 7: case 8: case 18:
      ZYL_ASSERT(!isInline, kSource, 106);
      value.type = DWT_INT64;
      value.value.i64 = reader.ReadInt64();
      return true;
    case 9:
      value.type = DWT_FLOAT;
      value.value.f = reader.ReadFloat();
      return true;
    case 10: case 19:
      ZYL_ASSERT(!isInline, kSource, 116);
      value.type = DWT_DOUBLE;
      value.value.d = reader.ReadDouble();
      return true;
    case 14:
      value.type = DWT_UINT;
      value.value.u = reader.ReadDword();
      return true;
    default:
      return false;
  }
}
}  // namespace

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
  ZYL_ASSERT(ParseDataSizeInBytesAndFieldType(elementKind, false, elementSize, elementIsArray, elementCount,
                                              elementElementKind, elementElementSize) &&
                 elementCount == 1 && !elementIsArray,
             kSource, 55);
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
  value.value.array = array.get();
  auto* node = new CZylDataFieldForSimpleTypes(tag, secondTag, value, fieldType);
  array.release();
  return node;
}

CBasicArray* CZylImgDoc::ReadDataArray(uint32_t elementSize, uint64_t byteCount, int32_t elementKind) {
  if (elementKind == kTextUnit)
    ZYL_ASSERT(elementSize == 2, kSource, 423);
  ZYL_ASSERT(elementSize != 0 && byteCount % elementSize == 0, kSource, 401);
  // Nothing is allocated for bytes the file does not hold.
  const uint64_t position = GetCurrentOffset();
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
  if (elementKind != kTextUnit) {
    const auto count = static_cast<unsigned int>(byteCount / elementSize);
    return new CBasicArray(stored.release(), elementSize, count, elementKind);
  }
  // Each stored unit becomes one wide character (surrogates stay apart),
  // followed by a terminating 0 that the count includes.
  const uint64_t units = byteCount / 2;
  std::unique_ptr<unsigned char[]> wide(new unsigned char[(units + 1) * sizeof(wchar_t)]);
  for (uint64_t i = 0; i <= units; ++i) {
    const wchar_t c = i < units ? static_cast<wchar_t>(stored[2 * i] | (stored[2 * i + 1] << 8)) : 0;
    std::memcpy(wide.get() + i * sizeof(wchar_t), &c, sizeof c);
  }
  return new CBasicArray(wide.release(), sizeof(wchar_t), static_cast<unsigned int>(units + 1), kTextUnit);
}
