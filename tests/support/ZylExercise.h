#pragma once
// Opens a document from bytes and goes through everything it holds that is
// read on demand (measurement objects, TIFF directories, the libtiff handle),
// for the robustness tests and the fuzz target. Header only: its users link
// the reader themselves.
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "CommonUtil/Logging.h"
#include "ZylLoader/ZylImgDoc.h"

namespace zylw {

enum class OpenOutcome { Opened, SoftFailure, InternalError };

// Every node of the tree; measurement objects read on the way are walked too.
inline void ExerciseTree(CZylImgDoc& doc) {
  std::vector<CZylDataField*> pending{doc.RootVolume()};
  while (!pending.empty()) {
    CZylDataField* node = pending.back();
    pending.pop_back();
    if (node == nullptr)
      continue;
    try {
      if (auto* volume = dynamic_cast<CZylDataFieldForVolume*>(node)) {
        pending.insert(pending.end(), volume->Children().begin(), volume->Children().end());
      } else if (auto* blob = dynamic_cast<CZylDataFieldForBlobWithZylTags*>(node)) {
        doc.ReadMeasureBlobWithZylTags(*blob);
        pending.insert(pending.end(), blob->MeasObjRoots().begin(), blob->MeasObjRoots().end());
      } else if (auto* ifd = dynamic_cast<CZylDataFieldForTiffIfd*>(node)) {
        ifd->TiffIfd(doc);
      }
    } catch (const CInternalError&) {
      // A broken invariant ends that one request, as it would at the interface.
    }
  }
}

// Opens the file (strict or lenient) and, when it opened, exercises it.
inline OpenOutcome OpenAndExercise(const std::wstring& path, bool strict) {
  std::unique_ptr<CImgDoc> doc;
  try {
    doc.reset(NewImgDoc(path.c_str(), strict));
  } catch (const CInternalError&) {
    return OpenOutcome::InternalError;
  }
  if (errno != 0)
    return OpenOutcome::SoftFailure;
  auto& zyl = static_cast<CZylImgDoc&>(*doc);
  ExerciseTree(zyl);
  try {
    zyl.AsTiffFilePtr();
  } catch (const CInternalError&) {
  }
  return OpenOutcome::Opened;
}

}  // namespace zylw
