// The document's own properties: its format version and the description,
// author, time and creating software and device stored in the document
// property set (root -> 2000 -> 2004 -> 2109). Texts point into the tag tree.
#include <string>

#include "CommonUtil/NumberText.h"
#include "CommonUtil/TextHelpers.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"

namespace {
const char kSource[] = "ZylImgDoc_Properties";
const wchar_t kEmptyText[] = L"";

// A stored text handed out as it lies in the tree, once its terminator is
// known to lie inside its array.
const wchar_t* TextOf(const CArrayStartAndSize<wchar_t>* leaf) {
  if (leaf == nullptr)
    return kEmptyText;
  CheckLen(*leaf);
  return leaf->start;
}
}  // namespace

// Every document has an image collection; below it the property set is
// optional.
CZylMetaDataForImgDocPropSet* CZylImgDoc::DocPropSet() {
  ZYL_ASSERT(MetaData() != nullptr, kSource, 40);
  CZylMetaDataForImgColl* collection = MetaData()->ImgColl();
  ZYL_ASSERT(collection != nullptr, kSource, 42);
  CZylMetaDataForImgCollProps* properties = collection->ImgCollProps();
  return properties != nullptr ? properties->ImgDocPropSet() : nullptr;
}

std::wstring CZylImgDoc::FileFormatVersion() {
  ZYL_ASSERT(MetaData() != nullptr, kSource, 50);
  CZylMetaDataForImgColl* collection = MetaData()->ImgColl();
  ZYL_ASSERT(collection != nullptr, kSource, 52);
  const CArrayStartAndSize<unsigned int>* version = collection->ZYLVersionNumber();
  ZYL_ASSERT(version != nullptr, kSource, 54);
  ZYL_ASSERT(version->size == 2, kSource, 55);
  ZYL_ASSERT(version->start != nullptr, kSource, 56);
  return ToWide(ToString(version->start[0]) + " build " + ToString(version->start[1]));
}

const wchar_t* CZylImgDoc::Description() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  return set != nullptr ? TextOf(set->docNote()) : kEmptyText;
}

std::wstring CZylImgDoc::CreationTime() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  const int64_t* time = set != nullptr ? set->docTime() : nullptr;
  return time != nullptr ? ToWide(ToUtcW3CTimeString(*time)) : std::wstring();
}

const wchar_t* CZylImgDoc::Author() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  return set != nullptr ? TextOf(set->docAuthor()) : kEmptyText;
}

const wchar_t* CZylImgDoc::CreatorSoftwareName() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  return set != nullptr ? TextOf(set->docCreatorName()) : kEmptyText;
}

// "major.minor.sub". A strict reader gives no version rather than a guessed
// part; a lenient one counts a missing part as 0.
std::wstring CZylImgDoc::CreatorSoftwareVersion() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  if (set == nullptr)
    return std::wstring();
  const int32_t* parts[] = {set->docCreatorMajorVersion(), set->docCreatorMinorVersion(), set->docCreatorSubVersion()};
  std::string text;
  for (const int32_t* part : parts) {
    if (part == nullptr && StrictMode())
      return std::wstring();
    if (!text.empty())
      text += ".";
    text += part != nullptr ? ToString(*part) : "0";
  }
  return ToWide(text);
}

std::wstring CZylImgDoc::CreatorSoftwareBuildNumber() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  const int32_t* build = set != nullptr ? set->docCreatorBuildNumber() : nullptr;
  return build != nullptr ? ToWide(ToString(*build)) : std::wstring();
}

const wchar_t* CZylImgDoc::CreatorHardwareName() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  return set != nullptr ? TextOf(set->docProductName()) : kEmptyText;
}

// The device's version means nothing without its name.
const wchar_t* CZylImgDoc::CreatorHardwareVersion() {
  CZylMetaDataForImgDocPropSet* set = DocPropSet();
  if (set == nullptr || set->docProductName() == nullptr)
    return kEmptyText;
  return TextOf(set->docProductVersion());
}

// Zyl documents carry none of these.
const wchar_t* CZylImgDoc::Name() {
  LOG_A(L"TO_DO");
  ZYL_ABORT();
}

const wchar_t* CZylImgDoc::AuthorCompany() {
  LOG_A(L"TO__DO");
  ZYL_ABORT();
}

const wchar_t* CZylImgDoc::UserDefinedProperties() {
  LOG_A(L"TO_DO");
  ZYL_ABORT();
}

bool CZylImgDoc::SlideProperties_init(std::map<std::wstring, const wchar_t*>& properties) {
  ZYL_ASSERT(properties.empty(), kSource, 140);
  LOG_A(L"TO_DO");
  ZYL_ABORT();
}
