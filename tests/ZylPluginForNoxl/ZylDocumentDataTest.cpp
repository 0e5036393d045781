// The document-level data of written Zyl documents as a host reads it through
// the shipped plug-in: format version, thumbnail and custom data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "SampleDocument.h"
#include "ZylVocabulary.h"

namespace {
using namespace zylw;
using namespace zylvoc;

// A written document opened through the shipped plug-in; closed at the end.
class OpenedZyl {
public:
  explicit OpenedZyl(const Document& written) {
    written.Write(path_);
    Open();
  }
  explicit OpenedZyl(void (*write)(const std::string&)) {
    write(path_);
    Open();
  }
  ~OpenedZyl() {
    if (doc_ != nullptr)
      ShippedPlugin().Close(doc_);
  }
  OpenedZyl(const OpenedZyl&) = delete;
  OpenedZyl& operator=(const OpenedZyl&) = delete;
  void* Doc() const { return doc_; }
  const testsupport::TempDir& Dir() const { return dir_; }

private:
  void Open() {
    const std::wstring wide = ToWide(path_);
    EXPECT_EQ(ShippedPlugin().Open(wide.c_str(), 0, &doc_), AcResult::Success);
  }
  testsupport::TempDir dir_;
  std::string path_ = dir_.File("slide.zyl");
  void* doc_ = nullptr;
};

Document Collection(Volume coll) {
  Document doc;
  doc.root.Add(Vol(kImgColl, coll));
  return doc;
}

// The collection with a version and a document property set holding the
// thumbnail, when one is given.
Volume WithThumb(const std::string* dib) {
  Volume set;
  if (dib != nullptr)
    set.Add(Vol(kThumb, Volume().Add(Bytes(kValue, *dib, 0x2001))));
  Volume coll;
  coll.Add(UInt32s(kVersionNumber, {2, 7})).Add(Vol(kImgCollProps, Volume().Add(Vol(kImgDocPropSet, set))));
  return coll;
}

// The thumbnail as the host fetches it: size first, then the bytes.
int32_t FetchThumbnail(void* doc, std::string& bmp) {
  int32_t count = -1;
  const int32_t result = ShippedPlugin().GetThumbnailData(doc, nullptr, 0, &count);
  if (result != AcResult::Success)
    return result;

  bmp.assign(static_cast<size_t>(count), '\0');
  return ShippedPlugin().GetThumbnailData(doc, reinterpret_cast<uint8_t*>(&bmp[0]), count, &count);
}

// The pixels ImageMagick decodes from the BMP file, as RGB bytes.
std::string DecodedRgb(const testsupport::TempDir& dir, const std::string& bmp) {
  const std::string file = dir.File("thumb.bmp");
  const std::string raw = dir.File("thumb.rgb");
  testsupport::WriteFile(file, bmp);
  const std::string command = "convert '" + file + "' -depth 8 'rgb:" + raw + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0)
    return "convert failed";
  return testsupport::ReadFile(raw);
}

TEST(ZylDocumentData, TheFormatVersionOfTheCollection) {
  const OpenedZyl opened(Collection(WithThumb(nullptr)));
  tagAC_FILE_VERSION version{};
  ASSERT_EQ(ShippedPlugin().GetFileVersion(opened.Doc(), &version), AcResult::Success);
  EXPECT_EQ(version.product.unMajor, 2);
  EXPECT_EQ(version.product.unMinor, 7);
  // A version array of three numbers is a broken document.
  Volume three;
  three.Add(UInt32s(kVersionNumber, {2, 7, 1}));
  const OpenedZyl broken(Collection(three));
  EXPECT_EQ(ShippedPlugin().GetFileVersion(broken.Doc(), &version), AcResult::InternalFailure);
}

