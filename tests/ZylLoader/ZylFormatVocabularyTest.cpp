// The wrapper classes over a document that uses the whole metadata
// vocabulary: each class read through the chain that its readers walk,
// starting at the document's root wrapper.
#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "ZylFixtures.h"
#include "ZylFormatTestSupport.h"

namespace {

using namespace zylvoc;
using zylformattest::Describe;
using zylw::Bool;
using zylw::Bytes;
using zylw::Double;
using zylw::Doubles;
using zylw::Int32;
using zylw::Int32s;
using zylw::Int64;
using zylw::Text;
using zylw::UInt32s;
using zylw::Vol;
using zylw::Volume;

// The first frame of the first stack. The image boundary tag is used twice, under the tile file
// and under the pixel data properties, with different sizes, so reading it from the wrong parent
// would show.
Volume Frame0() {
  Volume coords;
  // The three coordinates sit one level below the frame. This matters for T, whose tag 2017
  // directly under a frame would be taken as the vector-graphics marker.
  coords.Add(ValueWithUnit(kZCoord, 2.5, L"10^-6m^1"))
      .Add(ValueWithUnit(kTCoord, 40, L"10^-3s^1"))
      .Add(ValueWithUnit(kLCoord, 500, L"10^-9m^1"));
  Volume kbt;
  kbt.Add(Int32s(kImgBoundary, {0, 0, 640, 480}, 0x103)).Add(Int32s(kTileMatrixShift, {3, 4}, 0x100));
  Volume frame;
  frame.Add(Vol(kFrameProperties, coords))
      .Add(zylw::TiffIfd(kFrameTiffIfd, 2))
      .Add(PlainBlob(6, "slide"))
      .Add(Vol(kKbtFile, kbt))
      .Add(Vol(kPixelFrameDataProperties, Volume().Add(Int32s(kImgBoundary, {0, 0, 8, 6}, 0x103))));
  return frame;
}

// Tags have a meaning only within their parent. 2018 is the frame origin here, but the tile file
// when it stands under a frame.
Volume StackProps() {
  Volume stage;
  stage.Add(ValueWithUnit(kStagePosX, 1000.5, L"10^-6m^1")).Add(ValueWithUnit(kStagePosY, -20, L"10^-6m^1"));
  Volume objective;
  objective.Add(Double(120060, 20))
      .Add(Double(120061, 0.75))
      .Add(ValueWithUnit(120062, 0.6, L"10^-3m^1"))
      .Add(Text(120063, L"Plan 20x"))
      .Add(Int32(120064, 3))
      .Add(Double(120079, 1.52));
  Volume path;
  // The device without an objective comes first, so a reader that simply took the first device
  // would find no objective data. The tests below rely on this order when they use at(0) and
  // at(1).
  path.Add(Device(4, 1, Volume())).Add(Device(1, kRevolver, objective));
  Volume props;
  props.Add(Vol(kDevPropSet, stage))
      .Add(Text(2064, L"10^-6m^1"))
      .Add(Doubles(kDisplayLimits, {0, 4095}, 11))
      .Add(Vol(kDisplayLut, Volume().Add(Bytes(kValue, "\x01\x02\x03\x04\x05\x06"))))
      .Add(Doubles(2018, {-5, 7}, 11))
      .Add(Doubles(2019, {0.25, 0.5}, 11))
      .Add(Text(2020, L"10^-6m^1"))
      .Add(Text(2030, L"Stack A"))
      .Add(Vol(kOpticalPath, path))
      .Add(Int64(2015, 1600000000));
  return props;
}

// A single entry that carries starts and increments for depth, time and wavelength together,
// although its meaning is 1. The accessors do not consult the meaning, so one entry can cover them
// all. The six values 1, 0.5, 2, 3, 400 and 10 all differ, which exposes a mix-up between them.
Volume ZDimension() {
  Volume entry;
  entry.Add(Int32(kDimMeaning, 1))
      .Add(Vol(2012, Volume().Add(Text(kUnit, L"10^-6m^1")).Add(Double(kValue, 1))))
      .Add(ValueWithUnit(2013, 0.5, L"10^-6m^1"))
      .Add(Vol(2100, Volume().Add(Text(kUnit, L"10^0s^1")).Add(Double(kValue, 2))))
      .Add(ValueWithUnit(2016, 3, L"10^0s^1"))
      .Add(Vol(2039, Volume().Add(Text(kUnit, L"10^-9m^1")).Add(Double(kValue, 400))))
      .Add(ValueWithUnit(2040, 10, L"10^-9m^1"));
  return Volume().Add(Vol(kDimensionChannel, entry));
}

// Two entries that store their lookup table in different ways: the first as a volume with the
// bytes in a child, the second as a byte field that carries the table's tag itself. The aperture
// 0.8 differs from the 0.75 at stack level, so the two optical paths cannot be confused unnoticed.
Volume ChannelDimension() {
  Volume revolver;
  revolver.Add(Double(120061, 0.8));
  Volume path;
  path.Add(Device(0, kRevolver, revolver));
  Volume channel;
  channel.Add(Vol(kOpticalPath, path))
      .Add(Doubles(kDisplayLimits, {0, 255}, 11))
      .Add(Vol(kDisplayLut, Volume().Add(Bytes(kValue, "abc"))))
      .Add(Text(kChannelName, L"DAPI"))
      .Add(Int32(kDimMeaning, 4))
      .Add(Vol(kWavelength, {}));
  Volume plain;
  plain.Add(Text(kChannelName, L"FITC")).Add(Bytes(kDisplayLut, "xyz"));
  return Volume().Add(Vol(kDimensionChannel, channel)).Add(Vol(kDimensionChannel, plain));
}

// Blobs appear at three depths: 6 inside the frame, 3 and 4 directly in the stack, 9 inside the
// channel properties. They share one tag, so their parent alone decides which accessor lists them.
// The third dimension is empty on purpose of the empty-list check below.
Volume StackContent() {
  Volume stack;
  stack.Add(Vol(kFrame, Frame0()))
      .Add(Vol(kFrame, Volume().Add(Vol(kVectorGraphicsFrame, {}))))
      .Add(Vol(kStackProps, StackProps()))
      .Add(Vol(kDimension, ZDimension()))
      .Add(Vol(kDimension, ChannelDimension()))
      .Add(Vol(kDimension, {}))
      .Add(PlainBlob(3, "layer a"))
      .Add(PlainBlob(4, "layer b"))
      .Add(UInt32s(kNumOfPointsPerDim, {1}))
      .Add(Vol(kChannelProp, Volume().Add(PlainBlob(9, "channel"))));
  return stack;
}

// Builds from the inside out: each inner volume is filled completely before it goes into its
// parent. The two stacks have the IDs 7 and 3 with other children between them, so the tests can
// tell stored order from order by ID.
zylw::Document FullDocument() {
  Volume propSet;
  propSet.Add(Vol(kThumb, Volume().Add(Bytes(kValue, "new"))))
      .Add(Text(13, L"Note"))
      .Add(Int64(14, 1700000000))
      .Add(Text(15, L"Ann"))
      .Add(Text(17, L"Scanner"))
      .Add(Text(34, L"Hardware"))
      .Add(Text(35, L"2.0"))
      .Add(Int32(18, 3))
      .Add(Int32(19, 1))
      .Add(Int32(20, 4))
      .Add(Int32(21, 1234));
  Volume channel;
  channel.Add(Int32(10005, 7)).Add(Int32(10000, 1)).Add(Bool(10056, true));
  Volume layer;
  layer.Add(Vol(kDispChannel, channel)).Add(Vol(kDispChannel, {}));
  Volume coll;
  coll.Add(Stack(7, StackContent()))
      .Add(Vol(kImgCollProps, Volume().Add(Vol(kImgDocPropSet, propSet))))
      .Add(Vol(kDisplayProcessFlow, Volume().Add(Vol(kDispLayer, layer).WithSecondTag(0))))
      .Add(UInt32s(kVersionNumber, {4, 123}))
      .Add(PlainBlob(5, "file"))
      .Add(Stack(3, Volume().Add(Vol(kFrame, {}))));
  zylw::Document doc;
  doc.root.Add(Vol(kImgColl, coll))
      .Add(Vol(kOldDocProperties, Volume().Add(Vol(kThumb, Volume().Add(Bytes(kValue, "old"))))));
  return doc;
}

// Answers a marker for null, so that a missing text gives a readable mismatch instead of a read
// through a null pointer. CheckLen drops the ending zero that the view includes, which lets the
// result be compared with a plain literal.
std::wstring TextOf(const CArrayStartAndSize<wchar_t>* view) {
  if (view == nullptr)
    return L"(null)";
  return std::wstring(view->start, CheckLen(*view));
}

class ZylFormatVocabulary : public ::testing::Test {
protected:
  // Checks each step before the next one uses it. A failed ASSERT here keeps the test body from
  // running, so the tests can use root and stack without checking them again.
  void SetUp() override {
    opened = zyltest::Open(FullDocument());
    ASSERT_TRUE(opened.Ok()) << opened.internalError;
    root = opened.doc->MetaData();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->ImgColl(), nullptr);
    ASSERT_EQ(root->ImgColl()->MultiDimImgs()->size(), 2u);
    // The stack with ID 7, the one that holds all the content; the second has nothing but an empty
    // frame.
    stack = root->ImgColl()->MultiDimImgs()->at(0);
  }

