// Damaged headers through the shipped plug-in: a container whose tile size
// cannot be had, or a thumbnail whose header claims more bytes than it has,
// is refused by every request that would hand out a size, a count or a
// rectangle of it, the same way every time; no request succeeds with the
// unknown marker (4294967295, or -1 as a signed number) in place of a size.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "KbtSlide.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "ZylStackDocument.h"
#include "ZylVocabulary.h"

namespace {

using kbtslide::Tile16;
using kbtslide::Tiles16;

constexpr uint64_t kUnknown = 0xFFFFFFFFu;

// A bitmap without file header: the 40-byte info header of a width x height
// bitmap, then filler up to total bytes.
std::string Dib(uint32_t total, int32_t width, int32_t height, uint16_t bits, uint32_t coloursUsed) {
  using zylw::U16;
  using zylw::U32;
  std::string bytes = U32(40) + U32(static_cast<uint32_t>(width)) + U32(static_cast<uint32_t>(height)) + U16(1) +
                      U16(bits) + U32(0) + U32(0) + U32(0) + U32(0) + U32(coloursUsed) + U32(0);
  bytes.resize(total, '\x5a');
  return bytes;
}

// 2 x 2 pixels at 24 bits: rows of 8 bytes.
std::string SoundThumbnail() { return Dib(40 + 16, 2, 2, 24, 0); }

// A document of one 32 x 32 stack of one channel whose tiles lie in its
// container, with the thumbnail stored in the document's property set.
class Slide {
public:
  explicit Slide(const std::string& thumbnail) {
    zylframes::Stack stack;
    stack.dimensions = {zylframes::CAxis(1)};
    stack.counts = {1};
    stack.frames = {zylframes::KbtFrame(32, 32)};
    zylw::Document doc = zylframes::StackDocument(stack, {});
    zylw::Volume set;
    set.Add(zylw::Vol(zylvoc::kThumb, zylw::Volume().Add(zylw::Bytes(zylvoc::kValue, thumbnail, 0x2001))));
    doc.root.children[0].nested[0].Add(
        zylw::Vol(zylvoc::kImgCollProps, zylw::Volume().Add(zylw::Vol(zylvoc::kImgDocPropSet, set))));
    doc.Write(dir_.File("slide.zyl"));
    std::filesystem::create_directories(Folder());
  }
  std::string Folder() const { return dir_.File("_slide_/stack" + std::to_string(zylframes::kStackId)); }
  std::wstring Path() const { return ToWide(dir_.File("slide.zyl")); }

private:
  testsupport::TempDir dir_;
};

// Level 0 of 2 x 2 tiles of 16 pixels, level 1 of one tile.
kbtwriter::Native NativeContainer() {
  return Tiles16({Tile16(0, 0, 0, 0), Tile16(1, 0, 0, 0), Tile16(0, 1, 0, 0), Tile16(1, 1, 0, 0), Tile16(0, 0, 0, 1)});
}

void WriteNative(const Slide& slide, const kbtwriter::Native& kbt) {
  testsupport::WriteFile(slide.Folder() + "/frame_t.kbt", kbtwriter::NativeBytes(kbt));
}

// Without OME-XML each directory is a level of its own: 32 x 32 and 16 x 16,
// tiles of 16.
void WriteTwoLevels(const Slide& slide, unsigned damaged) {
  const std::string path = slide.Folder() + "/frame_t.tif";
  kbtwriter::WriteOmeTiff(path,
                          {kbtwriter::Directory{32, 32, true, 16, 16}, kbtwriter::Directory{16, 16, true, 16, 16}}, "");
  kbtwriter::ClaimTiffTag(path, TIFFTAG_TILEWIDTH, 0xFFFFFFFF, damaged);
}

// A TIFF-form container of one 32 x 32 directory, one tag of it claimed.
void WriteTiffForm(const Slide& slide, bool tiled, uint16_t tag, uint32_t value) {
  const std::string path = slide.Folder() + "/frame_t.tif";
  kbtwriter::Directory directory{32, 32, tiled, 16, 16};
  directory.rowsPerStrip = 16;
  kbtwriter::WriteOmeTiff(path, {directory}, "");
  kbtwriter::ClaimTiffTag(path, tag, value);
}

// Every request of a host that hands out a size, a count or a rectangle,
// asked over the document as far as the answers let it go: each answer is
// noted, and a success whose size is the unknown marker (or 0) is noted as
// such.
class Asker {
public:
  Asker(Plugin& p, std::vector<std::string>& answers, std::vector<std::string>& unknowns)
      : p_(p), answers_(answers), unknowns_(unknowns) {}

