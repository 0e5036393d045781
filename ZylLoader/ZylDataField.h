#pragma once
// The nodes of a parsed Zyl tag tree. Every element of the tree is one node:
// a simple value, a volume (ZylDataFieldForVolume.h), a reference to a TIFF
// directory of the document, or a blob. Nodes are made while the tree is read
// and never change afterwards, apart from the lazily read TIFF directory and
// the lazily read objects of a measurement blob.
#include <cstdint>
#include <vector>

#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/DataWithType.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/Unset.h"

class CTiffIfd;
class CZylDataFieldForVolume;
class CZylImgDoc;

enum ZylDataFieldType : int32_t {
  ZDFT_SIMPLE_TYPES = 0,
  ZDFT_VOLUME = 1,
  ZDFT_TIFF_IFD = 2,
  ZDFT_BLOB = 3,
};

// What a blob holds. 3 to 5 are measurements, 6 the slide overview image;
// other values are kept and not interpreted.
enum ZylBlobID : uint32_t {
  ZYL_BLOB_ID_MEASUREMENTS_FIRST = 3,
  ZYL_BLOB_ID_MEASUREMENTS_LAST = 5,
  ZYL_BLOB_ID_SLIDE_IMAGE = 6,
};

class CZylDataField {
public:
  CZylDataField(uint32_t tag, ZylDataFieldType type, uint32_t secondTag)
      : m_Tag(tag), m_SecondTag(secondTag), m_Type(type) {}
  virtual ~CZylDataField() {}
  CZylDataField(const CZylDataField&) = delete;
  CZylDataField& operator=(const CZylDataField&) = delete;
  virtual void DbgPrintAllPointers() = 0;

  uint32_t Tag() const { return m_Tag; }
  uint32_t SecondTag() const { return m_SecondTag; }
  bool IsSecondTagPresent() const { return m_SecondTag != kUnset; }
  ZylDataFieldType Type() const { return m_Type; }

private:
  uint32_t m_Tag;
  uint32_t m_SecondTag;
  ZylDataFieldType m_Type;
};

// One value: a scalar, or a CBasicArray that the node owns.
class CZylDataFieldForSimpleTypes : public CZylDataField {
public:
  // Takes over the array of a DWT_BASEARRAY value.
  CZylDataFieldForSimpleTypes(uint32_t tag, uint32_t secondTag, const CDataWithType& value, int32_t fieldType)
      : CZylDataField(tag, ZDFT_SIMPLE_TYPES, secondTag), m_Value(value), m_FieldType(fieldType) {}
  ~CZylDataFieldForSimpleTypes() override;
  void DbgPrintAllPointers() override {}

  CDataWithType* DataWithType() { return &m_Value; }
  // The field type as the field header gave it (an array code, not the
  // kind of its elements).
  int32_t FieldType() const { return m_FieldType; }

private:
  CDataWithType m_Value;
  int32_t m_FieldType;
};

// A directory of the document's TIFF chain; the second tag is its index in
// the chain (0 is the first directory).
class CZylDataFieldForTiffIfd : public CZylDataField {
public:
  CZylDataFieldForTiffIfd(uint32_t tag, uint32_t secondTag, uint32_t offsetOfFirstIfd)
      : CZylDataField(tag, ZDFT_TIFF_IFD, secondTag), m_OffsetOfFirstIfd(offsetOfFirstIfd) {}
  ~CZylDataFieldForTiffIfd() override;
  void DbgPrintAllPointers() override;

  uint32_t OffsetOfFirstIfd() const { return m_OffsetOfFirstIfd; }
  // The node's directory, read from the document on the first call and kept.
  // A chain that ends or loops before the index is reached raises; a
  // directory the document's bytes cannot pay for any more gives null with
  // errno ENOEXEC.
  CTiffIfd* TiffIfd(CZylImgDoc& doc);

private:
  uint32_t m_OffsetOfFirstIfd;
  CTiffIfd* m_TiffIfd = nullptr;
};

class CZylDataFieldForBlob : public CZylDataField {
public:
  CZylDataFieldForBlob(uint32_t tag, uint32_t secondTag, uint64_t offset, ZylBlobID blobId, uint32_t blobVersion,
                       uint32_t dataSizeInBytes)
      : CZylDataField(tag, ZDFT_BLOB, secondTag),
        m_Offset(offset),
        m_BlobId(blobId),
        m_BlobVersion(blobVersion),
        m_DataSizeInBytes(dataSizeInBytes) {}
  void DbgPrintAllPointers() override {}

  // File offset of the body: the byte after the 12-byte blob header.
  uint64_t Offset() const { return m_Offset; }
  ZylBlobID BlobId() const { return m_BlobId; }
  uint32_t BlobVersion() const { return m_BlobVersion; }
  // Byte size of the body; never reaches past the field or the file.
  uint32_t DataSizeInBytes() const { return m_DataSizeInBytes; }

private:
  friend class CZylImgDoc;
  uint64_t m_Offset;
  ZylBlobID m_BlobId;
  uint32_t m_BlobVersion;
  uint32_t m_DataSizeInBytes;
  // Whether the body's bytes were counted against the document's.
  bool m_BodyTaken = false;
};

// A version-3 measurement blob, whose body holds one small tag tree per
// measurement object. The body is read on first request
// (CZylImgDoc::ReadMeasureBlobWithZylTags); the node owns the trees.
class CZylDataFieldForBlobWithZylTags : public CZylDataFieldForBlob {
public:
  using CZylDataFieldForBlob::CZylDataFieldForBlob;
  ~CZylDataFieldForBlobWithZylTags() override;

  // The root volume (tag 0, second tag 0) of each measurement object, in
  // the order of the records in the body.
  std::vector<CZylDataFieldForVolume*>& MeasObjRoots() { return m_MeasObjRoots; }

private:
  friend class CZylImgDoc;
  std::vector<CZylDataFieldForVolume*> m_MeasObjRoots;
  // Read once: a read that failed or raised answers the same every time.
  CBuildOutcome m_BodyRead;
};
