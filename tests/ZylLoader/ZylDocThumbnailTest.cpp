// The document's thumbnail as BMP bytes and its custom data, read from
// written documents.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "InternalErrorText.h"
#include "ZylImageWriter.h"
#include "ZylTestSupport.h"
#include "ZylVocabulary.h"

namespace {
using namespace zylw;
using namespace zylvoc;
using testsupport::InternalErrorText;
using zyltest::AssertionText;
using zyltest::Open;

// A device-independent bitmap without file header: the info header, then
// filler up to the total size.
std::string Dib(uint32_t total, uint16_t bitsPerPixel, uint32_t coloursUsed = 0, uint32_t headerSize = 40) {
  // Ten fields and the size make 40 bytes, in the standard order: width at 4, height at 8, planes
  // at 12, bits at 14, compression at 16, image size at 20, colours used at 32. The tests below
  // patch fields by these offsets, so the order must stay.
  std::string bytes = U32(headerSize) + U32(4) + U32(4) + U16(1) + U16(bitsPerPixel) + U32(0) + U32(0) + U32(0) +
                      U32(0) + U32(coloursUsed) + U32(0);
  // The 12-byte core header has 16-bit width and height and no fields after the bit count. Any
  // other headerSize changes only the first field and leaves the 40-byte layout.
  if (headerSize == 12)
    bytes = U32(12) + U16(4) + U16(4) + U16(1) + U16(bitsPerPixel);
  // The total includes the header, so a total below the header's length would cut the header
  // itself.
  bytes.resize(total, '\x5a');
  return bytes;
}

// Thumbnails are stored as byte arrays (code 0x2001).
Volume Thumb(const std::string& dib) { return Volume().Add(Bytes(kValue, dib, 0x2001)); }

// The thumbnail stored in the old place, the new one, or both.
Document StoredThumb(std::optional<std::string> oldDib, std::optional<std::string> newDib) {
  // The property set is written even when no thumbnail goes into it. Without it, the search in the
  // new place raises instead of moving on to the TIFF directory.
  Volume set;
  if (newDib)
    set.Add(Vol(kThumb, Thumb(*newDib)));
  Volume coll;
  coll.Add(UInt32s(kVersionNumber, {2, 7})).Add(Vol(kImgCollProps, Volume().Add(Vol(kImgDocPropSet, set))));
  Document doc;
  doc.root.Add(Vol(kImgColl, coll));
  // The old place hangs directly below the root, beside the image collection and not inside it.
  if (oldDib)
    doc.root.Add(Vol(kOldDocProperties, Volume().Add(Vol(kThumb, Thumb(*oldDib)))));
  return doc;
}

// Copied with memcpy because the file header's fields lie at offsets 2, 6 and 10, which are not
// aligned for a uint32_t. The value is read in the host's byte order, and the caller must make
// sure that four bytes are there.
uint32_t U32At(const std::vector<unsigned char>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// The size is what the call left in the array descriptor, that is the bytes needed and not the
// room offered. The error is errno right after the call.
struct Answer {
  bool ok;
  uint32_t size;
  int error;
};

// With nullStart the descriptor has a null start but still the buffer's size; together with an
// empty buffer this is the plain size query. errno is cleared before the call so that a value left
// by earlier work is not taken for this call's error.
Answer Call(CZylImgDoc& doc, std::vector<unsigned char>& buffer, bool nullStart = false) {
  CArrayStartAndSize<unsigned char> out(nullStart ? nullptr : buffer.data(), static_cast<uint32_t>(buffer.size()));
  errno = 0;
  const bool ok = doc.Thumbnail(out);
  return {ok, out.size, errno};
}

TEST(ZylThumbnail, AStoredBitmapGetsAFileHeaderInFront) {
  // 1000 bytes of bitmap and 14 of file header make the 1014 expected below. At 4 bits with no
  // colour count the table has 16 entries of 4 bytes, so the pixels start at 14 + 40 + 64 = 118.
  const std::string dib = Dib(1000, 4);
  const zyltest::Opened opened = Open(StoredThumb(dib, std::nullopt));
  ASSERT_TRUE(opened.Ok()) << opened.error << " " << opened.internalError;
  std::vector<unsigned char> none;
  Answer a = Call(*opened.doc, none, true);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.size, 1014u);
  // One byte short: the call still succeeds and reports the size needed, but writes nothing, not
  // even the part that would fit. The 0xEE filler proves it.
  std::vector<unsigned char> small(1013, 0xEE);
  a = Call(*opened.doc, small);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.size, 1014u);
  EXPECT_EQ(small, std::vector<unsigned char>(1013, 0xEE));
  std::vector<unsigned char> fits(1014);
  a = Call(*opened.doc, fits);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.size, 1014u);
  EXPECT_EQ(std::string(fits.begin(), fits.begin() + 2), "BM");
  // The file header holds the total size at 2, reserved zeros at 6 and the pixel offset at 10. The
  // stored bitmap follows unchanged from byte 14.
  EXPECT_EQ(U32At(fits, 2), 1014u);
  EXPECT_EQ(U32At(fits, 6), 0u);
  EXPECT_EQ(U32At(fits, 10), 118u);
  EXPECT_EQ(std::string(fits.begin() + 14, fits.end()), dib);
}

