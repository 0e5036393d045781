#pragma once
// An opened Zyl document: a little-endian TIFF file whose bytes from offset 8
// hold the tag tree of volumes and data fields that carries all metadata. The
// whole tree is read when the document is opened; blob bodies and TIFF
// directories are read when first asked for.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <tiffio.h>

#include "CommonImageAccess/ImgDoc.h"
#include "ZylDataField.h"
#include "ZylDataFieldForVolume.h"

class CZylImgDocMetaData;
class CZylMetaDataForMultiDimImg;
class CZylMetaDataForImgDocPropSet;

class CZylImgDoc : public CImgDoc {
public:
  // Opens the file and reads header and tag tree. A failure is left in errno
  // (the object still stands and must be deleted); a broken invariant of the
  // format raises.
  CZylImgDoc(const wchar_t* fileName, bool strict);
  ~CZylImgDoc() override;

  bool ReadFileHeader() override;
  bool ReadFileMetaData() override;

  unsigned int Format() override { return 6; }
  std::wstring FileFormatVersion() override;
  // One image per visible stack that holds pixels; a call that fails keeps
  // none of them. A visible stack whose first frame names no storage (or
  // lost it) fails a strict enumeration with ENOEXEC and is passed over in
  // lenient mode.
  bool MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) override;
  bool NoxCustomProperty(const wchar_t* key, CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params,
                         CArrayStartAndSize<unsigned char>& out) override;
  bool NoxCustomProperties_init(std::map<std::wstring, const wchar_t*>& keys) override;
  bool Thumbnail(CArrayStartAndSize<unsigned char>& out) override;
  const wchar_t* Name() override;
  const wchar_t* Description() override;
  std::wstring CreationTime() override;
  const wchar_t* Author() override;
  const wchar_t* AuthorCompany() override;
  const wchar_t* CreatorSoftwareName() override;
  std::wstring CreatorSoftwareVersion() override;
  std::wstring CreatorSoftwareBuildNumber() override;
  const wchar_t* CreatorHardwareName() override;
  const wchar_t* CreatorHardwareVersion() override;
  const wchar_t* UserDefinedProperties() override;
  bool SlideProperties_init(std::map<std::wstring, const wchar_t*>& properties) override;

  static bool IsZylBlobIdForAnyMeasurements(ZylBlobID id) {
    return ZYL_BLOB_ID_MEASUREMENTS_FIRST <= id && id <= ZYL_BLOB_ID_MEASUREMENTS_LAST;
  }

  // The tag tree's root (tag 0); null until read and after a failed open.
  CZylDataFieldForVolume* RootVolume() const { return m_RootVolume.get(); }
  // The wrapper of the root volume, through which all metadata is read; null
  // until read and after a failed open.
  CZylImgDocMetaData* MetaData() const { return m_MetaData.get(); }
  uint32_t OffsetOfFirstIfd() const { return m_OffsetOfFirstIfd; }
  // The document opened through libtiff, on first use; null when it cannot be.
  TIFF* AsTiffFilePtr();

  // --- The tag-tree reader ---
  // The volume whose header starts at the absolute offset; null when it
  // cannot be read. The caller owns the result.
  CZylDataFieldForVolume* ReadVolume(uint32_t tag, uint64_t offset, uint32_t secondTag);
  // On entry the absolute offset of a field header; on return the field's
  // offset of next child, relative to the parent volume (0: last child).
  bool ReadZylDataField(uint64_t& position, CZylDataFieldForVolume* parent);
  CZylDataField* FinishReadingZylDataFieldForExtendedTypes(uint32_t tag, int32_t fieldType, uint32_t secondTag);
  CZylDataField* FinishReadingZylDataFieldForSimpleTypes(uint32_t tag, int32_t fieldType, uint32_t dataSizeInBytes,
                                                         uint32_t secondTag, bool bit29Only, bool isInline);
  CZylDataField* FinishReadingZylDataFieldForBlob(uint32_t tag, uint32_t dataSizeInBytes, uint32_t secondTag,
                                                  bool isInline);
  // True for a code of the type table (a broken size rule raises); false
  // for any other code.
  bool ParseDataSizeInBytesAndFieldType(int32_t fieldType, bool isInline, uint32_t dataSizeInBytes, bool& isArray,
                                        uint32_t& numOfElements, int32_t& elementKind, uint32_t& elementSize) const;
  // byteCount bytes at the current position as a new array; text units are
  // widened to wide characters and terminated. Null when the document's
  // values would take more bytes than the file holds.
  CBasicArray* ReadDataArray(uint32_t elementSize, uint64_t byteCount, int32_t elementKind);
  // Reads the objects of a version-3 measurement blob once; later calls
  // answer as the first one did. Runs inside an interface call, under the
  // document's lock; leaves errno as it found it.
  bool ReadMeasureBlobWithZylTags(CZylDataFieldForBlobWithZylTags& blob);
  std::string DbgTagPathToString() const;

  // The bytes of the file the document has taken into memory as values so
  // far: tag-tree values, measurement objects, blob texts and TIFF
  // directories. It never passes the file's size: in a sound file no two of
  // them share a byte.
  uint64_t ValueBytesTaken() const { return m_ValueBytesTaken; }
  // Counts bytes about to be taken from the file at the offset; false (and
  // logged) when they would pass the file's size, and nothing may be taken.
  bool TakeValueBytes(uint64_t bytes, uint64_t offset);
  // The same for bytes of a blob's body, counted once however often it is
  // read; a refusal sets errno to ENOEXEC.
  bool TakeBlobBody(CZylDataFieldForBlob& blob, uint64_t bytes);

  // Volumes nested deeper than this are refused (and logged): far deeper
  // than any document needs, and shallow enough for any thread's stack.
  static constexpr unsigned kMaxVolumeDepth = 64;

