/*
 * Turns a volume of the tag tree into a node by checking its header and following its linked
 * children, each handed to ReadZylDataField, which comes back to ReadVolume for a nested volume.
 * The outermost call opens the session whose byte limit, visited offsets and stop reason the whole
 * recursion shares. A failure that leaves m_Stop at None costs only the volume at hand, while
 * Refused travels up and ends the read. A Cut does so in strict mode; otherwise the children read
 * before it are kept.
 */
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "ZylImgDoc.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc_Volume";
// Bytes of a volume header that the reader takes in (the last 4 are not read).
constexpr uint64_t kVolumeHeaderBytesRead = 20;
constexpr uint64_t kVolumeHeaderSize = 24;
}  // namespace

CZylImgDoc::CReadSession::CReadSession(CZylImgDoc& doc, uint64_t limit) : doc_(doc) {
  // Sessions do not nest: a nested volume shares the running one, since a second constructor would
  // empty m_FieldsRead and with it the guard against loops.
  ZYL_ASSERT(!doc_.m_InSession, kSource, 20);
  doc_.m_InSession = true;
  doc_.m_ReadLimit = std::min(limit, doc_.FileSize());
  doc_.m_Stop = CReadStop::None;
  // m_NodesLeft and m_ValueBytesTaken are not reset here, so a new session does not renew either
  // budget.
  doc_.m_FieldsRead.clear();
}

CZylImgDoc::CReadSession::~CReadSession() {
  doc_.m_InSession = false;
  doc_.m_ReadLimit = 0;
  doc_.m_Stop = CReadStop::None;
  std::unordered_set<uint64_t>().swap(doc_.m_FieldsRead);
}

bool CZylImgDoc::IsCutAt(uint64_t offset, uint64_t bytes, const char* what) {
  // Testing offset first keeps the subtraction from wrapping. In a file of 100 bytes, 12 bytes at
  // offset 88 just fit, while at 90 only 10 remain and the tree is cut.
  if (offset <= FileSize() && FileSize() - offset >= bytes)
    return false;
  ZYL_LOG(kSource, "ReadVolume", 24,
          L"Error: the tag tree is cut at offset %llu: %s passes the end of the file! Tag path: %s",
          static_cast<unsigned long long>(offset), what, DbgTagPathToString().c_str());
  // An earlier Refused must stay, because GoesOnPastTheCut would forgive a Cut.
  if (m_Stop == CReadStop::None)
    m_Stop = CReadStop::Cut;
  return true;
}

bool CZylImgDoc::GoesOnPastTheCut() {
  if (m_Stop != CReadStop::Cut || StrictMode())
    return false;
  // Clearing the stop lets the enclosing volumes carry on with their next child.
  m_Stop = CReadStop::None;
  return true;
}

bool CZylImgDoc::TakeValueBytes(uint64_t bytes, uint64_t offset) {
  // The sum grows only while it fits, so the subtraction cannot wrap. In a file of 100 bytes with
  // 70 taken, 30 more pass and 31 are refused.
  if (bytes <= FileSize() - m_ValueBytesTaken) {
    m_ValueBytesTaken += bytes;
    return true;
  }
  ZYL_LOG(kSource, "TakeValueBytes", 26,
          L"Error: the %llu value bytes at offset %llu pass the %llu bytes of the file, of which %llu are taken "
          L"already: the values overlap! Tag path: %s",
          static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(offset),
          static_cast<unsigned long long>(FileSize()), static_cast<unsigned long long>(m_ValueBytesTaken),
          DbgTagPathToString().c_str());
  if (m_InSession)
    m_Stop = CReadStop::Refused;
  return false;
}

bool CZylImgDoc::ReadVolumeHeader(uint64_t offset, CVolumeHeader& header) {
  // The limit may be the end of an enclosing field, so a header past it counts as a cut only if it
  // passes the end of the file too. Otherwise m_Stop is left alone and the parent merely drops
  // this volume.
  if (offset > ReadLimit() || ReadLimit() - offset < kVolumeHeaderBytesRead) {
    if (!IsCutAt(offset, kVolumeHeaderBytesRead, "the volume header"))
      ZYL_LOG(kSource, "ReadVolumeHeader", 92, L"Error: the volume header at offset %llu lies outside its field!",
              static_cast<unsigned long long>(offset));
    return false;
  }
  Seek(offset, CommonUtil::BfrSeekDirection::FromStart);
  header.HeaderSize = ReadUInt16();
  if (header.HeaderSize != kVolumeHeaderSize) {
    ZYL_LOG(kSource, "ReadVolumeHeader", 98, L"Error: Volume header size = %d instead of 24!",
            static_cast<int>(header.HeaderSize));
    return false;
  }
  header.FixedNum = ReadUInt16();
  if (header.FixedNum != 21321) {
    ZYL_LOG(kSource, "ReadVolumeHeader", 107, L"Error: fixedNum = %d instead of 21321!",
            static_cast<int>(header.FixedNum));
    return false;
  }
  header.Unused = ReadUInt32();
  header.OffsetOfFirstChild = ReadUInt64();
  const uint32_t childrenWord = ReadUInt32();
  // The top four bits are no part of the count: 0x20000003 gives 3 children.
  header.NumOfChildren = childrenWord & 0x0FFFFFFF;
  if ((childrenWord & 0x10000000) != 0) {
    ZYL_LOG(kSource, "ReadVolumeHeader", 134, L"TODO");
    return false;
  }
  return true;
}

