// Regions of interest read from the measurement blobs of written documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommonImageAccess/VectorGraphicsImage.h"
#include "InternalErrorText.h"
#include "ZylLoader/ZylFormat.h"
#include "ZylLoader/ZylMultiDimImage.h"
#include "ZylRegionWriter.h"
#include "ZylTestSupport.h"
#include "ZylVocabulary.h"
#include "ZylWriter.h"

namespace {
using namespace zylvoc;
using namespace zylregion;
using testsupport::InternalErrorText;

// --- Documents and images ---

struct Places {
  // Fields to write at four spots of a document. The layer fields go straight into the stack's
  // volume, the frame and channel fields into sub-volumes of it, and the file fields beside the
  // stacks in the image collection.
  std::vector<zylw::Field> layer, frame, channel, file;
};

// Adds the layer fields first, then a frame volume and a channel volume. Both sub-volumes are
// written even when they have no fields, so Places{} still gives a stack with a frame and a
// channel.
zylw::Volume StackVolume(const Places& places) {
  zylw::Volume stack;
  for (const zylw::Field& f : places.layer)
    stack.Add(f);
  zylw::Volume frame;
  for (const zylw::Field& f : places.frame)
    frame.Add(f);
  stack.Add(zylw::Vol(kFrame, frame));
  zylw::Volume channel;
  for (const zylw::Field& f : places.channel)
    channel.Add(f);
  stack.Add(zylw::Vol(kChannelProp, channel));
  return stack;
}

// A document of one or more stacks with the blobs in their places; the
// images are made straight on the stacks' volumes.
class Roi : public ::testing::Test {
protected:
  // Writes the stacks into one document, opens it and makes one image per stack, in order. A
  // failed ASSERT here returns from this helper only; the test goes on, and Image() then throws
  // from at() because no image was made. Results are appended, so a test that opens several
  // documents in a loop has to call TearDown() between them.
  void Open(const std::vector<Places>& stacks) {
    zylw::Document doc;
    zylw::Volume coll;
    // The file fields belong to the whole document, so they are taken from the first entry alone;
    // those set on later entries are never written.
    for (const zylw::Field& f : stacks.empty() ? std::vector<zylw::Field>{} : stacks[0].file)
      coll.Add(f);
    // Stack numbers start at 1, while images_ is indexed from 0.
    for (size_t i = 0; i < stacks.size(); ++i)
      coll.Add(Stack(static_cast<uint32_t>(i + 1), StackVolume(stacks[i])));
    doc.root.Add(zylw::Vol(kImgColl, coll));
    opened_ = zyltest::Open(doc);
    ASSERT_TRUE(opened_.Ok()) << opened_.internalError;
    for (CZylDataField* child :
         static_cast<CZylDataFieldForVolume*>(zyltest::Child(opened_.Root(), kImgColl))->Children()) {
      // File blobs are children of the same collection and must not be taken for stacks.
      if (child->Tag() != kStack)
        continue;
      // The image is built on the metadata object. Holding that object through a unique_ptr keeps
      // its address fixed when metas_ grows for the next stack.
      metas_.push_back(std::make_unique<CZylMetaDataForMultiDimImg>(child));
      images_.push_back(std::make_unique<CZylMultiDimImage>(*metas_.back(), *opened_.doc));
    }
  }
  void Open(const Places& places) { Open(std::vector<Places>{places}); }
  CZylMultiDimImage& Image(size_t i = 0) { return *images_.at(i); }
  // The blobs are read on this call, not in Open(), so tests that expect an internal error wrap
  // this call in InternalErrorText.
  std::vector<CVectorGraphicsImage*>& Regions(size_t i = 0) { return Image(i).VectorGraphicsImages(); }

  // Images go before the metadata they were built on. Tests also call this between loop passes, so
  // that Image(0) is the image of the newest document; the framework's own call at the end then
  // finds empty lists.
  void TearDown() override {
    images_.clear();
    metas_.clear();
  }

