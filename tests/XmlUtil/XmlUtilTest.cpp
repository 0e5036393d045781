/*
 * Drives the XML helpers from parsing through lookup to serialising, and checks how hostile or
 * broken documents are turned away. Text goes in as a wide string, the parser comes back through a
 * pointer, and the document is reached through that parser, so the parser has to outlive each
 * element in use. Xerces is initialised on first use and may be terminated and started again, but
 * only while no parser is alive. Lookups either answer with something empty or raise, and
 * malformed documents raise the SAX exception of Xerces.
 */
#include "UtilityProjects/XmlUtil/XmlUtil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CommonUtil/Logging.h"
#include "InternalErrorText.h"
#include "TestSupport.h"

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::XercesDOMParser;

namespace {

// Owns the parser even when parsing raises.
class Parsed {
public:
  explicit Parsed(const std::wstring& xml) { doc_ = XmlDocument(xml, &parser_); }
  // In Xerces the document belongs to its parser, so pointers obtained from Doc() or Root() must
  // not outlive this object.
  ~Parsed() { DestroyParser(parser_); }
  DOMDocument* Doc() const { return doc_; }
  DOMElement& Root() const { return *doc_->getDocumentElement(); }
private:
  XercesDOMParser* parser_ = nullptr;
  DOMDocument* doc_ = nullptr;
};

using testsupport::InternalErrorText;

std::vector<std::wstring> Names(const std::vector<DOMElement*>& elements) {
  std::vector<std::wstring> names;
  // An element without the attribute adds an empty name instead of raising, so a wrong match still
  // shows in the comparison.
  for (DOMElement* e : elements)
    names.push_back(AttributeIfExists(*e, L"n"));
  return names;
}

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this in KiB. It is a high-water mark that does not fall when memory is freed, so a
  // difference between two readings shows how far the peak rose.
  return usage.ru_maxrss;
}

}  // namespace

TEST(XmlUtilInit, OnceUntilTerminated) {
  Parsed a(L"<a/>");
  EXPECT_TRUE(g_XercesInitFlag);
  Parsed b(L"<b/>");
  InitXmlPlatformUtilsIfNeeded();
  EXPECT_TRUE(g_XercesInitFlag);
}

TEST(XmlUtilInit, TerminateUndoesTheOneInitialisation) {
  {
    // The inner block destroys both parsers before the platform is terminated, as Xerces objects
    // must not be used or freed after that.
    Parsed a(L"<a/>");
    Parsed b(L"<b/>");
  }
  TerminateXmlPlatformUtilsIfNeeded();
  EXPECT_FALSE(g_XercesInitFlag);
  // Xerces counts initialisations; had it been started twice, it would still run.
  EXPECT_EQ(xercesc::XMLPlatformUtils::fgTransService, nullptr);
  TerminateXmlPlatformUtilsIfNeeded();  // nothing left to do
  // Parsing after termination has to initialise the platform anew by itself.
  Parsed again(L"<r v=\"1\"/>");
  EXPECT_EQ(Attribute(again.Root(), L"v"), L"1");
}

TEST(XmlUtilInit, ConcurrentFirstUseFromManyThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start: each one writes its own element and the vector does not move.
  std::vector<std::wstring> values(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value, because the loop changes it while the threads run.
    threads.emplace_back([i, &values] {
      Parsed p(L"<r v=\"" + std::to_wstring(i) + L"\"/>");
      values[i] = Attribute(p.Root(), L"v");
    });
  }
  for (auto& t : threads)
    t.join();
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(values[i], std::to_wstring(i));
}