namespace {
void LogCountMismatch(int firstLine, const wchar_t* first, uint32_t read, uint32_t count, uint64_t offset) {
  ZYL_LOG(kSource, "ReadVolume", firstLine, first);
  ZYL_LOG(kSource, "ReadVolume", firstLine == 73 ? 75 : 62,
          L"However, numOfZylDataFieldsRead=%u, volHdr.NumOfChildren=%u", read, count);
  ZYL_LOG(kSource, "ReadVolume", firstLine == 73 ? 76 : 63, L"The offset of the volume that shows this issue is %llu",
          static_cast<unsigned long long>(offset));
  ZYL_LOG(kSource, "ReadVolume", firstLine == 73 ? 79 : 66,
          L"In this case all children of the volume are taken as read, and reading carries on.");
}

void LogChainGoesOn(uint32_t read, uint32_t count, uint64_t offset) {
  LogCountMismatch(73,
                   L"Warning: ZYL file may be corrupt, offsetOfNextChild!=0 which indicates that this was not the "
                   L"last child of the volume.",
                   read, count, offset);
}

void LogChainEnded(uint32_t read, uint32_t count, uint64_t offset) {
  LogCountMismatch(60,
                   L"Warning: ZYL file may be corrupt, offsetOfNextChild=0 which indicates that this was the last "
                   L"child of the volume.",
                   read, count, offset);
}
}  // namespace

CZylDataFieldForVolume* CZylImgDoc::ReadVolume(uint32_t tag, uint64_t offset, uint32_t secondTag) {
  std::optional<CReadSession> session;
  if (!m_InSession)
    session.emplace(*this, FileSize());
  // Tested before CDepthEntry counts this level, so m_VolumeDepth cannot pass the maximum. m_Stop
  // stays untouched, so the parent loses only this child.
  if (m_VolumeDepth >= kMaxVolumeDepth) {
    ZYL_LOG(kSource, "ReadVolume", 28, L"Error: volumes nested deeper than %u levels are not read! Tag path: %s",
            kMaxVolumeDepth, DbgTagPathToString().c_str());
    return nullptr;
  }
  CDepthEntry depth(*this);
  auto node = std::make_unique<CZylDataFieldForVolume>(tag, secondTag);
  CVolumeHeader header;
  if (!ReadVolumeHeader(offset, header))
    return nullptr;
  ZYL_ASSERT(errno == 0, kSource, 34);
  if (header.NumOfChildren == 0) {
    if (header.OffsetOfFirstChild != 0)
      LogChainGoesOn(0, 0, offset);
    return node.release();
  }
  if (!ReadVolumeChildren(*node, offset, header))
    return nullptr;
  return node.release();
}

bool CZylImgDoc::ReadVolumeChildren(CZylDataFieldForVolume& volume, uint64_t offset, const CVolumeHeader& header) {
  uint32_t count = 0;
  uint64_t relative = header.OffsetOfFirstChild;
  for (;;) {
    ZYL_ASSERT(errno == 0, kSource, 38);
    // Children lie behind their volume's header; a sum that wraps would lead
    // anywhere, back into an enclosing field included.
    if (relative < kVolumeHeaderSize || relative > UINT64_MAX - offset) {
      ZYL_LOG(kSource, "ReadVolume", 44, L"Error: child offset %llu of the volume at offset %llu is refused!",
              static_cast<unsigned long long>(relative), static_cast<unsigned long long>(offset));
      return false;
    }
    // Child offsets count from the start of the volume: with the volume at 1000, a first child at
    // 24 lies at 1024.
    uint64_t position = offset + relative;
    // AcceptFieldPosition must come first, as ReadZylDataField reads 12 header bytes before any
    // bounds test of its own.
    if (!AcceptFieldPosition(position) || !ReadZylDataField(position, &volume))
      return GoesOnPastTheCut();
    ++count;
    // ReadZylDataField has put the next child's relative offset into position. Here 0 ends the
    // chain, whereas a first offset of 0 is refused above.
    relative = position;
    if (relative == 0) {
      if (count != header.NumOfChildren)
        LogChainEnded(count, header.NumOfChildren, offset);
      return true;
    }
    if (count == header.NumOfChildren) {
      LogChainGoesOn(count, header.NumOfChildren, offset);
      return true;
    }
  }
}

// Inserting into m_FieldsRead both tests and records the position, so a chain leading back to a
// field already read fails here instead of looping. That refusal leaves m_Stop alone and costs one
// volume; an exhausted node budget stops the whole read.
bool CZylImgDoc::AcceptFieldPosition(uint64_t position) {
  const wchar_t* refusal = nullptr;
  if (position > ReadLimit() || ReadLimit() - position < kZylMinFieldHeaderBytes) {
    if (IsCutAt(position, kZylMinFieldHeaderBytes, "the data field header"))
      return false;
    refusal = L"Error: the data field at offset %llu lies outside its volume! Tag path: %s";
  } else if (!m_FieldsRead.insert(position).second) {
    refusal = L"Error: the data field at offset %llu was read before! Tag path: %s";
  } else if (m_NodesLeft == 0) {
    refusal = L"Error: the data field at offset %llu is one more than the file can hold! Tag path: %s";
    m_Stop = CReadStop::Refused;
  }
  if (refusal != nullptr) {
    ZYL_LOG(kSource, "ReadVolume", 52, refusal, static_cast<unsigned long long>(position),
            DbgTagPathToString().c_str());
    return false;
  }
  --m_NodesLeft;
  return true;
}
