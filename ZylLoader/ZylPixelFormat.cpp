/*
 * Answers the pixel-format questions of one channel. Bit depth, component count, component format
 * and colour space first go through SourceOf, which decides where the pixels are kept, and then
 * read either TIFF tags or the native container's header. Bits in use take another path: the
 * display limits are tried first, and the stored pixels are measured only when the limits do not
 * settle the answer. The display lookup table comes from the channel's or the stack's metadata,
 * and its presence also bears on the colour space of a native container.
 */
#include "ZylPixelFormat.h"

#include <cerrno>

#include "CommonImageAccess/PixelFrameFormat.h"
#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/ContainerHelpers.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "CommonUtil/Unset.h"
#include "KbtFile.h"
#include "ZylChannel.h"
#include "ZylFormat.h"
#include "ZylImgDoc.h"
#include "ZylMultiDimImage.h"

namespace {
const char kSource[] = "ZylPixelFormat";

enum class CSource { DocumentTiff, OmeTiff, NativeKbt };

// Where the stack keeps its pixels; a container that the stack names but
// that is not on disk ends the call. A container that cannot be opened
// answers false with errno as the opening left it.
bool SourceOf(CZylMultiDimImage& image, CSource& source, CKbtFile*& kbt) {
  // For a document TIFF, kbt is left as the caller set it, so callers may use it only with the two
  // container sources.
  if (image.UsesKbtFile()) {
    kbt = image.KbtFile();
    if (!kbt)
      return false;
    source = kbt->IsOmeType() ? CSource::OmeTiff : CSource::NativeKbt;
    return true;
  }
  if (image.IsKbtFileMissing()) {
    // The failure kind is put into errno before the throw, as the exception itself is given only a
    // text.
    errno = FailureKind::MetadataMissing;
    throw CInternalError("TODO: handle missing KBT file using 'coarse data'");
  }
  source = CSource::DocumentTiff;
  return true;
}

// The container's first directory, as its compression is read: the handle
// keeps whichever directory a tile read selected last, and the format must
// not depend on which one that was.
TIFF* ContainerTiff(CKbtFile& kbt) {
  TIFF* tiff = kbt.TiffFilePtr();
  ZYL_ASSERT(tiff != nullptr, kSource, 47);
  ZOZ::TIFFSetDirectory(tiff, 0);
  return tiff;
}

// For tags whose value is 16 bits wide only: libtiff writes through the pointer in the tag's own
// width. The value starts at 0, so that is the answer when the read stores nothing.
uint16_t TiffShort(TIFF* tiff, uint32_t tag) {
  uint16_t value = 0;
  ZOZ::TIFFGetField(tiff, tag, &value);
  return value;
}

// A template because the single-channel and multi-channel tables are separate classes. A table
// comes either as a structured node with a byte view or as a simple field holding a byte array. In
// both cases bytes points into the metadata and is not a copy, so it must be used while the
// metadata lives.
template <class Lut>
bool LutBytes(Lut& lut, const unsigned char*& bytes, size_t& size) {
  CZylDataField* node = lut.DbgNode();
  if (node->Type() != ZDFT_SIMPLE_TYPES) {
    const CArrayStartAndSize<unsigned char>* view = lut.LUTAbsolute();
    // A table volume without its bytes holds no table.
    if (!view)
      return false;
    bytes = view->start;
    size = view->size;
    return true;
  }
  auto* field = dynamic_cast<CZylDataFieldForSimpleTypes*>(node);
  ZYL_ASSERT(field != nullptr, kSource, 75);
  CDataWithType* value = field->DataWithType();
  ZYL_ASSERT(value->GetType() == DWT_BASEARRAY, kSource, 76);
  auto* array = static_cast<CBasicArray*>(value->GetData());
  // The element size must be 1 because the number of elements is handed on as the number of bytes.
  // A missing array raises here, while a missing view above only answers false.
  ZYL_ASSERT(array != nullptr && array->ElementSize() == 1, kSource, 78);
  bytes = static_cast<const unsigned char*>(array->Ptr());
  size = array->NumOfElements();
  return true;
}
}  // namespace

// --- The pixel format ---

CZylPixelFormat::CZylPixelFormat(CPixelFrameFormat& channel, CZylMetaDataForDimensionChannel* metaData)
    : CPixelFormat(channel), m_MetaData(metaData) {}

CZylPixelFormat::~CZylPixelFormat() {}

CZylMultiDimImage& CZylPixelFormat::Image() const {
  auto* image = dynamic_cast<CZylMultiDimImage*>(&ParentPixelFrameFormat().ParentMultiDimImg());
  ZYL_ASSERT(image != nullptr, kSource, 88);
  return *image;
}

