#include "ImgDoc.h"

#include "CommonUtil/ContainerHelpers.h"
#include "MultiDimImage.h"

CImgDoc::CImgDoc(std::wstring path, std::vector<std::wstring>& acceptedExtensions, bool readerFlag, bool strictMode)
    : CImgDocFileUnit(std::move(path), 0, acceptedExtensions, readerFlag, strictMode, nullptr) {}

CImgDoc::~CImgDoc() {
  CallDeleteOnAllPointersIn(images_);
  images_.clear();
  CallDeleteOnAllPointersIn(fileUnits_);
  fileUnits_.clear();
}

// A hook that succeeded without finding an image is not run again on every
// request either: its answer is kept like any other.
std::map<unsigned int, CMultiDimImage*>& CImgDoc::MultiDimImages() {
  if (imagesBuilt_ || !images_.empty())
    return images_;
  if (MultiDimImages_init(images_)) {
    imagesBuilt_ = true;
  } else {
    CallDeleteOnAllPointersIn(images_);
    images_.clear();
  }
  return images_;
}

std::map<std::wstring, const wchar_t*>& CImgDoc::SlideProperties() {
  if (!slideProperties_.empty())
    return slideProperties_;
  if (!SlideProperties_init(slideProperties_))
    slideProperties_.clear();
  return slideProperties_;
}