  // Has to stay alive as long as root and stack are used: both are handed out through this
  // document and point into it.
  zyltest::Opened opened;
  CZylImgDocMetaData* root = nullptr;
  CZylMetaDataForMultiDimImg* stack = nullptr;
};

TEST_F(ZylFormatVocabulary, TheDocumentHandsOutOneRootWrapperOverItsRootVolume) {
  EXPECT_EQ(opened.doc->MetaData(), root);
  EXPECT_EQ(root->DbgNode(), opened.Root());
  // Shape volumes occur under the roots of measurement objects, and this document's root has none.
  EXPECT_EQ(root->ShapeVolume(), nullptr);

  const zyltest::Opened failed = zyltest::OpenBytes("MM\x00\x2a\x00\x00\x00\x00");
  // A failed open still yields a document object. MetaData() can therefore be called on it and
  // answers null.
  ASSERT_TRUE(failed.doc);
  EXPECT_NE(failed.error, 0);
  EXPECT_EQ(failed.doc->MetaData(), nullptr);
}

TEST_F(ZylFormatVocabulary, DocumentLevelVolumes) {
  CZylMetaDataForImgColl* coll = root->ImgColl();
  EXPECT_EQ(Describe(coll->ZYLVersionNumber()), "[4, 123]");
  EXPECT_EQ(Describe(coll->ZylFileBlobs()), "list(wraps 2024)");
  // The description "wraps 2024" would fit any blob of the document. The ID 5 proves that this is
  // the one stored directly in the image collection.
  EXPECT_EQ(static_cast<CZylDataFieldForBlob*>(coll->ZylFileBlobs()->at(0)->DbgNode())->BlobId(), 5u);
  EXPECT_EQ(stack->StackID(), 7u);
  // ID 3 comes second because the list follows stored order and is not sorted.
  EXPECT_EQ(coll->MultiDimImgs()->at(1)->StackID(), 3u);

  CZylMetaDataForImgDocPropSet* set = coll->ImgCollProps()->ImgDocPropSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(TextOf(set->docNote()), L"Note");
  EXPECT_EQ(Describe(set->docTime()), "i64 1700000000");
  EXPECT_EQ(TextOf(set->docAuthor()), L"Ann");
  EXPECT_EQ(TextOf(set->docCreatorName()), L"Scanner");
  EXPECT_EQ(TextOf(set->docProductName()), L"Hardware");
  EXPECT_EQ(TextOf(set->docProductVersion()), L"2.0");
  EXPECT_EQ(Describe(set->docCreatorMajorVersion()), "i32 3");
  EXPECT_EQ(Describe(set->docCreatorMinorVersion()), "i32 1");
  EXPECT_EQ(Describe(set->docCreatorSubVersion()), "i32 4");
  EXPECT_EQ(Describe(set->docCreatorBuildNumber()), "i32 1234");
  // Tag 38 under either parent, each read through its own class.
  EXPECT_EQ(Describe(set->NewDocThumb()->DocThumbArray()), "[110, 101, 119]");
  // The old thumbnail lies under the root and the new one in the property set. The bytes 111, 108,
  // 100 are "old" and 110, 101, 119 are "new", so neither parent can answer for the other.
  EXPECT_EQ(Describe(root->OldDocProperties()->DocThumb()->DocThumbArray()), "[111, 108, 100]");

  const auto* layers = coll->DisplayProcessFlow()->DispLayers();
  ASSERT_EQ(layers->size(), 1u);
  // A second tag of 0 is a present value. Without one the call would raise and not return 0.
  EXPECT_EQ(layers->at(0)->StackIdx(), 0u);
  const auto* channels = layers->at(0)->DispChannels();
  ASSERT_EQ(channels->size(), 2u);
  // Names the stack by its ID, matching StackID() of the first stack, and not by its position in
  // the list.
  EXPECT_EQ(Describe(channels->at(0)->StackToBeDisplayed()), "i32 7");
  EXPECT_EQ(Describe(channels->at(0)->ImgDspOperType()), "i32 1");
  EXPECT_EQ(Describe(channels->at(0)->ImgDspLayerHidden()), "flag 1");
  // An absent flag is null, which differs from a flag stored as false; callers have to handle
  // both.
  EXPECT_EQ(channels->at(1)->ImgDspLayerHidden(), nullptr);
}

