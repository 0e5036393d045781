// Binary data a Zyl document hands out whole: its thumbnail as a BMP file and
// the custom data "SlideImage" and "CroppedLevelImageSize". Each follows the
// interface's buffer rule: the size needed is always written back, the bytes
// only when they fit; a small or missing buffer is no failure.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "CommonImageAccess/CaiToZoz.h"
#include "CommonImageAccess/ImgDoc_NoxCompat.h"
#include "CommonImageAccess/TiffImageDoc.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/BinaryFileReader.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/TextHelpers.h"
#include "PlatformAbstractionLayer/BmpSupport.h"
#include "PlatformAbstractionLayer/PAL_Format.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylImgDoc_Thumbnail";
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
// The info header's compression (at offset 16) that puts colour masks
// behind it.
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kColourMasksSize = 12;
// What the interface's 32-bit byte counts can carry.
constexpr uint64_t kMaxBmpFileSize = 0x7FFFFFFF;

uint32_t LoadU32(const unsigned char* at) { return CommonUtil::LoadLittleEndian<uint32_t>(at); }
uint16_t LoadU16(const unsigned char* at) { return CommonUtil::LoadLittleEndian<uint16_t>(at); }

void StoreU32(unsigned char* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

const CArrayStartAndSize<unsigned char>* StoredThumbOld(CZylImgDocMetaData& root) {
  CZylMetaDataForOldDocProperties* old = root.OldDocProperties();
  CZylMetaDataForDocThumb* thumb = old != nullptr ? old->DocThumb() : nullptr;
  return thumb != nullptr ? thumb->DocThumbArray() : nullptr;
}

const CArrayStartAndSize<unsigned char>* StoredThumbNew(CZylImgDocMetaData& root) {
  CZylMetaDataForImgColl* collection = root.ImgColl();
  ZYL_ASSERT(collection != nullptr, kSource, 62);
  CZylMetaDataForImgCollProps* properties = collection->ImgCollProps();
  ZYL_ASSERT(properties != nullptr, kSource, 64);
  CZylMetaDataForImgDocPropSet* set = properties->ImgDocPropSet();
  ZYL_ASSERT(set != nullptr, kSource, 66);
  CZylMetaDataForNewDocThumb* thumb = set->NewDocThumb();
  return thumb != nullptr ? thumb->DocThumbArray() : nullptr;
}

// The bytes of the stored bitmap behind its info header: the three 32-bit
// colour masks of a bitfields bitmap, then its colour table, then its
// pixels. Every count comes from the file and is summed in 64 bits; the
// pixel rows of a product that could pass 64 bits are compared by division.
struct CStoredLayout {
  uint64_t masks = 0;
  uint64_t palette = 0;
};

// The pixel rows of an uncompressed bitmap (rows of whole 32-bit words), or
// the image size a compressed one states, must lie in the bytes that follow
// its colour table.
bool PixelsFit(const unsigned char* header, uint64_t available) {
  const int32_t width = static_cast<int32_t>(LoadU32(header + 4));
  const int32_t height = static_cast<int32_t>(LoadU32(header + 8));
  const uint32_t compression = LoadU32(header + 16);
  if (width < 0)
    return false;
  if (compression != 0 && compression != kBitFields)
    return LoadU32(header + 20) <= available;
  const uint64_t stride = (uint64_t{LoadU16(header + 14)} * static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : static_cast<uint64_t>(height);
  return rows == 0 || stride <= available / rows;
}

// A header that claims more than the array holds (a colour table or pixel
// rows past its end) is damaged: a host that follows the file header's
// pixel offset would read past the bytes it was handed.
bool StoredLayout(const CArrayStartAndSize<unsigned char>& stored, CStoredLayout& layout) {
  if (stored.start == nullptr || stored.size < 4)
    return ZYL_FAIL(FailureKind::MetadataMissing, L"Error: the stored thumbnail of %u bytes has no header!",
                    stored.size);
  ZYL_ASSERT(LoadU32(stored.start) == kInfoHeaderSize, kSource, 85);
  if (stored.size < kInfoHeaderSize)
    return ZYL_FAIL(FailureKind::MetadataMissing,
                    L"Error: the stored thumbnail of %u bytes is shorter than its header!", stored.size);
  layout.masks = LoadU32(stored.start + 16) == kBitFields ? kColourMasksSize : 0;
  layout.palette = PaletteSize(reinterpret_cast<const char*>(stored.start));
  const uint64_t behind = uint64_t{stored.size} - kInfoHeaderSize;
  if (layout.masks + layout.palette > behind || !PixelsFit(stored.start, behind - layout.masks - layout.palette))
    return ZYL_FAIL(FailureKind::MetadataMissing,
                    L"Error: the stored thumbnail's header claims more than its %u bytes!", stored.size);
  return true;
}

// The stored bitmap with a file header in front. Only a bitmap with the
// 40-byte info header whose parts lie in its bytes is handed out; any other
// fails its size query as its write would, so that no host allocates for
// bytes it never gets.
bool WriteStoredThumb(const CArrayStartAndSize<unsigned char>& stored, CArrayStartAndSize<unsigned char>& out) {
  const uint32_t capacity = out.size;
  const uint64_t fileSize = uint64_t{stored.size} + kFileHeaderSize;
  if (fileSize > kMaxBmpFileSize)
    return ZYL_FAIL(FailureKind::TooLarge, L"Error: the stored thumbnail of %u bytes is too large!", stored.size);
  CStoredLayout layout;
  if (!StoredLayout(stored, layout))
    return false;
  out.size = static_cast<uint32_t>(fileSize);
  if (out.start == nullptr || capacity < fileSize)
    return true;
  // Within the file, so within 32 bits.
  const uint64_t pixelOffset = uint64_t{kFileHeaderSize} + kInfoHeaderSize + layout.masks + layout.palette;
  unsigned char* at = out.start;
  at[0] = 'B';
  at[1] = 'M';
  StoreU32(at + 2, static_cast<uint32_t>(fileSize));
  StoreU32(at + 6, 0);
  StoreU32(at + 10, static_cast<uint32_t>(pixelOffset));
  std::memcpy(at + kFileHeaderSize, stored.start, stored.size);
  return true;
}

// The pixels of directory 0, read as RGBA straight into a top-down 32-bit
// bitmap (whose rows have exactly the raster's layout) and turned into its
// blue, green, red, alpha order in place.
bool WriteIfd0Thumb(CZylImgDoc& doc, TIFF* tif, CArrayStartAndSize<unsigned char>& out) {
  uint32_t width = 0;
  uint32_t height = 0;
  ZOZ::TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  ZOZ::TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // An uncompressed directory stores at least one bit per pixel, so a size
  // the file cannot hold is a damaged directory, refused before allocating.
  const uint64_t pixels = uint64_t{width} * height;
  const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + 4 * pixels;
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || pixels > 8 * doc.FileSize() ||
      fileSize > kMaxBmpFileSize)
    return ZYL_FAIL(FailureKind::TooLarge,
                    L"Error: the first TIFF directory's size %u x %u does not fit the document or a bitmap!", width,
                    height);
  CImage image;
  ZYL_ASSERT(image.Create(static_cast<int32_t>(width), -static_cast<int32_t>(height), 32, 1) != 0, kSource, 118);
  ZYL_ASSERT(image.GetBPP() == 32, kSource, 119);
  ZYL_ASSERT(image.IsDIBSection() && !image.IsNull() && image.GetPixelAddress(0, 0) == image.GetBits(), kSource, 120);
  unsigned char* bits = image.GetBits();
  ZOZ::TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<uint32_t*>(bits), ORIENTATION_TOPLEFT, 0);
  for (unsigned char* pixel = bits; pixel != bits + 4 * pixels; pixel += 4)
    std::swap(pixel[0], pixel[2]);
  uint32_t size = out.start != nullptr ? out.size : 0;
  image.Save(out.start, size);
  out.size = size;
  return true;
}

