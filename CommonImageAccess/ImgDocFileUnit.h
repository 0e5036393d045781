#pragma once
// One physical file of an opened document: the document file itself (unit 0)
// or a further file that belongs to it, such as an image's container
// (registered under the image's ID). Built in two phases: the constructor
// opens the file and checks its extension; the most-derived constructor,
// while errno is 0, calls ContinueCtor(), which reads header and metadata and
// hands the unit to its document.
#include <string>
#include <vector>

#include "CommonUtil/BinaryFileReader.h"

class CImgDoc;

class CImgDocFileUnit : public CommonUtil::CBinaryFileReader {
public:
  // Leaves ENOENT (or the system's reason) when the file cannot be opened,
  // EINVAL when the name does not end in "." and an accepted extension
  // (compared case-sensitively). readerFlag must be false.
  CImgDocFileUnit(std::wstring path, unsigned int unitIdx, std::vector<std::wstring>& acceptedExtensions,
                  bool readerFlag, bool strictMode, CImgDoc* document);
  ~CImgDocFileUnit() override;

  // False must come with errno set.
  virtual bool ReadFileHeader() = 0;
  virtual bool ReadFileMetaData() = 0;

  // Second phase: reads header and metadata and, on success, registers the
  // unit in its document, which owns it from then on.
  void ContinueCtor();

  bool StrictMode() const { return strictMode_; }
  CImgDoc* Document() const { return document_; }
  unsigned int UnitIdx() const { return unitIdx_; }

private:
  bool strictMode_;
  CImgDoc* document_;
  unsigned int unitIdx_;
};
