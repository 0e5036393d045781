#include "XmlUtil.h"

#include <cwctype>
#include <memory>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Text.h"

using namespace xercesc;

namespace {

// Metadata never needs more than a handful of entities; a document that
// expands more, or declares one longer than this, is a bomb. Together they
// bound what expansion can add to 1000 x 4096 characters.
constexpr XMLSize_t kMaxEntityExpansions = 1000;
constexpr XMLSize_t kMaxEntityValueLength = 4096;
// The serializer recurses once per level of nesting, and parsing does not, so
// a document nested deeper than any metadata is refused before writing it.
constexpr size_t kMaxSerializedDepth = 1000;

// What the parser points at must outlive it, so these sit in a base class
// that is built before the parser and destroyed after it.
struct ParserGuards {
  SecurityManager security;
  // Raises the library's parse exception on a fatal error; without a handler
  // the parser would stop silently and hand back a truncated document.
  HandlerBase errors;
};

class CGuardedDOMParser : private ParserGuards, public XercesDOMParser {
public:
  CGuardedDOMParser() {
    setValidationScheme(XercesDOMParser::Val_Never);
    setDoNamespaces(false);
    setDoSchema(false);
    setLoadExternalDTD(false);
    // Text from an image file must not make the parser read local files or
    // the network: an external entity is a fatal error instead.
    setDisableDefaultEntityResolution(true);
    security.setEntityExpansionLimit(kMaxEntityExpansions);
    setSecurityManager(&security);
    setErrorHandler(&errors);
  }

  void entityDecl(const DTDEntityDecl& decl, const bool isPEDecl, const bool isIgnored) override {
    if (decl.getValueLen() > kMaxEntityValueLength) {
      throw SAXParseException(u"entity value too long", u"", u"xml (in memory)", 0, 0);
    }
    XercesDOMParser::entityDecl(decl, isPEDecl, isIgnored);
  }
};

struct ReleaseDom {
  template <class T>
  void operator()(T* p) const {
    p->release();
  }
};

bool NestedDeeperThan(DOMNode* root, size_t limit) {
  size_t depth = 0;
  DOMNode* node = root;
  for (;;) {
    if (DOMNode* child = node->getFirstChild()) {
      if (++depth > limit)
        return true;
      node = child;
      continue;
    }
    while (node != root && !node->getNextSibling()) {
      node = node->getParentNode();
      --depth;
    }
    if (node == root)
      return false;
    node = node->getNextSibling();
  }
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

}  // namespace

void InitXmlPlatformUtilsIfNeeded() {
  CLock lock(g_XalanInitMutex);
  if (g_XercesInitFlag)
    return;
  g_XercesInitFlag = true;
  try {
    XMLPlatformUtils::Initialize();
  } catch (...) {
    g_XercesInitFlag = false;
    throw;
  }
}

void TerminateXmlPlatformUtilsIfNeeded() {
  CLock lock(g_XalanInitMutex);
  if (!g_XercesInitFlag)
    return;
  g_XercesInitFlag = false;
  XMLPlatformUtils::Terminate();
}

std::wstring XmlChToWide(const XMLCh* text) {
  if (!text || !*text)
    return std::wstring();
  try {
    TranscodeToStr utf8(text, "UTF-8");
    return Utf8ToUtf16(std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length()));
  } catch (const XMLException&) {
    return std::wstring();
  }
}

std::u16string WideToXmlCh(const std::wstring& text) {
  if (text.empty())
    return std::u16string();
  const std::string utf8 = Utf16ToUtf8(text);
  if (utf8.empty())
    return std::u16string();
  try {
    TranscodeFromStr xml(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "UTF-8");
    return std::u16string(xml.str(), xml.length());
  } catch (const XMLException&) {
    return std::u16string();
  }
}