// None of the images may take its pixels from the directory that holds the
// thumbnail. Images that cannot be built take no pixels from it either, so
// their failure does not keep the thumbnail from the host.
void CheckImagesLeaveIfd0Alone(CZylImgDoc& doc) {
  for (auto& entry : doc.MultiDimImages()) {
    CZylMultiDimImage* image = dynamic_cast<CZylMultiDimImage*>(entry.second);
    ZYL_ASSERT(image != nullptr, kSource, 142);
    ZYL_ASSERT(image->DbgDoesNotUseIFD0(), kSource, 143);
  }
  errno = 0;
}

bool ParamsGiven(const CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params) {
  return params.start != nullptr && params.size > 0;
}

// The value of the element when it has that key, else 0. A key or value the
// caller left null is refused rather than read.
bool IntParam(const tagAC_PARAM_ELEMENT& element, const wchar_t* key, int& value) {
  value = 0;
  if (element.key == nullptr)
    return ZYL_FAIL(FailureKind::InvalidParameter, L"Error: a parameter without key!");
  if (!Equals(element.key, key))
    return true;
  if (element.value == nullptr)
    return ZYL_FAIL(FailureKind::InvalidParameter, L"Error: a parameter without value!");
  value = _wtoi(static_cast<const wchar_t*>(element.value));
  return true;
}
}  // namespace

