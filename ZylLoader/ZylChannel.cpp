/*
 * Answers what a channel's id, name and compression are, from its metadata or from the container
 * or document that holds the image stack. The methods fill their out parameter and return true;
 * the compression ones return false when the container cannot be had. Reading a compression from
 * TIFF tags moves the current directory of a handle that other code uses too, so a directory has
 * to be selected before tags are read.
 */
#include "ZylChannel.h"

#include <cerrno>

#include "CommonImageAccess/TiffImageDoc.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/TextHelpers.h"
#include "KbtFile.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylChannel";

// The cast to a reference throws std::bad_cast if the parent is another kind of image.
CZylMultiDimImage& ZylImage(CPixelFrameFormat& channel) {
  return dynamic_cast<CZylMultiDimImage&>(channel.ParentMultiDimImg());
}

// A code without a case, such as 1, ends in the abort, as there is no type to return for it.
PixelFrameCompressionType::E NativeKbtCompression(uint32_t code) {
  switch (code) {
    case 0: return PixelFrameCompressionType::RAW;
    case 2: return PixelFrameCompressionType::JPEG;
    case 3: return PixelFrameCompressionType::J2K;
    case 5: return PixelFrameCompressionType::JPEG7;
    case 8: return PixelFrameCompressionType::PNG;
    case 9: return PixelFrameCompressionType::BMP;
    default: ZYL_ABORT();
  }
}
}  // namespace

CZylChannel::CZylChannel(unsigned int id, CZylMetaDataForDimensionChannel* metaData, CMultiDimImage& image)
    : CPixelFrameFormat(image), m_Id(id), m_MetaData(metaData) {}

bool CZylChannel::ID_init(unsigned int& id) {
  id = m_Id;
  return true;
}

bool CZylChannel::Name_init(const wchar_t*& name) {
  ZYL_ASSERT(name == nullptr, kSource, 60);
  if (m_MetaData == nullptr) {
    name = L"Channel ID 0 (Single Channel)";
    return true;
  }
  const CArrayStartAndSize<wchar_t>* text = m_MetaData->ImgDimChannelName();
  ZYL_ASSERT(text != nullptr, kSource, 66);
  CheckLen(*text);
  // Points into the metadata's own text without a copy, so the name is valid only as long as that
  // text is.
  name = text->start;
  return true;
}

// A container in TIFF form says its compression in its first directory; a
// document-held stack in every frame's directory, which must agree.
bool CZylChannel::CompressionType_init(PixelFrameCompressionType::E& type) {
  CZylMultiDimImage& image = ZylImage(*this);
  if (image.UsesKbtFile()) {
    CKbtFile* file = image.KbtFile();
    if (file == nullptr)
      return false;
    if (file->IsOmeType()) {
      TIFF* tif = file->TiffFilePtr();
      ZYL_ASSERT(tif != nullptr, kSource, 81);
      // Tiles are read through this same handle, which may stand on another directory by now.
      ZOZ::TIFFSetDirectory(tif, 0);
      type = GetPixelFrameCompressionTypeOfCurrentTiffIfd(tif);
    } else {
      type = NativeKbtCompression(file->AdditionalHeader().m_Compression);
    }
    return true;
  }
  if (image.IsKbtFileMissing()) {
    errno = FailureKind::MetadataMissing;
    throw CInternalError("TODO: obtain pixel frame compression type from 'coarse data' in case of missing KBT");
  }
  type = GetPixelFrameCompressionTypeOfCurrentTiffIfd(image.TiffFilePtrSetToIfdOf1stFrame());
  TIFF* tif = image.ZylImgDoc().AsTiffFilePtr();
  ZYL_ASSERT(tif != nullptr, kSource, 93);
  // Leaves the handle on the directory of the last entry visited, not on the first frame's.
  for (auto& entry : image.ZylMetaDataForImgFrames()) {
    CZylMetaDataForFrameTiffIfd* ifd = entry.second->FrameTiffIfd();
    // The bound keeps the cast below exact: index 65536 would become 0 and check the wrong
    // directory.
    ZYL_ASSERT(ifd != nullptr && ifd->IdxOfTiffIfd() <= 0xFFFFu, kSource, 96);
    ZOZ::TIFFSetDirectory(tif, static_cast<uint16_t>(ifd->IdxOfTiffIfd()));
    ZYL_ASSERT(GetPixelFrameCompressionTypeOfCurrentTiffIfd(tif) == type, kSource, 97);
  }
  return true;
}

// A container in TIFF form has no additional header to read the quality
// from.
bool CZylChannel::CompressionQuality_init(unsigned int& quality) {
  CZylMultiDimImage& image = ZylImage(*this);
  if (!image.UsesKbtFile()) {
    LOG_A(L"TODO");
    ZYL_ABORT();
  }
  CKbtFile* file = image.KbtFile();
  if (file == nullptr)
    return false;
  if (file->IsOmeType())
    return RecordFailure(FailureKind::NotImplemented);
  // Code 0 is RAW in NativeKbtCompression, so callers must not ask for the quality of an
  // uncompressed container.
  ZYL_ASSERT(file->AdditionalHeader().m_Compression != 0, kSource, 115);
  quality = file->AdditionalHeader().m_Quality;
  return true;
}