TEST_F(ZylFormatVocabulary, StackAndFrameVolumes) {
  const auto* frames = stack->ImgFrames();
  ASSERT_EQ(frames->size(), 2u);
  CZylMetaDataForImgFrame* frame = frames->at(0);
  // Checked for null before the chain below dereferences it, since a frame may lack this volume,
  // as the second frame does.
  CZylMetaDataForFrameProperties* coords = frame->FrameProperties();
  ASSERT_NE(coords, nullptr);
  EXPECT_EQ(Describe(coords->ZCoordOfFrame()->Value()), "f64 2.5");
  EXPECT_EQ(TextOf(coords->ZCoordOfFrame()->Units()), L"10^-6m^1");
  EXPECT_EQ(Describe(coords->TCoordOfFrame()->Value()), "f64 40");
  EXPECT_EQ(TextOf(coords->TCoordOfFrame()->Units()), L"10^-3s^1");
  EXPECT_EQ(Describe(coords->LCoordOfFrame()->Value()), "f64 500");
  EXPECT_EQ(TextOf(coords->LCoordOfFrame()->Units()), L"10^-9m^1");
  // The 2 is the second tag of the directory field, not the value of a child.
  EXPECT_EQ(frame->FrameTiffIfd()->IdxOfTiffIfd(), 2u);
  // Null although 2017 occurs further down as the T coordinate, because just the frame's direct
  // children are searched.
  EXPECT_EQ(frame->VectorGraphicsFrame(), nullptr);
  EXPECT_EQ(Describe(frame->FrameBlobs()), "list(wraps 2024)");
  EXPECT_EQ(Describe(frame->KbtFile()->ImgBoundary()), "[0, 0, 640, 480]");
  EXPECT_EQ(Describe(frame->KbtFile()->TileMatrixPixelOriginShiftFromCroppedImgPixelOrigin()), "[3, 4]");
  EXPECT_EQ(Describe(frame->PixelFrameDataProperties()->ImgBoundary()), "[0, 0, 8, 6]");
  // 2017 under a frame is the vector-graphics marker, not a T coordinate.
  EXPECT_EQ(Describe(frames->at(1)->VectorGraphicsFrame()), "wraps 2017");
  EXPECT_EQ(frames->at(1)->FrameProperties(), nullptr);

  // Blobs 3 and 4. Blob 6 of the frame and blob 9 of the channel properties carry the same tag but
  // have other parents.
  EXPECT_EQ(Describe(stack->ZylLayerBlobs()), "list(wraps 2024, wraps 2024)");
  EXPECT_EQ(Describe(stack->NumOfPointsPerDim()), "[1]");
  ASSERT_EQ(stack->ChannelProps()->size(), 1u);
  EXPECT_EQ(Describe(stack->ChannelProps()->at(0)->ChannelBlobs()), "list(wraps 2024)");
}