TEST(ZylThumbnail, PixelOffsetsFollowThePalette) {
  // The offset is 14 + 40 + 4 bytes for each colour. A colour count of 0 means the full table at 8
  // bits and below: 256 entries at 8 bits give 54 + 1024 = 1078, 2 entries at 1 bit give 62. At 24
  // and 32 bits there is no table, which leaves 54. An explicit count replaces the default, so 16
  // colours at 8 bits give 118.
  struct Case {
    uint16_t bits;
    uint32_t used;
    uint32_t offset;
    uint32_t total = 1200;
  } cases[] = {{8, 0, 1078},
               {8, 16, 118},
               {24, 0, 54},
               {1, 0, 62},
               {4, 0, 118},
               {32, 0, 54},
               // A table of 256 colours and 4 x 4 pixels that end where the
               // bytes do.
               {8, 256, 1078, 40 + 1024 + 16}};
  for (const Case& c : cases) {
    const zyltest::Opened opened = Open(StoredThumb(std::nullopt, Dib(c.total, c.bits, c.used)));
    // Room for the largest bitmap here, 1200 bytes, and its file header. With less room nothing
    // would be written and the offset would read as 0.
    std::vector<unsigned char> buffer(1214);
    EXPECT_TRUE(Call(*opened.doc, buffer).ok);
    EXPECT_EQ(U32At(buffer, 10), c.offset) << c.bits << " " << c.used;
  }
}

TEST(ZylThumbnail, TheOldPlaceWinsOverTheNewOne) {
  // The two sizes differ so that the answer tells which bitmap was taken: 88 + 14 = 102 for the
  // old place, where the new one would give 114. 88 bytes are just enough for the header and 4
  // rows of 12 bytes.
  const zyltest::Opened opened = Open(StoredThumb(Dib(88, 24), Dib(100, 24)));
  std::vector<unsigned char> buffer(200);
  EXPECT_EQ(Call(*opened.doc, buffer).size, 102u);
}

