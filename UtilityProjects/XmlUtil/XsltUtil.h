#pragma once
// XSLT over the Xalan-C library: stylesheets compiled once per caller-chosen
// key and cached for the life of the process, and transformations that may
// call the extension function of AdditionalInfoToXalan.h.
#include <string>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XalanTransformer/XalanCompiledStylesheet.hpp>
#include <xalanc/XalanTransformer/XalanParsedSource.hpp>
#include <xalanc/XalanTransformer/XercesDOMWrapperParsedSource.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/dom/DOMDocument.hpp>

#include "AdditionalInfoToXalan.h"

// The one-time start of the XSLT processor (flag g_XalanInitFlag, under
// g_XalanInitMutex, both of the common definitions) and its end.
void InitXalanIfNeeded();
void TerminateXalanIfNeeded();

// The compiled stylesheet of key: the cached one, or xslText compiled and
// cached. false, with a null out pointer, when the text does not compile.
// An empty key or a null text is an internal error.
bool GetCompiledXSLT(const std::wstring& key, const char* xslText, const xalanc::XalanCompiledStylesheet*& compiled);
bool CreateCompiledXsl(const std::wstring& key, const char* xslText, const xalanc::XalanCompiledStylesheet*& compiled);

// The transformation's output; empty text when it cannot run or fails.
std::wstring GetTransformedXSLT(const xalanc::XalanParsedSource* source,
                                const xalanc::XalanCompiledStylesheet* compiled,
                                tagImagePropertyBasicAdditionalInfo& info);
std::wstring GetTransformedXSLT(const std::wstring& xml, const xalanc::XalanCompiledStylesheet* compiled,
                                tagImagePropertyBasicAdditionalInfo& info);

// Wraps a parsed document as a transformation source. The caller owns the
// wrapper and both out objects, and deletes the wrapper first, then the
// support, then the liaison; the document must outlive them.
xalanc::XercesDOMWrapperParsedSource* DomWrapperForXalan(xercesc::DOMDocument* document,
                                                         xalanc::XercesParserLiaison*& liaison,
                                                         xalanc::XercesDOMSupport*& support);

// Deletes every cached transformer (and with them their stylesheets) and
// empties the caches; stylesheet pointers handed out before are invalid.
bool ReleasePreCompiledXsltObjects();
