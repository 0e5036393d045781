#pragma once
// Private to the tag-tree reader of CZylImgDoc: the volume header record and
// the scoped pieces of reading state, which undo themselves on every way out
// of a read, an internal error included.
#include <cerrno>
#include <cstdint>

#include "CommonUtil/Logging.h"
#include "ZylImgDoc.h"

// A log line under the reader's own source name and line.
#define ZYL_LOG(source, func, line, fmt, ...) pw_flf(false, source, func, fmt, line, ##__VA_ARGS__)

struct CZylImgDoc::CVolumeHeader {
  virtual ~CVolumeHeader() {}
  uint16_t HeaderSize = 0;
  uint16_t FixedNum = 0;
  uint32_t Unused = 0;
  uint64_t OffsetOfFirstChild = 0;
  uint32_t NumOfChildren = 0;
};

// The smallest data-field header. No two fields of a sound file share bytes,
// so the file's size bounds the number of its nodes.
constexpr uint64_t kZylMinFieldHeaderBytes = 12;

// One top-level read of a tag tree (the document's, or the objects of one
// measurement blob): the bytes it may use, the fields it has read, and why
// it stopped short.
class CZylImgDoc::CReadSession {
public:
  CReadSession(CZylImgDoc& doc, uint64_t limit);
  ~CReadSession();
  CReadSession(const CReadSession&) = delete;
  CReadSession& operator=(const CReadSession&) = delete;

private:
  CZylImgDoc& doc_;
};

class CZylImgDoc::CTagPathEntry {
public:
  CTagPathEntry(CZylImgDoc& doc, uint32_t tag) : doc_(doc) { doc_.m_TagPath.push_back(tag); }
  ~CTagPathEntry() { doc_.m_TagPath.pop_back(); }
  CTagPathEntry(const CTagPathEntry&) = delete;
  CTagPathEntry& operator=(const CTagPathEntry&) = delete;

private:
  CZylImgDoc& doc_;
};

class CZylImgDoc::CDepthEntry {
public:
  explicit CDepthEntry(CZylImgDoc& doc) : doc_(doc) { ++doc_.m_VolumeDepth; }
  ~CDepthEntry() { --doc_.m_VolumeDepth; }
  CDepthEntry(const CDepthEntry&) = delete;
  CDepthEntry& operator=(const CDepthEntry&) = delete;

private:
  CZylImgDoc& doc_;
};
