#pragma once
// Opening written documents and describing the tree the reader made.
#include <cerrno>
#include <memory>
#include <string>

#include "CommonUtil/Logging.h"
#include "TestSupport.h"
#include "ZylLoader/ZylImgDoc.h"
#include "ZylWriter.h"

namespace zyltest {

struct Opened {
  std::unique_ptr<testsupport::TempDir> dir;
  std::unique_ptr<CZylImgDoc> doc;  // null when the open raised
  int error = 0;                    // errno after construction
  std::string internalError;        // the raised text, if any

  CZylDataFieldForVolume* Root() const { return doc ? doc->RootVolume() : nullptr; }
  bool Ok() const { return doc && error == 0 && internalError.empty(); }
};

// Writes the bytes to a file of that name in a fresh folder and opens it.
inline Opened OpenBytes(const std::string& bytes, bool strict = true, const std::string& name = "doc.zyl") {
  Opened opened;
  opened.dir = std::make_unique<testsupport::TempDir>();
  const std::string path = opened.dir->File(name);
  testsupport::WriteFile(path, bytes);
  const std::wstring wide(path.begin(), path.end());
  try {
    CImgDoc* doc = NewImgDoc(wide.c_str(), strict);
    opened.error = errno;
    opened.doc.reset(static_cast<CZylImgDoc*>(doc));
  } catch (const CInternalError& e) {
    opened.internalError = e.Text();
  }
  return opened;
}

inline Opened Open(const zylw::Document& doc, bool strict = true) { return OpenBytes(doc.Bytes(), strict); }

// "Assertion failed: file <source>, line <line>"
inline std::string AssertionText(const std::string& source, int line) {
  return "Assertion failed: file " + source + ", line " + std::to_string(line);
}

// One line per node, indented by depth:
//   V tag[/second]             a volume
//   tag[/second] = value       a scalar (i8, i16, i32, u32, i64, f32, f64)
//   tag[/second] = [a, b]      an array, "text" for texts
//   B tag id=.. v=.. size=..   a blob (M for a measurement blob)
//   T tag/index                a TIFF-directory field
std::string Dump(CZylDataField* node);
// The child with that tag, or null.
CZylDataField* Child(CZylDataField* volume, uint32_t tag);
// The child at the path of tags below the node.
CZylDataField* At(CZylDataField* node, std::initializer_list<uint32_t> tags);

// The shortest length of the document's file that still holds every header
// the tag-tree reader needs: the end of the last field's header in the
// writer's depth-first layout, with a nested volume's or a blob's own header
// behind it. Cut shorter, a strict open fails; values and blob bodies may be
// cut.
uint64_t HeadersEnd(zylw::Document doc);

}  // namespace zyltest
