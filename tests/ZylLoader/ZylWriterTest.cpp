// The fixture writer against a layout worked out by hand from the format,
// and its TIFF directories against libtiff.
#include <gtest/gtest.h>
#include <tiffio.h>

#include "TestSupport.h"
#include "ZylFixtures.h"
#include "ZylWriter.h"

namespace {

// Builds small documents in memory with the writer and compares them byte for byte with a
// hand-computed layout, then writes one to disk and reads its directories back with libtiff.
// Expected bytes come either from hex text, through Hex, or from the writer's own U32 helper for
// single words. Hex reads two digits and skips one separator, so each byte must be written as
// exactly two digits and a blank. The measurement bodies are covered too, including the objects
// the writer must refuse.
std::string Hex(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 3)
    bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(ZylWriter, LaysOutNestedVolumesAndFieldsAsTheFormatStoresThem) {
  zylw::Volume props;
  props.Add(zylw::Text(15, L"Ab")).Add(zylw::Int64(14, 1700000000)).Add(zylw::Inline(18, 5, 3));
  zylw::Volume collProps;
  collProps.Add(zylw::Vol(2109, props));
  zylw::Volume coll;
  coll.Add(zylw::UInt32s(2035, {4, 123})).Add(zylw::Vol(2004, collProps));
  zylw::Document doc;
  doc.root.Add(zylw::Vol(2000, coll));

  // In each field's four words the third is the distance from the start of its volume to the next
  // field, and 0 in the last field. The text field at byte 176 sits in the volume that starts at
  // 152 and ends at 196, so it stores 44, or 2c. A nested volume's size runs to the end of the
  // data: the file has 236 bytes and the first nested volume starts at 48, which gives 188, or bc.
  const std::string expected = Hex("49 49 2a 00 00 00 00 00 18 00 49 53 00 00 00 00 "
                                   "18 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 "
                                   "01 00 00 10 d0 07 00 00 00 00 00 00 bc 00 00 00 "
                                   "18 00 49 53 00 00 00 00 18 00 00 00 00 00 00 00 "
                                   "02 00 00 00 00 00 00 00 03 20 00 00 f3 07 00 00 "
                                   "30 00 00 00 08 00 00 00 04 00 00 00 7b 00 00 00 "
                                   "01 00 00 10 d4 07 00 00 00 00 00 00 7c 00 00 00 "
                                   "18 00 49 53 00 00 00 00 18 00 00 00 00 00 00 00 "
                                   "01 00 00 00 00 00 00 00 01 00 00 10 3d 08 00 00 "
                                   "00 00 00 00 54 00 00 00 18 00 49 53 00 00 00 00 "
                                   "18 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 "
                                   "0d 00 00 00 0f 00 00 00 2c 00 00 00 04 00 00 00 "
                                   "41 00 62 00 07 00 00 00 0e 00 00 00 44 00 00 00 "
                                   "08 00 00 00 00 f1 53 65 00 00 00 00 05 00 00 40 "
                                   "12 00 00 00 00 00 00 00 03 00 00 00 ");
  EXPECT_EQ(doc.Bytes(), expected);
}

TEST(ZylWriter, SecondTagsFollowTheSizeWordAndLabelsGiveFieldOffsets) {
  zylw::Document doc;
  doc.root.Add(zylw::Int32(7, -1).WithSecondTag(9).Labelled("field"));
  const zylw::Layout layout = doc.Lay();
  // 32 is the 8-byte file header plus the 24-byte header of the root volume.
  ASSERT_EQ(layout.fields.at("field"), 32u);
  EXPECT_EQ(layout.bytes.substr(32),
            zylw::U32(0x08000005) + zylw::U32(7) + zylw::U32(0) + zylw::U32(4) + zylw::U32(9) + zylw::U32(0xFFFFFFFF));
}

TEST(ZylWriter, DocumentsAreTiffFilesWhoseDirectoriesLibtiffReads) {
  testsupport::TempDir dir;
  const std::string path = dir.File("rich.zyl");
  zylw::fixtures::Rich().Write(path);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  EXPECT_EQ(TIFFNumberOfDirectories(tif), 2);
  uint32_t width = 0;
  ASSERT_EQ(TIFFSetDirectory(tif, 1), 1);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  EXPECT_EQ(width, 2u);
  // Directory and strip numbers both count from 0, so this is the second strip of the second
  // directory.
  std::string strip(6, '\0');
  EXPECT_EQ(TIFFReadRawStrip(tif, 1, strip.data(), 6), 6);
  EXPECT_EQ(strip, "xyzXYZ");
  TIFFClose(tif);
}

TEST(ZylWriter, RefusesMeasurementObjectsWhoseReadingWouldNotEndAtTheirLastByte) {
  zylw::MeasObject object;
  object.volume.Add(zylw::Inline(1, 5, 1));
  EXPECT_THROW(zylw::MeasurementBodyV3({object}), std::logic_error);
  // The empty volume is refused just like the volume whose one field keeps its value inline.
  object.volume = zylw::Volume();
  EXPECT_THROW(zylw::MeasurementBodyV3({object}), std::logic_error);
}

TEST(ZylWriter, VersionFourBodiesHoldUtf16BehindAByteOrderMark) {
  // The length word counts the mark as well: 2 bytes plus four characters of 2 bytes make 10.
  EXPECT_EQ(zylw::MeasurementBodyV4(L"<a/>"), zylw::U32(4) + zylw::U32(10) + Hex("ff fe 3c 00 61 00 2f 00 3e 00 "));
  // A character above U+FFFF takes two units: 1F600 less 10000 is F600, whose upper ten bits give
  // D83D and whose lower ten give DE00.
  EXPECT_EQ(zylw::Utf16(L"\U0001F600"), std::u16string({0xD83D, 0xDE00}));
}

}  // namespace
