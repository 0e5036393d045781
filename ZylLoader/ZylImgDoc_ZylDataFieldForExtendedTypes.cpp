#include "ZylImgDoc.h"
#include "ZylImgDoc_Reading.h"

namespace {
const char kSource[] = "ZylImgDoc_ZylDataFieldForExtendedTypes";
const char kFunc[] = "FinishReadingZylDataFieldForExtendedTypes";
}  // namespace

// A null result drops the field, in strict mode as well: a nested volume that
// cannot be read costs its parent nothing but that child.
CZylDataField* CZylImgDoc::FinishReadingZylDataFieldForExtendedTypes(uint32_t tag, int32_t fieldType,
                                                                     uint32_t secondTag) {
  switch (static_cast<uint32_t>(fieldType)) {
    case 0:
    case 1:
    case 2: return ReadVolume(tag, GetCurrentOffset(), secondTag);
    case 10: return new CZylDataFieldForTiffIfd(tag, secondTag, m_OffsetOfFirstIfd);
    case 11:
      ZYL_LOG(kSource, kFunc, 60,
              L"Not creating any extended ZYL Data Field for Vector Graphics Data (field type 11): the vector "
              L"graphics feature of layers is incomplete, so such layers are to be skipped.");
      return nullptr;
    default: ZYL_LOG(kSource, kFunc, 43, L"Unexpected extended fieldType %d", fieldType); return nullptr;
  }
}
