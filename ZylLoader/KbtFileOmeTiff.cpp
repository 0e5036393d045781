// The OME-TIFF form of a Kbt container: a TIFF file whose first directory
// carries OME-XML in its ImageDescription. Image i of the XML is pyramid
// level i; its planes 0, s, 2s, ... (s the samples per pixel) lie one per
// directory from the image's first directory on, and every directory of an
// image shares the first one's geometry.
#include <cerrno>
#include <cstdint>

#include "CommonImageAccess/tiffio_ZozDebug.h"
#include "CommonUtil/FailureKind.h"
#include "CommonUtil/Logging.h"
#include "KbtFile.h"
#include "PlatformAbstractionLayer/PAL_Format.h"
#include "PlatformAbstractionLayer/PAL_Text.h"
#include "UtilityProjects/XmlUtil/XmlUtil.h"

namespace {

using xercesc::DOMElement;

bool Refused(const wchar_t* why) {
  LOG_W(L"KBT OME-TIFF container refused: %s", why);
  return RecordFailure(FailureKind::MetadataMissing);
}

// The Z, T, C and L indexes of one plane; false for a negative one.
bool PlaneIndexes(DOMElement* plane, CDecompressedKbtTileIdx& idx) {
  if (plane == nullptr)
    return true;
  int values[4] = {};
  const wchar_t* names[4] = {L"TheZ", L"TheT", L"TheC", L"TheL"};
  for (int i = 0; i < 4; ++i) {
    const std::wstring text = AttributeIfExists(*plane, names[i]);
    values[i] = text.empty() ? 0 : _wtoi(text.c_str());
    if (values[i] < 0)
      return false;
  }
  idx.ZIdx = static_cast<uint32_t>(values[0]);
  idx.TIdx = static_cast<uint32_t>(values[1]);
  idx.CIdx = static_cast<uint32_t>(values[2]);
  idx.LIdx = static_cast<uint32_t>(values[3]);
  return true;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

}  // namespace

std::wstring CKbtFile::GetXmlMetadataString() {
  TIFF* tif = TiffFilePtr();
  if (tif == nullptr)
    return std::wstring();
  ZOZ::TIFFSetDirectory(tif, 0);
  const char* text = nullptr;
  if (ZOZ::TIFFGetField_mayFail(tif, TIFFTAG_IMAGEDESCRIPTION, &text) != 1 || text == nullptr)
    return std::wstring();
  return Utf8ToUtf16(text);
}

// The walk goes through the container's own handle, the one its tiles read
// through later, and leaves it on the first directory, where it stood after
// the open.
bool CKbtFile::ReadOmeTiffMetaData() {
  TIFF* tif = TiffFilePtr();
  if (tif == nullptr)
    return Refused(L"not a TIFF file");
  const bool hasXml = CXmlImageDoc::ReadFileMetadata();
  std::vector<DOMElement*> images;
  if (hasXml)
    images = ChildXmlTags(*ChildXmlTag(*XmlDoc(), L"OME"), L"OME:Image");
  const uint32_t numOfDirs = ZOZ::TIFFNumberOfDirectories(tif);
  // Every record names a tile or strip that some directory's offset table
  // lists, at four bytes or more an entry.
  const uint64_t maxRecords = FileSize() / 4 + 1;
  std::vector<DOMElement*>& planes = XmlElements;
  planes.clear();
  uint64_t step = 1;
  uint32_t firstDir = 0;
  for (size_t image = 0; firstDir < numOfDirs; ++image) {
    if (hasXml) {
      if (image >= images.size())
        return Refused(L"more directories than OME:Image elements");
      DOMElement* pixels = ChildXmlTag(*images[image], L"OME:Pixels");
      planes = ChildXmlTags(*pixels, L"OME:Plane");
      const std::vector<DOMElement*> channels = ChildXmlTags(*pixels, L"OME:Channel");
      if (channels.empty())
        return Refused(L"an OME:Pixels without OME:Channel");
      const std::wstring samples = Attribute(*channels.front(), L"SamplesPerPixel");
      if (samples != L"1") {
        const int parsed = _wtoi(samples.c_str());
        if (parsed <= 0)
          return Refused(L"SamplesPerPixel below 1");
        step = static_cast<uint64_t>(parsed);
      }
    } else if (planes.empty()) {
      planes.push_back(nullptr);
    }
    const uint64_t numOfSteps = CeilDiv(planes.size(), step);
    if (numOfSteps > numOfDirs - firstDir)
      return Refused(L"planes in directories the file does not have");
    std::vector<CDecompressedKbtTileIdx> planeIdx(static_cast<size_t>(numOfSteps));
    for (uint64_t k = 0; k < numOfSteps; ++k) {
      if (!PlaneIndexes(planes[static_cast<size_t>(k * step)], planeIdx[static_cast<size_t>(k)]))
        return Refused(L"a negative plane index");
      planeIdx[static_cast<size_t>(k)].PIdx = static_cast<uint32_t>(image);
    }
    ZOZ::TIFFSetDirectory(tif, static_cast<uint16_t>(firstDir));
    uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    ZOZ::TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    ZOZ::TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint64_t cols = 1, rows = 0;
    if (ZOZ::TIFFIsTiled(tif)) {
      ZOZ::TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
      ZOZ::TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
      if (tileWidth == 0 || tileHeight == 0)
        return Refused(L"a tile size of 0");
      cols = CeilDiv(width, tileWidth);
      rows = CeilDiv(height, tileHeight);
    } else {
      rows = ZOZ::TIFFNumberOfStrips(tif);
    }
    const uint64_t budget = maxRecords - m_Records.Size();
    if (cols > INT32_MAX || rows > INT32_MAX || (numOfSteps != 0 && cols * rows > budget / numOfSteps))
      return Refused(L"more tiles than the file can hold");
    // An image without planes stores nothing: its grid, which only the
    // directory's tags size, is not walked.
    if (numOfSteps == 0)
      continue;
    // Records follow each other on disk in the order they are made: image by
    // image, position by position, plane by plane.
    m_Records.Reserve(static_cast<size_t>(cols * rows * numOfSteps), true);
    for (uint64_t row = 0; row < rows; ++row)
      for (uint64_t col = 0; col < cols; ++col)
        for (uint64_t k = 0; k < numOfSteps; ++k) {
          CKbtTile tile;
          tile.m_IsOme = true;
          tile.m_TiffIfdIdx = static_cast<uint16_t>(firstDir + k);
          tile.m_Idx = planeIdx[static_cast<size_t>(k)];
          tile.m_Idx.ColIdx = static_cast<int32_t>(col);
          tile.m_Idx.RowIdx = static_cast<int32_t>(row);
          m_Records.Add(tile);
        }
    firstDir += static_cast<uint32_t>(numOfSteps);
  }
  ZOZ::TIFFSetDirectory(tif, 0);
  errno = 0;
  return true;
}
