#pragma once
// The XSLT extension function "GetAdditionalInformation": a stylesheet asks
// for a key of the caller's additional information and gets its text.
#include <map>
#include <string>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XPath/Function.hpp>

// The caller's additional information; only the map is read here.
struct tagImagePropertyBasicAdditionalInfo {
  std::map<std::wstring, std::wstring> additionalInfo;
};

// The namespace under which stylesheets call the function, e.g.
// xmlns:zyl="urn:zyl:additional-information" ... zyl:GetAdditionalInformation('key').
extern const wchar_t* const kAdditionalInfoNamespace;
extern const wchar_t* const kAdditionalInfoFunctionName;

class CXalanAdditionalInfo : public xalanc::Function {
public:
  CXalanAdditionalInfo() = default;
  explicit CXalanAdditionalInfo(tagImagePropertyBasicAdditionalInfo& info) : info_(&info) {}
  ~CXalanAdditionalInfo() override = default;

  using xalanc::Function::execute;
  // The value of the key given as the one argument, or an empty string.
  xalanc::XObjectPtr execute(xalanc::XPathExecutionContext& executionContext, xalanc::XalanNode* context,
                             const xalanc::XObjectPtr arg, const xercesc::Locator* locator) const override;

  CXalanAdditionalInfo* clone(xalanc::MemoryManager& manager) const override;

protected:
  const xalanc::XalanDOMString& getError(xalanc::XalanDOMString& result) const override;

private:
  tagImagePropertyBasicAdditionalInfo* info_ = nullptr;  // not owned
};
