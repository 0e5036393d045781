/*
 * Reads one data field, namely its flags, tag, link to the next sibling and value, and attaches
 * the resulting node to the parent volume. An extended field may lead into ReadVolume, which calls
 * back here for the nested children under a read limit that is never wider. A true result lets the
 * parent's chain go on, even when this field was dropped, and position then holds the next
 * sibling's offset relative to the parent.
 */
#include <algorithm>
#include <cerrno>
#include <memory>

#include "CommonUtil/Unset.h"
#include "ZylImgDoc.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc_ZylDataField";
const char kFunc[] = "ReadZylDataField";

constexpr uint32_t kSecondTagBit = 0x08000000;  // bit 27
constexpr uint32_t kExtendedBit = 0x10000000;   // bit 28
constexpr uint32_t kInlineBit = 0x40000000;     // bit 30
constexpr uint32_t kBit31 = 0x80000000;
// The type number lies below the flag bits: 0x10000002 is an extended field of type 2, a nested
// volume.
constexpr uint32_t kFieldTypeMask = 0x00FFFFFF;
constexpr uint32_t kBlobTag = 2024;
constexpr int32_t kExtendedTypeVectorGraphics = 11;
}  // namespace

std::string CZylImgDoc::DbgTagPathToString() const {
  std::string text;
  for (uint32_t tag : m_TagPath)
    text += "\\" + std::to_string(tag);
  return text;
}

bool CZylImgDoc::ReadZylDataField(uint64_t& position, CZylDataFieldForVolume* parent) {
  ZYL_ASSERT(errno == 0, kSource, 10);
  ZYL_ASSERT(parent != nullptr, kSource, 13);
  // Kept because position is overwritten with the sibling's offset before the header's full size
  // is checked.
  const uint64_t fieldOffset = position;
  Seek(position, CommonUtil::BfrSeekDirection::FromStart);
  const uint32_t typeWord = ReadUInt32();
  const uint32_t tag = ReadUInt32();
  // The tag stays on the path until this method returns, so messages from nested reads name this
  // field as well.
  CTagPathEntry pathEntry(*this, tag);
  position = ReadUInt32();
  ZYL_ASSERT(errno == 0, kSource, 66);
  ZYL_ASSERT(errno == 0, kSource, 73);

  const bool isInline = (typeWord & kInlineBit) != 0;
  const bool isExtended = (typeWord & kExtendedBit) != 0;
  const bool hasSecondTag = (typeWord & kSecondTagBit) != 0;
  ZYL_ASSERT(!(isInline && isExtended), kSource, 98);
  ZYL_ASSERT(!(isInline && hasSecondTag), kSource, 99);
  ZYL_ASSERT(!((typeWord & kBit31) != 0 && !isExtended), kSource, 116);
  ZYL_ASSERT(errno == 0, kSource, 123);

  // The size word (or the inline value word) and the second tag must lie
  // within the bytes of the read like the rest of the header.
  const uint64_t headerBytes = 16 + (hasSecondTag ? 4 : 0);
  // The caller vouched for 12 bytes only. With a second tag, a field at 1000 needs the bytes up to
  // 1020.
  if (fieldOffset > ReadLimit() || ReadLimit() - fieldOffset < headerBytes) {
    if (!IsCutAt(fieldOffset, headerBytes, "the data field header"))
      ZYL_LOG(kSource, kFunc, 130, L"Error: the header of the data field at offset %llu passes the end of its volume!",
              static_cast<unsigned long long>(fieldOffset));
    return false;
  }
  // An inline field holds its value in this word, which is left unread for the value reader; its
  // size of 0 then passes the bounds test below.
  const uint32_t dataSizeInBytes = isInline ? 0 : ReadUInt32();
  const uint32_t secondTag = hasSecondTag ? ReadUInt32() : kUnset;
  ZYL_ASSERT(errno == 0, kSource, 154);
  const int32_t fieldType = static_cast<int32_t>(typeWord & kFieldTypeMask);

  std::unique_ptr<CZylDataField> node;
  if (isExtended) {
    // A nested volume's children lie within its own field: its walk may use
    // no byte past the field's end. A size word of 0 states no extent (a
    // volume header alone needs 24 bytes), so the enclosing bytes hold.
    struct CLimitScope {
      uint64_t& limit;
      const uint64_t saved;
      // Runs on every way out of the branch, so the siblings that follow get the enclosing limit
      // back.
      ~CLimitScope() { limit = saved; }
    } limitScope{m_ReadLimit, m_ReadLimit};
    // The minimum keeps a nested field from widening the limit. With a limit of 5000, a volume
    // starting at 1016 with size 200 may be read up to 1216.
    if (dataSizeInBytes != 0)
      m_ReadLimit = std::min(m_ReadLimit, GetCurrentOffset() + dataSizeInBytes);
    node.reset(FinishReadingZylDataFieldForExtendedTypes(tag, fieldType, secondTag));
    ZYL_ASSERT(errno == 0, kSource, 162);
    if (m_Stop != CReadStop::None)
      return GoesOnPastTheCut();
  } else {
    const uint64_t valueOffset = GetCurrentOffset();
    if (valueOffset > ReadLimit() || ReadLimit() - valueOffset < dataSizeInBytes) {
      ZYL_LOG(kSource, kFunc, 172,
              L"%s: isUsingExtendedFieldTypes=%s: INVALID dataSizeInBytes - will go past EOF!!! Skipping EVEN FOR "
              L"STRICT MODE...TODO: Get clarification",
              DbgTagPathToString().c_str(), "false");
      // The chain goes on in strict mode too, since position already leads to the next sibling.
      if (tag != kBlobTag) {
        parent->NoteDroppedField(tag, ZylDroppedField::Lost);
        return true;
      }
      ZYL_LOG(kSource, kFunc, 180,
              L"However making an allowance for 2024 tag as in the images tested with, making the allowance allows "
              L"ROIs to be read without any side-effects.");
    }
    // Bits 28 to 30 are compared together: 0x20000005 qualifies, 0x60000005 does not because bit
    // 30 is set as well.
    const bool bit29Only = (typeWord & 0x70000000) == 0x20000000;
    if (tag == kBlobTag)
      node.reset(FinishReadingZylDataFieldForBlob(tag, dataSizeInBytes, secondTag, isInline));
    else
      node.reset(
          FinishReadingZylDataFieldForSimpleTypes(tag, fieldType, dataSizeInBytes, secondTag, bit29Only, isInline));
    ZYL_ASSERT(errno == 0, kSource, 211);
    if (m_Stop != CReadStop::None)
      return GoesOnPastTheCut();
    if (!node) {
      ZYL_ASSERT(errno == 0, kSource, 214);
      ZYL_LOG(kSource, kFunc, 215, L"could not read value of the ZYL Data Field!");
      // Strict mode fails the parent volume here; otherwise the null node is noted as dropped
      // below.
      if (StrictMode())
        return false;
    }
    ZYL_ASSERT(errno == 0, kSource, 219);
  }
  ZYL_ASSERT(errno == 0, kSource, 221);
  if (node) {
    ZYL_ASSERT(errno == 0, kSource, 228);
    // Ownership is given up only after the push, so a push_back that throws does not leak the
    // node.
    parent->Children().push_back(node.get());
    node.release();
  } else {
    const bool vectorGraphics = isExtended && fieldType == kExtendedTypeVectorGraphics;
    parent->NoteDroppedField(tag, vectorGraphics ? ZylDroppedField::VectorGraphics : ZylDroppedField::Lost);
  }
  return true;
}