bool CZylPixelFormat::NumOfBitsPerPixelComponent_init(unsigned int& bits) {
  CZylMultiDimImage& image = Image();
  CSource source;
  CKbtFile* kbt = nullptr;
  if (!SourceOf(image, source, kbt))
    return false;
  switch (source) {
    case CSource::DocumentTiff: bits = TiffShort(image.TiffFilePtrSetToIfdOf1stFrame(), TIFFTAG_BITSPERSAMPLE); break;
    case CSource::OmeTiff: bits = TiffShort(ContainerTiff(*kbt), TIFFTAG_BITSPERSAMPLE); break;
    case CSource::NativeKbt: {
      // An unknown pixel type has no component size: eight times the
      // unknown marker would pass for a bit count.
      const uint32_t bytes = kbt->AdditionalHeader().PixelComponentSizeInBytes();
      if (bytes == kUnset)
        return RecordFailure(FailureKind::MetadataMissing);
      // A component size of 2 bytes gives 16 bits.
      bits = bytes * 8;
      break;
    }
  }
  return true;
}

bool CZylPixelFormat::NumOfPixelComponents_init(unsigned int& count) {
  CZylMultiDimImage& image = Image();
  CSource source;
  CKbtFile* kbt = nullptr;
  if (!SourceOf(image, source, kbt))
    return false;
  switch (source) {
    case CSource::DocumentTiff:
      count = TiffShort(image.TiffFilePtrSetToIfdOf1stFrame(), TIFFTAG_SAMPLESPERPIXEL);
      break;
    case CSource::OmeTiff: count = TiffShort(ContainerTiff(*kbt), TIFFTAG_SAMPLESPERPIXEL); break;
    case CSource::NativeKbt: count = kbt->AdditionalHeader().NumOfPixelComponents(); break;
  }
  return true;
}

