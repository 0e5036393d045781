#pragma once
// Documents of one or more image stacks whose dimension tags, point counts
// and frame coordinates a test states, opened with the stack's image at hand.
#include <optional>
#include <string>
#include <vector>

#include "CommonUtil/ContainerHelpers.h"
#include "InternalErrorText.h"
#include "ZylLoader/ZylMultiDimImage.h"
#include "ZylLoader/ZylNonPixelDimensionWithUnits.h"
#include "ZylTestSupport.h"
#include "ZylVocabulary.h"

namespace zyldimtest {

// A start, increment or coordinate volume with the children that are given.
inline zylw::Field ValueVolume(uint32_t tag, std::optional<double> value, std::optional<std::wstring> unit) {
  zylw::Volume volume;
  if (value)
    volume.Add(zylw::Double(zylvoc::kValue, *value));
  if (unit)
    volume.Add(zylw::Text(zylvoc::kUnit, *unit));
  return zylw::Vol(tag, volume);
}

// A dimension channel (2008) with its meaning (2023) when given.
inline zylw::Volume Channel(std::optional<int32_t> meaning, std::vector<zylw::Field> more = {}) {
  zylw::Volume channel;
  if (meaning)
    channel.Add(zylw::Int32(zylvoc::kDimMeaning, *meaning));
  for (auto& field : more)
    channel.Add(field);
  return channel;
}

inline zylw::Field Dim(std::vector<zylw::Volume> channels) {
  zylw::Volume dimension;
  for (auto& channel : channels)
    dimension.Add(zylw::Vol(zylvoc::kDimensionChannel, channel));
  return zylw::Vol(zylvoc::kDimension, dimension);
}
inline zylw::Field Dim(zylw::Volume channel) { return Dim(std::vector<zylw::Volume>{channel}); }
inline zylw::Field DummyDim() { return zylw::Vol(zylvoc::kDimension, zylw::Volume()); }

// Z evenly spaced from start and step in micrometres; T in seconds; C named.
inline zylw::Field ZDim(double start, double step) {
  return Dim(Channel(1, {ValueVolume(2012, start, L"10^-6m^1"), ValueVolume(2013, step, L"10^-6m^1")}));
}
inline zylw::Field TDim(double start, double step) {
  return Dim(Channel(2, {ValueVolume(2100, start, L"10^0s^1"), ValueVolume(2016, step, L"10^0s^1")}));
}
inline zylw::Field CDim(unsigned channels) {
  std::vector<zylw::Volume> list;
  for (unsigned i = 0; i < channels; ++i)
    list.push_back(Channel(std::nullopt, {zylw::Text(zylvoc::kChannelName, L"ch" + std::to_wstring(i))}));
  return Dim(list);
}

inline zylw::Field ZCoord(double micrometres) { return ValueVolume(zylvoc::kZCoord, micrometres, L"10^-6m^1"); }
inline zylw::Field TCoord(double seconds) { return ValueVolume(zylvoc::kTCoord, seconds, L"10^0s^1"); }

// Where the stack's pixels lie: in a Kbt container that is not there (the
// derivation then tolerates a frame count that disagrees), or in the
// document's TIFF directories (it does not).
enum class Storage { MissingKbt, Document };

struct StackLayout {
  uint32_t id = 1;
  Storage storage = Storage::MissingKbt;
  std::optional<zylw::Volume> props = DefaultProps();
  std::vector<zylw::Field> dims;
  std::optional<std::vector<uint32_t>> counts;
  // The coordinate children of each frame's 2006; std::nullopt: no 2006.
  std::vector<std::optional<std::vector<zylw::Field>>> frames = {std::vector<zylw::Field>{}};

  static zylw::Volume DefaultProps() {
    zylw::Volume props;
    props.Add(zylw::Text(2030, L"Stack"))
        .Add(zylw::Doubles(2018, {0.0, 0.0}))
        .Add(zylw::Doubles(2019, {0.5, 0.25}))
        .Add(zylw::Text(2020, L"10^-6m^1"));
    return props;
  }
};

inline zylw::Field FrameField(Storage storage, size_t index, const std::optional<std::vector<zylw::Field>>& coords) {
  zylw::Volume frame;
  zylw::Volume boundary;
  boundary.Add(zylw::Int32s(zylvoc::kImgBoundary, {0, 0, 64, 32}));
  if (storage == Storage::MissingKbt) {
    frame.Add(zylw::Vol(zylvoc::kKbtFile, boundary));
  } else {
    frame.Add(zylw::TiffIfd(zylvoc::kFrameTiffIfd, static_cast<uint32_t>(index + 1)));
    frame.Add(zylw::Vol(zylvoc::kPixelFrameDataProperties, boundary));
  }
  if (coords) {
    zylw::Volume props;
    for (auto& field : *coords)
      props.Add(field);
    frame.Add(zylw::Vol(zylvoc::kFrameProperties, props));
  }
  return zylw::Vol(zylvoc::kFrame, frame);
}

inline zylw::Field StackField(const StackLayout& layout) {
  zylw::Volume stack;
  if (layout.props)
    stack.Add(zylw::Vol(zylvoc::kStackProps, *layout.props));
  for (auto& dim : layout.dims)
    stack.Add(dim);
  if (layout.counts)
    stack.Add(zylw::UInt32s(zylvoc::kNumOfPointsPerDim, *layout.counts));
  for (size_t i = 0; i < layout.frames.size(); ++i)
    stack.Add(FrameField(layout.storage, i, layout.frames[i]));
  return zylvoc::Stack(layout.id, stack);
}

inline zylw::Document DocOf(const std::vector<StackLayout>& stacks) {
  zylw::Volume coll;
  for (auto& layout : stacks)
    coll.Add(StackField(layout));
  zylw::Document doc;
  doc.root.Add(zylw::Vol(zylvoc::kImgColl, coll));
  return doc;
}

struct OpenedStack {
  zyltest::Opened opened;
  CZylMultiDimImage* image = nullptr;  // the stack of the lowest ID
};

inline OpenedStack Open(const std::vector<StackLayout>& stacks) {
  OpenedStack result;
  result.opened = zyltest::Open(DocOf(stacks));
  if (result.opened.Ok() && !result.opened.doc->MultiDimImages().empty())
    result.image = static_cast<CZylMultiDimImage*>(result.opened.doc->MultiDimImages().begin()->second);
  return result;
}
inline OpenedStack Open(const StackLayout& layout) { return Open(std::vector<StackLayout>{layout}); }

// The hook's result with the dimensions it made, which the object deletes.
struct Derived {
  bool ok = false;
  int error = 0;
  std::string internalError;
  CDimensionMap dims;

  Derived() = default;
  Derived(const Derived&) = delete;
  Derived& operator=(const Derived&) = delete;
  ~Derived() { CallDeleteOnAllPointersIn(dims); }

  CDimension* operator[](DimensionType::E type) {
    auto it = dims.find(type);
    return it == dims.end() ? nullptr : it->second;
  }
};

inline void Derive(CZylMultiDimImage& image, Derived& out) {
  errno = 0;
  out.internalError = testsupport::InternalErrorText([&] { out.ok = image.DimensionHavingUnits_init(out.dims); });
  out.error = errno;
}

}  // namespace zyldimtest
