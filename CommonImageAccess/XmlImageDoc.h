#pragma once
// A mix-in for a file unit whose metadata is XML text: the text comes from a
// hook and is parsed into a DOM that the unit's readers walk.
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

class CXmlImageDoc {
public:
  // The arguments of a document constructor; none is used.
  CXmlImageDoc(std::wstring path, std::vector<std::wstring>& acceptedExtensions, bool readerFlag, bool strictMode);
  // Deletes the parser and with it the DOM.
  virtual ~CXmlImageDoc();
  CXmlImageDoc(const CXmlImageDoc&) = delete;
  CXmlImageDoc& operator=(const CXmlImageDoc&) = delete;

  // Parses the hook's text. False, errno untouched, for an empty text;
  // malformed text raises.
  virtual bool ReadFileMetadata();
  virtual std::wstring GetXmlMetadataString() = 0;

  xercesc::DOMDocument* XmlDoc() const { return xmlDoc_; }
  // Elements of the DOM that the derived class collects; not owned.
  std::vector<xercesc::DOMElement*> XmlElements;

private:
  xercesc::DOMDocument* xmlDoc_ = nullptr;
  xercesc::XercesDOMParser* parser_ = nullptr;
};