// A header that claims more bytes than the array holds (its header, colour
// masks, colour table or pixel rows past the end) is damaged: neither sized
// nor written, the same every time. Every count is summed where it cannot
// wrap: a table of 0x40000000 colours is 4 GiB, not 0 bytes.
TEST(ZylThumbnail, AHeaderThatClaimsMoreThanItsBytesIsDamaged) {
  // The 4 x 4 bitmap of Dib with the width and height given.
  auto sized = [](std::string dib, int32_t width, int32_t height) {
    // Takes the bitmap by value and patches the copy. The casts keep the bit pattern of negative
    // numbers, which is how a top-down height is stored.
    dib.replace(4, 4, U32(static_cast<uint32_t>(width)));
    dib.replace(8, 4, U32(static_cast<uint32_t>(height)));
    return dib;
  };
  // Image size matters for compressed pixels, whose length cannot be worked out from width and
  // height.
  auto compressed = [](std::string dib, uint32_t compression, uint32_t imageSize) {
    dib.replace(16, 4, U32(compression));
    dib.replace(20, 4, U32(imageSize));
    return dib;
  };
  // Most cases miss by a simple sum. 256 colours need 40 + 1024 = 1064 of 1000 bytes. Compression
  // 3 puts three 4-byte masks behind the header, so 52 of 48 bytes. 100 rows of 12 bytes need 1240
  // of 1200, and a height of -100 counts the same. The compressed image claims 2000 bytes where
  // 1200 - 40 - 64 = 1096 are left.
  const struct {
    const char* name;
    std::string dib;
  } cases[] = {
      {"shorter than its header", Dib(100, 8).substr(0, 20)},
      {"shorter than its header size", Dib(100, 8).substr(0, 3)},
      {"256 colours in 1000 bytes", Dib(1000, 8)},
      {"0x4000 colours in 1200 bytes", Dib(1200, 8, 0x4000)},
      {"0x40000000 colours, a table of 4 GiB", Dib(1102, 8, 0x40000000)},
      {"0x40000001 colours", Dib(1200, 8, 0x40000001)},
      {"0xFFFFFFFF colours", Dib(1200, 8, 0xFFFFFFFF)},
      {"the colour masks past the end", compressed(Dib(48, 16), 3, 0)},
      {"rows past the end", sized(Dib(1200, 24), 4, 100)},
      {"top-down rows past the end", sized(Dib(1200, 24), 4, -100)},
      // Rows of 2^33 bytes, 2^31 of them: 2^64 bytes, 0 when wrapped.
      {"rows whose bytes pass 64 bits", sized(Dib(1200, 64), 1 << 30, INT32_MIN)},
      {"a negative width", sized(Dib(1200, 24), -4, 4)},
      {"a compressed image larger than its bytes", compressed(Dib(1200, 8, 16), 1, 2000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const zyltest::Opened opened = Open(StoredThumb(c.dib, std::nullopt));
    // The document itself opens without complaint; the damage is found only when the thumbnail is
    // asked for.
    ASSERT_TRUE(opened.Ok()) << opened.error << " " << opened.internalError;
    // The second round shows that a refusal leaves nothing behind in the document from which a
    // later call would answer differently.
    for (int round = 0; round < 2; ++round) {
      std::vector<unsigned char> none;
      Answer a = Call(*opened.doc, none, true);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.error, ENOEXEC);
      // Large enough for the whole bitmap and its file header, so the refusal cannot come from a
      // lack of room. The filler must survive it untouched.
      std::vector<unsigned char> buffer(c.dib.size() + 14, 0xEE);
      a = Call(*opened.doc, buffer);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.error, ENOEXEC);
      EXPECT_EQ(buffer, std::vector<unsigned char>(c.dib.size() + 14, 0xEE));
    }
  }
  // What is within the bytes is handed out: a compressed image that ends
  // where they do, rows that end where they do.
  for (const std::string& dib : {compressed(Dib(1200, 8, 16), 1, 1200 - 40 - 64), sized(Dib(40 + 48, 24), 4, -4)}) {
    // Both bitmaps fill their bytes exactly: 40 + 64 of colour table + 1096 of compressed image =
    // 1200, and 40 + 4 rows of 12 bytes = 88. They guard the limit from the other side, where a
    // comparison off by one would refuse them.
    const zyltest::Opened opened = Open(StoredThumb(dib, std::nullopt));
    std::vector<unsigned char> buffer(dib.size() + 14);
    EXPECT_TRUE(Call(*opened.doc, buffer).ok);
  }
}

// A header of another size than 40 is not one the file header can be put
// in front of: an internal error, for the size query as for the write.
TEST(ZylThumbnail, BrokenStoredBitmapsAreNeitherSizedNorWritten) {
  // Unlike the damaged headers above, which return false with ENOEXEC, this one is raised as an
  // assertion. Size query and write expect the same line, so the header is checked before the two
  // part ways.
  struct Case {
    const char* name;
    std::string dib;
    int line;
  } cases[] = {
      {"core header", Dib(100, 8, 0, 12), 85},
  };
  for (const Case& c : cases) {
    const zyltest::Opened opened = Open(StoredThumb(c.dib, std::nullopt));
    std::vector<unsigned char> none;
    EXPECT_EQ(InternalErrorText([&] { Call(*opened.doc, none, true); }), AssertionText("ZylImgDoc_Thumbnail", c.line))
        << c.name;
    std::vector<unsigned char> buffer(c.dib.size() + 14);
    EXPECT_EQ(InternalErrorText([&] { Call(*opened.doc, buffer); }), AssertionText("ZylImgDoc_Thumbnail", c.line))
        << c.name;
  }
}

