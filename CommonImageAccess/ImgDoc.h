#pragma once
// The opened document: file unit 0 and a property-set provider. It owns the
// per-document lock, the further file units, the images and the lazily
// filled document maps, and declares every document-level value a format
// supplies.
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "CommonUtil/ArrayStartAndSize.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/ThreadSafe.h"
#include "ImgDocFileUnit.h"
#include "NoxPropsetProvider.h"

class CMultiDimImage;

class CImgDoc : public CImgDocFileUnit, public CNoxPropsetProvider {
public:
  // File unit 0 (no document); does not call ContinueCtor().
  CImgDoc(std::wstring path, std::vector<std::wstring>& acceptedExtensions, bool readerFlag, bool strictMode);
  // Deletes the images, then the further file units (whose records the
  // images' levels and tiles point into).
  ~CImgDoc() override;

  virtual unsigned int Format() = 0;
  virtual std::wstring FileFormatVersion() = 0;
  virtual bool MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) = 0;
  virtual bool NoxCustomProperty(const wchar_t* key, CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params,
                                 CArrayStartAndSize<unsigned char>& out) = 0;
  // The document property sets.
  bool NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) override;
  virtual bool NoxCustomProperties_init(std::map<std::wstring, const wchar_t*>& keys) = 0;
  virtual bool Thumbnail(CArrayStartAndSize<unsigned char>& out) = 0;
  virtual const wchar_t* Name() = 0;
  virtual const wchar_t* Description() = 0;
  virtual std::wstring CreationTime() = 0;
  virtual const wchar_t* Author() = 0;
  virtual const wchar_t* AuthorCompany() = 0;
  virtual const wchar_t* CreatorSoftwareName() = 0;
  virtual std::wstring CreatorSoftwareVersion() = 0;
  virtual std::wstring CreatorSoftwareBuildNumber() = 0;
  virtual const wchar_t* CreatorHardwareName() = 0;
  virtual const wchar_t* CreatorHardwareVersion() = 0;
  virtual const wchar_t* UserDefinedProperties() = 0;
  virtual bool SlideProperties_init(std::map<std::wstring, const wchar_t*>& properties) = 0;

  CMyMutex& ThreadSafetyMutex() { return mutex_; }
  // The interface's calls on the document that have not returned yet,
  // unlocked stretches included: a close waits for them before it frees.
  CCallsInFlight& CallsInFlight() { return callsInFlight_; }
  std::map<unsigned int, CImgDocFileUnit*>& FileUnits() { return fileUnits_; }
  std::unordered_set<std::wstring>& FileUnitFileNames() { return fileUnitNames_; }
  // Built once, also when none of the stacks is an image; empty (partial
  // images deleted) when the hook failed or raised, which every later call
  // gives again with its kind.
  std::map<unsigned int, CMultiDimImage*>& MultiDimImages();
  std::map<std::wstring, const wchar_t*>& SlideProperties();
  // Filled by the interface on first use: the images in ascending ID order.
  std::vector<CMultiDimImage*>& GroupList() { return groupList_; }
  std::map<std::wstring, const wchar_t*>& CustomDataKeys() { return customDataKeys_; }

private:
  // Every call on the document takes the lock and counts itself in: the
  // two start a cache line of their own, so that a call reads one line for
  // both.
  alignas(64) CMyMutex mutex_;
  CCallsInFlight callsInFlight_;
  std::map<unsigned int, CImgDocFileUnit*> fileUnits_;
  std::unordered_set<std::wstring> fileUnitNames_;
  std::map<unsigned int, CMultiDimImage*> images_;
  CBuildOutcome imagesBuild_;
  std::vector<CMultiDimImage*> groupList_;
  std::map<std::wstring, const wchar_t*> customDataKeys_;
  std::map<std::wstring, const wchar_t*> slideProperties_;
};
