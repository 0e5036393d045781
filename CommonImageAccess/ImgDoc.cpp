#include "ImgDoc.h"

#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/LazyValue.h"
#include "MultiDimImage.h"

CImgDoc::CImgDoc(std::wstring path, std::vector<std::wstring>& acceptedExtensions, bool readerFlag, bool strictMode)
    : CImgDocFileUnit(std::move(path), 0, acceptedExtensions, readerFlag, strictMode, nullptr) {}

CImgDoc::~CImgDoc() {
  CallDeleteOnAllPointersIn(images_);
  images_.clear();
  CallDeleteOnAllPointersIn(fileUnits_);
  fileUnits_.clear();
}

// Built once: a hook that succeeded without finding an image is not run
// again on every request, and neither is one that failed, whose kind every
// later request gets.
std::map<unsigned int, CMultiDimImage*>& CImgDoc::MultiDimImages() {
  if (!imagesBuild_.Ready())
    imagesBuild_.Run([this] { return FillOwned(images_, [this] { return MultiDimImages_init(images_); }); });
  return images_;
}

std::map<std::wstring, const wchar_t*>& CImgDoc::SlideProperties() {
  return LazilyFilled(slideProperties_, [this](std::map<std::wstring, const wchar_t*>& properties) {
    return SlideProperties_init(properties);
  });
}