TEST_F(ZylFormatVocabulary, StackPropertiesStagePositionAndObjective) {
  CZylMetaDataForMultiDimImgProps* props = stack->MultiDimImgProps();
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(Describe(props->imgDevPropSet()->imgStagePosX()->XAbsolute()), "f64 1000.5");
  EXPECT_EQ(TextOf(props->imgDevPropSet()->imgStagePosX()->XUnit()), L"10^-6m^1");
  EXPECT_EQ(Describe(props->imgDevPropSet()->imgStagePosY()->YAbsolute()), "f64 -20");
  EXPECT_EQ(TextOf(props->imgDevPropSet()->imgStagePosY()->YUnit()), L"10^-6m^1");
  EXPECT_EQ(TextOf(props->ImgFrameYUnitRWC()), L"10^-6m^1");
  EXPECT_EQ(Describe(props->ImgDisplayLimits()), "[0, 4095]");
  EXPECT_EQ(Describe(props->ImgDisplayLutForSingleChannel()->LUTAbsolute()), "[1, 2, 3, 4, 5, 6]");
  EXPECT_EQ(Describe(props->ImgFrameOriginRWC()), "[-5, 7]");
  EXPECT_EQ(Describe(props->ImgFrameScaleRWC()), "[0.25, 0.5]");
  EXPECT_EQ(TextOf(props->ImgFrameUnitRWC()), L"10^-6m^1");
  EXPECT_EQ(TextOf(props->ImgStackName()), L"Stack A");
  EXPECT_EQ(Describe(props->ImgCreationTime()), "i64 1600000000");

  const auto* devices = props->StackLevelImgOpticalPath()->StackLevelDeviceIDs();
  // An ASSERT because the lines below index both devices. The order 4, 1 is the stored one and is
  // not sorted by tag.
  ASSERT_EQ(Describe(devices), "list(wraps 4, wraps 1)");
  EXPECT_EQ(Describe(devices->at(0)->DeviceSubType()), "i32 1");
  // The property set exists but is empty, so the chain works down to the name, which is then null.
  EXPECT_EQ(Describe(devices->at(0)->StackLevelDevicePropSet()->ObjName()), "null");
  CZylMetaDataForStackLevelDevicePropSet* objective = devices->at(1)->StackLevelDevicePropSet();
  // 20000 is the subtype written as kRevolver; the first device has subtype 1.
  EXPECT_EQ(Describe(devices->at(1)->DeviceSubType()), "i32 20000");
  EXPECT_EQ(Describe(objective->ObjMagnification()), "f64 20");
  EXPECT_EQ(Describe(objective->ObjAperture()), "f64 0.75");
  EXPECT_EQ(Describe(objective->StackLevelObjWorkingDistance()->WdAbsolute()), "f64 0.6");
  EXPECT_EQ(TextOf(objective->StackLevelObjWorkingDistance()->WdUnit()), L"10^-3m^1");
  EXPECT_EQ(TextOf(objective->ObjName()), L"Plan 20x");
  EXPECT_EQ(Describe(objective->ObjType()), "i32 3");
  EXPECT_EQ(Describe(objective->ObjRefractiveIndex()), "f64 1.52");
}

