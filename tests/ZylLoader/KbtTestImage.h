#pragma once
// A fake image that a Kbt container can belong to: the fake format's image
// plus the kinds of its point-count list.
#include <vector>

#include "FakeFormat.h"
#include "ZylLoader/KbtFileImage.h"

namespace kbttest {

class Image : public fake::Image, public CKbtImage {
public:
  // kinds: one entry per point-count list entry (Dummy for a dummy axis).
  Image(fake::ImagePlan plan, fake::Document& doc, std::vector<DimensionType::E> kinds)
      : fake::Image(std::move(plan), doc), kinds_(std::move(kinds)) {
    for (DimensionType::E kind : kinds_)
      if (kind != DimensionType::Dummy)
        ztlc_.push_back(kind);
  }
  CMultiDimImage& MultiDimImage() override { return *this; }
  const std::vector<DimensionType::E>& DumminessOfNumOfPointsPerDim() override { return kinds_; }
  const std::vector<DimensionType::E>& ExistenceAndIdxOfZylZtlcDims() override { return ztlc_; }
  // The stack's Z, T, L, C axes apart from the point-count list.
  void SetZtlc(std::vector<DimensionType::E> ztlc) { ztlc_ = std::move(ztlc); }

private:
  std::vector<DimensionType::E> kinds_;
  std::vector<DimensionType::E> ztlc_;
};

}  // namespace kbttest

#include <cerrno>
#include <string>

#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "TestSupport.h"
#include "ZylLoader/KbtFile.h"

namespace kbttest {

// What constructing a container on some bytes gave: the container (owned by
// the document once registered, else deleted here), errno, or the text of
// the internal error it raised.
struct Opened {
  CKbtFile* kbt = nullptr;
  int err = 0;
  std::string internalError;
  bool registered = false;
};

inline Opened OpenKbt(Image& image, const std::string& path, bool isOme = false) {
  Opened result;
  errno = 0;
  try {
    CKbtFile* kbt = new CKbtFile(ToWide(path), false, image, isOme);
    result.err = errno;
    auto& units = image.ParentImgDoc().FileUnits();
    auto unit = units.find(image.ID());
    result.registered = unit != units.end() && unit->second == kbt;
    if (result.err != 0 || !result.registered)
      delete kbt;
    else
      result.kbt = kbt;
  } catch (const CInternalError& e) {
    result.internalError = e.Text();
  }
  return result;
}

inline Opened OpenKbtBytes(Image& image, const testsupport::TempDir& dir, const std::string& bytes,
                           const std::string& name = "frame_t.kbt") {
  testsupport::WriteFile(dir.File(name), bytes);
  return OpenKbt(image, dir.File(name), false);
}

}  // namespace kbttest
