#pragma once
// Slides of one stack whose tiles lie in a Kbt container beside the
// document, opened through the shipped plug-in, and the container records
// of 16 x 16 tiles the tests write.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CommonUtil/TextHelpers.h"
#include "KbtWriter.h"
#include "PluginHost.h"
#include "ResultCodes.h"
#include "ZylStackDocument.h"

namespace kbtslide {

// A document of one stack of `channels` frames, width x height pixels, and
// the folder its container goes into.
class Slide {
public:
  Slide(uint32_t width, uint32_t height, unsigned channels) {
    zylframes::Stack stack;
    stack.dimensions = {zylframes::CAxis(channels)};
    stack.counts = {channels};
    for (unsigned c = 0; c < channels; ++c)
      stack.frames.push_back(zylframes::KbtFrame(width, height));
    zylframes::StackDocument(stack, {}).Write(dir_.File("slide.zyl"));
    std::filesystem::create_directories(Folder());
  }
  ~Slide() {
    if (doc_ != nullptr) {
      EXPECT_EQ(p_.Close(doc_), AcResult::Success);
    }
  }
  Slide(const Slide&) = delete;
  Slide& operator=(const Slide&) = delete;
  std::string Folder() const { return dir_.File("_slide_/stack" + std::to_string(zylframes::kStackId)); }
  void WriteNative(const kbtwriter::Native& kbt) const {
    testsupport::WriteFile(Folder() + "/frame_t.kbt", kbtwriter::NativeBytes(kbt));
  }
  // The document as its own copy, in a folder of its own, with its container.
  void CopyTo(const std::string& folder) const {
    std::filesystem::copy(dir_.Path(), folder, std::filesystem::copy_options::recursive);
  }
  std::wstring Path() const { return ToWide(dir_.File("slide.zyl")); }
  void* Group() {
    const std::wstring path = Path();
    EXPECT_EQ(p_.Open(path.c_str(), 0, &doc_), AcResult::Success);
    void* group = nullptr;
    EXPECT_EQ(p_.GetGroup(doc_, 0, &group), AcResult::Success);
    return group;
  }

  // The open document, which the caller is now to close.
  void* TakeDocument() {
    void* doc = doc_;
    doc_ = nullptr;
    return doc;
  }

private:
  Plugin& p_ = ShippedPlugin();
  testsupport::TempDir dir_;
  void* doc_ = nullptr;
};

// Index values of a native record: column, row, channel, level.
inline kbtwriter::Record Tile16(int32_t col, int32_t row, int32_t channel, int32_t level) {
  return {{col, row, channel, level},
          zylframes::Pattern(16 * 16, static_cast<unsigned>(col * 7 + row * 5 + channel * 3 + level))};
}

inline kbtwriter::Native Tiles16(const std::vector<kbtwriter::Record>& records) {
  kbtwriter::Native kbt;
  kbt.header.tileWidth = kbt.header.tileHeight = 16;
  kbt.records = records;
  return kbt;
}

}  // namespace kbtslide