TEST(ZylDocumentData, AStoredThumbnailDecodesAsABitmap) {
  // 2 x 2 pixels at 24 bits: rows of 6 bytes padded to 8, stored bottom up.
  std::string dib = U32(40) + U32(2) + U32(2) + U16(1) + U16(24) + U32(0) + U32(16) + U32(0) + U32(0) + U32(0) + U32(0);
  dib += std::string("\x01\x02\x03\x04\x05\x06\0\0", 8);  // bottom row, blue first
  dib += std::string("\x07\x08\x09\x0A\x0B\x0C\0\0", 8);  // top row
  const OpenedZyl opened(Collection(WithThumb(&dib)));
  std::string bmp;
  ASSERT_EQ(FetchThumbnail(opened.Doc(), bmp), AcResult::Success);
  EXPECT_EQ(bmp.size(), dib.size() + 14);
  EXPECT_EQ(DecodedRgb(opened.Dir(), bmp), std::string("\x09\x08\x07\x0C\x0B\x0A\x03\x02\x01\x06\x05\x04", 12));
}

// A 2 x 2 bitmap stored with its three colour masks behind the 40-byte
// header (compression 3, bitfields): the pixels start behind the masks, and
// a reader of the file header finds them there.
TEST(ZylDocumentData, AStoredBitfieldsThumbnailKeepsItsMasks) {
  struct Case {
    const char* name;
    uint16_t bits;
    std::vector<uint32_t> masks;  // red, green, blue
    std::string rows;             // bottom row first, each padded to 4 bytes
    std::string rgb;              // top row first
  } cases[] = {
      {"16 bits, 5-6-5",
       16,
       {0xF800, 0x07E0, 0x001F},
       std::string("\x00\xF8\xE0\x07", 4) + std::string("\x1F\x00\xFF\xFF", 4),
       std::string("\x00\x00\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\xFF\x00", 12)},
      {"32 bits, red in the low byte",
       32,
       {0x000000FF, 0x0000FF00, 0x00FF0000},
       std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8) + std::string("\x07\x08\x09\x00\x0A\x0B\x0C\x00", 8),
       std::string("\x07\x08\x09\x0A\x0B\x0C\x01\x02\x03\x04\x05\x06", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dib = U32(40) + U32(2) + U32(2) + U16(1) + U16(c.bits) + U32(3) +
                      U32(static_cast<uint32_t>(c.rows.size())) + U32(0) + U32(0) + U32(0) + U32(0);
    for (uint32_t mask : c.masks)
      dib += U32(mask);
    dib += c.rows;
    const OpenedZyl opened(Collection(WithThumb(&dib)));
    std::string bmp;
    ASSERT_EQ(FetchThumbnail(opened.Doc(), bmp), AcResult::Success);
    ASSERT_EQ(bmp.size(), dib.size() + 14);
    uint32_t pixelOffset = 0;
    std::memcpy(&pixelOffset, bmp.data() + 10, 4);
    EXPECT_EQ(pixelOffset, 14u + 40u + 12u);
    EXPECT_EQ(DecodedRgb(opened.Dir(), bmp), c.rgb);
  }
}

// A stored bitmap whose header the file header cannot be put in front of
// (a 12-byte core header, a 124-byte version-5 header) fails the size query
// as it fails the write: no count for bytes that never come.
TEST(ZylDocumentData, AStoredThumbnailOfAnotherHeaderFailsItsSizeQueryToo) {
  struct Case {
    const char* name;
    std::string dib;
  } cases[] = {
      {"core header", U32(12) + U16(2) + U16(2) + U16(1) + U16(24) + std::string(40, '\x5a')},
      {"version-5 header", U32(124) + U32(2) + U32(2) + U16(1) + U16(24) + std::string(124, '\0')},
  };
  Plugin& p = ShippedPlugin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedZyl opened(Collection(WithThumb(&c.dib)));
    int32_t count = -1;
    EXPECT_EQ(p.GetThumbnailData(opened.Doc(), nullptr, 0, &count), AcResult::InternalFailure);
    EXPECT_EQ(count, -1);
    std::string buffer(c.dib.size() + 14, '#');
    EXPECT_EQ(p.GetThumbnailData(opened.Doc(), reinterpret_cast<uint8_t*>(&buffer[0]),
                                 static_cast<int32_t>(buffer.size()), &count),
              AcResult::InternalFailure);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(buffer, std::string(c.dib.size() + 14, '#'));
  }
}