TEST(XmlUtilNavigation, ChildTagsMatchDirectChildrenIgnoringCase) {
  // Besides the three matches, the root holds near misses: text, a comment with the same word, a
  // prefixed name, a longer name and an Image one level deeper.
  Parsed p(L"<Root><Image n=\"1\"/>text<IMAGE n=\"2\"/><!-- Image --><OME:Image n=\"x\"/>"
           L"<Other><Image n=\"deep\"/></Other><image n=\"3\"/><Imagery n=\"y\"/></Root>");
  EXPECT_EQ(Names(ChildXmlTags(p.Root(), L"image")), (std::vector<std::wstring>{L"1", L"2", L"3"}));
  EXPECT_EQ(Names(ChildXmlTags(p.Root(), L"iMaGe")), (std::vector<std::wstring>{L"1", L"2", L"3"}));
  // The prefix is part of the compared name, so this finds the element that plain "image" skipped.
  EXPECT_EQ(Names(ChildXmlTags(p.Root(), L"ome:image")), (std::vector<std::wstring>{L"x"}));
  EXPECT_TRUE(ChildXmlTags(p.Root(), L"").empty());
  DOMElement* other = ChildXmlTag(p.Root(), L"other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(AttributeIfExists(*ChildXmlTag(*other, L"Image"), L"n"), L"deep");

  // The children are text, a comment and a processing instruction, none of them elements. The
  // root's own name is searched for, and the root does not count as its own child.
  Parsed leaf(L"<r>only text<!-- and a comment --><?pi x?></r>");
  EXPECT_TRUE(ChildXmlTags(leaf.Root(), L"r").empty());
  // The document node's one child is the root element.
  EXPECT_EQ(ChildXmlTags(*leaf.Doc(), L"R").size(), 1u);
}

TEST(XmlUtilNavigation, ChildTagNeedsExactlyOneMatch) {
  Parsed p(L"<r><a/><b/><b/></r>");
  EXPECT_NE(ChildXmlTag(p.Root(), L"A"), nullptr);
  // Two matches and no match fail with the same assertion.
  for (const wchar_t* tag : {L"b", L"c"}) {
    EXPECT_EQ(InternalErrorText([&] { ChildXmlTag(p.Root(), tag); }), "Assertion failed: file XmlUtil, line 434")
        << tag;
  }
}

TEST(XmlUtilNavigation, AttributesAreCaseSensitiveAndMustNotBeEmpty) {
  Parsed p(L"<r v=\"value\" empty=\"\" Mixed=\"m\"/>");
  EXPECT_EQ(Attribute(p.Root(), L"v"), L"value");
  EXPECT_EQ(Attribute(p.Root(), L"Mixed"), L"m");
  // V and mixed differ from existing names by case alone. AttributeIfExists answers an empty value
  // and a missing attribute alike, while Attribute raises for both.
  for (const wchar_t* name : {L"empty", L"missing", L"V", L"mixed", L""}) {
    EXPECT_EQ(AttributeIfExists(p.Root(), name), L"") << name;
    EXPECT_EQ(InternalErrorText([&] { Attribute(p.Root(), name); }), "Assertion failed: file XmlUtil, line 446")
        << name;
  }
}

// Text goes between the library's UTF-16 and wide text without any local code
// page, including characters outside the basic plane.
TEST(XmlUtilText, NonAsciiSurvivesExactly) {
  const std::wstring value = L"h\u00e9llo \u65e5\u672c \U0001F600 &<>\"";
  Parsed p(L"<r v=\"h\u00e9llo \u65e5\u672c \U0001F600 &amp;&lt;&gt;&quot;\"><\u00c9l/></r>");
  EXPECT_EQ(Attribute(p.Root(), L"v"), value);
  EXPECT_EQ(ChildXmlTags(p.Root(), L"\u00c9l").size(), 1u);
  EXPECT_EQ(XmlChToWide(WideToXmlCh(value).c_str()), value);
  // The library's text is UTF-16, so this one wide element must become a surrogate pair.
  EXPECT_EQ(WideToXmlCh(L"\U0001F600"), u"\U0001F600");
  EXPECT_EQ(XmlChToWide(nullptr), L"");
}

// The parser reads the UTF-8 bytes this module made from the wide text, so a
// declared encoding of the original file does not apply to them.
TEST(XmlUtilText, DeclaredEncodingDoesNotReinterpretTheText) {
  for (const wchar_t* decl : {L"ISO-8859-1", L"UTF-8", L"UTF-16"}) {
    Parsed p(std::wstring(L"<?xml version=\"1.0\" encoding=\"") + decl + L"\"?><r v=\"\u00e9\u20ac\"/>");
    // Read as ISO-8859-1, the five UTF-8 bytes of these two characters would come back as five
    // characters.
    EXPECT_EQ(Attribute(p.Root(), L"v"), L"\u00e9\u20ac") << decl;
  }
}

TEST(XmlUtilSerialize, StartsAtTheDeclarationWithoutBomAndIndents) {
  Parsed p(L"<Root a=\"\u00e9\"><Child><Leaf n=\"1\"/></Child></Root>");
  const std::wstring text = XmlDocToString(p.Doc());
  ASSERT_FALSE(text.empty());
  // Searching backwards from position 0 can only match at the very start, so a byte order mark
  // before the declaration would fail here.
  EXPECT_EQ(text.rfind(L"<?xml", 0), 0u) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(L"encoding=\"UTF-8\""), std::wstring::npos);
  EXPECT_NE(text.find(L"\n  <Child>"), std::wstring::npos);
  EXPECT_NE(text.find(L"\n    <Leaf n=\"1\"/>"), std::wstring::npos);

  // Parsing the output again shows that the accented letter survived the whole round trip.
  Parsed again(text);
  EXPECT_EQ(Attribute(again.Root(), L"a"), L"\u00e9");
  EXPECT_EQ(XmlDocToString(nullptr), L"");
}

