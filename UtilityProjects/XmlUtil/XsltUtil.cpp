#include "XsltUtil.h"

#include <memory>
#include <sstream>

#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>

#include "CommonDefinitions/CMN_CGlobalContainer.h"
#include "CommonDefinitions/common.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "XmlUtil.h"

namespace {
using xalanc::XalanCompiledStylesheet;
using xalanc::XalanTransformer;

// The caches do not own their values: each stylesheet belongs to the
// transformer cached under the same key.
CMN_CGlobalContainerMap<std::wstring, const XalanCompiledStylesheet*> PrecompiledXslsGCMap;
CMN_CGlobalContainerMap<std::wstring, XalanTransformer*> PreinitializedXalanObjectGCMap;
CMN_CGlobalContainerMap<std::wstring, const xalanc::XalanParsedSource*> PreinitializedParsedObjectGCMap;

// Set up as a constant and destroyed after the releaser, so that the release
// at unload can still take it and never runs into a compilation.
CMyMutex CompiledXSLMutex{CMyMutex::StaticInit{}};

class CPrecompiledXslObjsReleaser {
public:
  virtual ~CPrecompiledXslObjsReleaser() { ReleasePreCompiledXsltObjects(); }
};
CPrecompiledXslObjsReleaser PrecompiledXslObjsReleaser;

xalanc::MemoryManager& DefaultManager() { return xalanc::XalanMemMgrs::getDefaultXercesMemMgr(); }

xalanc::XalanDOMString XalanText(const std::wstring& text) {
  const std::u16string units = WideToXmlCh(text);
  return xalanc::XalanDOMString(units.c_str(), DefaultManager(), static_cast<xalanc::XalanSize_t>(units.size()));
}

// The cached stylesheet of key, or null.
const XalanCompiledStylesheet* Cached(const std::wstring& key) {
  return PrecompiledXslsGCMap.Search(key) ? PrecompiledXslsGCMap.GetAt(key) : nullptr;
}

// Stands in for every external entity and external DTD of a source text
// with empty text, so that a document cannot make the transformation read
// local files or the network.
class CRefuseExternalEntities : public xercesc::EntityResolver {
public:
  xercesc::InputSource* resolveEntity(const XMLCh* /*publicId*/, const XMLCh* /*systemId*/) override {
    static const XMLByte nothing[1] = {0};
    return new xercesc::MemBufInputSource(nothing, 0, "refused external entity");
  }
};

// A transformer of its own for one transformation; the cached transformers
// only compile.
XalanTransformer* NewTransformer() {
  InitXmlPlatformUtilsIfNeeded();
  InitXalanIfNeeded();
  return new XalanTransformer(DefaultManager());
}

std::wstring Transform(XalanTransformer& transformer, const xalanc::XalanParsedSource& source,
                       const XalanCompiledStylesheet* compiled, tagImagePropertyBasicAdditionalInfo& info) {
  const xalanc::XalanDOMString ns = XalanText(kAdditionalInfoNamespace);
  const xalanc::XalanDOMString name = XalanText(kAdditionalInfoFunctionName);
  transformer.installExternalFunction(ns, name, CXalanAdditionalInfo(info));
  std::ostringstream output;
  if (transformer.transform(source, compiled, xalanc::XSLTResultTarget(output, DefaultManager())) != 0) {
    return std::wstring();
  }
  transformer.uninstallExternalFunction(ns, name);
  std::string bytes = output.str();
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos)
    bytes.resize(zero);
  return Utf8ToUtf16(bytes);
}
}  // namespace

void InitXalanIfNeeded() {
  CLock lock(g_XalanInitMutex);
  if (g_XalanInitFlag)
    return;
  g_XalanInitFlag = true;
  XalanTransformer::initialize(DefaultManager());
}

void TerminateXalanIfNeeded() {
  CLock lock(g_XalanInitMutex);
  if (!g_XalanInitFlag)
    return;
  g_XalanInitFlag = false;
  XalanTransformer::terminate();
}