TEST(ZylDocumentData, TheFirstTiffDirectoryDecodesAsTheThumbnail) {
  Document written = Collection(WithThumb(nullptr));
  TiffDirectory rgb;
  rgb.width = 3;
  rgb.height = 2;
  rgb.samplesPerPixel = 3;
  rgb.photometric = 2;
  const std::string pixels("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0\x11\x22\x33", 18);
  rgb.blocks = {pixels};
  written.directories.push_back(rgb);
  const OpenedZyl opened(written);
  std::string bmp;
  ASSERT_EQ(FetchThumbnail(opened.Doc(), bmp), AcResult::Success);
  EXPECT_EQ(bmp.size(), 14u + 40u + 3u * 2u * 4u);
  EXPECT_EQ(DecodedRgb(opened.Dir(), bmp), pixels);
}

TEST(ZylDocumentData, ACompressedFirstDirectoryGives29) {
  Document written = Collection(WithThumb(nullptr));
  TiffDirectory jpeg;
  jpeg.compression = 7;
  jpeg.blocks = {"not a jpeg"};
  written.directories.push_back(jpeg);
  const OpenedZyl opened(written);
  int32_t count = -1;
  EXPECT_EQ(ShippedPlugin().GetThumbnailData(opened.Doc(), nullptr, 0, &count), AcResult::ThumbnailCompressed);
}

// The sample document stores no thumbnail; its image lies in a Kbt
// container, so the first directory (4 x 2 grey pixels) is the thumbnail.
TEST(ZylDocumentData, TheSampleDocumentsThumbnail) {
  const OpenedZyl opened(&zylsample::Write);
  std::string bmp;
  ASSERT_EQ(FetchThumbnail(opened.Doc(), bmp), AcResult::Success);
  std::string expected;
  for (char grey : std::string("abcdefgh"))
    expected += std::string(3, grey);
  EXPECT_EQ(DecodedRgb(opened.Dir(), bmp), expected);
}

TEST(ZylDocumentData, TheCustomDataKeys) {
  const OpenedZyl opened(&zylsample::Write);
  Plugin& p = ShippedPlugin();
  int32_t count = -1;
  ASSERT_EQ(p.GetSupportedCustomData(opened.Doc(), nullptr, 0, &count), AcResult::Success);
  ASSERT_EQ(count, 2);
  tagAC_CUSTOM_DATA_INFO infos[2] = {};
  ASSERT_EQ(p.GetSupportedCustomData(opened.Doc(), infos, 2, &count), AcResult::Success);
  EXPECT_STREQ(infos[0].key, L"CroppedLevelImageSize");
  EXPECT_STREQ(infos[0].description, L"Level image size of cropped image");
  EXPECT_STREQ(infos[1].key, L"SlideImage");
  EXPECT_STREQ(infos[1].description, L"Overview image of the entire slide. Params: none");
}

Document SlideImageDocument(const std::string& body) {
  Volume frame;
  frame.Add(PlainBlob(6, body));
  Volume coll;
  coll.Add(UInt32s(kVersionNumber, {2, 7})).Add(Stack(4, Volume().Add(Vol(kFrame, frame))));
  return Collection(coll);
}

