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

std::map<unsigned int, CMultiDimImage*>& CImgDoc::MultiDimImages() {
  if (!images_.empty())
    return images_;
  if (!MultiDimImages_init(images_)) {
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