TEST_F(ZylFormatVocabulary, DimensionAndChannelVolumes) {
  const auto* dimensions = stack->Dimensions();
  ASSERT_EQ(dimensions->size(), 3u);
  // The list is empty and not null, so a reader can loop over a dimension without channels and
  // needs no check.
  EXPECT_EQ(Describe(dimensions->at(2)->DimensionChannels()), "list()");

  CZylMetaDataForDimensionChannel* z = dimensions->at(0)->DimensionChannels()->at(0);
  EXPECT_EQ(Describe(z->ImgDimMeaning()), "i32 1");
  EXPECT_EQ(Describe(z->ImgZStart()->ZStart()), "f64 1");
  EXPECT_EQ(TextOf(z->ImgZStart()->ZUnit()), L"10^-6m^1");
  EXPECT_EQ(Describe(z->ImgZIncrement()->ZStep()), "f64 0.5");
  EXPECT_EQ(TextOf(z->ImgZIncrement()->ZStepUnits()), L"10^-6m^1");
  EXPECT_EQ(Describe(z->ImgTimeStart()->TStart()), "f64 2");
  EXPECT_EQ(TextOf(z->ImgTimeStart()->TUnit()), L"10^0s^1");
  EXPECT_EQ(Describe(z->ImgTimeIncrement()->TStep()), "f64 3");
  EXPECT_EQ(TextOf(z->ImgTimeIncrement()->TStepUnits()), L"10^0s^1");
  EXPECT_EQ(Describe(z->ImgLambdaStart()->LStart()), "f64 400");
  EXPECT_EQ(TextOf(z->ImgLambdaStart()->LUnit()), L"10^-9m^1");
  EXPECT_EQ(Describe(z->ImgLambdaIncrement()->LStep()), "f64 10");
  EXPECT_EQ(TextOf(z->ImgLambdaIncrement()->LStepUnits()), L"10^-9m^1");
  // The entry has no name and no wavelength. For a single child and for a text the answer to that
  // is null, without an error.
  EXPECT_EQ(z->ImgDimChannelName(), nullptr);
  EXPECT_EQ(z->Wavelength(), nullptr);

  const auto* channels = dimensions->at(1)->DimensionChannels();
  ASSERT_EQ(channels->size(), 2u);
  CZylMetaDataForDimensionChannel* dapi = channels->at(0);
  EXPECT_EQ(TextOf(dapi->ImgDimChannelName()), L"DAPI");
  EXPECT_EQ(Describe(dapi->ImgDimMeaning()), "i32 4");
  EXPECT_EQ(Describe(dapi->ImgDisplayLimits()), "[0, 255]");
  EXPECT_EQ(Describe(dapi->ImgDisplayLutForMultiChannel()->LUTAbsolute()), "[97, 98, 99]");
  // The wavelength volume was written empty. Its presence alone is the information, so the wrapper
  // is found although there is nothing to read in it.
  EXPECT_EQ(Describe(dapi->Wavelength()), "wraps 2417");
  const auto* devices = dapi->ChannelLevelImgOpticalPath()->ChannelLevelDeviceIDs();
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ(Describe(devices->at(0)->DeviceSubType()), "i32 20000");
  EXPECT_EQ(Describe(devices->at(0)->ChannelLevelDevicePropSet()->ObjAperture()), "f64 0.8");
  // A channel entry and a depth entry are read through the same class; which children exist tells
  // them apart.
  EXPECT_EQ(dapi->ImgZStart(), nullptr);

  // A lookup table stored as the byte field itself.
  CZylMetaDataForDimensionChannel* fitc = channels->at(1);
  EXPECT_EQ(fitc->ImgDimMeaning(), nullptr);
  // The wrapper is found because the tag matches, whatever the node kind. Since the table's bytes
  // are the node's own data and not a child's, LUTAbsolute() finds nothing, and a reader has to
  // look at DbgNode() to notice this form.
  ASSERT_NE(fitc->ImgDisplayLutForMultiChannel(), nullptr);
  EXPECT_EQ(fitc->ImgDisplayLutForMultiChannel()->DbgNode()->Type(), ZDFT_SIMPLE_TYPES);
  EXPECT_EQ(fitc->ImgDisplayLutForMultiChannel()->LUTAbsolute(), nullptr);
}

