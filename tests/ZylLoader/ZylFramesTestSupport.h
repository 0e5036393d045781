#pragma once
// The documents of ZylStackDocument.h opened in the test process, with a
// native Kbt container beside them where the test gives one.
#include <filesystem>
#include <string>
#include <vector>

#include "KbtWriter.h"
#include "TestSupport.h"
#include "ZylLoader/ZylMultiDimImage.h"
#include "ZylStackDocument.h"
#include "ZylTestSupport.h"
#include "ZylWriter.h"

namespace zylframes {

// The opened document with, when given, its native container in place.
inline zyltest::Opened OpenStack(const Document& doc, const kbtwriter::Native* kbt = nullptr) {
  zyltest::Opened opened = zyltest::Open(doc);
  if (kbt != nullptr) {
    const std::filesystem::path folder =
        std::filesystem::path(opened.dir->Path()) / "_doc_" / ("stack" + std::to_string(kStackId));
    std::filesystem::create_directories(folder);
    testsupport::WriteFile((folder / "frame_t.kbt").string(), kbtwriter::NativeBytes(*kbt));
  }
  return opened;
}

inline CZylMultiDimImage* Image(const zyltest::Opened& opened) {
  if (!opened.doc)
    return nullptr;
  auto& images = opened.doc->MultiDimImages();
  auto it = images.find(kStackId);
  return it == images.end() ? nullptr : dynamic_cast<CZylMultiDimImage*>(it->second);
}

}  // namespace zylframes
