/*
 * Exercises the cache of compiled stylesheets and the transform functions that run them.
 * Stylesheet() builds a text, Compile() puts it in the cache under a key, and Transform() runs the
 * result with one known answer, so that a test can compare a single line of fields split by bars.
 * The cache outlives each test, so every test compiles under keys of its own; a key used by two
 * tests would hand the second one the first one's stylesheet.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CommonUtil/Logging.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "UtilityProjects/XmlUtil/XmlUtil.h"
#include "UtilityProjects/XmlUtil/XsltUtil.h"
#include "tests/support/InternalErrorText.h"
#include "tests/support/TestSupport.h"

namespace {
using xalanc::XalanCompiledStylesheet;

// A text stylesheet printing a fixed label, the root's name attribute and
// the extension function's answer for the keys "present" and "absent".
std::string Stylesheet(const std::string& label) {
  // The label goes into the XML as it is, so it must not hold markup characters. The last field
  // asks for the root's key attribute; without that attribute string() gives an empty string,
  // which is then the key looked up. With "A", the name s1 and "present" mapped to "value", the
  // output is A|s1|value||.
  return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
         " xmlns:zyl='urn:zyl:additional-information'>"
         "<xsl:output method='text' encoding='UTF-8'/>"
         "<xsl:template match='/'>" +
         label +
         "|<xsl:value-of select='/slide/@name'/>"
         "|<xsl:value-of select=\"zyl:GetAdditionalInformation('present')\"/>"
         "|<xsl:value-of select=\"zyl:GetAdditionalInformation('absent')\"/>"
         "|<xsl:value-of select=\"zyl:GetAdditionalInformation(string(/slide/@key))\"/>"
         "</xsl:template></xsl:stylesheet>";
}

// EXPECT is used because ASSERT cannot return from a function that gives a value. After a failure
// the caller goes on with a null stylesheet, which the transform answers with empty text.
const XalanCompiledStylesheet* Compile(const std::wstring& key, const std::string& text) {
  const XalanCompiledStylesheet* compiled = nullptr;
  EXPECT_TRUE(GetCompiledXSLT(key, text.c_str(), compiled));
  EXPECT_NE(nullptr, compiled);
  return compiled;
}

// The map holds nothing but "present", so the third field reads "value" and the last two stay
// empty, unless the given XML has a key attribute that names "present".
std::wstring Transform(const XalanCompiledStylesheet* compiled, const std::wstring& xml = L"<slide name='s1'/>") {
  tagImagePropertyBasicAdditionalInfo info;
  info.additionalInfo[L"present"] = L"value";
  return GetTransformedXSLT(xml, compiled, info);
}

}  // namespace

TEST(XsltCompileTest, OneKeyCompilesOnce) {
  const XalanCompiledStylesheet* first = Compile(L"once", Stylesheet("A"));
  // The cached stylesheet comes back, whatever text is given with the key.
  EXPECT_EQ(first, Compile(L"once", Stylesheet("B")));
  // Equal pointers alone do not tell which text was compiled; the label A in the output shows that
  // it was the first.
  EXPECT_EQ(L"A|s1|value||", Transform(first));
  // The same text B under a second key gets an object of its own, so the key alone decides what is
  // shared.
  const XalanCompiledStylesheet* other = Compile(L"once-other", Stylesheet("B"));
  EXPECT_NE(first, other);
  EXPECT_EQ(L"B|s1|value||", Transform(other));
}

TEST(XsltCompileTest, FailedCompileCachesNothingAndNullsTheOutPointer) {
  // The three texts fail in different ways: no XML at all, well-formed XML with an unknown XSLT
  // element, and no text.
  for (const char* bad : {"not a stylesheet",
                          "<xsl:stylesheet version='1.0' "
                          "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:bogus/></xsl:stylesheet>",
                          ""}) {
    // The pointer starts as a non-null address that is never dereferenced. Starting from null, the
    // check below would pass even if the failing call left the pointer untouched.
    const XalanCompiledStylesheet* compiled = reinterpret_cast<const XalanCompiledStylesheet*>(&bad);
    EXPECT_FALSE(CreateCompiledXsl(L"bad", bad, compiled)) << bad;
    EXPECT_EQ(nullptr, compiled);
  }
  // Had one of the failures left an entry under "bad", this lookup would return it instead of
  // compiling C.
  EXPECT_EQ(L"C|s1|value||", Transform(Compile(L"bad", Stylesheet("C"))));
}

TEST(XsltCompileTest, EmptyKeyOrNullTextIsAnInternalError) {
  // Both calls must end in the same check, the first for its empty key and the second, through the
  // cache lookup, for its null text. The second key must stay one that no test compiles, since a
  // cached key is answered whatever text comes with it.
  const std::string expected = "Assertion failed: file XmlUtil, line 131";
  EXPECT_EQ(expected, testsupport::InternalErrorText([] {
              const XalanCompiledStylesheet* compiled = nullptr;
              CreateCompiledXsl(L"", Stylesheet("A").c_str(), compiled);
            }));
  EXPECT_EQ(expected, testsupport::InternalErrorText([] {
              const XalanCompiledStylesheet* compiled = nullptr;
              GetCompiledXSLT(L"null-text", nullptr, compiled);
            }));
}

TEST(XsltTransformTest, ExtensionFunctionAnswersFromTheCallersMap) {
  const XalanCompiledStylesheet* compiled = Compile(L"extension", Stylesheet("E"));
  tagImagePropertyBasicAdditionalInfo info;
  // Longer than any fixed work buffer, with text beyond ASCII and the BMP.
  const std::wstring longValue = std::wstring(3000, L'\u00e9') + L"\U0001F52C";
  info.additionalInfo[L"present"] = longValue;
  // This key reaches the extension function through the XML attribute, so it matches only if
  // parsing and the XPath call both keep the accent and the character beyond the BMP.
  info.additionalInfo[L"cl\u00e9\U0001F52C"] = L"found";
  // An empty key is looked up like another key: the source without a key attribute prints this
  // value in its last field.
  info.additionalInfo[L""] = L"empty key";
  EXPECT_EQ(L"E|s1|" + longValue + L"||found",
            GetTransformedXSLT(L"<slide name='s1' key='cl\u00e9\U0001F52C'/>", compiled, info));
  EXPECT_EQ(L"E|s1|" + longValue + L"||empty key", GetTransformedXSLT(L"<slide name='s1'/>", compiled, info));
  // The same compiled stylesheet now runs with an empty map. Answers kept from the calls above
  // would show up here in place of the empty fields.
  tagImagePropertyBasicAdditionalInfo none;
  EXPECT_EQ(L"E|s1|||", GetTransformedXSLT(L"<slide name='s1'/>", compiled, none));
}

TEST(XsltTransformTest, MissingInputsAndFailuresGiveEmptyText) {
  const XalanCompiledStylesheet* compiled = Compile(L"inputs", Stylesheet("I"));
  tagImagePropertyBasicAdditionalInfo info;
  EXPECT_EQ(L"", GetTransformedXSLT(L"<slide/>", nullptr, info));
  EXPECT_EQ(L"", GetTransformedXSLT(std::wstring(), compiled, info));
  // The cast picks the overload that takes a parsed source.
  EXPECT_EQ(L"", GetTransformedXSLT(static_cast<const xalanc::XalanParsedSource*>(nullptr), compiled, info));
  // The root element is never closed, so parsing fails; the call gives empty text instead of
  // raising.
  EXPECT_EQ(L"", GetTransformedXSLT(L"<slide name='s1'>", compiled, info));
  // The stylesheet still works after the failed calls, and the empty map leaves the last three
  // fields empty.
  EXPECT_EQ(L"I|s1|||", GetTransformedXSLT(L"<slide name='s1'/>", compiled, info));
}

TEST(XsltTransformTest, SourceTextReadsNoExternalEntities) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("secret.txt"), "SECRET");
  testsupport::WriteFile(dir.File("side.xml"), "<side>shared</side>");
  // The path of side.xml is part of the text, so the directory has to exist first. The document()
  // call shows the other side of the rule: a file named by the stylesheet is still read.
  const std::string stylesheet = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                 "<xsl:output method='text'/><xsl:template match='/'>[<xsl:value-of select='/slide'/>]"
                                 "[<xsl:value-of select=\"document('file://" +
                                 dir.File("side.xml") +
                                 "')/side\"/>]"
                                 "</xsl:template></xsl:stylesheet>";
  const XalanCompiledStylesheet* compiled = Compile(L"entities", stylesheet);
  tagImagePropertyBasicAdditionalInfo info;
  const std::wstring secret = L"file://" + Utf8ToUtf16(dir.File("secret.txt"));
  // The internal entity i expands to "inline", while e, which names a file, adds nothing between
  // the brackets.
  EXPECT_EQ(L"[inline][shared]", GetTransformedXSLT(L"<!DOCTYPE slide [<!ENTITY e SYSTEM '" + secret +
                                                        L"'><!ENTITY i 'inline'>]>"
                                                        L"<slide>&i;&e;</slide>",
                                                    compiled, info));
}

TEST(XsltTransformTest, TextAndParsedDomTransformAlike) {
  const XalanCompiledStylesheet* compiled = Compile(L"dom", Stylesheet("D"));
  // The declaration, the comment and the child element add nothing to the output, because the
  // template prints attributes alone. The name mixes characters of different encoded lengths.
  const std::wstring xml = L"<?xml version='1.0'?>\n<slide name='H\u00e4matoxylin \u6838 \U0001F52C' key='k'>"
                           L"<!-- note --><t>x</t></slide>";
  tagImagePropertyBasicAdditionalInfo info;
  info.additionalInfo[L"k"] = L"\u00df";
  const std::wstring fromText = GetTransformedXSLT(xml, compiled, info);
  EXPECT_EQ(L"D|H\u00e4matoxylin \u6838 \U0001F52C|||\u00df", fromText);

  xercesc::XercesDOMParser* parser = nullptr;
  xercesc::DOMDocument* document = XmlDocument(xml, &parser);
  xalanc::XercesParserLiaison* liaison = nullptr;
  xalanc::XercesDOMSupport* support = nullptr;
  xalanc::XercesDOMWrapperParsedSource* source = DomWrapperForXalan(document, liaison, support);
  ASSERT_NE(nullptr, source);
  ASSERT_NE(nullptr, liaison);
  ASSERT_NE(nullptr, support);
  EXPECT_EQ(fromText, GetTransformedXSLT(source, compiled, info));
  // The wrapper refers to the support and the liaison, so it goes before them. The parser goes
  // last, because a Xerces parser owns the document that the wrapper was built on.
  delete source;
  delete support;
  delete liaison;
  DestroyParser(parser);
}

TEST(XsltTransformTest, ThreadsShareOneCompiledStylesheet) {
  std::vector<std::thread> threads;
  // Both vectors get their full size before a thread starts and are not resized later, so each
  // thread can write its own slot without a lock.
  std::vector<const XalanCompiledStylesheet*> compiled(6, nullptr);
  std::vector<std::wstring> results(6);
  for (size_t i = 0; i < compiled.size(); ++i) {
    // The index is captured by value because the loop changes it while threads run. The vectors
    // are captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, i] {
      const std::string text = Stylesheet("T");
      GetCompiledXSLT(L"threads", text.c_str(), compiled[i]);
      results[i] = Transform(compiled[i]);
    });
  }
  for (std::thread& t : threads)
    t.join();
  // The slots are read after the joins, which make the threads' writes visible here.
  for (size_t i = 0; i < compiled.size(); ++i) {
    EXPECT_EQ(compiled[0], compiled[i]);
    EXPECT_EQ(L"T|s1|value||", results[i]);
  }
}

TEST(XsltReleaseTest, ReleasedKeysCompileAnew) {
  EXPECT_EQ(L"R|s1|value||", Transform(Compile(L"release", Stylesheet("R"))));
  EXPECT_TRUE(ReleasePreCompiledXsltObjects());
  // The key is the same but the text is new: without the release in between, the cache would
  // answer with R.
  EXPECT_EQ(L"S|s1|value||", Transform(Compile(L"release", Stylesheet("S"))));
  // This drops S again; otherwise a repeated run in the same process would find it under "release"
  // and fail the first check.
  EXPECT_TRUE(ReleasePreCompiledXsltObjects());
}