  void Document(void* doc) {
    void* group = nullptr;
    if (Note("group", p_.GetGroup(doc, 0, &group), "") && group != nullptr)
      Group(doc, group);
    Thumbnail(doc);
  }

private:
  bool Note(const std::string& what, int32_t result, const std::string& value, bool unknown = false) {
    const bool ok = result == AcResult::Success;
    answers_.push_back(what + " -> " + std::to_string(result) + (ok ? " " + value : std::string()));
    if (ok && unknown)
      unknowns_.push_back(answers_.back());
    return ok;
  }
  bool Rect(const std::string& what, int32_t result, const tagAC_RECT& r) {
    const std::string text = std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                             std::to_string(r.height);
    return Note(what, result, text,
                r.x >= kUnknown || r.y >= kUnknown || r.width >= kUnknown || r.height >= kUnknown || r.width == 0 ||
                    r.height == 0);
  }
  // The count is read after the call that wrote it.
  template <typename T>
  bool Count(const std::string& what, int32_t result, const T& count) {
    return Note(what, result, std::to_string(count), count <= 0 || static_cast<uint64_t>(count) >= kUnknown);
  }

  void Group(void* doc, void* group) {
    int32_t levels = 0;
    if (!Count("levels", p_.GetNumOfLevels(group, &levels), levels))
      return;
    for (int32_t l = 0; l < levels && l < 4; ++l) {
      const std::string level = "level " + std::to_string(l);
      tagAC_RECT size{};
      Rect(level + " size", p_.GetLevelImageSize(group, l, &size), size);
      int32_t areas = 0;
      Count(level + " areas", p_.GetNumOfArea(group, static_cast<uint32_t>(l), &areas), areas);
      // The areas of the first column and one beside it, whatever the count.
      for (uint64_t a : {0, 1, 2}) {
        void* area = nullptr;
        const std::string at = level + " area " + std::to_string(a);
        if (Note(at, p_.GetArea(group, l, a, &area), "") && area != nullptr)
          Area(at, area);
      }
      Cropped(level, doc, l);
    }
  }

  void Area(const std::string& at, void* area) {
    tagAC_RECT position{};
    Rect(at + " position", p_.GetAreaPosition(area, &position), position);
    void* set = nullptr;
    if (Note(at + " ImageSize", p_.GetAreaProperty(area, L"ImageSize", nullptr, &set), "")) {
      tagAC_VALUE value{};
      int32_t count = 0;
      if (Count(at + " ImageSize size", p_.GetPropertyValue(set, L"size", &value, 1, &count), count))
        Note(at + " ImageSize point", AcResult::Success,
             std::to_string(value.value.point.x) + "," + std::to_string(value.value.point.y),
             value.value.point.x <= 0 || value.value.point.y <= 0);
    }
    if (Note(at + " PixelLength", p_.GetAreaProperty(area, L"PixelLength", nullptr, &set), ""))
      for (const wchar_t* field : {L"xLength", L"yLength"}) {
        tagAC_VALUE value{};
        int32_t count = 0;
        if (Count(at + " PixelLength value", p_.GetPropertyValue(set, field, &value, 1, &count), count))
          Note(at + " PixelLength length", AcResult::Success, std::to_string(value.value.real),
               !std::isfinite(value.value.real) || value.value.real == static_cast<double>(kUnknown) ||
                   value.value.real < 0);
      }
    void* tile = nullptr;
    if (Note(at + " tile", p_.GetImage(area, L"0", nullptr, 0, &tile), "") && tile != nullptr) {
      tagAC_RECT rect{};
      Rect(at + " tile size", p_.GetImageSize(tile, &rect), rect);
      for (tagAC_RECT part : {tagAC_RECT{0, 0, 0, 0}, tagAC_RECT{0, 0, 1, 1}}) {
        uint64_t needed = 0;
        Count(at + " tile bytes " + std::to_string(part.width), p_.GetImageBody(tile, &part, nullptr, 0, &needed),
              needed);
      }
    }
  }

