#include "ZylImgDoc.h"

#include <cerrno>
#include <cstring>

#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Log.h"
#include "ZylFormat.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc";

std::vector<std::wstring> InitExpectedFileExtensions() { return {L"zyl"}; }
std::vector<std::wstring> ExpectedFileExtensions = InitExpectedFileExtensions();

// A document hook whose subsystem is still to come.
template <typename T>
T NotImplementedYet(T result) {
  errno = ENOSYS;
  return result;
}
}  // namespace

CImgDoc* NewImgDoc(const wchar_t* fileName, bool strict) {
  return new CZylImgDoc(fileName, strict);
}

CZylImgDoc::CZylImgDoc(const wchar_t* fileName, bool strict)
    : CImgDoc(std::wstring(fileName != nullptr ? fileName : L""), ExpectedFileExtensions, false, strict) {
  if (errno != 0)
    return;
  ContinueCtor();
}

// Wrappers read no node when they go, so the tree may go first.
CZylImgDoc::~CZylImgDoc() {
  m_RootVolume.reset();
  m_MetaData.reset();
  if (m_Tiff != nullptr)
    ZOZ::TIFFClose(m_Tiff);
}

// A file that is not a little-endian TIFF is no Zyl document: a soft refusal,
// not a broken invariant.
bool CZylImgDoc::ReadFileHeader() {
  unsigned char header[8];
  if (FileSize() < sizeof header || !ReadAt(header, sizeof header, 0)) {
    ZYL_LOG(kSource, "ReadFileHeader", 86, L"Error: Invalid File: the file is shorter than its header!");
    errno = ENOEXEC;
    return false;
  }
  if (header[0] != 'I' || header[1] != 'I') {
    PAL_PutLogError(PAL_LOG_ERROR, L"Error: Invalid File: Unexpected value in endian type field!", L"ZylImgDoc", 90);
    ZYL_LOG(kSource, "ReadFileHeader", 90, L"Error: Invalid File: Unexpected value in endian type field!");
    errno = ENOEXEC;
    return false;
  }
  int16_t fixedNum;
  std::memcpy(&fixedNum, header + 2, sizeof fixedNum);
  if (fixedNum != 42) {
    ZYL_LOG(kSource, "ReadFileHeader", 96, L"Unexpected: fixedNum=%d instead of 42!", static_cast<int>(fixedNum));
    errno = ENOEXEC;
    return false;
  }
  std::memcpy(&m_OffsetOfFirstIfd, header + 4, sizeof m_OffsetOfFirstIfd);
  return true;
}

bool CZylImgDoc::ReadFileMetaData() {
  m_RootVolume.reset(ReadVolume(0, 8, kZylNoSecondTag));
  if (m_RootVolume) {
    m_MetaData.reset(new CZylImgDocMetaData(m_RootVolume.get()));
    return true;
  }
  if (errno == 0) {
    ZYL_LOG(kSource, "ReadFileMetaData", 120, L"Error: the root volume of the tag tree cannot be read!");
    errno = ENOEXEC;
  }
  return false;
}

TIFF* CZylImgDoc::AsTiffFilePtr() {
  if (m_Tiff == nullptr)
    m_Tiff = ZOZ::TIFFOpenW(FileName(), "r");
  return m_Tiff;
}

// Hooks answered once the metadata wrappers and images are in place.
std::wstring CZylImgDoc::FileFormatVersion() { return NotImplementedYet(std::wstring()); }
bool CZylImgDoc::NoxCustomProperty(const wchar_t*, CArrayStartAndSize<tagAC_PARAM_ELEMENT>&,
                                   CArrayStartAndSize<unsigned char>& out) {
  out.size = 0;
  return NotImplementedYet(false);
}
bool CZylImgDoc::NoxCustomProperties_init(std::map<std::wstring, const wchar_t*>&) { return NotImplementedYet(false); }
bool CZylImgDoc::Thumbnail(CArrayStartAndSize<unsigned char>& out) {
  out.size = 0;
  return NotImplementedYet(false);
}
const wchar_t* CZylImgDoc::Description() { return NotImplementedYet<const wchar_t*>(nullptr); }
std::wstring CZylImgDoc::CreationTime() { return NotImplementedYet(std::wstring()); }
const wchar_t* CZylImgDoc::Author() { return NotImplementedYet<const wchar_t*>(nullptr); }
const wchar_t* CZylImgDoc::CreatorSoftwareName() { return NotImplementedYet<const wchar_t*>(nullptr); }
std::wstring CZylImgDoc::CreatorSoftwareVersion() { return NotImplementedYet(std::wstring()); }
std::wstring CZylImgDoc::CreatorSoftwareBuildNumber() { return NotImplementedYet(std::wstring()); }
const wchar_t* CZylImgDoc::CreatorHardwareName() { return NotImplementedYet<const wchar_t*>(nullptr); }
const wchar_t* CZylImgDoc::CreatorHardwareVersion() { return NotImplementedYet<const wchar_t*>(nullptr); }

// Zyl documents carry none of these.
const wchar_t* CZylImgDoc::Name() {
  LOG_A(L"TO_DO");
  ZYL_ABORT();
}
const wchar_t* CZylImgDoc::AuthorCompany() { ZYL_ABORT(); }
const wchar_t* CZylImgDoc::UserDefinedProperties() {
  LOG_A(L"TO_DO");
  ZYL_ABORT();
}
bool CZylImgDoc::SlideProperties_init(std::map<std::wstring, const wchar_t*>&) {
  LOG_A(L"TO_DO");
  ZYL_ABORT();
}