DOMDocument* XmlDocument(std::wstring xml, XercesDOMParser** parser) {
  InitXmlPlatformUtilsIfNeeded();
  *parser = new CGuardedDOMParser();
  const std::string utf8 = Utf16ToUtf8(xml);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(utf8.data()), utf8.size(), "xml (in memory)", false);
  // The bytes are UTF-8 whatever the text's XML declaration says.
  source.setEncoding(u"UTF-8");
  (*parser)->parse(source);
  return (*parser)->getDocument();
}

void DestroyParser(XercesDOMParser* parser) { delete parser; }

std::wstring XmlDocToString(DOMDocument* doc) {
  InitXmlPlatformUtilsIfNeeded();
  if (!doc)
    return std::wstring();
  if (NestedDeeperThan(doc, kMaxSerializedDepth)) {
    LOG_A(L"Not serialising an XML document nested deeper than %d levels", static_cast<int>(kMaxSerializedDepth));
    return std::wstring();
  }
  auto* impl = static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(u"LS"));
  if (!impl)
    return std::wstring();
  std::unique_ptr<DOMLSSerializer, ReleaseDom> serializer(impl->createLSSerializer(XMLPlatformUtils::fgMemoryManager));
  std::unique_ptr<DOMLSOutput, ReleaseDom> output(impl->createLSOutput(XMLPlatformUtils::fgMemoryManager));
  output->setEncoding(u"UTF-8");

  DOMConfiguration* config = serializer->getDomConfig();
  const std::pair<const XMLCh*, bool> settings[] = {
      {XMLUni::fgDOMWRTDiscardDefaultContent, false},
      {XMLUni::fgDOMWRTFormatPrettyPrint, true},
      {XMLUni::fgDOMWRTBOM, true},
  };
  for (const auto& s : settings) {
    if (config->canSetParameter(s.first, s.second))
      config->setParameter(s.first, s.second);
  }

  MemBufFormatTarget target(1023);
  output->setByteStream(&target);
  serializer->write(doc, output.get());

  // The bytes are UTF-8 already; only the byte-order mark before the XML
  // declaration is dropped.
  const std::string bytes(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  const size_t start = bytes.find('<');
  if (start == std::string::npos)
    return std::wstring();
  return Utf8ToUtf16(bytes.substr(start));
}

std::vector<DOMElement*> ChildXmlTags(DOMNode& node, std::wstring tagName) {
  const std::wstring wanted = Lower(std::move(tagName));
  if (wanted.empty())
    return {};
  const XMLSize_t length = node.getChildNodes()->getLength();
  ZYL_ASSERT(length != 4294967295u, "XmlUtil", 403);

  std::vector<DOMElement*> result;
  // Walking siblings visits the same children as indexing the list, without
  // the list's walk from the first child on every index.
  DOMNode* child = node.getFirstChild();
  for (XMLSize_t i = 0; i < length; ++i, child = child->getNextSibling()) {
    if (!child) {
      pw_flf(false, "XmlUtil", "ChildXmlTags", L"ERROR: How can this be\?\?\?!!! Anyways, skipping...", 410);
      break;
    }
    if (child->getNodeType() != DOMNode::ELEMENT_NODE)
      continue;
    auto* element = static_cast<DOMElement*>(child);
    if (Lower(XmlChToWide(element->getTagName())) == wanted)
      result.push_back(element);
  }
  return result;
}

DOMElement* ChildXmlTag(DOMNode& node, std::wstring tagName) {
  const std::vector<DOMElement*> found = ChildXmlTags(node, std::move(tagName));
  ZYL_ASSERT(found.size() == 1, "XmlUtil", 434);
  return found.front();
}

std::wstring AttributeIfExists(DOMElement& element, std::wstring name) {
  const std::u16string xmlName = WideToXmlCh(name);
  if (xmlName.empty())
    return std::wstring();
  return XmlChToWide(element.getAttribute(xmlName.c_str()));
}

std::wstring Attribute(DOMElement& element, std::wstring name) {
  std::wstring value = AttributeIfExists(element, std::move(name));
  ZYL_ASSERT(!value.empty(), "XmlUtil", 446);
  return value;
}
