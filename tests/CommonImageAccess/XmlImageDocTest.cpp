/*
 * Drives CXmlImageDoc::ReadFileMetadata through a subclass whose hook returns a preset text,
 * covering empty, well-formed and malformed input.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "CommonImageAccess/XmlImageDoc.h"
#include "UtilityProjects/XmlUtil/XmlUtil.h"

namespace {

class XmlUnit : public CXmlImageDoc {
public:
  explicit XmlUnit(std::wstring text) : CXmlImageDoc(L"", extensions_, false, true), text_(std::move(text)) {}
  std::wstring GetXmlMetadataString() override { return text_; }
  std::wstring text_;

private:
  // Static because the base constructor receives it before any non-static member of XmlUnit
  // exists.
  static std::vector<std::wstring> extensions_;
};
std::vector<std::wstring> XmlUnit::extensions_;

TEST(XmlImageDoc, EmptyTextIsNoMetadataAndRecordsNothing) {
  XmlUnit unit(L"");
  // A marker value: finding it unchanged after the refusal shows that no failure kind was
  // recorded.
  errno = ENODATA;
  EXPECT_FALSE(unit.ReadFileMetadata());
  EXPECT_EQ(errno, ENODATA);
  EXPECT_EQ(unit.XmlDoc(), nullptr);
}

TEST(XmlImageDoc, ParsesTheHooksText) {
  XmlUnit unit(L"<OME><OME:Image ID=\"0\"/></OME>");
  ASSERT_TRUE(unit.ReadFileMetadata());
  ASSERT_NE(unit.XmlDoc(), nullptr);
  EXPECT_EQ(XmlChToWide(unit.XmlDoc()->getDocumentElement()->getTagName()), L"OME");
  // A second read must replace the first document, not keep answering with OME.
  unit.text_ = L"<Other/>";
  ASSERT_TRUE(unit.ReadFileMetadata());
  EXPECT_EQ(XmlChToWide(unit.XmlDoc()->getDocumentElement()->getTagName()), L"Other");
}

TEST(XmlImageDoc, MalformedTextRaises) {
  XmlUnit unit(L"<OME><unclosed></OME>");
  EXPECT_ANY_THROW(unit.ReadFileMetadata());
}

}  // namespace
