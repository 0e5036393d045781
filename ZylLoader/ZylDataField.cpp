#include "ZylDataField.h"

#include <cerrno>

#include "CommonImageAccess/TiffIfd.h"
#include "CommonUtil/BasicArray.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "ZylDataFieldForVolume.h"
#include "ZylImgDoc.h"

namespace {
const char kBlobSource[] = "ZylImgDoc_Blob";
const char kVolumeSource[] = "ZylDataFieldForVolume";
constexpr uint64_t kIfdEntryBytes = 12;
}  // namespace

CZylDataFieldForSimpleTypes::~CZylDataFieldForSimpleTypes() {
  if (m_Value.type == DWT_BASEARRAY)
    delete m_Value.value.array;
}

CZylDataFieldForVolume::~CZylDataFieldForVolume() { CallDeleteOnAllPointersIn(m_Children); }

bool CZylDataFieldForVolume::HasDroppedField(uint32_t tag, ZylDroppedField why) const {
  for (const CDropped& dropped : m_Dropped)
    if (dropped.tag == tag && dropped.why == why)
      return true;
  return false;
}

void CZylDataFieldForVolume::DbgPrintAllPointers() {
  pw_flf(false, kVolumeSource, "DbgPrintAllPointers", L"this=%p", 19, static_cast<void*>(this));
  for (size_t i = 0; i < m_Children.size(); ++i) {
    pw_flf(false, kVolumeSource, "DbgPrintAllPointers", L"Child pointer of %p at position %d is %p...", 24,
           static_cast<void*>(this), static_cast<int>(i), static_cast<void*>(m_Children[i]));
    if (m_Children[i] != nullptr)
      m_Children[i]->DbgPrintAllPointers();
  }
}

CZylDataFieldForTiffIfd::~CZylDataFieldForTiffIfd() { delete m_TiffIfd; }

void CZylDataFieldForTiffIfd::DbgPrintAllPointers() {
  LOG_A(L"this=%p, OffsetOfFirstIfd=%u", static_cast<void*>(this), m_OffsetOfFirstIfd);
}

CTiffIfd* CZylDataFieldForTiffIfd::TiffIfd(CZylImgDoc& doc) {
  if (m_TiffIfd != nullptr)
    return m_TiffIfd;
  // Walk the chain to the node's directory without building the ones before
  // it. Every directory passed must lie within the file, and a chain that
  // returns on itself ends the walk: each offset is compared with a
  // checkpoint that moves on at doubling distances, which finds any loop
  // within a few rounds of it in constant memory, however far the index
  // sends the walk.
  uint64_t offset = m_OffsetOfFirstIfd;
  uint64_t checkpoint = 0;
  uint64_t sinceCheckpoint = 0;
  uint64_t checkpointDistance = 1;
  for (uint32_t index = 0; index < SecondTag(); ++index) {
    ZYL_ASSERT(offset != 0 && offset != checkpoint, kBlobSource, 96);
    if (++sinceCheckpoint == checkpointDistance) {
      checkpoint = offset;
      checkpointDistance *= 2;
      sinceCheckpoint = 0;
    }
    ZYL_ASSERT(offset + 2 <= doc.FileSize(), kBlobSource, 97);
    doc.Seek(offset, CommonUtil::BfrSeekDirection::FromStart);
    const uint64_t count = doc.ReadUInt16();
    const uint64_t next = offset + 2 + kIfdEntryBytes * count;
    ZYL_ASSERT(next + 4 <= doc.FileSize(), kBlobSource, 97);
    doc.Seek(next, CommonUtil::BfrSeekDirection::FromStart);
    offset = doc.ReadUInt32();
  }
  ZYL_ASSERT(offset != 0 && offset <= UINT32_MAX, kBlobSource, 104);
  // Every node may name the same directory: each copy is paid for with the
  // document's bytes like any value, so that copies cannot outgrow the file.
  // A directory that passes the end of the file raises as it is built.
  if (offset + 2 <= doc.FileSize()) {
    doc.Seek(offset, CommonUtil::BfrSeekDirection::FromStart);
    const uint64_t end = offset + 2 + kIfdEntryBytes * doc.ReadUInt16() + 4;
    if (end <= doc.FileSize() && !doc.TakeValueBytes(end - offset, offset)) {
      errno = FailureKind::MetadataMissing;
      return nullptr;
    }
  }
  m_TiffIfd = new CTiffIfd(static_cast<uint32_t>(offset), doc);
  return m_TiffIfd;
}

CZylDataFieldForBlobWithZylTags::~CZylDataFieldForBlobWithZylTags() { CallDeleteOnAllPointersIn(m_MeasObjRoots); }
