#pragma once
// XML metadata through Xerces-C: the once-per-process start of the library,
// parsing text held in memory into a DOM, serialising it back, and the few
// navigation steps the readers need. All text crosses as wide strings.
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

// g_XalanInitMutex guards the start and end of both XML libraries (Xerces-C
// here, Xalan-C in the XSLT helpers); g_XercesInitFlag is true while this
// module has Xerces-C initialised.
#include "CommonDefinitions/common.h"

void InitXmlPlatformUtilsIfNeeded();
void TerminateXmlPlatformUtilsIfNeeded();

// Parses the text into a DOM owned by the parser stored in *parser, which the
// caller owns from the start (also when parsing raises) and frees with
// DestroyParser. Malformed text raises xercesc::SAXParseException. External
// entities and DTDs are never fetched, and entity expansion is bounded: a
// document that needs either raises the same exception.
xercesc::DOMDocument* XmlDocument(std::wstring xml, xercesc::XercesDOMParser** parser);
void DestroyParser(xercesc::XercesDOMParser* parser);

// The document as indented text starting at its XML declaration.
std::wstring XmlDocToString(xercesc::DOMDocument* doc);

// Direct child elements whose tag name matches, ignoring letter case.
std::vector<xercesc::DOMElement*> ChildXmlTags(xercesc::DOMNode& node, std::wstring tagName);
// The one matching child; none or several raise an internal error.
xercesc::DOMElement* ChildXmlTag(xercesc::DOMNode& node, std::wstring tagName);
// The attribute's value (case-sensitive name); empty or absent raises.
std::wstring Attribute(xercesc::DOMElement& element, std::wstring name);
// The attribute's value, or "" when it is absent or empty.
std::wstring AttributeIfExists(xercesc::DOMElement& element, std::wstring name);

// The library's 16-bit text to and from wide text, exactly (through UTF-8,
// never a local code page). Unconvertible text gives an empty result. Need
// the library initialised.
std::wstring XmlChToWide(const XMLCh* text);
std::u16string WideToXmlCh(const std::wstring& text);