// The count a header names is taken as it is, in 64 bits: a count whose
// table would pass 32 bits is not cut to a small one.
uint64_t PaletteSize(const char* bitmap) {
  const unsigned char* header = reinterpret_cast<const unsigned char*>(bitmap);
  const uint32_t headerSize = LoadU32(header);
  if (headerSize == kInfoHeaderSize) {
    const uint32_t used = LoadU32(header + 32);
    if (used != 0)
      return uint64_t{used} * 4;
  }
  const uint16_t bitsPerPixel = LoadU16(header + (headerSize == kInfoHeaderSize ? 14 : 10));
  uint32_t colours = 0;
  switch (bitsPerPixel) {
    case 1: colours = 2; break;
    case 4: colours = 16; break;
    case 8: colours = 256; break;
    default: break;
  }
  return colours * (headerSize == kInfoHeaderSize ? 4 : 3);
}

bool CZylImgDoc::Thumbnail(CArrayStartAndSize<unsigned char>& out) {
  ZYL_ASSERT(MetaData() != nullptr, kSource, 200);
  const CArrayStartAndSize<unsigned char>* stored = StoredThumbOld(*MetaData());
  if (stored == nullptr)
    stored = StoredThumbNew(*MetaData());
  if (stored != nullptr)
    return WriteStoredThumb(*stored, out);

  CheckImagesLeaveIfd0Alone(*this);
  TIFF* tif = AsTiffFilePtr();
  ZYL_ASSERT(tif != nullptr, kSource, 210);
  ZOZ::TIFFSetDirectory(tif, 0);
  const PixelFrameCompressionType::E compression = GetPixelFrameCompressionTypeOfCurrentTiffIfd(tif);
  if (compression != PixelFrameCompressionType::RAW) {
    LOG_W(L"compression format for IFD0 is %s. Decompression is not yet supported by ZYL plugin!",
          CompressionFormatToNoxString(compression));
    return RecordFailure(FailureKind::ThumbnailCompressed);
  }
  return WriteIfd0Thumb(*this, tif, out);
}

bool CZylImgDoc::NoxCustomProperties_init(std::map<std::wstring, const wchar_t*>& keys) {
  ZYL_ASSERT(keys.empty(), kSource, 224);
  keys[L"SlideImage"] = L"Overview image of the entire slide. Params: none";
  keys[L"CroppedLevelImageSize"] = L"Level image size of cropped image";
  return true;
}

bool CZylImgDoc::NoxCustomProperty(const wchar_t* key, CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params,
                                   CArrayStartAndSize<unsigned char>& out) {
  if (Equals(key, L"CroppedLevelImageSize"))
    return CroppedLevelImageSize(params, out);
  if (Equals(key, L"SlideImage"))
    return SlideImage(params, out);
  return ZYL_FAIL(FailureKind::InvalidParameter,
                  L"Only key values currently supported are 'SlideImage' and 'CroppedLevelImageSize'!");
}