bool GetCompiledXSLT(const std::wstring& key, const char* xslText, const XalanCompiledStylesheet*& compiled) {
  // The cache is read under the lock that a release holds while it deletes
  // the cached stylesheets.
  CLock lock(CompiledXSLMutex);
  const XalanCompiledStylesheet* cached = Cached(key);
  if (cached != nullptr) {
    compiled = cached;
    return true;
  }
  return CreateCompiledXsl(key, xslText, compiled);
}

bool CreateCompiledXsl(const std::wstring& key, const char* xslText, const XalanCompiledStylesheet*& compiled) {
  CLock lock(CompiledXSLMutex);
  ZYL_ASSERT(xslText != nullptr && !key.empty(), "XmlUtil", 131);
  const XalanCompiledStylesheet* cached = Cached(key);
  if (cached != nullptr) {
    compiled = cached;
    return true;
  }
  InitXmlPlatformUtilsIfNeeded();
  InitXalanIfNeeded();
  auto* transformer = new XalanTransformer(DefaultManager());
  std::istringstream text{std::string(xslText)};
  const XalanCompiledStylesheet* result = nullptr;
  if (transformer->compileStylesheet(xalanc::XSLTInputSource(text, DefaultManager()), result) != 0 ||
      result == nullptr) {
    delete transformer;
    compiled = nullptr;
    return false;
  }
  PrecompiledXslsGCMap.Insert(key, result);
  PreinitializedXalanObjectGCMap.Insert(key, transformer);
  compiled = result;
  return true;
}

std::wstring GetTransformedXSLT(const xalanc::XalanParsedSource* source, const XalanCompiledStylesheet* compiled,
                                tagImagePropertyBasicAdditionalInfo& info) {
  if (source == nullptr || compiled == nullptr)
    return std::wstring();
  std::unique_ptr<XalanTransformer> transformer(NewTransformer());
  return Transform(*transformer, *source, compiled, info);
}

std::wstring GetTransformedXSLT(const std::wstring& xml, const XalanCompiledStylesheet* compiled,
                                tagImagePropertyBasicAdditionalInfo& info) {
  if (xml.empty() || compiled == nullptr)
    return std::wstring();
  // The text is parsed with external entities refused; the stylesheet's own
  // document() calls are resolved as usual afterwards.
  CRefuseExternalEntities refuse;
  std::unique_ptr<XalanTransformer> transformer(NewTransformer());
  transformer->setEntityResolver(&refuse);
  std::istringstream text{Utf16ToUtf8(xml)};
  const xalanc::XalanParsedSource* parsed = nullptr;
  if (transformer->parseSource(xalanc::XSLTInputSource(text, DefaultManager()), parsed) != 0 || parsed == nullptr) {
    return std::wstring();
  }
  transformer->setEntityResolver(nullptr);
  return Transform(*transformer, *parsed, compiled, info);
}

xalanc::XercesDOMWrapperParsedSource* DomWrapperForXalan(xercesc::DOMDocument* document,
                                                         xalanc::XercesParserLiaison*& liaison,
                                                         xalanc::XercesDOMSupport*& support) {
  document->normalize();
  liaison = new xalanc::XercesParserLiaison(DefaultManager());
  support = new xalanc::XercesDOMSupport(*liaison);
  return new xalanc::XercesDOMWrapperParsedSource(document, *liaison, *support,
                                                  xalanc::XalanDOMString(DefaultManager()), DefaultManager());
}

bool ReleasePreCompiledXsltObjects() {
  CLock lock(CompiledXSLMutex);
  for (size_t i = 0; i != PreinitializedXalanObjectGCMap.Size(); ++i) {
    XalanTransformer* transformer = PreinitializedXalanObjectGCMap.returnitr(static_cast<int>(i))->second;
    delete transformer;
  }
  PreinitializedXalanObjectGCMap.Clear();
  PrecompiledXslsGCMap.Clear();
  PreinitializedParsedObjectGCMap.Clear();
  return true;
}
