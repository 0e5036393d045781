/*
 * Does the uncached searching behind the accessor templates: a lookup scans the node's children,
 * tests the tag, then has the match unwrapped and its stored type checked before any data is
 * handed out. Results point into the tree's own nodes, so nothing here allocates or frees.
 * Failures are raised under the line number that the caller passes in, which is how one shared
 * function reports a different assertion for each accessor.
 */
#include "ZylFormat.h"

#include <cstring>

#include "CommonUtil/BasicArray.h"
#include "CommonUtil/Logging.h"
#include "ZylDataFieldForVolume.h"

namespace {
const char kSource[] = "ZylFormat";

// A child that a value accessor matched must be a simple value; a volume or
// blob under a value's tag is a broken document like a value of the wrong
// type, and is reported the same way.
CDataWithType& ValueOfMatch(CZylDataField* child, int typeLine) {
  auto* simple = dynamic_cast<CZylDataFieldForSimpleTypes*>(child);
  ZYL_ASSERT(simple != nullptr, kSource, typeLine);
  return *simple->DataWithType();
}
}  // namespace

CZylDataFieldNodeWrapper::CZylDataFieldNodeWrapper(CZylDataField* node, uint32_t firstTag, uint32_t lastTag,
                                                   int ctorLine)
    : m_Node(node) {
  ZYL_ASSERT(node != nullptr && firstTag <= node->Tag() && node->Tag() <= lastTag, kSource, ctorLine);
}

namespace ZylFormat {

const std::vector<CZylDataField*>& ChildrenOf(CZylDataField* node) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::vector<CZylDataField*> kNone;
  // A null node also ends up with the empty list, since dynamic_cast of null gives null.
  auto* volume = dynamic_cast<CZylDataFieldForVolume*>(node);
  return volume != nullptr ? volume->Children() : kNone;
}

bool HasDroppedField(CZylDataField* node, uint32_t tag, ZylDroppedField why) {
  auto* volume = dynamic_cast<CZylDataFieldForVolume*>(node);
  return volume != nullptr && volume->HasDroppedField(tag, why);
}

CZylDataField* FindUniqueChild(CZylDataField* node, uint32_t tag, int secondLine) {
  CZylDataField* found = nullptr;
  // The scan goes on after a match, as only a full pass can reveal a second one.
  for (CZylDataField* child : ChildrenOf(node)) {
    if (child->Tag() != tag)
      continue;
    ZYL_ASSERT(found == nullptr, kSource, secondLine);
    found = child;
  }
  return found;
}

const void* FindScalar(CZylDataField* node, uint32_t tag, int32_t code, size_t size, int typeLine, int repeatLine) {
  const void* first = nullptr;
  for (CZylDataField* child : ChildrenOf(node)) {
    if (child->Tag() != tag)
      continue;
    CDataWithType& value = ValueOfMatch(child, typeLine);
    // Checked before the data is used, so that memcmp reads size bytes only from values of the
    // expected type. It compares bytes, not numbers: repeats of 0.0 and -0.0 count as different.
    ZYL_ASSERT(value.GetType() == code, kSource, typeLine);
    const void* candidate = value.GetData();
    if (first == nullptr)
      first = candidate;
    else
      ZYL_ASSERT(std::memcmp(first, candidate, size) == 0, kSource, repeatLine);
  }
  return first;
}

CBasicArray& ArrayOfMatch(CZylDataField* child, size_t elementSize, int typeLine) {
  CDataWithType& value = ValueOfMatch(child, typeLine);
  ZYL_ASSERT(value.GetType() == DWT_BASEARRAY, kSource, typeLine);
  auto* array = static_cast<CBasicArray*>(value.GetData());
  ZYL_ASSERT(array != nullptr && array->ElementSize() == elementSize &&
                 (array->NumOfElements() == 0 || array->Ptr() != nullptr),
             kSource, typeLine);
  return *array;
}

CBasicArray* FindArray(CZylDataField* node, uint32_t tag, size_t elementSize, int typeLine, int countLine,
                       int bytesLine) {
  CBasicArray* first = nullptr;
  for (CZylDataField* child : ChildrenOf(node)) {
    if (child->Tag() != tag)
      continue;
    CBasicArray& array = ArrayOfMatch(child, elementSize, typeLine);
    if (first == nullptr) {
      first = &array;
      continue;
    }
    // Must precede memcmp, whose length comes from the first array alone: 3 doubles give 24 bytes,
    // too many for a shorter repeat.
    ZYL_ASSERT(array.NumOfElements() == first->NumOfElements(), kSource, countLine);
    const size_t bytes = static_cast<size_t>(first->NumOfElements()) * elementSize;
    // Empty arrays may have a null Ptr, so they skip memcmp.
    ZYL_ASSERT(bytes == 0 || std::memcmp(first->Ptr(), array.Ptr(), bytes) == 0, kSource, bytesLine);
  }
  return first;
}

uint32_t SecondTagOf(CZylDataField* node, int line) {
  ZYL_ASSERT(node->IsSecondTagPresent(), kSource, line);
  return node->SecondTag();
}

bool IsDeviceTag::Matches(uint32_t tag) {
  // Tag 99 matches, 100 is refused with a warning, and 101 is refused silently.
  if (tag == kLastDeviceTag + 1)
    LOG_A(L"Warning: an optical-path child tagged %u is not a device; it is skipped.", tag);
  return tag <= kLastDeviceTag;
}

}  // namespace ZylFormat
