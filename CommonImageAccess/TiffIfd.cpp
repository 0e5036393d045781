/*
 * Reads a TIFF directory at a given offset and walks to the following ones on demand. Construction
 * checks that the whole directory fits the file, then reads entries and next offset in sequence.
 * Each later directory hangs off its predecessor and shares one set of visited offsets, which
 * stops a looping chain.
 */
#include "TiffIfd.h"

#include <cerrno>

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"

namespace {
const char kSource[] = "TiffIfd";
constexpr uint64_t kEntryBytes = 12;
constexpr size_t kPrintedEntries = 10;
}  // namespace

CTiffIfd::CTiffIfd(uint32_t offset, CommonUtil::CBinaryFileReader& reader)
    : CTiffIfd(offset, reader, std::make_shared<std::set<uint32_t>>()) {}

CTiffIfd::CTiffIfd(uint32_t offset, CommonUtil::CBinaryFileReader& reader, ChainOffsets chain)
    : chain_(std::move(chain)) {
  // Entered before reading, so a directory whose next offset is its own is caught by NextIfd.
  chain_->insert(offset);
  try {
    Read(offset, reader);
  } catch (...) {
    // The destructor does not run when this constructor throws, so the entries made so far are
    // freed here; dropping the offset lets NextIfd try it again.
    CallDeleteOnAllPointersIn(entries_);
    chain_->erase(offset);
    throw;
  }
}

void CTiffIfd::Read(uint32_t offset, CommonUtil::CBinaryFileReader& reader) {
  LOG_A(L"Going to offset %u", offset);
  reader.Seek(offset, CommonUtil::BfrSeekDirection::FromStart);
  ZYL_ASSERT(reader.GetCurrentOffset() == offset, kSource, 31);
  const uint16_t count = reader.ReadUInt16();
  LOG_A(L"numOfIfdEntries=%u", static_cast<unsigned int>(count));
  // The entries and the next offset must lie within the file before any
  // entry is made.
  const uint64_t end = static_cast<uint64_t>(offset) + 2 + kEntryBytes * count + 4;
  // With offset 8 and 3 entries, end is 8 + 2 + 36 + 4 = 50, so a file of 49 bytes raises.
  ZYL_ASSERT(end <= reader.FileSize(), kSource, 37);
  entries_.reserve(count);
  for (uint16_t i = 0; i < count; ++i)
    entries_.push_back(new CIfdEntry(reader));
  LOG_A(L"Done reading all entries");
  // No seek precedes this: the entries must have left the reader just behind their last byte.
  OffsetOfNextIfdOr0IfNone_ = reader.ReadUInt32();
}

CTiffIfd::~CTiffIfd() {
  CallDeleteOnAllPointersIn(entries_);
  // The chain is unlinked one directory at a time, so its length (set by
  // the file) never sets the depth of the destruction.
  CTiffIfd* next = next_;
  next_ = nullptr;
  while (next != nullptr) {
    CTiffIfd* after = next->next_;
    // Unlinked first, or the delete would also free the directories that after still points to.
    next->next_ = nullptr;
    delete next;
    next = after;
  }
}

CTiffIfd* CTiffIfd::NextIfd(CommonUtil::CBinaryFileReader& reader) {
  if (OffsetOfNextIfdOr0IfNone_ == 0 || next_ != nullptr)
    return next_;
  if (chain_->count(OffsetOfNextIfdOr0IfNone_) != 0) {
    LOG_A(L"Error: the chain of TIFF directories returns to offset %u!", OffsetOfNextIfdOr0IfNone_);
    errno = FailureKind::MetadataMissing;
    return nullptr;
  }
  next_ = new CTiffIfd(OffsetOfNextIfdOr0IfNone_, reader, chain_);
  return next_;
}

std::string CTiffIfd::ToString() const {
  std::string text = "Number of entries: " + ::ToString(static_cast<unsigned int>(entries_.size())) + "\n";
  size_t printed = entries_.size();
  if (printed >= kPrintedEntries) {
    text += "Printing only the first 10 entries:\n";
    printed = kPrintedEntries;
  }
  for (size_t i = 0; i < printed; ++i)
    text += "Entry idx " + ::ToString(static_cast<unsigned int>(i)) + ":\n" + entries_[i]->ToString();
  return text + "OffsetOfNextIfdOr0IfNone = " + ::ToString(OffsetOfNextIfdOr0IfNone_);
}