// The trees of measurement objects are wrapped in roots of their own.
TEST(ZylFormatShapes, AMeasurementObjectReadsThroughItsRootWrapper) {
  Volume object;
  object.Add(Vol(kShapeProperty, Volume().Add(Text(512, L"Outline"))))
      .Add(Int32(20737, 5))
      .Add(Point(20738, 1, 2))
      .Add(Point(20738, 3, 4))
      .Add(Point(20738, 5, 6))
      .Add(Point(21249, 9, 9))
      .Add(Doubles(21330, {7}, 0x10C));
  Volume shape;
  shape.Add(Text(1, L"qz.polygon.meas")).Add(Vol(kShapeObject, object));
  Volume measRoot;
  measRoot.Add(Vol(kShapeVolume, shape));
  zylw::MeasObject meas;
  meas.xml = "<m/>";
  // The extra value is added after this assignment, to the volume inside the object, so the order
  // of the two lines matters.
  meas.volume = measRoot;
  meas.volume.Add(Int32(77, 0));  // the object ends with a stored value
  zylw::Document doc;
  doc.root.Add(zylw::BlobField({4, 3, zylw::MeasurementBodyV3({meas}), {}}));
  const zyltest::Opened opened = zyltest::Open(doc);
  ASSERT_TRUE(opened.Ok()) << opened.internalError;
  // A checked cast, because the blob has to be of the class that can hold measurement roots;
  // another class gives null and ends the test here.
  auto* blob = dynamic_cast<CZylDataFieldForBlobWithZylTags*>(opened.Root()->Children().at(0));
  ASSERT_NE(blob, nullptr);
  // Has to run before MeasObjRoots() is used: the call reads the blob, and the test expects its
  // one root afterwards.
  ASSERT_TRUE(opened.doc->ReadMeasureBlobWithZylTags(*blob));
  ASSERT_EQ(blob->MeasObjRoots().size(), 1u);

  // The class that wraps the document's root also wraps the root of a measurement object. The
  // contents decide what it finds: here a shape volume and no image collection, in a document the
  // reverse. It is declared after opened and so is destroyed before the nodes it points at.
  CZylImgDocMetaData measurement(blob->MeasObjRoots()[0]);
  EXPECT_EQ(measurement.ImgColl(), nullptr);
  CZylMetaDataForShapeVolume* volume = measurement.ShapeVolume();
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(TextOf(volume->RoiShape()), L"qz.polygon.meas");
  CZylMetaDataForShapeVolumeObject* geometry = volume->ShapeVolumeObject();
  ASSERT_NE(geometry, nullptr);
  // The count and the points are independent fields; neither is adjusted.
  EXPECT_EQ(Describe(geometry->PolygonNumOfPts()), "i32 5");
  EXPECT_EQ(Describe(geometry->PolygonPts()), "list([1, 2], [3, 4], [5, 6])");
  // Tag 21249 is not the polygon's 20738, so the point 9, 9 is missing from the list above and is
  // answered on its own.
  EXPECT_EQ(Describe(geometry->SinglePoint()), "[9, 9]");
  EXPECT_EQ(Describe(geometry->CenterOfCircle()), "[7]");
  EXPECT_EQ(geometry->RectTopLeft(), nullptr);
  EXPECT_EQ(TextOf(geometry->ShapeProperty()->RoiName()), L"Outline");
}

