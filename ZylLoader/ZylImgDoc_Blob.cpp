#include <algorithm>
#include <cerrno>
#include <memory>

#include "CommonUtil/ErrnoKeeper.h"
#include "CommonUtil/FailureKind.h"
#include "ZylImgDoc.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc_Blob";
// Blob ID, size of the body and blob version, ahead of the body.
constexpr uint32_t kBlobHeaderBytes = 12;
// The three words that open a version-3 measurement body.
constexpr uint64_t kMeasBodyHeaderBytes = 12;
// The length word and first word of an object record.
constexpr uint64_t kMeasObjectHeadBytes = 6;
// The two words between an object's XML text and its volume.
constexpr uint64_t kMeasObjectMidBytes = 4;
}  // namespace

CZylDataField* CZylImgDoc::FinishReadingZylDataFieldForBlob(uint32_t tag, uint32_t dataSizeInBytes, uint32_t secondTag,
                                                            bool isInline) {
  ZYL_ASSERT(!isInline, kSource, 27);
  // A header cut by its field's end (or by the end of the bytes of the read)
  // would be taken from whatever follows: the field cannot be read.
  const uint64_t headerAt = GetCurrentOffset();
  const uint64_t room = headerAt < ReadLimit() ? std::min<uint64_t>(dataSizeInBytes, ReadLimit() - headerAt) : 0;
  if (room < kBlobHeaderBytes) {
    if (dataSizeInBytes >= kBlobHeaderBytes && IsCutAt(headerAt, kBlobHeaderBytes, "the blob header"))
      return nullptr;
    ZYL_LOG(kSource, "FinishReadingZylDataFieldForBlob", 30,
            L"Error: the blob header at offset %llu passes the end of its field! Tag path: %s",
            static_cast<unsigned long long>(headerAt), DbgTagPathToString().c_str());
    return nullptr;
  }
  const auto blobId = static_cast<ZylBlobID>(ReadUInt32());
  uint32_t sizeOfBlob = ReadUInt32();
  const uint32_t blobVersion = ReadUInt32();
  // The body never reaches past its field, nor past the bytes of the read.
  // The field holds the header and then the body, so the body has the
  // field's bytes less the header's.
  const uint32_t bodyRoom = dataSizeInBytes > kBlobHeaderBytes ? dataSizeInBytes - kBlobHeaderBytes : 0;
  if (sizeOfBlob > bodyRoom) {
    ZYL_LOG(kSource, "FinishReadingZylDataFieldForBlob", 36,
            L"WARNING: Unexpected possibly fatal file format error: sizeOfBlob > dataSizeInBytes..trying with "
            L"dataSizeInBytes...");
    sizeOfBlob = bodyRoom;
  }
  const uint64_t offset = GetCurrentOffset();
  const uint64_t available = offset < ReadLimit() ? ReadLimit() - offset : 0;
  if (sizeOfBlob > available) {
    ZYL_LOG(kSource, "FinishReadingZylDataFieldForBlob", 42,
            L"WARNING: the blob body passes the end of the file; only its %llu bytes in the file are kept.",
            static_cast<unsigned long long>(available));
    sizeOfBlob = static_cast<uint32_t>(available);
  }
  ZYL_LOG(kSource, "FinishReadingZylDataFieldForBlob", 48,
          L"Note: need to ask Tobren-san whether the blob version meaning is dependent on or independent of the "
          L"blob ID. Currently we assume it is dependent (worst-case assumption).");
  if (IsZylBlobIdForAnyMeasurements(blobId) && blobVersion == 3)
    return new CZylDataFieldForBlobWithZylTags(tag, secondTag, offset, blobId, blobVersion, sizeOfBlob);
  return new CZylDataFieldForBlob(tag, secondTag, offset, blobId, blobVersion, sizeOfBlob);
}

bool CZylImgDoc::TakeBlobBody(CZylDataFieldForBlob& blob, uint64_t bytes) {
  if (blob.m_BodyTaken)
    return true;
  blob.m_BodyTaken = TakeValueBytes(bytes, blob.Offset());
  if (!blob.m_BodyTaken)
    errno = FailureKind::MetadataMissing;
  return blob.m_BodyTaken;
}

bool CZylImgDoc::ReadMeasureBlobWithZylTags(CZylDataFieldForBlobWithZylTags& blob) {
  // The read runs inside an interface call on a clean errno, and gives the
  // caller's errno back afterwards: the reader reports by its result alone.
  CErrnoKeeper errnoKeeper(CErrnoKeeper::StartClean);
  // Every image that reaches the blob asks for its objects; they are read
  // once and listed once, and a read that failed or raised (a damaged body)
  // answers the same on every later request.
  return blob.m_BodyRead.Run([&] { return ReadMeasureBody(blob); });
}

bool CZylImgDoc::ReadMeasureBody(CZylDataFieldForBlobWithZylTags& blob) {
  const uint64_t end = blob.Offset() + blob.DataSizeInBytes();
  CReadSession session(*this, end);
  if (ReadLimit() < end || blob.DataSizeInBytes() < kMeasBodyHeaderBytes) {
    ZYL_LOG(kSource, "ReadMeasureBlobWithZylTags", 60, L"Error: the measurement blob at offset %llu is too short!",
            static_cast<unsigned long long>(blob.Offset()));
    return false;
  }
  Seek(blob.Offset(), CommonUtil::BfrSeekDirection::FromStart);
  ZYL_ASSERT(ReadUInt32() == 3, kSource, 62);
  ZYL_ASSERT(ReadUInt32() < 3, kSource, 64);
  const uint32_t numOfObjects = ReadUInt32();
  for (uint32_t i = 0; i < numOfObjects; ++i)
    if (!ReadMeasureObject(blob, end))
      return false;
  return true;
}

bool CZylImgDoc::ReadMeasureObject(CZylDataFieldForBlobWithZylTags& blob, uint64_t blobEnd) {
  const uint64_t start = GetCurrentOffset();
  if (start > blobEnd || blobEnd - start < kMeasObjectHeadBytes) {
    ZYL_LOG(kSource, "ReadMeasureBlobWithZylTags", 72,
            L"Error: a measurement object passes the end of its blob at offset %llu!",
            static_cast<unsigned long long>(blobEnd));
    return false;
  }
  const uint32_t length = ReadUInt32();
  ReadUInt16();
  ZYL_ASSERT(length >= 2, kSource, 80);
  // The XML text and the two words after it must lie within the blob before
  // anything of them is read.
  const uint64_t xmlStart = GetCurrentOffset();
  if (blobEnd - xmlStart < length - 2 + kMeasObjectMidBytes) {
    ZYL_LOG(kSource, "ReadMeasureBlobWithZylTags", 84,
            L"Error: the XML part of a measurement object (%u bytes) passes the end of its blob!", length);
    return false;
  }
  ZYL_LOG(kSource, "ReadMeasureBlobWithZylTags", 88, L"Deleting xml as it is of no use for now...TODO: confirm!");
  Seek(xmlStart + length - 2, CommonUtil::BfrSeekDirection::FromStart);
  ReadUInt16();
  ReadUInt16();
  std::unique_ptr<CZylDataFieldForVolume> root(ReadVolume(0, GetCurrentOffset(), 0));
  if (!root)
    return false;
  blob.m_MeasObjRoots.push_back(root.get());
  root.release();
  return true;
}