TEST(ZylThumbnail, TheNewPlaceNeedsTheDocumentPropertySet) {
  // The collection has no kImgCollProps at all. A property set that is present but holds no
  // thumbnail is a different case: the search then goes on to the first TIFF directory.
  Document doc;
  doc.root.Add(Vol(kImgColl, Volume().Add(UInt32s(kVersionNumber, {2, 7}))));
  const zyltest::Opened opened = Open(doc);
  std::vector<unsigned char> none;
  EXPECT_EQ(InternalErrorText([&] { Call(*opened.doc, none, true); }), AssertionText("ZylImgDoc_Thumbnail", 64));
}

// No stored thumbnail: the first TIFF directory holds it.
Document Ifd0Thumb(const TiffDirectory& directory) {
  // Neither place holds a thumbnail, but the empty property set is there, so the search reaches
  // the directory added here.
  Document doc = StoredThumb(std::nullopt, std::nullopt);
  doc.directories.push_back(directory);
  return doc;
}

TEST(ZylThumbnail, AnUncompressedFirstDirectoryBecomesATopDownBitmap) {
  // Two by two pixels of three samples, photometric 2 being RGB in TIFF. The output uses 4 bytes
  // for each pixel, so the size is 14 + 40 + 2 * 2 * 4 = 70 and no row needs padding.
  TiffDirectory rgb;
  rgb.width = 2;
  rgb.height = 2;
  rgb.samplesPerPixel = 3;
  rgb.photometric = 2;
  rgb.blocks = {std::string("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0", 12)};
  const zyltest::Opened opened = Open(Ifd0Thumb(rgb));
  ASSERT_TRUE(opened.Ok()) << opened.error << " " << opened.internalError;
  std::vector<unsigned char> none;
  Answer a = Call(*opened.doc, none, true);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.size, 70u);
  std::vector<unsigned char> buffer(70);
  a = Call(*opened.doc, buffer);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "BM");
  EXPECT_EQ(U32At(buffer, 2), 70u);
  EXPECT_EQ(U32At(buffer, 10), 54u);
  EXPECT_EQ(static_cast<int32_t>(U32At(buffer, 14 + 4)), 2);
  // The negative height marks the rows as stored from the top down, so they keep the order they
  // have in the directory.
  EXPECT_EQ(static_cast<int32_t>(U32At(buffer, 14 + 8)), -2);
  // Each pixel turns from red, green, blue into blue, green, red and an opaque fourth byte: 10 20
  // 30 becomes 30 20 10 FF.
  const std::vector<unsigned char> pixels(buffer.begin() + 54, buffer.end());
  EXPECT_EQ(pixels, (std::vector<unsigned char>{0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF, 0x90, 0x80, 0x70, 0xFF,
                                                0xC0, 0xB0, 0xA0, 0xFF}));
}

TEST(ZylThumbnail, ACompressedFirstDirectoryIsRefused) {
  TiffDirectory jpeg;
  // 7 is JPEG in TIFF. The refusal is an ordinary false with EHOSTUNREACH, not a raised internal
  // error.
  jpeg.compression = 7;
  jpeg.blocks = {"not a jpeg"};
  const zyltest::Opened opened = Open(Ifd0Thumb(jpeg));
  std::vector<unsigned char> buffer(100);
  const Answer a = Call(*opened.doc, buffer);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, EHOSTUNREACH);
}

