/*
 * Turns plain plans into zylw volumes and fields. Each level wraps the one below: frames go into a
 * stack volume, stacks and the display flow become fields of an image collection, and the
 * collection becomes the root of a Document. An optional plan member adds a field only when it is
 * set, so a test can leave out one part at a time. Children keep the order in which they are added
 * here, and nothing is turned into bytes at this stage.
 */
#include "ZylImageWriter.h"

#include "ZylVocabulary.h"

namespace zylimg {

using namespace zylw;
using namespace zylvoc;

namespace {
// Used for the container volume and for the pixel frame properties, so the rectangle has the same
// form in both places.
Field Boundary(const std::vector<int32_t>& boundary) { return Int32s(kImgBoundary, boundary, 0x103); }
}  // namespace

// KbtAndTiff passes through both storage branches and yields a container volume and a directory
// reference. Nothing passes through none, which leaves the Z coordinate, an optional
// vector-graphics volume and the extra fields.
Volume FrameVolume(const FramePlan& frame) {
  Volume volume;
  if (frame.zCoord)
    volume.Add(Vol(kFrameProperties, Volume().Add(ValueWithUnit(kZCoord, *frame.zCoord, L"10^-6m^1"))));
  if (frame.storage == Storage::Kbt || frame.storage == Storage::KbtAndTiff) {
    Volume kbt;
    if (!frame.boundary.empty())
      kbt.Add(Boundary(frame.boundary));
    // The shift exists only inside the container volume, so it has no effect on a frame stored as
    // Tiff alone.
    if (frame.tileMatrixShift)
      kbt.Add(Int32s(kTileMatrixShift, *frame.tileMatrixShift));
    // Added even when it has no children, because the field itself marks the frame as a container
    // frame.
    volume.Add(Vol(kKbtFile, kbt));
  }
  if (frame.storage == Storage::Tiff || frame.storage == Storage::KbtAndTiff) {
    volume.Add(TiffIfd(kFrameTiffIfd, frame.tiffIfd));
    if (!frame.boundary.empty())
      volume.Add(Vol(kPixelFrameDataProperties, Volume().Add(Boundary(frame.boundary))));
  }
  // One condition covers both causes, so a VectorGraphics frame that also sets alsoVectorGraphics
  // still gets a single volume.
  if (frame.storage == Storage::VectorGraphics || frame.alsoVectorGraphics)
    volume.Add(Vol(kVectorGraphicsFrame, Volume()));
  if (frame.storage == Storage::VectorGraphicsData)
    volume.Add(Extended(kVectorGraphicsFrame, kExtVectorGraphics, "vector"));
  for (const Field& field : frame.fields)
    volume.Add(field);
  return volume;
}

Field DamagedKbtFile() {
  Volume damaged;
  // WriteVolume puts out 24 header bytes whatever this number says, so only the stated size is
  // wrong by one and the layout behind it stays intact.
  damaged.headerSize = 23;
  return Vol(kKbtFile, damaged);
}

namespace {
// Value and unit are independent, so a stage position can lack either one, which ValueWithUnit
// cannot express.
Volume StageVolume(std::optional<double> value, const std::optional<std::wstring>& unit) {
  Volume volume;
  if (value)
    volume.Add(Double(kValue, *value));
  if (unit)
    volume.Add(Text(kUnit, *unit));
  return volume;
}

Volume StackProperties(const StackPlan& stack) {
  Volume props;
  if (stack.name)
    props.Add(Text(2030, *stack.name));
  if (stack.creationTime)
    props.Add(Int64(2015, *stack.creationTime));
  if (stack.origin)
    props.Add(Doubles(2018, *stack.origin, 11));
  // Stage values and units are written only under this flag. With the flag and no stage members,
  // the device set is present but empty.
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

Volume StackVolume(const StackPlan& stack) {
  Volume volume;
  if (stack.withProps)
    volume.Add(Vol(kStackProps, StackProperties(stack)));
  for (const Volume& dimension : stack.dimensions)
    volume.Add(Vol(kDimension, dimension));
  if (!stack.pointsPerDim.empty())
    volume.Add(UInt32s(kNumOfPointsPerDim, stack.pointsPerDim));
  // Frames share one tag and carry no number, so their order in the plan is what tells them apart.
  for (const FramePlan& frame : stack.frames)
    volume.Add(Vol(kFrame, FrameVolume(frame)));
  return volume;
}

Field StackField(const StackPlan& stack) { return Stack(stack.id, StackVolume(stack)); }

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

Field DisplayProcessFlow(const std::vector<LayerPlan>& layers) {
  Volume flow;
  for (size_t i = 0; i < layers.size(); ++i) {
    const LayerPlan& plan = layers[i];
    Volume channel0;
    if (plan.stackToBeDisplayed)
      channel0.Add(Int32(10005, *plan.stackToBeDisplayed));
    if (plan.operationType)
      channel0.Add(Int32(10000, *plan.operationType));
    if (plan.hidden)
      channel0.Add(Bool(10056, *plan.hidden));
    Volume layer;
    layer.Add(Vol(kDispChannel, channel0));
    for (unsigned c = 0; c < plan.extraChannels; ++c)
      layer.Add(Vol(kDispChannel, Volume()));
    // The second tag defaults to the position but can be set freely. Three layers with stackIdx 7
    // on the middle one get 0, 7 and 2, so gaps and duplicates are possible.
    flow.Add(Vol(kDispLayer, layer).WithSecondTag(plan.stackIdx.value_or(static_cast<uint32_t>(i))));
  }
  return Vol(kDisplayProcessFlow, flow);
}

// Frame references are not checked against the directories, so a Tiff frame may name a directory
// the document does not hold.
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

Document ManyStacksAndLayers(unsigned count) {
  const Storage storages[] = {Storage::Kbt, Storage::Tiff, Storage::VectorGraphics, Storage::VectorGraphicsData};
  std::vector<Field> fields;
  LayerPlan operation;
  operation.operationType = 1;
  // The operation layer takes position 0, so the layer of stack i is at position i + 1 and carries
  // that as its second tag.
  std::vector<LayerPlan> layers = {operation};
  for (unsigned i = 0; i < count; ++i) {
    StackPlan stack;
    // Runs from count down to 1, so no stack gets ID 0 and the IDs run against the file order.
    stack.id = count - i;
    stack.withProps = false;
    stack.frames[0].storage = storages[i % 4];
    stack.frames[0].boundary.clear();
    fields.push_back(StackField(stack));
    LayerPlan layer;
    layer.stackToBeDisplayed = static_cast<int32_t>(stack.id);
    // For i = 4 and i = 9 the flag is true, for i = 0 and i = 2 it is false, and for i = 1 and i =
    // 3 it is absent.
    if (i % 5 == 4 || i % 2 == 0)
      layer.hidden = i % 5 == 4;
    layers.push_back(layer);
  }
  fields.push_back(DisplayProcessFlow(layers));
  return DocumentWith(fields);
}

}  // namespace zylimg
