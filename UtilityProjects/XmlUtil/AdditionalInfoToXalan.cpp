/*
 * Looks up a stylesheet's key in the additional information map and returns the text found. Each
 * object holds only a pointer to the caller's structure, so that structure must outlive every
 * transformation that uses the function.
 */
#include "AdditionalInfoToXalan.h"

#include <xalanc/XPath/XObjectFactory.hpp>
#include <xalanc/XPath/XPathExecutionContext.hpp>

#include "XmlUtil.h"

const wchar_t* const kAdditionalInfoNamespace = L"urn:zyl:additional-information";
const wchar_t* const kAdditionalInfoFunctionName = L"GetAdditionalInformation";

xalanc::XObjectPtr CXalanAdditionalInfo::execute(xalanc::XPathExecutionContext& executionContext,
                                                 xalanc::XalanNode* /*context*/, const xalanc::XObjectPtr arg,
                                                 const xercesc::Locator* /*locator*/) const {
  xalanc::XObjectFactory& factory = executionContext.getXObjectFactory();
  std::u16string value;
  // A default-constructed object has no map and answers like an unknown key, with an empty string.
  if (info_ != nullptr) {
    const auto found = info_->additionalInfo.find(XmlChToWide(arg->str(executionContext).c_str()));
    // Sized from the value itself: no text is too long for it.
    if (found != info_->additionalInfo.end())
      value = WideToXmlCh(found->second);
  }
  return factory.createString(value.c_str(), static_cast<xalanc::XalanSize_t>(value.size()));
}

CXalanAdditionalInfo* CXalanAdditionalInfo::clone(xalanc::MemoryManager& manager) const {
  // The copy is built in the manager's memory and shares info_, not a copy of the map.
  return xalanc::XalanCopyConstruct(manager, *this);
}

const xalanc::XalanDOMString& CXalanAdditionalInfo::getError(xalanc::XalanDOMString& result) const { return result; }