private:
  struct CVolumeHeader;
  class CReadSession;
  class CTagPathEntry;
  class CDepthEntry;

  bool ReadVolumeHeader(uint64_t offset, CVolumeHeader& header);
  bool ReadVolumeChildren(CZylDataFieldForVolume& volume, uint64_t offset, const CVolumeHeader& header);
  // Whether a field header may be read at the absolute position: within the
  // bytes the current read may use, not read before, and within the number
  // of nodes the file can hold.
  bool AcceptFieldPosition(uint64_t position);
  // The end of the bytes the current read may use (the file, or the body of
  // the measurement blob being read).
  uint64_t ReadLimit() const { return m_ReadLimit; }
  bool ReadMeasureBody(CZylDataFieldForBlobWithZylTags& blob);
  bool ReadMeasureObject(CZylDataFieldForBlobWithZylTags& blob, uint64_t blobEnd);
  // Raises in strict mode; logs in lenient mode.
  void PassOverDamagedStack(CZylMetaDataForMultiDimImg& stack, bool withoutFrames);
  // Raises with ENOEXEC in strict mode; logs and answers false with ENOEXEC
  // in lenient mode.
  bool RefuseDuplicateImageId(unsigned int id);
  // True, logged and noted, when the bytes at the offset pass the end of the
  // file: the tag tree is cut there.
  bool IsCutAt(uint64_t offset, uint64_t bytes, const char* what);
  // After a read stopped short: whether reading goes on with what was read
  // (a volume keeps the children before the cut, a field cut inside is
  // dropped and its volume's chain goes on). Only a cut in lenient mode
  // goes on; it is then forgotten.
  bool GoesOnPastTheCut();

  // The document property set (tag 2109), or null when the collection has
  // none; a document without image collection raises.
  CZylMetaDataForImgDocPropSet* DocPropSet();
  bool CroppedLevelImageSize(CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params, CArrayStartAndSize<unsigned char>& out);
  bool SlideImage(CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params, CArrayStartAndSize<unsigned char>& out);

  std::unique_ptr<CZylImgDocMetaData> m_MetaData;
  std::unique_ptr<CZylDataFieldForVolume> m_RootVolume;
  std::vector<uint32_t> m_TagPath;
  uint32_t m_OffsetOfFirstIfd = 0;
  TIFF* m_Tiff = nullptr;

  // Why the read under way stops short of its end: the file ends inside the
  // tag tree (strict mode fails the whole read, lenient mode keeps what was
  // read), or the file claims more than it holds (the whole read fails).
  enum class CReadStop : uint8_t { None, Cut, Refused };

  // State of the read under way; empty between reads.
  bool m_InSession = false;
  uint64_t m_ReadLimit = 0;
  unsigned m_VolumeDepth = 0;
  CReadStop m_Stop = CReadStop::None;
  std::unordered_set<uint64_t> m_FieldsRead;
  // What every read of the document's bytes has left: the nodes the file's
  // field headers can make, and the value bytes counted so far.
  uint64_t m_NodesLeft = 0;
  uint64_t m_ValueBytesTaken = 0;
};

// The byte size of the colour table of a stored bitmap, by its header (40
// bytes, or the 12-byte core header). The caller ensures the header is there.
uint64_t PaletteSize(const char* bitmap);

// The document factory: never null; the open failed when errno is set.
CImgDoc* NewImgDoc(const wchar_t* fileName, bool strict);
