// The six accessor kinds of the metadata wrappers, over written documents:
// found and missing children, wrong tags and value types, repeats, caching.
#include <gtest/gtest.h>

#include <cstring>

#include "CommonUtil/TextHelpers.h"
#include "ZylFormatTestSupport.h"

namespace {

using namespace zylformattest;
using zylw::Field;
using zylw::Vol;
using zylw::Volume;

// One row of the table. A host volume with these children, in this order, is written and opened,
// and the accessor is called twice on one wrapper over it. A missing child reads "null" in the
// expected text and an empty list reads "list()", so the two outcomes stay apart.
struct AccessorCase {
  const char* name;
  // Has to be a tag that the accessor's class accepts. The wrapper is built outside the part of
  // the probe that turns a raised text into an Answer, so a refusal by the constructor would not
  // be compared with the expected text.
  uint32_t hostTag;
  ProbeMaker accessor;
  std::vector<Field> children;
  std::string expected;  // Describe() of the result, or the raised text
  std::optional<uint32_t> hostSecondTag = std::nullopt;
};

Field Blob(uint32_t id) { return zylvoc::PlainBlob(id, "body"); }

// Copies the bits rather than converting the integer to a number, which would give a large finite
// value instead of a NaN.
double NaNWithBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Accessor() hides the wrapper class and the result type behind ProbeMaker, which is what lets
// rows for unrelated classes sit in one vector.
std::vector<AccessorCase> AccessorCases() {
  // Matched by tag alone, so an Int32 with tag 2018 is wrapped just as a volume is. Two children
  // with tag 2018 raise even though both are empty volumes: their contents are not compared,
  // unlike those of repeated scalars and arrays.
  const auto kbtFile = Accessor(&CZylMetaDataForImgFrame::KbtFile);
  const auto imgColl = Accessor(&CZylImgDocMetaData::ImgColl);
  const auto frames = Accessor(&CZylMetaDataForMultiDimImg::ImgFrames);
  // The search stays among the host's direct children. Blobs 7 and 9 give two entries, while blob
  // 8 lies inside the frame and is left out.
  const auto layerBlobs = Accessor(&CZylMetaDataForMultiDimImg::ZylLayerBlobs);
  // Devices are recognised by a range of tags and not by one fixed tag: 7, 2 and 5 are taken in
  // stored order, 100 and 120114 are passed over. The channel rows probe the edges, where 0 and 99
  // still count.
  const auto stackDevices = Accessor(&CZylMetaDataForStackLevelImgOpticalPath::StackLevelDeviceIDs);
  const auto channelDevices = Accessor(&CZylMetaDataForChannelLevelImgOpticalPath::ChannelLevelDeviceIDs);
  // Once the tag matches, the stored type has to match too; a wrong type raises instead of
  // counting as missing. A volume with tag 14 is not searched for the int64 inside it. Repeats are
  // accepted if their values agree: 5 and 5 answer 5, while 5 and 6 raise.
  const auto docTime = Accessor(&CZylMetaDataForImgDocPropSet::docTime);
  // Signedness is part of the type check: 7 stored as UInt32 is refused although the value would
  // fit an int32.
  const auto operType = Accessor(&CZylMetaDataForDispChannel::ImgDspOperType);
  // The stored byte is handed out as it is, so a 3 stays 3 and is not turned into 1. Callers
  // should test for nonzero rather than compare with 1.
  const auto hidden = Accessor(&CZylMetaDataForDispChannel::ImgDspLayerHidden);
  const auto zValue = Accessor(&CZylMetaDataForZCoordOfFrame::Value);
  // The ending zero is part of the view, so L"Ab" has three elements and is described as "Ab\0" in
  // quotes. Repeats are compared by length first and then by content, with a check of its own for
  // each: Ab and Abc raise 4044, Ab and Ax raise 4045.
  const auto author = Accessor(&CZylMetaDataForImgDocPropSet::docAuthor);
  // The element type decides, not the size: 24 bytes would divide evenly into doubles and are
  // still refused.
  const auto limits = Accessor(&CZylMetaDataForMultiDimImgProps::ImgDisplayLimits);
  // The view has as many elements as were stored, here even five. The row repeated alike gives its
  // two fields different third arguments, 0x103 and the default, and they still count as equal
  // because their values agree.
  const auto boundary = Accessor(&CZylMetaDataForKbtFile::ImgBoundary);
  const auto version = Accessor(&CZylMetaDataForImgColl::ZYLVersionNumber);
  const auto thumb = Accessor(&CZylMetaDataForDocThumb::DocThumbArray);
  // A list keeps each matching array, so the same point twice gives two entries and no comparison
  // takes place. One entry of the wrong type makes the whole call raise, even when a good point
  // came before it.
  const auto polygon = Accessor(&CZylMetaDataForShapeVolumeObject::PolygonPts);
  // The answer comes from the host node itself and not from a child. With no null to return for a
  // plain number, an absent second tag raises.
  const auto stackId = Accessor(&CZylMetaDataForMultiDimImg::StackID);
  const auto layerIdx = Accessor(&CZylMetaDataForDispLayer::StackIdx);
  // Under == a NaN differs from itself, and 0.0 equals -0.0. The table expects the opposite in
  // both rows, so a change of the comparison to plain == would break them.
  const double nan = NaNWithBits(0x7FF8000000000001ull);

  // The number given to Assertion() says which check in ZylFormat raised, so a row fails if the
  // right input is refused for the wrong reason. For docTime, 4000 is the type check and 4004 the
  // check of repeats.
  return {
      // Single volume.
      {"single found among others", 2002, kbtFile, {Vol(2006, {}), Vol(2018, {}), zylw::Int32(5, 1)}, "wraps 2018"},
      {"single missing", 2002, kbtFile, {Vol(2006, {})}, "null"},
      {"single of any node kind", 2002, kbtFile, {zylw::Int32(2018, 3)}, "wraps 2018"},
      {"single twice", 2002, kbtFile, {Vol(2018, {}), Vol(2006, {}), Vol(2018, {})}, Assertion(5259)},
      {"root single twice", 0, imgColl, {Vol(2000, {}), Vol(2000, {})}, Assertion(7078)},
      // Volume list.
      {"list in stored order",
       2001,
       frames,
       {Vol(2002, {}).WithSecondTag(1), Vol(2005, {}), Vol(2002, {}).WithSecondTag(2)},
       "list(wraps 2002/1, wraps 2002/2)"},
      {"list empty", 2001, frames, {Vol(2005, {})}, "list()"},
      {"list of blobs, a frame's not among them",
       2001,
       layerBlobs,
       {Blob(7), Vol(2002, Volume().Add(Blob(8))), Blob(9)},
       "list(wraps 2024, wraps 2024)"},
      {"devices in stored order; 100 and a property set are none",
       2043,
       stackDevices,
       {Vol(7, {}), Vol(2, {}), Vol(120114, {}), Vol(100, {}), Vol(5, {})},
       "list(wraps 7, wraps 2, wraps 5)"},
      {"channel devices likewise",
       2043,
       channelDevices,
       {Vol(100, {}), Vol(99, {}), Vol(0, {})},
       "list(wraps 99, wraps 0)"},
      // Scalar.
      {"int64 found", 2109, docTime, {zylw::Int32(13, 1), zylw::Int64(14, 1700000000)}, "i64 1700000000"},
      {"int64 missing", 2109, docTime, {zylw::Int32(13, 1)}, "null"},
      {"int64 stored as int32", 2109, docTime, {zylw::Int32(14, 5)}, Assertion(4000)},
      {"int64 tag on a volume", 2109, docTime, {Vol(14, Volume().Add(zylw::Int64(14, 5)))}, Assertion(4000)},
      {"int64 tag on an array", 2109, docTime, {zylw::Int32s(14, {1, 2})}, Assertion(4000)},
      {"int64 repeated alike", 2109, docTime, {zylw::Int64(14, 5), zylw::Int64(14, 5)}, "i64 5"},
      {"int64 repeated otherwise", 2109, docTime, {zylw::Int64(14, 5), zylw::Int64(14, 6)}, Assertion(4004)},
      {"int32 inline", 2013, operType, {zylw::Inline(10000, 5, 7)}, "i32 7"},
      {"int32 stored unsigned", 2013, operType, {zylw::UInt32(10000, 7)}, Assertion(2496)},
      {"int32 repeated otherwise", 2013, operType, {zylw::Int32(10000, 1), zylw::Int32(10000, -1)}, Assertion(2500)},
      {"flag set", 2013, hidden, {zylw::Bool(10056, true)}, "flag 1"},
      {"flag byte kept as stored", 2013, hidden, {zylw::Int8(10056, 3)}, "flag 3"},
      {"flag stored as int32", 2013, hidden, {zylw::Int32(10056, 1)}, Assertion(2535)},
      {"flag repeated otherwise", 2013, hidden, {zylw::Bool(10056, true), zylw::Bool(10056, false)}, Assertion(2539)},
      {"double found", 2014, zValue, {zylw::Text(0x10000000, L"m"), zylw::Double(0x10000002, 1.5)}, "f64 1.5"},
      {"double stored as int32", 2014, zValue, {zylw::Int32(0x10000002, 1)}, Assertion(2349)},
      {"double stored as array", 2014, zValue, {zylw::Doubles(0x10000002, {1, 2}, 11)}, Assertion(2349)},
      {"zero and minus zero differ",
       2014,
       zValue,
       {zylw::Double(0x10000002, 0.0), zylw::Double(0x10000002, -0.0)},
       Assertion(2353)},
      {"equal NaNs are equal", 2014, zValue, {zylw::Double(0x10000002, nan), zylw::Double(0x10000002, nan)}, "f64 nan"},
      // Array.
      {"text found", 2109, author, {zylw::Text(15, L"Ab")}, "\"Ab\\0\""},
      {"text missing", 2109, author, {zylw::Text(17, L"Ab")}, "null"},
      {"text tag on a scalar", 2109, author, {zylw::Int32(15, 1)}, Assertion(4039)},
      {"text tag on a volume", 2109, author, {Vol(15, {})}, Assertion(4039)},
      {"text tag on bytes", 2109, author, {zylw::Bytes(15, "abc")}, Assertion(4039)},
      {"text repeated alike", 2109, author, {zylw::Text(15, L"Ab"), zylw::Text(15, L"Ab")}, "\"Ab\\0\""},
      {"text repeated longer", 2109, author, {zylw::Text(15, L"Ab"), zylw::Text(15, L"Abc")}, Assertion(4044)},
      {"text repeated otherwise", 2109, author, {zylw::Text(15, L"Ab"), zylw::Text(15, L"Ax")}, Assertion(4045)},
      {"doubles found", 2005, limits, {zylw::Doubles(2003, {0, 4095}, 11)}, "[0, 4095]"},
      {"doubles tag on int32s", 2005, limits, {zylw::Int32s(2003, {0, 4095})}, Assertion(4732)},
      {"doubles tag on bytes", 2005, limits, {zylw::Bytes(2003, std::string(24, 'x'))}, Assertion(4732)},
      {"int32s as stored", 2018, boundary, {zylw::Int32s(2053, {1, 2, 3, 4, 5}, 0x115)}, "[1, 2, 3, 4, 5]"},
      {"int32s repeated alike",
       2018,
       boundary,
       {zylw::Int32s(2053, {0, 0, 64, 48}, 0x103), zylw::Int32s(2053, {0, 0, 64, 48})},
       "[0, 0, 64, 48]"},
      {"int32s repeated with another count",
       2018,
       boundary,
       {zylw::Int32s(2053, {0, 0, 64, 48}), zylw::Int32s(2053, {0, 0, 64})},
       Assertion(3472)},
      {"int32s repeated otherwise",
       2018,
       boundary,
       {zylw::Int32s(2053, {0, 0, 64, 48}), zylw::Int32s(2053, {0, 0, 64, 49})},
       Assertion(3473)},
      {"empty arrays are equal", 2018, boundary, {zylw::Int32s(2053, {}), zylw::Int32s(2053, {})}, "[]"},
      {"uint32s as stored", 2000, version, {zylw::UInt32s(2035, {4, 123, 9})}, "[4, 123, 9]"},
      {"bytes found", 38, thumb, {zylw::Bytes(0x10000002, "abc")}, "[97, 98, 99]"},
      {"bytes tag on text", 38, thumb, {zylw::Text(0x10000002, L"abc")}, Assertion(5445)},
      // Array list.
      {"points in stored order, repeats kept",
       0,
       polygon,
       {zylvoc::Point(20738, 1, 2), zylw::Int32(20737, 3), zylvoc::Point(20738, 1, 2), zylvoc::Point(20738, 5, 6)},
       "list([1, 2], [1, 2], [5, 6])"},
      {"points none", 0, polygon, {zylw::Int32(20737, 3)}, "list()"},
      {"point tag on a scalar", 0, polygon, {zylvoc::Point(20738, 1, 2), zylw::Int32(20738, 3)}, Assertion(6454)},
      {"point tag on a volume", 0, polygon, {Vol(20738, {})}, Assertion(6454)},
      {"point tag on bytes", 0, polygon, {zylw::Bytes(20738, std::string(16, 'x'), 2)}, Assertion(6454)},
      // Second tag.
      {"second tag", 2001, stackId, {}, "u32 7", 7u},
      {"second tag absent", 2001, stackId, {}, Assertion(5676)},
      {"layer index absent", 2012, layerIdx, {}, Assertion(3819)},
  };
}

TEST(ZylFormatAccessor, EachKindAnswersFoundMissingWrongAndRepeatedChildren) {
  for (const AccessorCase& c : AccessorCases()) {
    SCOPED_TRACE(c.name);
    // Declared before the probe so that it is destroyed after it: the wrapper inside the probe
    // points at nodes of this tree.
    HostTree tree = MakeHost(c.hostTag, c.children, {}, c.hostSecondTag);
    ASSERT_NE(tree.host, nullptr) << tree.opened.internalError;
    // Builds the wrapper once for both calls below. A new wrapper per call would start with
    // nothing kept, and the comparison of addresses would lose its meaning.
    const Probe probe = c.accessor(tree.host);
    const Answer first = probe();
    EXPECT_EQ(first.text, c.expected);
    // A result stays; a failure is met again, since nothing was kept.
    const Answer second = probe();
    EXPECT_EQ(second.text, c.expected);
    // For lists and array views the equal address shows that the second call did not build a new
    // object. Misses, raised texts and second tags have a null address in both answers.
    EXPECT_EQ(second.pointer, first.pointer);
  }
}

struct CacheCase {
  const char* name;
  uint32_t hostTag;
  ProbeMaker accessor;
  std::vector<Field> children;
  // Written under the spare volume of the same document, so that it is a node read by the loader
  // like the others and not one made by hand.
  Field movedIn;  // added to the host after the first call
  std::string before;
  std::string after;
};

// Once found, a result is not looked up again: a child added later, even a
// conflicting one, changes nothing. A miss is looked up again.
TEST(ZylFormatAccessor, FoundResultsAreKeptAndMissesScanAgain) {
  const auto kbtFile = Accessor(&CZylMetaDataForImgFrame::KbtFile);
  const auto docTime = Accessor(&CZylMetaDataForImgDocPropSet::docTime);
  const auto author = Accessor(&CZylMetaDataForImgDocPropSet::docAuthor);
  const auto frames = Accessor(&CZylMetaDataForMultiDimImg::ImgFrames);
  const auto devices = Accessor(&CZylMetaDataForStackLevelImgOpticalPath::StackLevelDeviceIDs);
  const auto polygon = Accessor(&CZylMetaDataForShapeVolumeObject::PolygonPts);
  // Most of the kept rows add a child that would raise or change the answer if the host were
  // scanned again: int64 5 followed by 6 is a conflict in the table above. An empty list counts as
  // found, so the frame or point added later stays unseen, whereas null is a miss.
  const std::vector<CacheCase> cases = {
      {"single kept", 2002, kbtFile, {Vol(2018, {})}, Vol(2018, {}), "wraps 2018", "wraps 2018"},
      {"single miss", 2002, kbtFile, {}, Vol(2018, {}), "null", "wraps 2018"},
      {"scalar kept", 2109, docTime, {zylw::Int64(14, 5)}, zylw::Int64(14, 6), "i64 5", "i64 5"},
      {"scalar miss", 2109, docTime, {}, zylw::Int64(14, 6), "null", "i64 6"},
      {"array kept", 2109, author, {zylw::Text(15, L"A")}, zylw::Text(15, L"Bc"), "\"A\\0\"", "\"A\\0\""},
      {"array miss", 2109, author, {}, zylw::Text(15, L"Bc"), "null", "\"Bc\\0\""},
      {"empty list kept", 2001, frames, {}, Vol(2002, {}), "list()", "list()"},
      {"device list kept", 2043, devices, {Vol(1, {})}, Vol(2, {}), "list(wraps 1)", "list(wraps 1)"},
      {"empty array list kept", 0, polygon, {}, zylvoc::Point(20738, 1, 2), "list()", "list()"},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostTree tree = MakeHost(c.hostTag, c.children, {c.movedIn});
    ASSERT_NE(tree.host, nullptr) << tree.opened.internalError;
    const Probe probe = c.accessor(tree.host);
    const Answer first = probe();
    EXPECT_EQ(first.text, c.before);
    // Has to come between the two calls. It takes the spare's first child, so the spare must not
    // be empty; each row supplies exactly one.
    tree.MoveSpareChildIntoHost();
    const Answer second = probe();
    EXPECT_EQ(second.text, c.after);
    // A row that goes from a miss to a result also goes from a null address to a real one, so
    // addresses are compared just where the text stays the same.
    if (c.before == c.after) {
      EXPECT_EQ(second.pointer, first.pointer);
    }
  }
}

// Results point into the first matching node; nothing is copied.
TEST(ZylFormatAccessor, ValuesAndViewsAliasTheFirstMatchingNode) {
  // Each value is stored twice with equal content. That way both accessors succeed, and the
  // addresses can tell the first copy, at index 0 or 1, from the second, at index 2 or 3.
  HostTree tree =
      MakeHost(2109, {zylw::Int64(14, 5), zylw::Text(15, L"Ab"), zylw::Int64(14, 5), zylw::Text(15, L"Ab")});
  ASSERT_NE(tree.host, nullptr);
  auto& children = tree.host->Children();
  // The cast is unchecked and holds because all four children were written as scalars or text,
  // none as a volume or blob.
  auto valueOf = [&](size_t i) { return static_cast<CZylDataFieldForSimpleTypes*>(children[i])->DataWithType(); };
  CZylMetaDataForImgDocPropSet set(tree.host);
  EXPECT_EQ(static_cast<const void*>(set.docTime()), valueOf(0)->GetData());
  const CArrayStartAndSize<wchar_t>* author = set.docAuthor();
  ASSERT_NE(author, nullptr);
  EXPECT_EQ(author->start, static_cast<CBasicArray*>(valueOf(1)->GetData())->Ptr());
  // Counts A, b and the ending zero; CheckLen leaves the zero out and gives 2.
  EXPECT_EQ(author->size, 3u);
  EXPECT_EQ(CheckLen(*author), 2u);
}

TEST(ZylFormatAccessor, TheSecondTagOfADirectoryFieldIsReturnedAsStored) {
  zylw::Document doc;
  // 70000 does not fit into 16 bits and would come back as 4464 if it were narrowed on the way.
  // The second directory has the same tag but does not matter, since the wrapper is bound to one
  // node and reads the second tag from there.
  doc.root.Add(zylw::TiffIfd(2016, 70000)).Add(zylw::TiffIfd(2016, 3));
  const zyltest::Opened opened = zyltest::Open(doc);
  ASSERT_TRUE(opened.Ok()) << opened.internalError;
  CZylMetaDataForFrameTiffIfd ifd(opened.Root()->Children().at(0));
  EXPECT_EQ(ifd.IdxOfTiffIfd(), 70000u);
  EXPECT_EQ(ifd.DbgNode()->Type(), ZDFT_TIFF_IFD);
}

struct CtorCase {
  const char* name;
  Field node;
  // Builds the wrapper and drops it at once, so what is tested is the constructor's check and no
  // accessor.
  std::function<std::string(CZylDataField*)> construct;
  std::string expected;
};

TEST(ZylFormatAccessor, ConstructorsAcceptTheirOwnTagOfAnyNodeKindAndNothingElse) {
  using namespace zylformattest;
  // The check looks at the tag and not at the node kind: a volume with tag 2024 passes as a layer
  // blob, and an Int32 with tag 0 as a shape object. Two classes share tag 2017, so the tag alone
  // does not tell a vector-graphics marker from a T coordinate; the parent does.
  const std::vector<CtorCase> cases = {
      {"root", Vol(0, {}), ConstructText<CZylImgDocMetaData>, ""},
      {"root over another tag", Vol(2000, {}), ConstructText<CZylImgDocMetaData>, Assertion(7038)},
      {"image collection over a stack", Vol(2001, {}), ConstructText<CZylMetaDataForImgColl>, Assertion(6826)},
      {"stack over a frame", Vol(2002, {}), ConstructText<CZylMetaDataForMultiDimImg>, Assertion(5635)},
      {"vector-graphics marker", Vol(2017, {}), ConstructText<CZylMetaDataForVectorGraphicsFrame>, ""},
      {"T coordinate on the same tag", Vol(2017, {}), ConstructText<CZylMetaDataForTCoordOfFrame>, ""},
      {"T coordinate over Z", Vol(2014, {}), ConstructText<CZylMetaDataForTCoordOfFrame>, Assertion(2207)},
      {"stack-level device 99", Vol(99, {}), ConstructText<CZylMetaDataForStackLevelDeviceID>, ""},
      {"stack-level device 100", Vol(100, {}), ConstructText<CZylMetaDataForStackLevelDeviceID>, Assertion(1984)},
      {"channel-level device 0", Vol(0, {}), ConstructText<CZylMetaDataForChannelLevelDeviceID>, ""},
      {"channel-level device 100", Vol(100, {}), ConstructText<CZylMetaDataForChannelLevelDeviceID>, Assertion(815)},
      {"frame blob over a blob", Blob(6), ConstructText<CZylMetaDataForFrameBlob>, ""},
      {"layer blob over a volume", Vol(2024, {}), ConstructText<CZylMetaDataForZylLayerBlob>, ""},
      {"layer blob over another tag", Vol(2023, {}), ConstructText<CZylMetaDataForZylLayerBlob>, Assertion(4512)},
      {"shape object over a value", zylw::Int32(0, 1), ConstructText<CZylMetaDataForShapeVolumeObject>, ""},
      {"display channel over a layer", Vol(2012, {}), ConstructText<CZylMetaDataForDispChannel>, Assertion(2433)},
      {"wavelength over another tag", Vol(2418, {}), ConstructText<CZylMetaDataForWavelength>, Assertion(925)},
      {"shape property over another tag", Vol(4097, {}), ConstructText<CZylMetaDataForShapeProperty>, Assertion(5331)},
  };
  for (const CtorCase& c : cases) {
    SCOPED_TRACE(c.name);
    zylw::Document doc;
    doc.root.Add(c.node);
    const zyltest::Opened opened = zyltest::Open(doc);
    ASSERT_TRUE(opened.Ok()) << opened.internalError;
    EXPECT_EQ(c.construct(opened.Root()->Children().at(0)), c.expected);
  }
}

// A wrapper over a node that is not a volume finds no children.
TEST(ZylFormatAccessor, AWrapperOverAValueNodeFindsNothing) {
  // Both children carry tags that wrapper classes accept, 2004 for the lookup table and 0 for the
  // shape object, but neither is a volume.
  HostTree tree = MakeHost(2005, {zylw::Bytes(2004, "abcdef"), zylw::Int32(0, 1)});
  ASSERT_NE(tree.host, nullptr);
  CZylMetaDataForMultiDimImgProps props(tree.host);
  CZylMetaDataForImgDisplayLutForSingleChannel* lut = props.ImgDisplayLutForSingleChannel();
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->DbgNode()->Type(), ZDFT_SIMPLE_TYPES);
  // The bytes belong to the wrapped node itself, while LUTAbsolute looks for a child that holds
  // them, so the answer is null and not "abcdef".
  EXPECT_EQ(lut->LUTAbsolute(), nullptr);

  CZylMetaDataForShapeVolumeObject object(tree.host->Children().at(1));
  EXPECT_EQ(object.RectTopLeft(), nullptr);
  EXPECT_EQ(object.PolygonNumOfPts(), nullptr);
  EXPECT_EQ(object.ShapeProperty(), nullptr);
  // Lists differ from the other kinds here too: they answer an empty vector and not null, and the
  // second call gives the same vector again.
  const auto* points = object.PolygonPts();
  ASSERT_NE(points, nullptr);
  EXPECT_TRUE(points->empty());
  EXPECT_EQ(object.PolygonPts(), points);
}

}  // namespace