  // Declared first and so destroyed last: the metadata and the images below are built on this
  // document's fields.
  zyltest::Opened opened_;
  std::vector<std::unique_ptr<CZylMetaDataForMultiDimImg>> metas_;
  std::vector<std::unique_ptr<CZylMultiDimImage>> images_;
};

std::vector<XY> PointsOf(CVectorGraphicsImage& region) {
  std::vector<XY> xy;
  for (CVectorGraphicsPoint* p : region.Points())
    xy.emplace_back(p->X(), p->Y());
  return xy;
}

// Regions report points half a unit below the stored coordinates on both axes: a stored (10, 20)
// is read as (9.5, 19.5). With this helper the expected lists can be written in stored
// coordinates.
std::vector<XY> Shifted(std::vector<XY> xy) {
  for (XY& p : xy) {
    p.first -= 0.5;
    p.second -= 0.5;
  }
  return xy;
}

std::vector<std::wstring> NamesOf(const std::vector<CVectorGraphicsImage*>& regions) {
  std::vector<std::wstring> names;
  for (CVectorGraphicsImage* r : regions)
    names.push_back(r->Name());
  return names;
}

TEST_F(Roi, NoBlobsGiveAnEmptyList) {
  Open(Places{});
  EXPECT_TRUE(Regions().empty());
}

// The fields are filled in the order in which the walk should meet them, and the expected names
// follow that order. An object of a skipped class uses up no id: "skipped" stands between f1 and
// f2, yet f2 has id 2, directly after f1.
TEST_F(Roi, BlobsAreWalkedLayerFrameChannelFileWithIdsAcrossThem) {
  Places places;
  // This blob carries version 5, which ends the request when the first value is 4, as a later test
  // shows. With 2 as the first value it is passed over without its body mattering.
  places.layer = {zylw::BlobField({2, 5, "ignored", std::nullopt}),
                  V4Blob(V4Object(L"layer", L"qz.twopoint.rectangle", {{10, 20}, {30, 40}}))};
  places.frame = {V4Blob(V4Object(L"f1", L"qz.line.meas", {{1, 2}, {3, 4}}) +
                         V4Object(L"skipped", L"qz.angle.ruler.meas", {{0, 0}}) +
                         V4Object(L"f2", L"qz.dot.meas", {{5, 6}}))};
  // The circle's centre is (5, 5) and (8, 9) lies on it, so the radius is the root of 3 * 3 + 4 *
  // 4, which is 5. The ellipse is reported as the corners of its bounding box, 0 to 10 on both
  // axes.
  places.channel = {V3Blob({V3Tree(L"qz.circle.twopoint.meas", L"c", {Point(21330, 5, 5), Point(21329, 8, 9)})}),
                    zylw::BlobField({6, 5, "overview", std::nullopt})};
  places.file = {V4Blob(V4Object(L"file", L"qz.polygon.meas", {{0, 0}, {1, 0}, {1, 1}}), 5)};
  Open(places);
  std::vector<CVectorGraphicsImage*>& regions = Regions();
  ASSERT_EQ((std::vector<std::wstring>{L"layer", L"f1", L"f2", L"c", L"file"}), NamesOf(regions));
  for (unsigned i = 0; i < regions.size(); ++i) {
    EXPECT_EQ(i, regions[i]->ID());
    EXPECT_EQ(0.0, regions[i]->Rotation());
  }
  EXPECT_EQ(std::wstring(L"CLIP"), regions[0]->ShapeType());
  EXPECT_EQ(std::wstring(L"POLYGON"), regions[0]->Shape());
  EXPECT_EQ((std::vector<XY>{{9.5, 19.5}, {29.5, 19.5}, {29.5, 39.5}, {9.5, 39.5}}), PointsOf(*regions[0]));
  EXPECT_EQ(std::wstring(L"LINE"), regions[1]->Shape());
  EXPECT_EQ(std::wstring(L"POINT"), regions[2]->ShapeType());
  EXPECT_EQ(std::wstring(L"ELLIPSE"), regions[3]->Shape());
  EXPECT_EQ(Shifted({{0, 10}, {10, 10}, {10, 0}, {0, 0}}), PointsOf(*regions[3]));
}

// The first image lists its own layer region before the two of the file. The other images have
// nothing of their own, so there the file's regions get ids 0 and 1: ids are counted per image,
// not per document.
TEST_F(Roi, FileBlobsReachEveryImageOnce) {
  Places first;
  first.file = {
      V3Blob({V3Tree(L"qz.dot.meas", L"a", {Point(21249, 1, 1)}), V3Tree(L"qz.dot.meas", L"b", {Point(21249, 2, 2)})})};
  first.layer = {V4Blob(V4Object(L"own", L"qz.dot.meas", {{3, 3}}))};
  Open(std::vector<Places>{first, Places{}, Places{}});
  EXPECT_EQ((std::vector<std::wstring>{L"own", L"a", L"b"}), NamesOf(Regions(0)));
  for (size_t i : {1, 2}) {
    ASSERT_EQ((std::vector<std::wstring>{L"a", L"b"}), NamesOf(Regions(i))) << "image " << i;
    EXPECT_EQ(0u, Regions(i)[0]->ID());
    EXPECT_EQ(1u, Regions(i)[1]->ID());
  }
}

// The text of a file blob fills most of the document: every image reads it,
// and it is counted against the document's bytes once.
TEST_F(Roi, AFileBlobReadByEveryImageIsCountedOnce) {
  std::wstring objects;
  for (int i = 0; i < 100; ++i)
    objects += V4Object(L"r" + std::to_wstring(i), L"qz.dot.meas", {{1.0 * i, 2}});
  Places first;
  first.file = {V4Blob(objects)};
  Open(std::vector<Places>{first, Places{}, Places{}});
  for (size_t i : {0, 1, 2})
    EXPECT_EQ(100u, Regions(i).size()) << "image " << i;
  // If T bytes are counted, T has to fit in the file size while 3 * T exceeds it. Counting the
  // blob once for each of the three images would therefore break the first check, and the second
  // proves that the blob is large enough for the first to tell the difference.
  EXPECT_LE(opened_.doc->ValueBytesTaken(), opened_.doc->FileSize());
  EXPECT_GT(3 * opened_.doc->ValueBytesTaken(), opened_.doc->FileSize());
}

// The layer blob is valid and is walked before the frame blob, so an empty list shows that regions
// already read are dropped as well.
TEST_F(Roi, AnUnreadableBlobLeavesNoRegions) {
  Places places;
  places.layer = {V4Blob(V4Object(L"ok", L"qz.dot.meas", {{3, 3}}))};
  // VersionInfo is never closed, so the text is not well-formed XML. That gives an empty list,
  // whereas well-formed XML of the wrong structure raises an internal error.
  std::string bad = zylw::MeasurementBodyV4(L"<mqXML><VersionInfo></mqXML>");
  places.frame = {zylw::BlobField({3, 4, bad, std::nullopt})};
  Open(places);
  EXPECT_TRUE(Regions().empty());
  // The hook itself answers false; the accessor then drops the records.
  EXPECT_FALSE(Image().VectorGraphicsImages_init(Regions()));
}

TEST_F(Roi, UnsupportedVersionsEndTheRequestWithoutAPartialList) {
  for (uint32_t version : {5u, 2u}) {
    SCOPED_TRACE(version);
    Places places;
    // The valid blob comes first, so one region has already been read when the unsupported version
    // is met.
    places.layer = {V4Blob(V4Object(L"ok", L"qz.dot.meas", {{3, 3}})),
                    zylw::BlobField({4, version, "body", std::nullopt})};
    Open(places);
    EXPECT_EQ("abort() called.", InternalErrorText([&] { Regions(); }));
    // Nothing of the first walk is kept as if it were complete: the next
    // request walks again and meets the same blob.
    EXPECT_EQ("abort() called.", InternalErrorText([&] { Regions(); }));
    TearDown();
  }
}

TEST_F(Roi, Version4ObjectsAndTheirProperties) {
  const std::wstring objects =
      // No class: skipped silently; an empty holder; no holder at all.
      L"<O><H><P Key=\"measure:ObjectName\"><t>noclass</t></P></H></O><O><H/></O><O/>"
      // Unknown and wrongly cased classes are skipped.
      + V4Object(L"unknown", L"qz.nothing", {{1, 1}}) + V4Object(L"case", L"qz.Dot.meas", {{1, 1}}) +
      // Any order, other keys and children without a key; no name.
      L"<O><H>" + V4Points({{1, 2}}) +
      L"<P Key=\"measure:ObjectType\"><t>x</t></P><P Other=\"1\"/><P Key=\"x\" Key2=\"measure:ShapeClass\"/>"
      L"<P Key=\"measure:ShapeClass\"><t>qz.dot.meas</t></P></H></O>"
      // Numbers with trailing letters and without digits.
      L"<O><H><P Key=\"measure:ShapeClass\"><t>qz.line.meas</t></P><P Key=\"measure:ShapePoints\">"
      L"<Component><CdVec2><double>12abc</double><double></double></CdVec2></Component>"
      L"<Component><CdVec2><double> 7.5</double><double>x</double></CdVec2></Component></P></H></O>"
      // A first empty name, then a name; an ignored class, then a kept one.
      L"<O><H><P Key=\"measure:ObjectName\"><t/></P><P Key=\"measure:ObjectName\"><t>second</t></P>"
      L"<P Key=\"measure:ShapeClass\"><t>qz.angle.ruler.meas</t></P>"
      L"<P Key=\"measure:ShapeClass\"><t>qz.circle.twopoint.meas</t></P>" +
      V4Points({{0, 0}, {3, 4}}) + L"</H></O>";
  Places places;
  places.layer = {V4Blob(objects)};
  Open(places);
  std::vector<CVectorGraphicsImage*>& regions = Regions();
  // Of the eight objects three remain: the unnamed dot, the unnamed line and "second". The empty
  // first name and the ignored first class of the last object are both overridden by the later
  // properties with the same keys.
  ASSERT_EQ((std::vector<std::wstring>{L"", L"", L"second"}), NamesOf(regions));
  EXPECT_EQ((std::vector<XY>{{0.5, 1.5}}), PointsOf(*regions[0]));
  // Numbers are read as far as they go, and as 0 without digits: "12abc" gives 12 and then 11.5, "
  // 7.5" gives 7, and both the empty text and "x" give -0.5.
  EXPECT_EQ((std::vector<XY>{{11.5, -0.5}, {7, -0.5}}), PointsOf(*regions[1]));
  EXPECT_EQ(std::wstring(L"ELLIPSE"), regions[2]->Shape());
  // In version 4 the first point is the centre: (0, 0) with (3, 4) on the circle gives radius 5.
  EXPECT_EQ(Shifted({{-5, 5}, {5, 5}, {5, -5}, {-5, -5}}), PointsOf(*regions[2]));
  EXPECT_EQ(2u, regions[2]->ID());
}

TEST_F(Roi, BrokenVersion4DocumentsAreInternalErrors) {
  const std::string source = "Assertion failed: file ZylMultiDimImage_VectorGraphicsImage";
  // The first three texts break the structure around the object list: another root element, no
  // VersionInfo, a list that is not in a Property. The other four break an object: two holders, a
  // line without points, a point without its CdVec2, and a repeated ObjectType.
  const std::wstring cases[] = {
      L"<other><VersionInfo/><Holder><PropertySet><Property "
      L"Key=\"measure:ObjectList\"/></PropertySet></Holder></other>",
      L"<mqXML><Holder/></mqXML>",
      L"<mqXML><VersionInfo/><Holder><PropertySet><Other Key=\"measure:ObjectList\"/></PropertySet></Holder></mqXML>",
      V4Document(L"<O><H/><H/></O>"),
      V4Document(L"<O><H><P Key=\"measure:ShapeClass\"><t>qz.line.meas</t></P></H></O>"),
      V4Document(L"<O><H><P Key=\"measure:ShapeClass\"><t>qz.dot.meas</t></P><P "
                 L"Key=\"measure:ShapePoints\"><Component><Vec/></Component></P></H></O>"),
      V4Document(L"<O><H><P Key=\"measure:ObjectType\"/><P Key=\"measure:ObjectType\"/></H></O>"),
  };
  for (const std::wstring& xml : cases) {
    Places places;
    places.layer = {zylw::BlobField({3, 4, zylw::MeasurementBodyV4(xml), std::nullopt})};
    Open(places);
    // Only the start of the message is compared, so the assertion's position in that source may
    // change. Without an error the text is empty and find() gives npos, which fails the check too.
    EXPECT_EQ(0u, InternalErrorText([&] { Regions(); }).find(source)) << std::string(xml.begin(), xml.end());
    TearDown();
  }
}

TEST_F(Roi, Version4BodiesThatDoNotFitTheirBlob) {
  // A length beyond the blob's body: nothing is allocated for it.
  std::string tooLong = zylw::MeasurementBodyV4(V4Document(L""));
  // The length takes bytes 4 to 7, lowest byte first, so these values make it 0x7FFFFFF0.
  tooLong[4] = '\xF0';
  tooLong[5] = '\xFF';
  tooLong[6] = '\xFF';
  tooLong[7] = '\x7F';
  std::string odd = zylw::MeasurementBodyV4(V4Document(L""));
  // Adds one to the lowest byte of the length, which then no longer covers whole two-byte
  // characters.
  odd[4] = static_cast<char>(odd[4] + 1);
  std::string noMark = zylw::MeasurementBodyV4(V4Document(L""));
  // Byte 8 is the first one after the length, where the text's leading mark begins.
  noMark[8] = 0;
  std::string noText = zylw::MeasurementBodyV4(L"");
  // The flag tells the two outcomes apart: true for an internal error, false for a quiet failure
  // in which the hook answers false.
  const std::pair<std::string, bool> cases[] = {{tooLong, false}, {noText, false}, {odd, true}, {noMark, true}};
  for (const auto& [body, raises] : cases) {
    Places places;
    places.layer = {zylw::BlobField({3, 4, body, std::nullopt})};
    Open(places);
    const std::string error = InternalErrorText([&] { Regions(); });
    EXPECT_EQ(raises, !error.empty()) << error;
    if (!raises) {
      EXPECT_FALSE(Image().VectorGraphicsImages_init(Regions()));
    }
    TearDown();
  }
}

TEST_F(Roi, Version3ShapesAndTheirPoints) {
  Places places;
  places.layer = {V3Blob({
      V3Tree(L"qz.twopoint.rectangle", L"rect", {Point(20993, 10, 20), Point(20994, 30, 40)}),
      V3Tree(L"qz.twopoint.rectangle", L"rot", {Point(21344, 0, 0), Point(21345, 4, 0), Point(21346, 0, 3)}),
      V3Tree(L"qz.circle.threepoint", L"c3", {Point(21341, 0, 0), Point(21342, 2, 0), Point(21343, 1, 1)}),
      V3Tree(L"qz.rotellipses", L"ell", {Point(21347, 10, 10), Point(21348, 14, 10), Point(21349, 10, 12)}),
      V3Tree(L"qz.polyline.meas", L"poly",
             {zylw::Int32(20737, 2), Point(20738, 1, 1), Point(20738, 2, 2), Point(20738, 3, 3)}),
      V3Tree(L"qz.polygon.meas", L"none", {zylw::Int32(20737, 0), Point(20738, 1, 1)}),
      V3Tree(L"qz.interpoly.meas", L"ip", {Point(20738, 1, 1)}),
      V3Tree(L"qz.nothing", L"unknown", {Point(20738, 1, 1)}),
      V3Tree(L"qz.multicircle2p", L"ignored", {Point(20738, 1, 1)}),
      V3Tree(L"qz.origin", L"origin", {Point(20738, 1, 1)}),
      V3Tree(L"qz.circle.threepoint.two", L"two", {Point(20738, 1, 1)}),
  })};
  Open(places);
  std::vector<CVectorGraphicsImage*>& r = Regions();
  // Eleven objects give nine regions: "unknown" and "ignored" are skipped, while "origin" and
  // "two" are kept although none of their points is read.
  ASSERT_EQ((std::vector<std::wstring>{L"rect", L"rot", L"c3", L"ell", L"poly", L"none", L"ip", L"origin", L"two"}),
            NamesOf(r));
  EXPECT_EQ(Shifted({{10, 20}, {30, 20}, {30, 40}, {10, 40}}), PointsOf(*r[0]));
  // Three corners are stored and the fourth is derived: (4, 0) + (0, 3) - (0, 0) = (4, 3).
  EXPECT_EQ(Shifted({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), PointsOf(*r[1]));
  // The circle through (0, 0), (2, 0) and (1, 1) has its centre at (1, 0) and radius 1, so its box
  // spans 0 to 2 and -1 to 1.
  EXPECT_EQ(Shifted({{0, 1}, {2, 1}, {2, -1}, {0, -1}}), PointsOf(*r[2]));
  // The centre is (10, 10) and the axis ends lie 4 and 2 away, so the box spans 6 to 14 and 8 to
  // 12.
  EXPECT_EQ(Shifted({{6, 12}, {14, 12}, {14, 8}, {6, 8}}), PointsOf(*r[3]));
  // The stored count of 2 decides, so the third point is left out. In the same way a count of 0
  // leaves the next region empty despite its stored point.
  EXPECT_EQ(Shifted({{1, 1}, {2, 2}}), PointsOf(*r[4]));
  EXPECT_TRUE(r[5]->Points().empty());
  EXPECT_TRUE(r[6]->Points().empty());
  EXPECT_EQ(std::wstring(L"POLYGON"), r[6]->Shape());
  EXPECT_EQ(std::wstring(L"POINT"), r[7]->ShapeType());
  EXPECT_TRUE(r[7]->Points().empty());
  EXPECT_EQ(std::wstring(L"LINE"), r[8]->ShapeType());
  EXPECT_EQ(8u, r[8]->ID());
}

TEST_F(Roi, BrokenVersion3ObjectsAreInternalErrors) {
  // A tree fails when it mixes both rectangle forms, lacks a point its shape needs, has a point
  // with a single coordinate, or has no count or one above the points stored. A count below the
  // points stored is accepted, as the polyline of the previous test shows.
  std::vector<zylw::Volume> cases = {
      V3Tree(L"qz.twopoint.rectangle", L"both", {Point(20993, 1, 1), Point(20994, 2, 2), Point(21344, 0, 0)}),
      V3Tree(L"qz.twopoint.rectangle", L"half", {Point(20994, 2, 2)}),
      V3Tree(L"qz.polyline.meas", L"count", {zylw::Int32(20737, 3), Point(20738, 1, 1), Point(20738, 2, 2)}),
      V3Tree(L"qz.polyline.meas", L"nocount", {Point(20738, 1, 1)}),
      V3Tree(L"qz.dot.meas", L"short", {zylw::Doubles(21249, {1}, 0x10C)}),
      V3Tree(L"qz.circle.twopoint.meas", L"nocentre", {Point(21329, 1, 1)}),
      V3Tree(L"qz.rotellipses", L"noy", {Point(21347, 1, 1), Point(21348, 2, 1)}),
      zylw::Volume().Add(zylw::Vol(kShapeVolume, zylw::Volume().Add(zylw::Text(1, L"qz.dot.meas")))),
  };
  for (zylw::Volume& tree : cases) {
    Places places;
    places.layer = {V3Blob({tree})};
    Open(places);
    const std::string error = InternalErrorText([&] { Regions(); });
    EXPECT_EQ(0u, error.find("Assertion failed: file ZylMultiDimImage_VectorGraphicsImage")) << error;
    TearDown();
  }
}

}  // namespace
