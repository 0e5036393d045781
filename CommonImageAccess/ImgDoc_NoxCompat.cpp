// The document's property sets "SystemInfo" and "UserComment", its groups
// and its custom-data keys.
#include "ImgDoc_NoxCompat.h"

#include "CaiToZoz.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/LazyValue.h"
#include "CommonUtil/TextHelpers.h"
#include "ImgDoc.h"
#include "MultiDimImage.h"

namespace {
const wchar_t* const kEmptyText = L"";

// Fills four fields from the document's hooks. Only the version is put together here, so only it
// needs storage beyond this call.
bool NoxPropset_SystemInfo(CImgDoc& doc, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "ImgDoc", 385);
  const wchar_t* name = doc.CreatorHardwareName();
  LOG_A(L"Note: In Quorvel the displayed product version is followed by \"(Build <the creating application's build "
        L"number>)\". We return the Noxl field 'version' in the same manner.");
  const wchar_t* hardwareVersion = doc.CreatorHardwareVersion();
  // A null hardware version counts as empty text, since a wstring must not be built from a null
  // pointer.
  std::wstring version = hardwareVersion != nullptr ? hardwareVersion : L"";
  const std::wstring build = doc.CreatorSoftwareBuildNumber();
  if (!build.empty()) {
    // The space only separates two parts: "2.1" with build "77" gives "2.1 (Build 77)", no
    // hardware version gives "(Build 77)", and no build leaves "2.1" alone.
    if (!version.empty())
      version += L' ';
    version += L"(Build " + build + L")";
  }
  // The local string ends with this call, so the field is made from the pointer the document's
  // string store returns.
  const wchar_t* composed = doc.KeepPropsetString(version);
  const wchar_t* userName = doc.Author();
  fields[L"name"] = {AcString(name)};
  fields[L"version"] = {AcString(composed)};
  fields[L"deviceName"] = {AcString(kEmptyText)};
  fields[L"userName"] = {AcString(userName)};
  return true;
}

bool NoxPropset_UserComment(CImgDoc& doc, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty() && !HasParams(params), "ImgDoc", 421);
  fields[L"comment"] = {AcString(doc.Description())};
  return true;
}

// Key listing and lookup both read this table, so a set added here reaches both.
constexpr CPropsetProducer<CImgDoc> kDocPropsets[] = {
    {L"SystemInfo", NoxPropset_SystemInfo},
    {L"UserComment", NoxPropset_UserComment},
};
}  // namespace

void InitValidImgDocPropsetKeys(std::unordered_set<std::wstring>& keys) { InsertPropsetKeys(kDocPropsets, keys); }

bool CImgDoc::NoxPropset_init(const wchar_t* key, tagAC_PARAM* params, CPropsetFields& fields) {
  ZYL_ASSERT(fields.empty(), "ImgDoc", 366);
  // Clears a failure kind left by an earlier call, which could otherwise be taken for this set's.
  errno = 0;
  return ProducePropset(kDocPropsets, *this, key, params, fields);
}

CMultiDimImage* NoxGetGroup(CImgDoc& document, unsigned int index) {
  std::vector<CMultiDimImage*>& groups = document.GroupList();
  // The map iterates in ascending ID order: IDs 3, 7 and 12 become groups 0, 1 and 2. The pointers
  // are borrowed; the document deletes the images.
  if (groups.empty())
    for (auto& entry : document.MultiDimImages())
      groups.push_back(entry.second);
  // When the image build failed the list is still empty, so every index raises here.
  ZYL_ASSERT(!groups.empty() && index < groups.size(), "ImgDoc", 447);
  return groups[index];
}

// A hook that fails or raises leaves no keys behind.
std::map<std::wstring, const wchar_t*>& NoxCustomProperties(CImgDoc& document) {
  return LazilyFilled(document.CustomDataKeys(), [&document](std::map<std::wstring, const wchar_t*>& keys) {
    return document.NoxCustomProperties_init(keys);
  });
}
