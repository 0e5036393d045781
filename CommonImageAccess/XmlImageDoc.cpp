/*
 * Turns the hook's XML text into a DOM that lives as long as its parser. An empty text leaves an
 * earlier DOM in place.
 */
#include "XmlImageDoc.h"

#include "CommonUtil/Logging.h"
#include "UtilityProjects/XmlUtil/XmlUtil.h"

CXmlImageDoc::CXmlImageDoc(std::wstring, std::vector<std::wstring>&, bool, bool) {}

CXmlImageDoc::~CXmlImageDoc() {
  if (parser_ != nullptr)
    DestroyParser(parser_);
}

bool CXmlImageDoc::ReadFileMetadata() {
  const std::wstring text = GetXmlMetadataString();
  if (text.empty())
    return false;
  LOG_A(L"TODO: validate against xsd file");
  // A second read replaces the first DOM.
  if (parser_ != nullptr) {
    // The DOM goes with its parser, so the document and element pointers are dropped too, before a
    // parse that may raise.
    DestroyParser(parser_);
    parser_ = nullptr;
    xmlDoc_ = nullptr;
    XmlElements.clear();
  }
  xmlDoc_ = XmlDocument(text, &parser_);
  return true;
}