// A directory claiming more pixels than the file can hold is refused before
// a raster is allocated for it.
TEST(ZylThumbnail, AFirstDirectoryLargerThanTheFileIsRefused) {
  // 100000 squared passes 32 bits as a pixel count. 65535 squared is 4294836225, which just fits,
  // but passes them once multiplied by 4 bytes a pixel. Both are refused by the size query
  // already, with a single byte of pixel data in the file.
  for (uint32_t side : {100000u, 65535u}) {
    TiffDirectory huge;
    huge.width = side;
    huge.height = side;
    huge.blocks = {"x"};
    const zyltest::Opened opened = Open(Ifd0Thumb(huge));
    std::vector<unsigned char> none;
    const Answer a = Call(*opened.doc, none, true);
    EXPECT_FALSE(a.ok) << side;
    EXPECT_EQ(a.error, EFBIG) << side;
  }
}

// The thumbnail's directory must not also hold an image's pixels.
TEST(ZylThumbnail, AnImageInTheFirstDirectoryMeansNoThumbnailThere) {
  // The file has two directories either way; only the one the frame points to changes. With index
  // 0 the frame claims the thumbnail's directory and the call raises, with index 1 the first
  // directory is free and is handed out.
  for (uint32_t index : {0u, 1u}) {
    zylimg::StackPlan stack;
    stack.frames[0].storage = zylimg::Storage::Tiff;
    stack.frames[0].tiffIfd = index;
    stack.frames[0].boundary = {0, 0, 2, 1};
    TiffDirectory grey;
    grey.width = 2;
    grey.blocks = {"ab"};
    // The empty property set lets the search pass the new place and get to the first directory.
    const Field propSet = Vol(kImgCollProps, Volume().Add(Vol(kImgDocPropSet, Volume())));
    const zyltest::Opened opened = Open(zylimg::DocumentWith({zylimg::StackField(stack), propSet}, {grey, grey}));
    ASSERT_TRUE(opened.Ok()) << opened.internalError;
    std::vector<unsigned char> none;
    if (index == 0) {
      EXPECT_EQ(InternalErrorText([&] { Call(*opened.doc, none, true); }), AssertionText("ZylImgDoc_Thumbnail", 143));
    } else {
      const Answer a = Call(*opened.doc, none, true);
      EXPECT_TRUE(a.ok);
      // File header, info header and two grey pixels widened to 4 bytes each.
      EXPECT_EQ(a.size, 14u + 40u + 8u);
    }
  }
}

// --- Custom data ---

struct CustomAnswer {
  bool ok;
  uint32_t size;
  int error;
};

CustomAnswer Custom(CZylImgDoc& doc, const wchar_t* key, std::vector<tagAC_PARAM_ELEMENT> params,
                    std::vector<unsigned char>& buffer, bool nullStart = false) {
  // An empty list is passed as a null start with size 0, because data() of an empty vector may or
  // may not be null.
  CArrayStartAndSize<tagAC_PARAM_ELEMENT> list(params.empty() ? nullptr : params.data(),
                                               static_cast<uint32_t>(params.size()));
  CArrayStartAndSize<unsigned char> out(nullStart ? nullptr : buffer.data(), static_cast<uint32_t>(buffer.size()));
  errno = 0;
  const bool ok = doc.NoxCustomProperty(key, list, out);
  return {ok, out.size, errno};
}

// One stack whose first frame holds the blobs.
Document FirstFrameBlobs(std::vector<Field> blobs) {
  // The blobs keep the order given, which matters because only the first one is looked at for the
  // slide image.
  Volume frame;
  for (Field& blob : blobs)
    frame.Add(std::move(blob));
  Volume coll;
  coll.Add(UInt32s(kVersionNumber, {2, 7})).Add(Stack(4, Volume().Add(Vol(kFrame, frame))));
  Document doc;
  doc.root.Add(Vol(kImgColl, coll));
  return doc;
}

TEST(ZylCustomData, TheKeysTheDocumentOffers) {
  const zyltest::Opened opened = Open(FirstFrameBlobs({}));
  std::map<std::wstring, const wchar_t*> keys;
  ASSERT_TRUE(opened.doc->NoxCustomProperties_init(keys));
  // Checked before the lookups below, since operator[] would add a missing key and change the
  // count.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_STREQ(keys[L"SlideImage"], L"Overview image of the entire slide. Params: none");
  EXPECT_STREQ(keys[L"CroppedLevelImageSize"], L"Level image size of cropped image");
  // The map now holds the two keys. Like SlideProperties_init, this call wants an empty map and
  // raises on a filled one.
  EXPECT_NE(InternalErrorText([&] { opened.doc->NoxCustomProperties_init(keys); }), "");
}

