/*
 * Opens a Zyl document and holds what later calls read from: the tag tree, its metadata wrapper
 * and a libtiff handle. The bytes split at offset 8, with the TIFF header before it and the root
 * volume from there on. Both tree pointers stay null if the root cannot be read, while the TIFF
 * handle is made only on demand.
 */
#include "ZylImgDoc.h"

#include <cerrno>
#include <cstring>

#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "ZylFormat.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc";

std::vector<std::wstring> InitExpectedFileExtensions() { return {L"zyl"}; }
std::vector<std::wstring> ExpectedFileExtensions = InitExpectedFileExtensions();
}  // namespace

CImgDoc* NewImgDoc(const wchar_t* fileName, bool strict) { return new CZylImgDoc(fileName, strict); }

CZylImgDoc::CZylImgDoc(const wchar_t* fileName, bool strict)
    : CImgDoc(std::wstring(fileName != nullptr ? fileName : L""), ExpectedFileExtensions, false, strict) {
  if (errno != 0)
    return;
  // Must be set before ContinueCtor, since reading the tree draws on this budget; the added 1
  // keeps it above zero even for an empty file.
  m_NodesLeft = FileSize() / kZylMinFieldHeaderBytes + 1;
  ContinueCtor();
}

// Wrappers read no node when they go, so the tree may go first.
CZylImgDoc::~CZylImgDoc() {
  m_RootVolume.reset();
  m_MetaData.reset();
  // The handle was opened on this document, so it is closed while the base class still stands.
  if (m_Tiff != nullptr)
    ZOZ::TIFFClose(m_Tiff);
}

// A file that is not a little-endian TIFF is no Zyl document: a soft refusal,
// not a broken invariant.
bool CZylImgDoc::ReadFileHeader() {
  unsigned char header[8];
  if (FileSize() < sizeof header || !ReadAt(header, sizeof header, 0)) {
    ZYL_LOG(kSource, "ReadFileHeader", 86, L"Error: Invalid File: the file is shorter than its header!");
    return RecordFailure(FailureKind::MetadataMissing);
  }
  if (header[0] != 'I' || header[1] != 'I') {
    PAL_PutLogError(PAL_LOG_ERROR, L"Error: Invalid File: Unexpected value in endian type field!", L"ZylImgDoc", 90);
    ZYL_LOG(kSource, "ReadFileHeader", 90, L"Error: Invalid File: Unexpected value in endian type field!");
    return RecordFailure(FailureKind::MetadataMissing);
  }
  int16_t fixedNum;
  // Copied in host byte order: on a little-endian host the bytes 2A 00 give 42.
  std::memcpy(&fixedNum, header + 2, sizeof fixedNum);
  if (fixedNum != 42) {
    ZYL_LOG(kSource, "ReadFileHeader", 96, L"Unexpected: fixedNum=%d instead of 42!", static_cast<int>(fixedNum));
    return RecordFailure(FailureKind::MetadataMissing);
  }
  std::memcpy(&m_OffsetOfFirstIfd, header + 4, sizeof m_OffsetOfFirstIfd);
  return true;
}

bool CZylImgDoc::ReadFileMetaData() {
  m_RootVolume.reset(ReadVolume(0, 8, kUnset));
  if (m_RootVolume) {
    m_MetaData.reset(new CZylImgDocMetaData(m_RootVolume.get()));
    return true;
  }
  // An errno already set by the reader is kept; only a silent null gets the general code.
  if (errno == 0) {
    ZYL_LOG(kSource, "ReadFileMetaData", 120, L"Error: the root volume of the tag tree cannot be read!");
    errno = FailureKind::MetadataMissing;
  }
  return false;
}

TIFF* CZylImgDoc::AsTiffFilePtr() {
  // A failed open leaves null, so the next call tries again.
  if (m_Tiff == nullptr)
    m_Tiff = ZOZ::TIFFClientOpen(*this, "r");
  return m_Tiff;
}
