// The calls on a document as a whole: taking a file, opening, closing, the
// connection calls, the format version, custom data, the thumbnail and the
// axis names.
#include "CommonImageAccess/ImgDoc_NoxCompat.h"
#include "DocumentFactory.h"
#include "Stdafx.h"

AC_EXPORT int32_t _AC_CanAccess(const wchar_t* fileName) { return fileName != nullptr ? 1 : 0; }

AC_EXPORT int32_t _AC_Connect(void) { return AcResult::Success; }

AC_EXPORT int32_t _AC_Disconnect(void) { return AcResult::Success; }

AC_EXPORT int32_t _AC_Open(const wchar_t* fileName, int32_t mode, void** phImgDoc) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (fileName == nullptr || phImgDoc == nullptr) {
      AC_LOG(L"Error: fileName or phImgDoc is NULL!");
      return AcResult::InvalidParameter;
    }
    if ((mode & (AC_MODE_WRITE | AC_MODE_STREAMING)) != 0) {
      AC_LOG(L"Error: Write or Streaming mode currently not supported!");
      return AcResult::InvalidParameter;
    }
    errno = 0;
    const bool strictMode = (mode & AC_MODE_LENIENT) == 0;
    CImgDoc* document = NewImgDoc(fileName, strictMode);
    // The construction reports through errno, not through the object.
    if (errno != 0 || document == nullptr) {
      const int32_t result = AcFailure();
      delete document;
      *phImgDoc = nullptr;
      return result;
    }
    *phImgDoc = document;
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_Close(void* hImgDoc) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr) {
      AC_LOG(L"hImgDoc is NULL!");
      return AcResult::InvalidParameter;
    }
    // The calls in flight are those that have counted themselves in on the
    // document (each export that reaches it counts itself in as it starts
    // and out as it ends): the close waits until none is left before it
    // frees the document. A call that has not counted itself in by then,
    // one that starts after the close began for instance, is not waited
    // for: using the document then is the host's fault, as ever.
    CImgDoc& doc = AcModel<CImgDoc>(hImgDoc);
    CCallsInFlight& calls = doc.CallsInFlight();
    if (const unsigned inFlight = calls.Count())
      AC_LOG(L"Warning: the document is closed while %u calls on it are in flight: the close waits for them.",
             inFlight);
    calls.WaitUntilNone();
    delete &doc;
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetFileVersion(void* hImgDoc, tagAC_FILE_VERSION* version) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr || version == nullptr) {
      AC_LOG(L"params hImgDoc or version are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CImgDoc> doc(hImgDoc);
    ParseFileFormatVersion(A(doc->FileFormatVersion()), *version);
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetSupportedCustomData(void* hImgDoc, tagAC_CUSTOM_DATA_INFO* infos, int32_t capacity,
                                             int32_t* numOfEles) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr || numOfEles == nullptr) {
      AC_LOG(L"params hImgDoc or numOfEles are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CImgDoc> doc(hImgDoc);
    std::map<std::wstring, const wchar_t*>& keys = NoxCustomProperties(*doc);
    *numOfEles = static_cast<int32_t>(keys.size());
    if (infos == nullptr || capacity < 0 || keys.size() > static_cast<size_t>(capacity))
      return AcResult::Success;
    size_t i = 0;
    for (const auto& key : keys) {
      infos[i].key = key.first.c_str();
      infos[i].description = key.second;
      ++i;
    }
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetCustomData(void* hImgDoc, const wchar_t* key, tagAC_PARAM* params, uint8_t* buffer,
                                    uint64_t capacity, uint64_t* numOfEles) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr || key == nullptr || params == nullptr || numOfEles == nullptr) {
      AC_LOG(L"Error: hImgDoc or key or params or numOfEles are NULL!");
      return AcResult::InvalidParameter;
    }
    // The elements are read by the document: a count it cannot walk is
    // refused here.
    if (params->count < 0 || (params->count > 0 && params->elements == nullptr)) {
      AC_LOG(L"Error: params holds a negative count or no elements!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CImgDoc> doc(hImgDoc);
    CArrayStartAndSize<tagAC_PARAM_ELEMENT> elements(params->elements, static_cast<uint32_t>(params->count));
    CArrayStartAndSize<unsigned char> out(buffer, ToUint32WithCheck(capacity));
    if (!doc->NoxCustomProperty(key, elements, out))
      return AcFailure();
    *numOfEles = out.size;
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetThumbnailData(void* hImgDoc, uint8_t* buffer, int32_t capacity, int32_t* numOfEles) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    if (hImgDoc == nullptr || numOfEles == nullptr) {
      AC_LOG(L"Error: params hImgDoc or numOfEles are NULL!");
      return AcResult::InvalidParameter;
    }
    CAcLocked<CImgDoc> doc(hImgDoc);
    // A negative capacity holds nothing.
    CArrayStartAndSize<unsigned char> out(buffer, capacity > 0 ? static_cast<uint32_t>(capacity) : 0u);
    if (!doc->Thumbnail(out))
      return AcFailure();
    if (out.size > 0x7FFFFFFFu)
      return AC_FAIL(FailureKind::TooLarge, L"Error: the thumbnail's size does not fit the 32-bit count!");
    *numOfEles = static_cast<int32_t>(out.size);
    return AcResult::Success;
  });
}

AC_EXPORT int32_t _AC_GetAxisName(int32_t axisType, wchar_t* buffer, int32_t capacity, int32_t* size) {
  const char* acName = __func__;
  return AcCall(acName, [&]() -> int32_t {
    DimensionType::E type = DimensionType::Dummy;
    if (!AxisTypeToDimension(axisType, type)) {
      AC_LOG(L"Unexpected axis type!");
      return AcResult::InvalidParameter;
    }
    if (size == nullptr)
      return AcResult::InvalidParameter;
    errno = 0;
    const wchar_t* name = DimensionName(type);
    const int32_t needed = static_cast<int32_t>(std::wcslen(name) + 1);
    *size = needed;
    if (buffer != nullptr && needed <= capacity)
      std::memcpy(buffer, name, sizeof(wchar_t) * static_cast<size_t>(needed));
    return AcResult::Success;
  });
}
