#include "ImgDocFileUnit.h"

#include <cerrno>

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "ImgDoc.h"
#include "PlatformAbstractionLayer/PAL_Log.h"

namespace {
bool HasAcceptedExtension(const std::wstring& name, const std::vector<std::wstring>& accepted) {
  for (const std::wstring& extension : accepted)
    if (EndsWith(name, L"." + extension))
      return true;
  return false;
}
}  // namespace

CImgDocFileUnit::CImgDocFileUnit(std::wstring path, unsigned int unitIdx, std::vector<std::wstring>& acceptedExtensions,
                                 bool readerFlag, bool strictMode, CImgDoc* document)
    : CBinaryFileReader(path, readerFlag), strictMode_(strictMode), document_(document), unitIdx_(unitIdx) {
  if (errno != 0)
    return;
  errno = 0;
  // Names are kept in the reader's form (backslashes as slashes), so the same
  // file written either way is one name.
  const std::wstring name = FileName();
  if (document_ != nullptr)
    ZYL_ASSERT(!Exists(document_->FileUnits(), unitIdx_) && !Exists(document_->FileUnitFileNames(), name),
               "ImgDocFileUnit", 57);
  if (name.find(L'.') == std::wstring::npos) {
    errno = FailureKind::InvalidParameter;
    return;
  }
  if (!HasAcceptedExtension(name, acceptedExtensions)) {
    PAL_PutLogError(PAL_LOG_ERROR, L"Error: Invalid File Type", L"ImgDocFileUnit", 75);
    errno = FailureKind::InvalidParameter;
  }
}

CImgDocFileUnit::~CImgDocFileUnit() {}

void CImgDocFileUnit::ContinueCtor() {
  ZYL_ASSERT(errno == 0, "ImgDocFileUnit", 83);
  const bool read = ReadFileHeader() && ReadFileMetaData();
  if (!read) {
    ZYL_ASSERT(errno != 0, "ImgDocFileUnit", 86);
    return;
  }
  // A read that answered true but left a failure kind (from a lookup on the
  // way) is failed by the opener, which deletes the unit: registered, it
  // would be deleted a second time with the document.
  if (document_ == nullptr || errno != 0)
    return;
  const bool added = document_->FileUnits().emplace(unitIdx_, this).second;
  ZYL_ASSERT(added && document_->FileUnitFileNames().insert(FileName()).second, "ImgDocFileUnit", 57);
}