// Parsing is iterative, serialising recursive: deep nesting parses, and is
// refused by the serializer instead of overflowing the stack.
TEST(XmlUtilSerialize, DeepNestingIsRefusedNotCrashing) {
  // One depth on each side of the serializer's limit; the exact limit is not fixed by this test.
  for (int levels : {900, 200000}) {
    std::wstring xml;
    for (int i = 0; i < levels; ++i)
      xml += L"<a>";
    for (int i = 0; i < levels; ++i)
      xml += L"</a>";
    Parsed p(xml);
    const std::wstring text = XmlDocToString(p.Doc());
    // Checks both directions at once: 900 levels must give text and 200000 must give none.
    EXPECT_EQ(text.empty(), levels > 1000) << levels;
  }
}

TEST(XmlUtilParse, MalformedTextRaisesAndLeavesTheParserWithTheCaller) {
  for (const wchar_t* xml :
       {L"<r><a></r>", L"", L"<r/><x/>", L"<r>&undeclared;</r>", L"<r a='1' a='2'/>", L"no markup"}) {
    // The parser is handed over even though the call raises, so the caller has to destroy it on
    // this path too.
    XercesDOMParser* parser = nullptr;
    EXPECT_THROW(XmlDocument(xml, &parser), xercesc::SAXParseException) << std::wstring(xml).size();
    EXPECT_NE(parser, nullptr);
    DestroyParser(parser);
  }
  DestroyParser(nullptr);
}

TEST(XmlUtilParse, InternalEntitiesWithinBoundsStillExpand) {
  std::wstring refs;
  // Each round adds two references that yield one character each, so 5000 rounds give the 10000
  // characters expected below. The declared entity is used only three times.
  for (int i = 0; i < 5000; ++i)
    refs += L"&amp;&#65;";  // predefined and character references are not limited
  Parsed p(L"<!DOCTYPE r [<!ENTITY a \"AB\">]><r v=\"&a;&a;\" w=\"" + refs + L"\">x&a;y</r>");
  EXPECT_EQ(Attribute(p.Root(), L"v"), L"ABAB");
  EXPECT_EQ(Attribute(p.Root(), L"w").size(), 10000u);
  EXPECT_EQ(XmlChToWide(p.Root().getTextContent()), L"xABy");
}