TEST(ZylCustomData, TheSlideImageIsTheFirstFramesFirstBlob) {
  const std::string body = "overview pixels";
  // The second blob differs in code and content, so an answer taken from the wrong blob would show
  // in size and bytes.
  const zyltest::Opened opened = Open(FirstFrameBlobs({PlainBlob(6, body), PlainBlob(3, "other")}));
  ASSERT_TRUE(opened.Ok()) << opened.error << " " << opened.internalError;
  std::vector<unsigned char> none;
  CustomAnswer a = Custom(*opened.doc, L"SlideImage", {}, none, true);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.size, body.size());
  // The same contract as for the thumbnail: with one byte too few the call succeeds, reports the
  // full size and leaves the buffer alone.
  std::vector<unsigned char> small(body.size() - 1, 0xEE);
  a = Custom(*opened.doc, L"SlideImage", {}, small);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.size, body.size());
  EXPECT_EQ(small, std::vector<unsigned char>(body.size() - 1, 0xEE));
  std::vector<unsigned char> fits(body.size());
  a = Custom(*opened.doc, L"SlideImage", {}, fits);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(std::string(fits.begin(), fits.end()), body);
}

TEST(ZylCustomData, NoSlideImageIsAnEmptyAnswer) {
  // The second document does have a blob of code 6, but behind one of code 3. The search does not
  // go past the first blob, so this counts as no slide image.
  for (const Document& written : {FirstFrameBlobs({}), FirstFrameBlobs({PlainBlob(3, "m"), PlainBlob(6, "late")})}) {
    const zyltest::Opened opened = Open(written);
    std::vector<unsigned char> buffer(16, 0xEE);
    const CustomAnswer a = Custom(*opened.doc, L"SlideImage", {}, buffer);
    EXPECT_TRUE(a.ok);
    // The descriptor came in with 16, so the 0 was set by the call.
    EXPECT_EQ(a.size, 0u);
    EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0xEE));
  }
}

TEST(ZylCustomData, CallerErrorsAreRefused) {
  // The document holds a valid slide image, so each refusal below comes from the arguments alone.
  const zyltest::Opened opened = Open(FirstFrameBlobs({PlainBlob(6, "x")}));
  std::vector<unsigned char> buffer(16);
  const wchar_t zero[] = L"0";
  const tagAC_PARAM_ELEMENT group{L"groupId", const_cast<wchar_t*>(zero)};
  // Keys are compared with their case. The last row has a complete first parameter, which shows
  // that the check does not stop there.
  struct Case {
    const char* name;
    const wchar_t* key;
    std::vector<tagAC_PARAM_ELEMENT> params;
  } cases[] = {
      {"slide image with parameters", L"SlideImage", {group}},
      {"key in other case", L"slideimage", {}},
      {"unknown key", L"Thumbnail", {}},
      {"cropped size without parameters", L"CroppedLevelImageSize", {}},
      {"parameter without key", L"CroppedLevelImageSize", {{nullptr, const_cast<wchar_t*>(zero)}}},
      {"parameter without value", L"CroppedLevelImageSize", {{L"groupId", nullptr}}},
      {"second parameter without value", L"CroppedLevelImageSize", {group, {L"levelId", nullptr}}},
  };
  for (const Case& c : cases) {
    const CustomAnswer a = Custom(*opened.doc, c.key, c.params, buffer);
    EXPECT_FALSE(a.ok) << c.name;
    EXPECT_EQ(a.error, EINVAL) << c.name;
  }
}

