// Where a stack keeps its pixels: in the document's TIFF directories, or in a
// Kbt container in the stack's folder beside the document.
#include <cerrno>

#include "CommonImageAccess/AcResult.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "KbtFile.h"
#include "PlatformAbstractionLayer/PAL_File.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylMultiDimImage_Kbt";
}

bool FileExists(const std::wstring& name, const wchar_t* folder) {
  const std::wstring path = folder != nullptr ? std::wstring(folder) + L"/" + name : name;
  return PAL_FileExists(path.c_str());
}

// The flag is set only once the decision is made, so a decision that raised
// is taken again on the next call rather than answered from a value never
// written. The decision is no failure: errno is left as the caller had it,
// so that a failure later in the same request has the same kind whether
// this call decided or found the decision made.
bool CZylMultiDimImage::UsesKbtFile() {
  if (m_UsesKbtFileComputed)
    return m_UsesKbtFile;
  const int before = errno;
  errno = 0;
  bool uses = false;
  if (!UsesKbtFile_init(uses)) {
    ZYL_ASSERT(errno != 0, kSource, 45);
    return false;
  }
  m_UsesKbtFile = uses;
  m_UsesKbtFileComputed = true;
  errno = before;
  return m_UsesKbtFile;
}

bool CZylMultiDimImage::UsesKbtFile_init(bool& out) {
  out = FirstFrameVolume().KbtFile() != nullptr;
  if (!out)
    return true;
  m_IsKbtFileMissing = KbtFileName(KbtFolderPath()).empty();
  if (m_IsKbtFileMissing) {
    LOG_A(L"CRITICAL WARNING: KBT FILE IS MISSING!!!!!!!!!!!!!!!");
    out = false;
  }
  return true;
}

bool CZylMultiDimImage::IsKbtFileMissing() {
  UsesKbtFile();
  return m_IsKbtFileMissing;
}

// A document named without a folder ("slide.zyl", as typed in the slide's
// folder) lies in the current directory, and so does its stack folder.
std::wstring CZylMultiDimImage::KbtFolderPath() {
  std::wstring path = ParentImgDoc().FileName();
  const size_t slash = path.rfind(L'/');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  ZYL_ASSERT(dot != std::wstring::npos, kSource, 88);
  return folder + L"/_" + name.substr(0, dot) + L"_/stack" + ToWide(ToString(ID()));
}

// frame_t.kbt alone wins; both native names together are ambiguous; a TIFF
// file beats frame_t_0.kbt; the frame_t_0 names beat the frame_t names and
// ".tiff" beats ".tif". The probes leave errno alone (PAL_FileExists keeps
// it across the system's look), so the search leaves it as it was.
std::wstring CZylMultiDimImage::KbtFileName(std::wstring folder) {
  const wchar_t* dir = folder.c_str();
  std::wstring result;
  bool foundFrame0 = false;
  if (FileExists(L"frame_t_0.kbt", dir)) {
    m_IsKbtFileTiff = false;
    foundFrame0 = true;
    result = folder + L"/frame_t_0.kbt";
  }
  if (FileExists(L"frame_t.kbt", dir)) {
    m_IsKbtFileTiff = false;
    if (foundFrame0) {
      LOG_A(L"Error! Found both candidates for kbt filename!");
      return std::wstring();
    }
    return folder + L"/frame_t.kbt";
  }
  for (const wchar_t* stem : {L"frame_t_0", L"frame_t"}) {
    bool tiff = FileExists(std::wstring(stem) + L".tiff", dir);
    if (tiff || FileExists(std::wstring(stem) + L".tif", dir)) {
      m_IsKbtFileTiff = true;
      result = folder + L"/" + stem + (tiff ? L".tiff" : L".tif");
      break;
    }
  }
  return result;
}

CKbtFile* CZylMultiDimImage::OpenKbtFile() {
  std::wstring name = KbtFileName(KbtFolderPath());
  if (name.empty()) {
    LOG_A(L"KBT File is not present for stack id = %d", static_cast<int>(ID()));
    return nullptr;
  }
  // The container reports through errno alone, which its construction
  // clears first.
  CKbtFile* file = new CKbtFile(name, ParentImgDoc().StrictMode(), *this, m_IsKbtFileTiff);
  if (errno != 0) {
    LOG_A(L"Failed to open KBT file: reason: %d", static_cast<int>(ZozResultToAC_Result()));
    int kind = errno;
    delete file;
    errno = kind;
    return nullptr;
  }
  return file;
}

// The container is opened once: one that cannot be opened or read is not
// opened and decoded again for every request, which gets the kind the open
// gave (a large damaged container would cost its whole table each time).
CKbtFile* CZylMultiDimImage::KbtFile() {
  ZYL_ASSERT(UsesKbtFile(), kSource, 150);
  if (m_KbtFile != nullptr)
    return m_KbtFile;
  return m_KbtFileOpen.Run([this] { return OpenKbtFileOfStack(); }) ? m_KbtFile : nullptr;
}

// A container that vanished between the decision and the open is reported
// as a file that cannot be opened, not as a broken precondition.
bool CZylMultiDimImage::OpenKbtFileOfStack() {
  std::map<unsigned int, CImgDocFileUnit*>& units = ParentImgDoc().FileUnits();
  ZYL_ASSERT(units.find(ID()) == units.end(), kSource, 155);
  errno = 0;
  CKbtFile* file = OpenKbtFile();
  if (file == nullptr) {
    if (errno == 0)
      errno = FailureKind::FileNotOpened;
    return false;
  }
  ZYL_ASSERT(units.find(ID()) != units.end(), kSource, 165);
  m_KbtFile = file;
  return true;
}