// Metadata from an image file must not read local files or fetch anything.
class XmlUtilExternal : public ::testing::Test {
protected:
  void SetUp() override {
    secret_ = dir_.File("secret.txt");
    testsupport::WriteFile(secret_, "SECRET-CONTENT");
    // The DTD offers two ways to be caught: e points to the secret file, while f carries the text
    // itself. Loading the DTD alone would thus show through f, even if the file behind e stayed
    // unread.
    testsupport::WriteFile(dir_.File("evil.dtd"), "<!ENTITY e SYSTEM \"file://" + secret_ +
                                                      "\">"
                                                      "<!ENTITY f \"SECRET-CONTENT\">");
  }
  // The text must parse to nothing that holds the file's content.
  void ExpectNotExpanded(const std::string& xml) {
    XercesDOMParser* parser = nullptr;
    // Refusing the document and parsing it without the content are both accepted; only the
    // appearance of the text is a failure.
    try {
      // Widening byte by byte is enough because the markup is ASCII.
      DOMDocument* doc = XmlDocument(std::wstring(xml.begin(), xml.end()), &parser);
      if (doc && doc->getDocumentElement()) {
        EXPECT_EQ(XmlDocToString(doc).find(L"SECRET"), std::wstring::npos) << xml;
      }
    } catch (const xercesc::SAXParseException&) {
    }
    // Holds after a normal return as well as after an exception, so both paths free the parser
    // here.
    ASSERT_NE(parser, nullptr);
    DestroyParser(parser);
  }
  testsupport::TempDir dir_;
  // The path of the file, not its content.
  std::string secret_;
};

TEST_F(XmlUtilExternal, EntitiesAndDtdsAreNotResolved) {
  const std::string dtd = dir_.File("evil.dtd");
  // The variants differ in how the file is reached: a file URL, a bare path, a public identifier,
  // a parameter entity, an external subset, and last a reference inside an attribute value.
  ExpectNotExpanded("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret_ + "\">]><r>a&x;b</r>");
  ExpectNotExpanded("<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret_ + "\">]><r>a&x;b</r>");
  ExpectNotExpanded("<!DOCTYPE r [<!ENTITY x PUBLIC \"-//x//y\" \"file://" + secret_ + "\">]><r>&x;</r>");
  ExpectNotExpanded("<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r>&e;&f;</r>");
  ExpectNotExpanded("<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>&e;&f;</r>");
  ExpectNotExpanded("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret_ + "\">]><r v=\"&x;\"/>");
}

TEST_F(XmlUtilExternal, UnloadedExternalDtdIsHarmless) {
  const std::string xml = "<!DOCTYPE r SYSTEM \"file://" + dir_.File("evil.dtd") + "\"><r v=\"1\"/>";
  // No entity is referenced, so skipping the DTD leaves a complete document and parsing must not
  // raise.
  Parsed p(std::wstring(xml.begin(), xml.end()));
  EXPECT_EQ(Attribute(p.Root(), L"v"), L"1");
}

// Entity bombs fail like malformed text: quickly and without a large heap.
TEST(XmlUtilParse, EntityBombsFailFastInLittleMemory) {
  std::wstring laughs = L"<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  // Each level refers ten times to the one before, so lol9 stands for 10^9 copies of three
  // characters, about 3 billion, from a document of very modest size.
  for (int i = 1; i <= 9; ++i) {
    laughs += L"<!ENTITY lol" + std::to_wstring(i) + L" \"";
    for (int k = 0; k < 10; ++k)
      laughs += L"&lol" + std::to_wstring(i - 1) + L";";
    laughs += L"\">";
  }
  // Built before the next line closes laughs with its own body, as both variants share the same
  // declarations.
  std::wstring inAttributeText = laughs + L"]><lolz v=\"&lol9;\"/>";
  laughs += L"]><lolz>&lol9;</lolz>";
  // Few expansions of one long value: quadratic growth instead of exponential.
  std::wstring quadratic = L"<!DOCTYPE r [<!ENTITY a \"" + std::wstring(100000, L'x') + L"\">]><r>";
  // 20000 references to 100000 characters would expand to 2 billion, though the document itself
  // holds only some 160000.
  for (int i = 0; i < 20000; ++i)
    quadratic += L"&a;";
  quadratic += L"</r>";

  // Taken after the inputs are built, so their own memory is already part of the baseline.
  const long rssBefore = PeakRssKiB();
  for (const std::wstring* xml : {&laughs, &inAttributeText, &quadratic}) {
    const auto start = std::chrono::steady_clock::now();
    XercesDOMParser* parser = nullptr;
    EXPECT_THROW(XmlDocument(*xml, &parser), xercesc::SAXParseException);
    DestroyParser(parser);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // The peak may grow by less than 100 MiB across the three documents together, far below the size
  // of any full expansion.
  EXPECT_LT(PeakRssKiB() - rssBefore, 100 * 1024);
}
