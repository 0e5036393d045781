#pragma once
// One TIFF image file directory read straight from the file's bytes through
// its binary reader: the entries and the offset of the next directory. The
// next directory is read on request, so a chain is walked one by one; the
// first directory of a chain owns all that was read through it.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CommonUtil/BinaryFileReader.h"
#include "IfdEntry.h"

class CTiffIfd {
public:
  // Reads the directory at the file offset; the reader then stands behind
  // the next-directory offset. A directory that cannot lie within the file
  // raises.
  CTiffIfd(uint32_t offset, CommonUtil::CBinaryFileReader& reader);
  // Deletes the entries and every directory read after this one.
  virtual ~CTiffIfd();
  CTiffIfd(const CTiffIfd&) = delete;
  CTiffIfd& operator=(const CTiffIfd&) = delete;

  // Null after the last directory. A next offset that leads back into the
  // chain is refused: null with ENOEXEC.
  CTiffIfd* NextIfd(CommonUtil::CBinaryFileReader& reader);
  std::string ToString() const;

  const std::vector<CIfdEntry*>& Entries() const { return entries_; }
  uint32_t OffsetOfNextIfdOr0IfNone() const { return OffsetOfNextIfdOr0IfNone_; }

private:
  using ChainOffsets = std::shared_ptr<std::set<uint32_t>>;
  CTiffIfd(uint32_t offset, CommonUtil::CBinaryFileReader& reader, ChainOffsets chain);
  void Read(uint32_t offset, CommonUtil::CBinaryFileReader& reader);

  std::vector<CIfdEntry*> entries_;
  uint32_t OffsetOfNextIfdOr0IfNone_ = 0;
  CTiffIfd* next_ = nullptr;
  // Offsets of every directory of the chain read so far, shared along it.
  ChainOffsets chain_;
};