// A group or level the caller names outside the document is the caller's
// error, answered as such.
bool CZylImgDoc::CroppedLevelImageSize(CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params,
                                       CArrayStartAndSize<unsigned char>& out) {
  if (!ParamsGiven(params))
    return ZYL_FAIL(FailureKind::InvalidParameter, L"'CroppedLevelImageSize' expects params!");
  int groupId = 0;
  int levelId = 0;
  if (!IntParam(params.start[0], L"groupId", groupId))
    return false;
  if (params.size > 1 && !IntParam(params.start[1], L"levelId", levelId))
    return false;

  errno = 0;
  const size_t numOfGroups = MultiDimImages().size();
  if (numOfGroups == 0 && errno != 0)
    return false;
  if (groupId < 0 || static_cast<size_t>(groupId) >= numOfGroups)
    return ZYL_FAIL(FailureKind::InvalidParameter, L"Error: groupId %d is not below the number of groups %u!", groupId,
                    static_cast<unsigned>(numOfGroups));
  CMultiDimImage* image = NoxGetGroup(*this, static_cast<unsigned int>(groupId));
  const size_t numOfLevels = image->DeepZoomPyramidLevels().size();
  if (numOfLevels == 0 && errno != 0)
    return false;
  if (levelId < 0 || static_cast<size_t>(levelId) >= numOfLevels)
    return RecordFailure(FailureKind::InvalidParameter);
  int rect[4] = {};
  if (!image->GetCroppedLevelImageSize(static_cast<unsigned int>(levelId), rect))
    return false;
  if (out.start != nullptr && out.size >= sizeof rect)
    std::memcpy(out.start, rect, sizeof rect);
  out.size = sizeof rect;
  return true;
}

// Only the first blob of the first frame of the first stack in the file is
// looked at: that is where a slide image is stored.
bool CZylImgDoc::SlideImage(CArrayStartAndSize<tagAC_PARAM_ELEMENT>& params, CArrayStartAndSize<unsigned char>& out) {
  if (ParamsGiven(params))
    return ZYL_FAIL(FailureKind::InvalidParameter, L"'SlideImage' does not expect any params!");
  ZYL_ASSERT(MetaData() != nullptr, kSource, 290);
  CZylMetaDataForImgColl* collection = MetaData()->ImgColl();
  ZYL_ASSERT(collection != nullptr, kSource, 292);
  const std::vector<CZylMetaDataForMultiDimImg*>& stacks = *collection->MultiDimImgs();
  ZYL_ASSERT(!stacks.empty(), kSource, 294);
  const std::vector<CZylMetaDataForImgFrame*>& frames = *stacks[0]->ImgFrames();
  ZYL_ASSERT(!frames.empty(), kSource, 296);
  const std::vector<CZylMetaDataForFrameBlob*>& blobs = *frames[0]->FrameBlobs();
  if (blobs.empty()) {
    LOG_A(L"Note: There is no blob (tag 2024) in the first multidim image!TO_DO: We should probably validate the "
          L"other multidim images as it is not 100%% clear that blob will NOT be present in other multidim "
          L"images...");
    out.size = 0;
    return true;
  }
  const CZylDataFieldForBlob* blob = dynamic_cast<const CZylDataFieldForBlob*>(blobs[0]->DbgNode());
  ZYL_ASSERT(blob != nullptr, kSource, 306);
  if (blob->BlobId() != ZYL_BLOB_ID_SLIDE_IMAGE) {
    out.size = 0;
    return true;
  }
  const uint32_t capacity = out.size;
  out.size = blob->DataSizeInBytes();
  if (out.start != nullptr && out.size > 0 && out.size <= capacity)
    ZYL_ASSERT(ReadAt(out.start, out.size, blob->Offset()), kSource, 314);
  return true;
}