  void Cropped(const std::string& level, void* doc, int32_t l) {
    const std::wstring levelId = std::to_wstring(l);
    const wchar_t group[] = L"0";
    tagAC_PARAM_ELEMENT elements[] = {{L"groupId", const_cast<wchar_t*>(group)},
                                      {L"levelId", const_cast<wchar_t*>(levelId.c_str())}};
    tagAC_PARAM params{2, elements};
    int32_t rect[4] = {};
    uint64_t filled = 0;
    const int32_t result = p_.GetCustomData(doc, L"CroppedLevelImageSize", &params, reinterpret_cast<uint8_t*>(rect),
                                            sizeof rect, &filled);
    Note(level + " cropped", result,
         std::to_string(filled) + ": " + std::to_string(rect[0]) + "," + std::to_string(rect[1]) + " " +
             std::to_string(rect[2]) + "x" + std::to_string(rect[3]),
         filled != sizeof rect || rect[2] <= 0 || rect[3] <= 0);
  }

  // The file header's sizes must lie within the bytes handed out.
  void Thumbnail(void* doc) {
    int32_t needed = 0;
    if (!Count("thumbnail needed", p_.GetThumbnailData(doc, nullptr, 0, &needed), needed))
      return;
    std::string bmp(static_cast<size_t>(needed), '\0');
    int32_t filled = 0;
    if (!Count("thumbnail", p_.GetThumbnailData(doc, reinterpret_cast<uint8_t*>(&bmp[0]), needed, &filled), filled) ||
        filled != needed || bmp.size() < 14)
      return;
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    std::memcpy(&fileSize, bmp.data() + 2, 4);
    std::memcpy(&pixelOffset, bmp.data() + 10, 4);
    Note("thumbnail header", AcResult::Success, std::to_string(fileSize) + " " + std::to_string(pixelOffset),
         fileSize != bmp.size() || pixelOffset > bmp.size());
  }