// Deleting a root wrapper frees everything built beneath it and leaves every
// node alone (the leak checker of sanitizer builds watches the first; it
// also watches the failing calls of the accessor tables).
TEST(ZylFormatShapes, DeletingARootWrapperFreesItsWrappersAndNoNode) {
  const zyltest::Opened opened = zyltest::Open(FullDocument());
  ASSERT_TRUE(opened.Ok()) << opened.internalError;
  // Taken before any wrapper is built by this test, so that the comparison at the end covers both
  // the building and the deleting.
  const std::string before = zyltest::Dump(opened.Root());
  {
    // A second wrapper over the same root node, independent of the one that the document hands
    // out. Being local to this block, it is destroyed at the closing brace, while the document is
    // still open.
    CZylImgDocMetaData root(opened.Root());
    // The calls in these loops are made for what they build, and their results are dropped.
    // Wrappers, lists and views come into being when an accessor first finds them, so without
    // these calls there would be little to free.
    for (CZylMetaDataForMultiDimImg* stack : *root.ImgColl()->MultiDimImgs()) {
      for (CZylMetaDataForImgFrame* frame : *stack->ImgFrames()) {
        frame->FrameProperties();
        // Of the three frames in the document just the first has a tile file; for the others the
        // accessor gives null.
        if (CZylMetaDataForKbtFile* kbt = frame->KbtFile())
          kbt->ImgBoundary();
      }
      // The second stack has no properties. Inside, at(1) is the device with the objective, so the
      // chain goes down to a text view and leaves objects at each level.
      if (CZylMetaDataForMultiDimImgProps* props = stack->MultiDimImgProps()) {
        props->StackLevelImgOpticalPath()->StackLevelDeviceIDs()->at(1)->StackLevelDevicePropSet()->ObjName();
        props->ImgDisplayLimits();
      }
      for (CZylMetaDataForDimension* dimension : *stack->Dimensions())
        for (CZylMetaDataForDimensionChannel* entry : *dimension->DimensionChannels())
          entry->ImgDimChannelName();
    }
    root.OldDocProperties()->DocThumb()->DocThumbArray();
  }
  // Dump walks the tree again after the wrappers are gone. Equal text shows that no node was
  // changed, and a node freed along with its wrapper would be touched here, where a sanitizer
  // build can report it.
  EXPECT_EQ(zyltest::Dump(opened.Root()), before);
}

}  // namespace
