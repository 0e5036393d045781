#include "ZylImageWriter.h"

#include "ZylVocabulary.h"

namespace zylimg {

using namespace zylw;
using namespace zylvoc;

namespace {
Field Boundary(const std::vector<int32_t>& boundary) { return Int32s(kImgBoundary, boundary, 0x103); }
}  // namespace

Volume FrameVolume(const FrameSpec& frame) {
  Volume volume;
  if (frame.zCoord)
    volume.Add(Vol(kFrameProperties, Volume().Add(ValueWithUnit(kZCoord, *frame.zCoord, L"10^-6m^1"))));
  if (frame.storage == Storage::Kbt || frame.storage == Storage::KbtAndTiff) {
    Volume kbt;
    if (!frame.boundary.empty())
      kbt.Add(Boundary(frame.boundary));
    if (frame.tileMatrixShift)
      kbt.Add(Int32s(kTileMatrixShift, *frame.tileMatrixShift));
    volume.Add(Vol(kKbtFile, kbt));
  }
  if (frame.storage == Storage::Tiff || frame.storage == Storage::KbtAndTiff) {
    volume.Add(TiffIfd(kFrameTiffIfd, frame.tiffIfd));
    if (!frame.boundary.empty())
      volume.Add(Vol(kPixelFrameDataProperties, Volume().Add(Boundary(frame.boundary))));
  }
  if (frame.storage == Storage::VectorGraphics || frame.alsoVectorGraphics)
    volume.Add(Vol(kVectorGraphicsFrame, Volume()));
  return volume;
}

namespace {
Volume StageVolume(std::optional<double> value, const std::optional<std::wstring>& unit) {
  Volume volume;
  if (value)
    volume.Add(Double(kValue, *value));
  if (unit)
    volume.Add(Text(kUnit, *unit));
  return volume;
}

Volume StackProperties(const StackSpec& stack) {
  Volume props;
  if (stack.name)
    props.Add(Text(2030, *stack.name));
  if (stack.creationTime)
    props.Add(Int64(2015, *stack.creationTime));
  if (stack.origin)
    props.Add(Doubles(2018, *stack.origin, 11));
  if (stack.withDevPropSet) {
    Volume set;
    if (stack.stageX || stack.stageXUnit)
      set.Add(Vol(kStagePosX, StageVolume(stack.stageX, stack.stageXUnit)));
    if (stack.stageY || stack.stageYUnit)
      set.Add(Vol(kStagePosY, StageVolume(stack.stageY, stack.stageYUnit)));
    props.Add(Vol(kDevPropSet, set));
  }
  return props;
}
}  // namespace

Volume StackVolume(const StackSpec& stack) {
  Volume volume;
  if (stack.withProps)
    volume.Add(Vol(kStackProps, StackProperties(stack)));
  for (const Volume& dimension : stack.dimensions)
    volume.Add(Vol(kDimension, dimension));
  if (!stack.pointsPerDim.empty())
    volume.Add(UInt32s(kNumOfPointsPerDim, stack.pointsPerDim));
  for (const FrameSpec& frame : stack.frames)
    volume.Add(Vol(kFrame, FrameVolume(frame)));
  return volume;
}

Field StackField(const StackSpec& stack) { return Stack(stack.id, StackVolume(stack)); }

Volume Dimension(const std::vector<Volume>& channels) {
  Volume volume;
  for (const Volume& channel : channels)
    volume.Add(Vol(kDimensionChannel, channel));
  return volume;
}

Volume DimChannel(std::optional<int32_t> meaning, std::optional<std::wstring> name, bool wavelength) {
  Volume channel;
  if (name)
    channel.Add(Text(kChannelName, *name));
  if (meaning)
    channel.Add(Int32(kDimMeaning, *meaning));
  if (wavelength)
    channel.Add(Vol(kWavelength, ValueWithUnit(550.0, L"10^-9m^1")));
  return channel;
}

Field DisplayProcessFlow(const std::vector<LayerSpec>& layers) {
  Volume flow;
  for (size_t i = 0; i < layers.size(); ++i) {
    const LayerSpec& spec = layers[i];
    Volume channel0;
    if (spec.stackToBeDisplayed)
      channel0.Add(Int32(10005, *spec.stackToBeDisplayed));
    if (spec.operationType)
      channel0.Add(Int32(10000, *spec.operationType));
    if (spec.hidden)
      channel0.Add(Bool(10056, *spec.hidden));
    Volume layer;
    layer.Add(Vol(kDispChannel, channel0));
    for (unsigned c = 0; c < spec.extraChannels; ++c)
      layer.Add(Vol(kDispChannel, Volume()));
    flow.Add(Vol(kDispLayer, layer).WithSecondTag(spec.stackIdx.value_or(static_cast<uint32_t>(i))));
  }
  return Vol(kDisplayProcessFlow, flow);
}

Document DocumentWith(const std::vector<Field>& collection, const std::vector<TiffDirectory>& directories) {
  Volume coll;
  coll.Add(UInt32s(kVersionNumber, {4, 123}));
  for (const Field& field : collection)
    coll.Add(field);
  Document doc;
  doc.root.Add(Vol(kImgColl, coll));
  doc.directories = directories;
  return doc;
}

}  // namespace zylimg