  Plugin& p_;
  std::vector<std::string>& answers_;
  std::vector<std::string>& unknowns_;
};

struct DamagedHeader {
  const char* what;
  std::function<void(const Slide&)> container;
  std::string thumbnail;
  // The requests that must be refused as damaged (25), and an answer that
  // must still be given.
  std::vector<std::string> refused;
  const char* answered = nullptr;
};

// A level whose tile size cannot be had has no size, no number of areas and
// no areas.
std::vector<std::string> Level(int level) {
  const std::string at = "level " + std::to_string(level);
  return {at + " size", at + " areas", at + " area 0", at + " area 1"};
}

kbtwriter::Native NativeWithTile(uint32_t width, uint32_t height) {
  kbtwriter::Native kbt = NativeContainer();
  kbt.header.tileWidth = width;
  kbt.header.tileHeight = height;
  return kbt;
}

std::vector<DamagedHeader> DamagedHeaders() {
  auto native = [](uint32_t width, uint32_t height) {
    return [=](const Slide& slide) { WriteNative(slide, NativeWithTile(width, height)); };
  };
  return {
      {"native tile width 0", native(0, 16), SoundThumbnail(), Level(0)},
      {"native tile height 0", native(16, 0), SoundThumbnail(), Level(0)},
      {"native tile width 0xFFFFFFFF", native(0xFFFFFFFF, 16), SoundThumbnail(), Level(0)},
      {"native tile height 0xFFFFFFFF", native(16, 0xFFFFFFFF), SoundThumbnail(), Level(0)},
      // No "ImageSize" point of two int32 can tell it.
      {"native tile width 0x80000000", native(0x80000000, 16), SoundThumbnail(), Level(0)},
      {"TIFF-form ImageWidth 0xFFFFFFFF of a stripped directory",
       [](const Slide& slide) { WriteTiffForm(slide, false, TIFFTAG_IMAGEWIDTH, 0xFFFFFFFF); }, SoundThumbnail(),
       Level(0)},
      {"TIFF-form TileWidth 0xFFFFFFFF",
       [](const Slide& slide) { WriteTiffForm(slide, true, TIFFTAG_TILEWIDTH, 0xFFFFFFFF); }, SoundThumbnail(),
       Level(0)},
      // Positions on every level are counted in level 0's tile steps.
      {"TIFF-form TileWidth 0xFFFFFFFF of level 0's directory, level 1 sound",
       [](const Slide& slide) { WriteTwoLevels(slide, 0); }, SoundThumbnail(), Level(1), "levels -> 0 2"},
      {"TIFF-form TileWidth 0xFFFFFFFF of level 1's directory", [](const Slide& slide) { WriteTwoLevels(slide, 1); },
       SoundThumbnail(), Level(1), "level 0 area 1 position -> 0 16,0 16x16"},
      {"a thumbnail of 1102 bytes whose header names 0x40000000 colours",
       [](const Slide& slide) { WriteNative(slide, NativeContainer()); },
       Dib(1102, 2, 2, 8, 0x40000000),
       {"thumbnail needed"}},
  };
}

TEST(ZylUnknownSizes, ADamagedHeaderIsRefusedTheSameWayTwiceAndNoUnknownSizeIsHandedOut) {
  Plugin& p = ShippedPlugin();
  for (const DamagedHeader& d : DamagedHeaders()) {
    SCOPED_TRACE(d.what);
    Slide slide(d.thumbnail);
    d.container(slide);
    void* doc = nullptr;
    const std::wstring path = slide.Path();
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
    std::vector<std::string> rounds[2];
    std::vector<std::string> unknowns;
    for (std::vector<std::string>& answers : rounds)
      Asker(p, answers, unknowns).Document(doc);
    EXPECT_EQ(p.Close(doc), AcResult::Success);
    EXPECT_EQ(rounds[0], rounds[1]);
    EXPECT_EQ(unknowns, std::vector<std::string>());
    for (const std::string& request : d.refused) {
      const std::string refused = request + " -> " + std::to_string(AcResult::MetadataMissing);
      EXPECT_NE(std::find(rounds[0].begin(), rounds[0].end(), refused), rounds[0].end()) << refused;
    }
    if (d.answered != nullptr) {
      EXPECT_NE(std::find(rounds[0].begin(), rounds[0].end(), d.answered), rounds[0].end()) << d.answered;
    }
  }
}

// The same documents undamaged answer every request with its size: the
// table above refuses for the damage, not for the fixture.
TEST(ZylUnknownSizes, TheSameDocumentsUndamagedAnswerEverySize) {
  Plugin& p = ShippedPlugin();
  const struct {
    const char* what;
    std::function<void(const Slide&)> container;
    const char* secondArea;
  } sound[] = {
      {"native", [](const Slide& slide) { WriteNative(slide, NativeContainer()); }, "16,0 16x16"},
      {"TIFF-form, stripped", [](const Slide& slide) { WriteTiffForm(slide, false, TIFFTAG_IMAGEWIDTH, 32); },
       "0,16 32x16"},
      {"TIFF-form, tiled", [](const Slide& slide) { WriteTiffForm(slide, true, TIFFTAG_TILEWIDTH, 16); }, "16,0 16x16"},
  };
  for (const auto& c : sound) {
    SCOPED_TRACE(c.what);
    Slide slide(SoundThumbnail());
    c.container(slide);
    void* doc = nullptr;
    const std::wstring path = slide.Path();
    ASSERT_EQ(p.Open(path.c_str(), 0, &doc), AcResult::Success);
    std::vector<std::string> answers;
    std::vector<std::string> unknowns;
    Asker(p, answers, unknowns).Document(doc);
    EXPECT_EQ(p.Close(doc), AcResult::Success);
    EXPECT_EQ(unknowns, std::vector<std::string>());
    const std::string second = c.secondArea;
    for (const std::string& expected :
         {std::string("level 0 size -> 0 0,0 32x32"), "level 0 area 1 position -> 0 " + second,
          "level 0 area 1 tile size -> 0 " + second, std::string("thumbnail header -> 0 70 54")})
      EXPECT_NE(std::find(answers.begin(), answers.end(), expected), answers.end()) << expected;
  }
}

}  // namespace