bool CZylPixelFormat::ComponentFormat_init(PixelComponentFormat::E& format) {
  // The caller must pass the format in as Unset; a value already set raises.
  ZYL_ASSERT(format == PixelComponentFormat::Unset, kSource, 231);
  CZylMultiDimImage& image = Image();
  CSource source;
  CKbtFile* kbt = nullptr;
  if (!SourceOf(image, source, kbt))
    return false;
  if (source == CSource::NativeKbt) {
    format = kbt->AdditionalHeader().PixelComponentFormat();
    return true;
  }
  TIFF* tiff = source == CSource::DocumentTiff ? image.TiffFilePtr() : ContainerTiff(*kbt);
  ZYL_ASSERT(tiff != nullptr, kSource, 242);
  uint16_t sampleFormat = 0;
  // The tag may be absent, so the read that tolerates failure is used. Presence is passed on as
  // its own flag, because a sampleFormat of 0 could not tell an absent tag from a stored 0.
  const int present = ZOZ::TIFFGetField_mayFail(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  ZYL_ASSERT(present == 0 || present == 1, kSource, 245);
  format = ZylPixelFormat::ComponentFormatOfSampleFormat(present == 1, sampleFormat);
  return true;
}

bool CZylPixelFormat::ColorSpace_init(ColorSpaceType::E& space) {
  CZylMultiDimImage& image = Image();
  CSource source;
  CKbtFile* kbt = nullptr;
  if (!SourceOf(image, source, kbt))
    return false;
  if (source == CSource::NativeKbt) {
    const CKbtAdditionalHeader& header = kbt->AdditionalHeader();
    // Only a native container needs to know about the lookup table here; the TIFF sources answer
    // from the photometric tag alone.
    return ZylPixelFormat::ColorSpaceOfKbtCodes(header.ColorSpace(), header.GetComponentOrder(), HasLutZylDataField(),
                                                space);
  }
  if (source == CSource::DocumentTiff) {
    const uint16_t photometric = TiffShort(image.TiffFilePtrSetToIfdOf1stFrame(), TIFFTAG_PHOTOMETRIC);
    // The tag's number is cast straight to the enumeration, so ColorSpaceType must keep the TIFF
    // numbering for these values: 1 is grayscale with black as zero, 2 is RGB. Any other number
    // raises before the cast.
    ZYL_ASSERT(photometric == 1 || photometric == 2, kSource, 263);
    space = static_cast<ColorSpaceType::E>(photometric);
    return true;
  }
  const uint16_t photometric = TiffShort(ContainerTiff(*kbt), TIFFTAG_PHOTOMETRIC);
  // An OME container may also hold 6, which is YCbCr in TIFF; the document's own TIFF may not.
  ZYL_ASSERT(photometric == 1 || photometric == 2 || photometric == 6, kSource, 268);
  space = static_cast<ColorSpaceType::E>(photometric);
  return true;
}

bool CZylPixelFormat::HasLutZylDataField() {
  CZylMetaDataForMultiDimImg* meta = Image().MetaData();
  ZYL_ASSERT(meta != nullptr, kSource, 275);
  CZylMetaDataForMultiDimImgProps* props = meta->MultiDimImgProps();
  ZYL_ASSERT(props != nullptr, kSource, 277);
  // A table at stack level counts for whichever channel asks; the channel's own table is looked at
  // only when the stack has none.
  if (props->ImgDisplayLutForSingleChannel())
    return true;
  return m_MetaData && m_MetaData->ImgDisplayLutForMultiChannel();
}

// --- Bits in use ---

bool CZylPixelFormat::MaxNumOfUsedBits_init(unsigned int& bits) {
  // The plan runs first and either settles bits or marks that there are pixels to read. Only in
  // the second case does MeasuredBits supply the value, so bits must not be used between the two
  // calls.
  CPixels pixels;
  if (!PlannedBits(bits, pixels))
    return false;
  return !pixels.any || MeasuredBits(pixels, bits);
}

bool CZylPixelFormat::MaxNumOfUsedBitsBeforePixels_init(unsigned int& bits) {
  CPixels pixels;
  if (!PlannedBits(bits, pixels))
    return false;
  // Where the full answer would need a measurement, this one reports kUnset and reads no pixels.
  // The byte count's own check can therefore ask it without ending up in the measurement.
  if (pixels.any)
    bits = kUnset;
  return true;
}

bool CZylPixelFormat::PlannedBits(unsigned int& bits, CPixels& pixels) {
  CZylMultiDimImage& image = Image();
  const bool hasChannelDimension = Exists(image.ExistenceAndIdxOfZylZtlcDims(), DimensionType::C);
  const CArrayStartAndSize<double>* limits = nullptr;
  if (m_MetaData) {
    // Channel metadata and a channel dimension must come together. Without metadata the stack must
    // have exactly one channel, and the display limits are then taken from the stack's properties.
    ZYL_ASSERT(hasChannelDimension, kSource, 290);
    limits = m_MetaData->ImgDisplayLimits();
  } else {
    ZYL_ASSERT(!hasChannelDimension && image.Channels().size() == 1, kSource, 293);
    CZylMetaDataForMultiDimImg* meta = image.MetaData();
    ZYL_ASSERT(meta != nullptr && meta->MultiDimImgProps() != nullptr, kSource, 295);
    limits = meta->MultiDimImgProps()->ImgDisplayLimits();
  }
  if (!limits)
    return PlannedMeasurement(bits, pixels);
  // The limits are a pair, lower and upper. Any other number of values is refused before the
  // pointer is handed on, since MaxValueOfDisplayLimits gets no size.
  if (limits->size != 2)
    return RecordFailure(FailureKind::MetadataMissing);
  // Limits of {0, 4096} give a largest value of 4095 and so 12 bits in use. Limits of {0, 1} give
  // 0 and lead to the measurement below.
  const uint64_t maxValue = ZylPixelFormat::MaxValueOfDisplayLimits(limits->start);
  // An upper limit of 1 says nothing: the pixels tell.
  if (maxValue == 0)
    return PlannedMeasurement(bits, pixels);
  const unsigned int used = ZylPixelFormat::NumOfBitsOf(maxValue);
  // Rounds the bits up to whole bytes: 12 bits need (12 + 7) / 8 = 2 bytes, so a byte count of 1
  // raises. The check comes before bits is set, so a refused value is not handed out.
  ZYL_ASSERT((used + 7) / 8 <= NumOfBytes(), kSource, 315);
  bits = used;
  return true;
}

// --- Display lookup table ---

bool CZylPixelFormat::ColorLookupTable_init(std::vector<CColor>& table) {
  CZylMultiDimImage& image = Image();
  ZYL_ASSERT(table.empty(), kSource, 366);
  // A lookup table may be asked for only on a grayscale channel; any other colour space raises,
  // even when no table is stored.
  ZYL_ASSERT(ColorSpace() == ColorSpaceType::Grayscale, kSource, 367);
  CZylMetaDataForMultiDimImg* meta = image.MetaData();
  ZYL_ASSERT(meta != nullptr && meta->MultiDimImgProps() != nullptr, kSource, 369);
  const unsigned char* bytes = nullptr;
  size_t size = 0;
  bool found = false;
  // The channel's own table goes before the stack's. If it exists but holds no bytes, the result
  // is an empty table, and the stack's table is not tried in its place.
  if (m_MetaData && m_MetaData->ImgDisplayLutForMultiChannel())
    found = LutBytes(*m_MetaData->ImgDisplayLutForMultiChannel(), bytes, size);
  else if (CZylMetaDataForImgDisplayLutForSingleChannel* lut =
               meta->MultiDimImgProps()->ImgDisplayLutForSingleChannel())
    found = LutBytes(*lut, bytes, size);
  // An absent table is no failure: the call answers true with an empty list, and errno is cleared
  // to match.
  errno = 0;
  if (found)
    ZylPixelFormat::AppendLutEntries(bytes, size, table);
  return true;
}

// --- The channel's pixel format ---

bool CZylChannel::PixelFormat_init(CPixelFormat*& format) {
  // The pointer must come in as null, because the new object is handed out through it and would
  // otherwise replace one already held.
  ZYL_ASSERT(format == nullptr, "ZylChannel", 88);
  // The metadata is null for the default channel of a stack without a channel dimension;
  // PlannedBits relies on that to choose where the display limits come from.
  format = new CZylPixelFormat(*this, MetaData());
  return true;
}