TEST(ZylCustomData, ASlideImageNeedsAStackAndAFrame) {
  // A missing stack or frame raises, at two different assertions, whereas a frame that merely
  // lacks the blob gives the empty answer tested above. The other field in noFrame only keeps its
  // stack from being empty.
  Document noStack;
  noStack.root.Add(Vol(kImgColl, Volume().Add(UInt32s(kVersionNumber, {2, 7}))));
  Document noFrame;
  noFrame.root.Add(Vol(kImgColl, Volume().Add(Stack(4, Volume().Add(Int32(1, 1))))));
  std::vector<unsigned char> buffer(16);
  EXPECT_EQ(InternalErrorText([&] { Custom(*Open(noStack).doc, L"SlideImage", {}, buffer); }),
            AssertionText("ZylImgDoc_Thumbnail", 294));
  EXPECT_EQ(InternalErrorText([&] { Custom(*Open(noFrame).doc, L"SlideImage", {}, buffer); }),
            AssertionText("ZylImgDoc_Thumbnail", 296));
}

}  // namespace

// --- Damaged documents ---

namespace {

// Every reader of this area on one document; a raised internal error ends
// only that call, as at the interface.
void ReadEverything(CZylImgDoc& doc) {
  // Only CInternalError is caught. Any other exception leaves the sweep and fails the test.
  auto guarded = [](auto&& call) {
    try {
      call();
    } catch (const CInternalError&) {
    }
  };
  std::vector<unsigned char> buffer(4096);
  // A null start with a size of 4096, so this also covers a descriptor that offers room but has no
  // address.
  guarded([&] { Call(doc, buffer, true); });
  guarded([&] { Call(doc, buffer); });
  guarded([&] { Custom(doc, L"SlideImage", {}, buffer); });
  guarded([&] { doc.FileFormatVersion(); });
  guarded([&] { doc.Description(); });
  guarded([&] { doc.CreationTime(); });
  guarded([&] { doc.CreatorSoftwareVersion(); });
  guarded([&] { doc.CreatorHardwareVersion(); });
}

// Builds cuts at every seventh length, starting with the empty file, and three flips for each
// byte: all bits, the top bit, the lowest bit. The masks are not 0, so each flip does change the
// file. 1400 bytes give 200 cuts and 4200 flips, each opened on its own, so keep the input
// documents small.
void SweepFlipsAndCuts(const std::string& bytes) {
  std::vector<std::string> variants;
  for (size_t length = 0; length < bytes.size(); length += 7)
    variants.push_back(bytes.substr(0, length));
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (unsigned char mask : {0xFF, 0x80, 0x01}) {
      std::string damaged = bytes;
      damaged[i] = static_cast<char>(damaged[i] ^ mask);
      variants.push_back(damaged);
    }
  }
  testsupport::TempDir dir;
  const std::string path = dir.File("damaged.zyl");
  // Widens character by character, which holds only for a path of plain ASCII.
  const std::wstring wide(path.begin(), path.end());
  for (const std::string& variant : variants) {
    testsupport::WriteFile(path, variant);
    // Declared inside the loop so that one document is gone before the next variant is written to
    // the same path.
    std::unique_ptr<CImgDoc> doc;
    try {
      doc.reset(NewImgDoc(wide.c_str(), false));
    } catch (const CInternalError&) {
      // An internal error while opening is an accepted outcome for a damaged file; there is
      // nothing left to read.
      continue;
    }
    if (errno == 0)
      ReadEverything(static_cast<CZylImgDoc&>(*doc));
  }
}

}  // namespace

TEST(ZylDocDataRobustness, DamagedStoredThumbnailsAndSlideImagesAreReadSafely) {
  // Slide image and old-place thumbnail share one document, so a single sweep damages both. No
  // answer is compared: the test is that each call returns or raises CInternalError.
  Document doc = FirstFrameBlobs({PlainBlob(6, "overview")});
  doc.root.Add(Vol(kOldDocProperties, Volume().Add(Vol(kThumb, Thumb(Dib(60, 8, 2))))));
  SweepFlipsAndCuts(doc.Bytes());
}

TEST(ZylDocDataRobustness, DamagedFirstDirectoriesAreReadSafely) {
  TiffDirectory rgb;
  rgb.width = 3;
  rgb.height = 2;
  rgb.samplesPerPixel = 3;
  rgb.photometric = 2;
  // 3 * 2 pixels of 3 samples are exactly 18 bytes. The flips run over the whole file, so they
  // also hit the directory's own entries, not just these pixels.
  rgb.blocks = {std::string(18, '\x42')};
  SweepFlipsAndCuts(Ifd0Thumb(rgb).Bytes());
}