TEST(ZylDocumentData, TheSlideImageBytes) {
  const std::string body = "the slide's overview";
  const OpenedZyl opened(SlideImageDocument(body));
  Plugin& p = ShippedPlugin();
  tagAC_PARAM none{0, nullptr};
  uint64_t count = 0;
  ASSERT_EQ(p.GetCustomData(opened.Doc(), L"SlideImage", &none, nullptr, 0, &count), AcResult::Success);
  EXPECT_EQ(count, body.size());
  std::string buffer(body.size(), '#');
  ASSERT_EQ(p.GetCustomData(opened.Doc(), L"SlideImage", &none, reinterpret_cast<uint8_t*>(&buffer[0]), buffer.size(),
                            &count),
            AcResult::Success);
  EXPECT_EQ(buffer, body);
  OneParam param(L"groupId", L"0");
  EXPECT_EQ(p.GetCustomData(opened.Doc(), L"SlideImage", &param.list, nullptr, 0, &count), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetCustomData(opened.Doc(), L"Unknown", &none, nullptr, 0, &count), AcResult::InvalidParameter);
  EXPECT_EQ(p.GetCustomData(opened.Doc(), L"CroppedLevelImageSize", &none, nullptr, 0, &count),
            AcResult::InvalidParameter);
  // The sample's first stack stores no blob in its first frame.
  const OpenedZyl sample(&zylsample::Write);
  count = 99;
  ASSERT_EQ(p.GetCustomData(sample.Doc(), L"SlideImage", &none, nullptr, 0, &count), AcResult::Success);
  EXPECT_EQ(count, 0u);
}

// The sample's image is 512 x 256 pixels at the display window's origin;
// level 1 halves it.
TEST(ZylDocumentData, TheCroppedLevelImageSizeOfTheSample) {
  const OpenedZyl sample(&zylsample::Write);
  Plugin& p = ShippedPlugin();
  struct Case {
    const char* name;
    std::vector<tagAC_PARAM_ELEMENT> params;
    int32_t result;
    std::vector<int32_t> rect;
  };
  wchar_t zero[] = L"0", one[] = L"1", two[] = L"2", minus[] = L"-1";
  const std::vector<Case> cases = {
      {"group only", {{L"groupId", zero}}, AcResult::Success, {0, 0, 512, 256}},
      {"level 1", {{L"groupId", zero}, {L"levelId", one}}, AcResult::Success, {0, 0, 256, 128}},
      {"swapped keys read as 0", {{L"levelId", one}, {L"groupId", zero}}, AcResult::Success, {0, 0, 512, 256}},
      {"extra elements ignored",
       {{L"groupId", zero}, {L"levelId", one}, {L"other", two}},
       AcResult::Success,
       {0, 0, 256, 128}},
      {"level past the levels", {{L"groupId", zero}, {L"levelId", two}}, AcResult::InvalidParameter, {}},
      {"negative level", {{L"groupId", zero}, {L"levelId", minus}}, AcResult::InvalidParameter, {}},
      {"group past the groups", {{L"groupId", one}}, AcResult::InvalidParameter, {}},
      {"negative group", {{L"groupId", minus}}, AcResult::InvalidParameter, {}},
  };
  for (const Case& c : cases) {
    std::vector<tagAC_PARAM_ELEMENT> elements = c.params;
    tagAC_PARAM list{static_cast<int32_t>(elements.size()), elements.data()};
    int32_t rect[4] = {-7, -7, -7, -7};
    uint64_t count = 0;
    EXPECT_EQ(
        p.GetCustomData(sample.Doc(), L"CroppedLevelImageSize", &list, reinterpret_cast<uint8_t*>(rect), 16, &count),
        c.result)
        << c.name;
    if (c.result == AcResult::Success) {
      EXPECT_EQ(count, 16u) << c.name;
      EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), c.rect) << c.name;
    }
  }
  // Too small a buffer: the size, and nothing written.
  OneParam group(L"groupId", L"0");
  int32_t rect[4] = {-7, -7, -7, -7};
  uint64_t count = 0;
  ASSERT_EQ(p.GetCustomData(sample.Doc(), L"CroppedLevelImageSize", &group.list, reinterpret_cast<uint8_t*>(rect), 15,
                            &count),
            AcResult::Success);
  EXPECT_EQ(count, 16u);
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(4, -7));
}

}  // namespace
