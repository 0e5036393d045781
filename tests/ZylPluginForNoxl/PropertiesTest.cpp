// Property sets as a host obtains and reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "PluginHost.h"
#include "ResultCodes.h"

namespace {
// Asks for a property set through the area export and checks the result code. Refusals are tested
// by passing the code as expected and ignoring the returned handle, which stays null unless the
// plug-in writes it.
void* AreaSet(void* area, const wchar_t* key, tagAC_PARAM* params = nullptr, int32_t expected = AcResult::Success) {
  void* set = nullptr;
  EXPECT_EQ(FakePlugin().GetAreaProperty(area, key, params, &set), expected) << key;
  return set;
}

void* TileSet(void* tile, const wchar_t* key, tagAC_PARAM* params = nullptr, int32_t expected = AcResult::Success) {
  void* set = nullptr;
  EXPECT_EQ(FakePlugin().GetFrameProperty(tile, key, params, &set), expected) << key;
  return set;
}

// Checks count and type before the text is read, since the value member to use depends on the
// type. Anything else gives a marker that fails the caller's comparison instead of reading a wrong
// member.
std::wstring Text(void* set, const wchar_t* field) {
  const std::vector<tagAC_VALUE> values = Values(set, field);
  EXPECT_EQ(values.size(), 1u) << field;
  if (values.size() != 1 || values[0].type != AC_VT_STRING)
    return L"<not one text>";
  return values[0].value.text;
}

// Answers -12345.0 for a value that is missing or not a double, a number that no test here
// expects.
double Real(void* set, const wchar_t* field) {
  const std::vector<tagAC_VALUE> values = Values(set, field);
  EXPECT_EQ(values.size(), 1u) << field;
  return values.size() == 1 && values[0].type == AC_VT_DOUBLE ? values[0].value.real : -12345.0;
}

int32_t Integer(void* set, const wchar_t* field) {
  const std::vector<tagAC_VALUE> values = Values(set, field);
  EXPECT_EQ(values.size(), 1u) << field;
  return values.size() == 1 && values[0].type == AC_VT_INTEGER ? values[0].value.integer : -12345;
}
}  // namespace

TEST(DocumentSets, SystemInfoComposesTheVersion) {
  struct Case {
    const char* version;
    const char* build;
    const wchar_t* expected;
  };
  // Each part brings its own punctuation: 2.3 and 17 give "2.3 (Build 17)", the build alone has no
  // leading space, and the version alone has no brackets.
  const Case cases[] = {
      {"2.3", "17", L"2.3 (Build 17)"}, {"", "17", L"(Build 17)"}, {"2.3", "", L"2.3"}, {"", "", L""}};
  for (const Case& c : cases) {
    FakeDoc file(std::string("image id=0\nhardware Scanner\nauthor Ada\nhardwareVersion ") + c.version + "\nbuild " +
                 c.build + "\n");
    void* set = AreaSet(file.Area(0, 0, 0), L"SystemInfo");
    // The whole key list is compared, order included. deviceName has no line in the description,
    // yet its key is present with an empty text.
    EXPECT_EQ(Keys(set), (std::vector<std::wstring>{L"deviceName", L"name", L"userName", L"version"}));
    EXPECT_EQ(Text(set, L"version"), c.expected);
    EXPECT_EQ(Text(set, L"name"), L"Scanner");
    EXPECT_EQ(Text(set, L"userName"), L"Ada");
    EXPECT_EQ(Text(set, L"deviceName"), L"");
  }
}

TEST(DocumentSets, EveryAreaOfTheDocumentGetsTheSameSet) {
  FakeDoc file("image id=0 levels=2x1\nimage id=1\ncomment A remark\n");
  // Handles are compared, not contents: a second area of the same image and an area of another
  // image must both give the very same set. levels=2x1 is there so that area 1 exists.
  void* first = AreaSet(file.Area(0, 0, 0), L"UserComment");
  EXPECT_EQ(AreaSet(file.Area(0, 0, 1), L"UserComment"), first);
  EXPECT_EQ(AreaSet(file.Area(1, 0, 0), L"UserComment"), first);
  EXPECT_EQ(Text(first, L"comment"), L"A remark");
  OneParam param(L"x", L"1");
  // A parameter list on this set is answered with InternalFailure, where other sets answer
  // InvalidParameter. The codes differ by key, so do not unify them.
  AreaSet(file.Area(0, 0, 0), L"SystemInfo", &param.list, AcResult::InternalFailure);
}

TEST(Routing, EachExportServesItsOwnKeys) {
  FakeDoc file("image id=0 channels=1\n");
  void* area = file.Area(0, 0, 0);
  void* tile = file.Tile(area, L"0");
  HostLog log;
  // JpegTables is served by the frame export only, and channelinfo differs from the valid key
  // ChannelInfo only in case, so keys are matched case by case.
  AreaSet(area, L"JpegTables", nullptr, AcResult::InvalidParameter);
  AreaSet(area, L"channelinfo", nullptr, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: param 'propsetKey' is not a valid key for this function!"));
  // The reverse direction: both keys are valid for an area and refused for a tile, with the frame
  // export's own log line.
  TileSet(tile, L"ImageSize", nullptr, AcResult::InvalidParameter);
  TileSet(tile, L"SystemInfo", nullptr, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: param 'propsetKey' is not a valid frame propset key!"));
  void* set = nullptr;
  // One export is given a null handle and the other a null key. Each names its own parameters in
  // the log, so the two lines cannot be mistaken for each other.
  EXPECT_EQ(FakePlugin().GetAreaProperty(nullptr, L"GroupName", nullptr, &set), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"params hMultiDimTile or propsetKey or phPropset are NULL!"));
  EXPECT_EQ(FakePlugin().GetFrameProperty(tile, nullptr, nullptr, &set), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hDeepZoomTile or propsetKey or phPropset are NULL!"));
}

TEST(Routing, ParameterListsThatCannotBeReadAreRefused) {
  FakeDoc file("image id=0 channels=2\n");
  void* area = file.Area(0, 0, 0);
  tagAC_PARAM_ELEMENT nullName{nullptr, const_cast<wchar_t*>(L"1")};
  tagAC_PARAM_ELEMENT nullValue{L"channelId", nullptr};
  // In order: an element without a name, one without a value, a count of 1 with no elements, and a
  // negative count with a valid pointer.
  tagAC_PARAM lists[] = {{1, &nullName}, {1, &nullValue}, {1, nullptr}, {-1, &nullName}};
  for (tagAC_PARAM& list : lists)
    AreaSet(area, L"ChannelInfo", &list, AcResult::InvalidParameter);
  void* tile = file.Tile(area, L"0");
  TileSet(tile, L"AxisPosition", &lists[1], AcResult::InvalidParameter);
}

TEST(ImageSets, ChannelInfoReadsIdsInAnyBaseButOnlyWholeNumbers) {
  // bpp=2 is seen twice in the answers, as depth 2 and as bitCount 16, which is 2 x 8.
  FakeDoc file("image id=0 channels=2 compression=1 bpp=2\n");
  void* area = file.Area(0, 0, 0);
  OneParam one(L"channelId", L"1");
  void* set = AreaSet(area, L"ChannelInfo", &one.list);
  EXPECT_EQ(Keys(set),
            (std::vector<std::wstring>{L"bitCount", L"colorSpace", L"compression", L"depth", L"format", L"name"}));
  EXPECT_EQ(Integer(set, L"depth"), 2);
  EXPECT_EQ(Integer(set, L"bitCount"), 16);
  EXPECT_EQ(Text(set, L"format"), L"JPEG");
  EXPECT_EQ(Text(set, L"compression"), L"NONE");
  EXPECT_EQ(Text(set, L"colorSpace"), L"GRAYSCALE");
  EXPECT_EQ(Text(set, L"name"), L"fake channel");
  EXPECT_EQ(AreaSet(area, L"ChannelInfo", &one.list), set) << "served from the cache";
  // Both texts are read as channel 1 and give the same depth, but the cache goes by the text, so
  // each has a handle other than the one for "1".
  for (const wchar_t* same : {L"01", L"0x1"}) {
    OneParam p(L"channelId", same);
    void* other = AreaSet(area, L"ChannelInfo", &p.list);
    EXPECT_NE(other, set) << "another parameter text, another set";
    EXPECT_EQ(Integer(other, L"depth"), 2);
  }
  // Covers text that is no number, a number with text after it, an empty text, the first id past
  // the two channels 0 and 1, and a negative id.
  for (const wchar_t* bad : {L"abc", L"7xyz", L"", L"2", L"-1"}) {
    // A log for each round, so that a line written for an earlier id cannot satisfy the check for
    // this one.
    HostLog log;
    OneParam p(L"channelId", bad);
    AreaSet(area, L"ChannelInfo", &p.list, AcResult::InvalidParameter);
    EXPECT_TRUE(log.Contains(L"Invalid channel ID!")) << bad;
  }
  HostLog log;
  // Parameter names are matched by case too: channelID is not channelId, even with a valid value.
  OneParam misnamed(L"channelID", L"1");
  AreaSet(area, L"ChannelInfo", &misnamed.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Name of the first parameter must be 'channelId'!"));
  AreaSet(area, L"ChannelInfo", nullptr, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"This propset function expects 1 param!"));
}

// The sets that take one named parameter refuse any other list with the
// line of the check that fails, each in its own words for the count.
TEST(PropertySets, ASetOfOneNamedParameterRefusesEveryOtherList) {
  FakeDoc file("image id=0 channels=2 z=2\n");
  void* area = file.Area(0, 0, 0);
  void* tile = file.Tile(area, L"0", {Axis(AC_AT_Z, 1)});
  ASSERT_NE(tile, nullptr);
  struct Case {
    const wchar_t* key;
    bool ofTile;
    const wchar_t* nameLine;
    const wchar_t* countLine;
  };
  const Case cases[] = {
      {L"AnalysisROIInfo", false, L"Name of the first parameter must be 'roiId'!",
       L"This propset function expects 1 param!"},
      {L"ChannelInfo", false, L"Name of the first parameter must be 'channelId'!",
       L"This propset function expects 1 param!"},
      {L"AxisPosition", true, L"Name of the first parameter must be 'axisName'!", L"This function expects 1 AC_PARAM!"},
  };
  for (const Case& c : cases) {
    // Sends the list through the export that serves the key. The handle starts as 0x99, which is
    // never followed, only compared: a refused call must leave the caller's variable as it was,
    // not set it to null.
    const auto ask = [&](tagAC_PARAM* params) {
      void* set = reinterpret_cast<void*>(0x99);
      const int32_t result = c.ofTile ? FakePlugin().GetFrameProperty(tile, c.key, params, &set)
                                      : FakePlugin().GetAreaProperty(area, c.key, params, &set);
      EXPECT_EQ(set, reinterpret_cast<void*>(0x99)) << c.key;
      return result;
    };
    tagAC_PARAM none{0, nullptr};
    OneParam misnamed(L"name", L"1");
    OneParam renamed(L"roiID", L"1");
    // No list and a list of zero elements both fail the count check; one element under a wrong
    // name passes it and fails the name check. roiID differs from roiId only in its last letter's
    // case.
    const std::pair<tagAC_PARAM*, const wchar_t*> lists[] = {
        {nullptr, c.countLine}, {&none, c.countLine}, {&misnamed.list, c.nameLine}, {&renamed.list, c.nameLine}};
    for (const auto& list : lists) {
      HostLog log;
      EXPECT_EQ(ask(list.first), 1) << c.key << " " << list.second;
      EXPECT_TRUE(log.Contains(list.second)) << c.key << " " << list.second;
    }
  }
}

TEST(ImageSets, MisnamedParametersAreNeverServedFromTheCache) {
  FakeDoc file("image id=0 channels=2\n");
  void* area = file.Area(0, 0, 0);
  OneParam good(L"channelId", L"1");
  // The valid request must come first, so that a set for the value "1" already exists. The
  // misnamed request then carries the same value, and a cache that looked at values alone would
  // wrongly serve it.
  AreaSet(area, L"ImageChannelIdList", &good.list);
  OneParam misnamed(L"channelID", L"1");
  HostLog log;
  AreaSet(area, L"ImageChannelIdList", &misnamed.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"This propset function expects 1 param and key should be channelId only!"));
}

TEST(ImageSets, ChannelIdLists) {
  FakeDoc file("image id=0 channels=3\n");
  void* area = file.Area(0, 0, 0);
  std::vector<std::wstring> ids;
  // The texts are copied into ids at once, so the comparison below does not depend on pointers
  // into the set.
  for (const tagAC_VALUE& v : Values(AreaSet(area, L"EnabledChannelIdList"), L"id"))
    ids.push_back(v.value.text);
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"0", L"1", L"2"}));
  OneParam param(L"x", L"1");
  AreaSet(area, L"EnabledChannelIdList", &param.list, AcResult::InvalidParameter);
  OneParam two(L"channelId", L"2");
  EXPECT_EQ(Text(AreaSet(area, L"ImageChannelIdList", &two.list), L"id"), L"2");
  // Ids are matched as text here, unlike in ChannelInfo: "02" and "0x2" are refused although
  // channel 2 exists. "3" is past the last of three channels.
  for (const wchar_t* bad : {L"02", L"0x2", L"3"}) {
    OneParam p(L"channelId", bad);
    AreaSet(area, L"ImageChannelIdList", &p.list, AcResult::InvalidParameter);
  }
}

TEST(ImageSets, AxesAndAxisInfo) {
  // Three kinds of axis in one image: two with several points, and l=1 with a single point, which
  // Axes leaves out but AxisInfo still describes.
  FakeDoc file("image id=0 z=5 t=3 l=1\n");
  void* area = file.Area(0, 0, 0);
  std::vector<std::wstring> axes;
  for (const tagAC_VALUE& v : Values(AreaSet(area, L"Axes"), L"axisName"))
    axes.push_back(v.value.text);
  EXPECT_EQ(axes, (std::vector<std::wstring>{L"ZSTACK", L"TIMELAPSE"})) << "L has one point";
  OneParam time(L"axisName", L"TIMELAPSE");
  // t=3 gives points at 0, 1 and 2 seconds, so the end is 2 x 1000 = 2000 and the step 2000 / (3 -
  // 1) = 1000.
  void* t = AreaSet(area, L"AxisInfo", &time.list);
  EXPECT_EQ(Real(t, L"start"), 0.0);
  EXPECT_EQ(Real(t, L"end"), 2000.0) << "seconds 0, 1, 2 handed out in milliseconds";
  EXPECT_EQ(Real(t, L"step"), 1000.0);
  EXPECT_EQ(Integer(t, L"maxSize"), 3);
  EXPECT_EQ(Text(t, L"units"), L"10^-3s^1");
  OneParam lambda(L"axisName", L"LAMBDA");
  EXPECT_EQ(Integer(AreaSet(area, L"AxisInfo", &lambda.list), L"maxSize"), 1) << "answered though not in Axes";
  HostLog log;
  OneParam lower(L"axisName", L"zstack");
  AreaSet(area, L"AxisInfo", &lower.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Valid axis names are TIMELAPSE, ZSTACK, LAMBDA"));
  OneParam misnamed(L"axis", L"ZSTACK");
  AreaSet(area, L"AxisInfo", &misnamed.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Expected name of 1 param is 'axisName'!"));
  // This image names no axis at all. Axes still succeeds with an empty list, while AxisInfo
  // refuses ZSTACK with a line of its own: the name is valid but the image lacks the axis.
  FakeDoc flat("image id=0\n");
  void* flatArea = flat.Area(0, 0, 0);
  EXPECT_TRUE(Values(AreaSet(flatArea, L"Axes"), L"axisName").empty());
  OneParam z(L"axisName", L"ZSTACK");
  AreaSet(flatArea, L"AxisInfo", &z.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"The dimension specified is not applicable for this image!"));
  // A list that is absent gives InternalFailure, while the misnamed one above gave
  // InvalidParameter.
  AreaSet(flatArea, L"AxisInfo", nullptr, AcResult::InternalFailure);
  OneParam any(L"x", L"y");
  AreaSet(flatArea, L"Axes", &any.list, AcResult::InternalFailure);
}

TEST(ImageSets, WhatTheFakeImageAnswers) {
  FakeDoc file("image id=0\n");
  void* area = file.Area(0, 0, 0);
  EXPECT_EQ(Text(AreaSet(area, L"GroupName"), L"name"), L"fake image");
  EXPECT_EQ(Text(AreaSet(area, L"CreationDateTime"), L"dateTime"), L"1970-01-01T00:00:00+00:00");
  // Sets without data answer NoData, while the region list below succeeds and is empty. A host has
  // to handle both forms of nothing.
  AreaSet(area, L"ObjectiveLensInfo", nullptr, AcResult::NoData);
  AreaSet(area, L"XYStagePosition", nullptr, AcResult::NoData);
  EXPECT_TRUE(Values(AreaSet(area, L"AnalysisROIList"), L"id").empty());
  EXPECT_EQ(Keys(AreaSet(area, L"ImagingROIList")), std::vector<std::wstring>{L"id"});
  // The same well-formed parameter is refused with a code that depends on the key: the imaging
  // sets give InternalFailure, the analysis sets InvalidParameter. For AnalysisROIInfo the name is
  // right, but the image lists no region to match it.
  OneParam param(L"roiId", L"1");
  AreaSet(area, L"ImagingROIInfo", &param.list, AcResult::InternalFailure);
  AreaSet(area, L"ImagingROIList", &param.list, AcResult::InternalFailure);
  AreaSet(area, L"AnalysisROIList", &param.list, AcResult::InvalidParameter);
  AreaSet(area, L"AnalysisROIInfo", &param.list, AcResult::InvalidParameter);
}

TEST(LevelAndAreaSets, PixelLengthAndImageSize) {
  // Level 0 is 4x4 tiles of 256 pixels, which covers 1024 x 1024, with areas numbered 0 to 15.
  FakeDoc file("image id=0 width=1024 height=1024 pixelSize=0.25 levels=4x4,1x1 tileWidth=256 tileHeight=256\n");
  void* level0 = AreaSet(file.Area(0, 0, 0), L"PixelLength");
  EXPECT_EQ(Real(level0, L"xLength"), 0.25);
  EXPECT_EQ(Real(level0, L"yLength"), 0.25);
  EXPECT_EQ(AreaSet(file.Area(0, 0, 5), L"PixelLength"), level0) << "one set per level";
  // From level 0 to level 1 the pixel length doubles, 0.25 to 0.5, although the tile grid shrinks
  // from 4x4 to 1x1.
  EXPECT_EQ(Real(AreaSet(file.Area(0, 1, 0), L"PixelLength"), L"xLength"), 0.5) << "zoomed out twice";
  // A list of zero elements counts as no list here and gets the same cached set, whereas the sets
  // that need one parameter refuse it.
  tagAC_PARAM empty{0, nullptr};
  EXPECT_EQ(AreaSet(file.Area(0, 0, 0), L"PixelLength", &empty), level0);
  OneParam param(L"x", L"1");
  AreaSet(file.Area(0, 0, 0), L"PixelLength", &param.list, AcResult::InternalFailure);
  void* area = file.Area(0, 0, 15);
  void* size = AreaSet(area, L"ImageSize");
  EXPECT_EQ(AreaSet(area, L"ImageSize"), size);
  const std::vector<tagAC_VALUE> pair = Values(size, L"size");
  // Stops the test when the list is empty, since pair[0] is read next. The size is one point value
  // that holds both x and y, not two numbers.
  ASSERT_EQ(pair.size(), 1u);
  EXPECT_EQ(pair[0].type, AC_VT_POINT);
  EXPECT_EQ(pair[0].value.point.x, 256);
  EXPECT_EQ(pair[0].value.point.y, 256);
}

TEST(TileSets, AxisPositionJpegTablesAndStimulationRegions) {
  FakeDoc file("image id=0 channels=1 z=5 t=3\nimage id=1 channels=1 compression=5\n");
  // The tile is taken at Z index 3 and time index 2, so that the two positions below, 3.0 and
  // 2000.0, differ and cannot be swapped unnoticed.
  void* tile = file.Tile(file.Area(0, 0, 0), L"0", {Axis(AC_AT_Z, 3), Axis(AC_AT_TIME, 2)});
  OneParam z(L"axisName", L"ZSTACK");
  EXPECT_EQ(Real(TileSet(tile, L"AxisPosition", &z.list), L"position"), 3.0);
  OneParam t(L"axisName", L"TIMELAPSE");
  EXPECT_EQ(Real(TileSet(tile, L"AxisPosition", &t.list), L"position"), 2000.0) << "2 s in milliseconds";
  HostLog log;
  // LAMBDA is a known name but this image has no such axis; the lower-case name below is not known
  // at all. Each case has its own log line.
  OneParam l(L"axisName", L"LAMBDA");
  TileSet(tile, L"AxisPosition", &l.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"The specified dimension 'L' is not applicable for this image!"));
  OneParam lower(L"axisName", L"zstack");
  TileSet(tile, L"AxisPosition", &lower.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Value of the first parameter must be TIMELAPSE, ZSTACK or LAMBDA!"));
  TileSet(tile, L"AxisPosition", nullptr, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"This function expects 1 AC_PARAM!"));

  // The tile of image 0, which names no compression, has no tables and answers NoCurrentTile.
  // Image 1, with compression=5, supplies them.
  TileSet(tile, L"JpegTables", nullptr, AcResult::NoCurrentTile);
  void* jpegTile = file.Tile(file.Area(1, 0, 0), L"0");
  void* tables = TileSet(jpegTile, L"JpegTables");
  EXPECT_EQ(TileSet(jpegTile, L"JpegTables"), tables);
  // The buffer's address travels in the text member although it points to single bytes, so its
  // length must come from bufSize and never from a terminator.
  const std::vector<tagAC_VALUE> start = Values(tables, L"bufPtr");
  ASSERT_EQ(start.size(), 1u);
  const int32_t length = Integer(tables, L"bufSize");
  // The length is 4 + 8 + 2 = 14 bytes, and sizeof less 1 drops the literal's closing zero. The
  // space after \xdb also ends that escape, which would take in any hex digit that followed it.
  const char expected[] = "\xff\xd8\xff\xdb tables \xff\xd9";
  ASSERT_EQ(length, static_cast<int32_t>(sizeof expected - 1));
  // The bytes are bytes, never text.
  EXPECT_EQ(std::memcmp(start[0].value.text, expected, sizeof expected - 1), 0);
  TileSet(jpegTile, L"JpegTables", &z.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"This function takes no AC_PARAMS!"));

  EXPECT_TRUE(Values(TileSet(tile, L"StimulationROIList"), L"id").empty());
  TileSet(tile, L"StimulationROIList", &z.list, AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"This function expects no AC_PARAMS!"));
  // The region list succeeds and is empty, but asking for one region is an InternalFailure with or
  // without a parameter.
  TileSet(tile, L"StimulationROIInfo", nullptr, AcResult::InternalFailure);
  TileSet(tile, L"StimulationROIInfo", &z.list, AcResult::InternalFailure);
}

TEST(ReadingSets, ValuesAndKeysFollowTheBufferProtocol) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 channels=3\n");
  void* set = AreaSet(file.Area(0, 0, 0), L"EnabledChannelIdList");
  tagAC_VALUE values[3] = {};
  int32_t count = -1;
  // A buffer for one value is too small for three. The call still succeeds and reports 3, so a
  // host must compare the count with its own size before it reads the buffer.
  EXPECT_EQ(p.GetPropertyValue(set, L"id", values, 1, &count), AcResult::Success);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[0].value.text, nullptr) << "too small: nothing copied";
  // With a null buffer only the count is asked for and the size is ignored, even -1. The same -1
  // with a real buffer is refused below.
  EXPECT_EQ(p.GetPropertyValue(set, L"id", nullptr, -1, &count), AcResult::Success);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(p.GetPropertyValue(set, L"id", values, 3, &count), AcResult::Success);
  EXPECT_STREQ(values[2].value.text, L"2");
  HostLog log;
  EXPECT_EQ(p.GetPropertyValue(set, L"id", values, -1, &count), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: sizeOfListOfValues is negative!"));
  EXPECT_EQ(count, 0) << "the count is reset first";
  EXPECT_EQ(p.GetPropertyValue(set, L"ids", values, 3, &count), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: key 'ids' provided is invalid!"));
  // Set to 5 so that the 0 afterwards shows the reset happens even when the set handle is null.
  count = 5;
  EXPECT_EQ(p.GetPropertyValue(nullptr, L"id", values, 3, &count), AcResult::InvalidParameter);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(p.GetPropertyValue(set, L"id", values, 3, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hPropSet or propertyKey or numOfValues are NULL!"));

  // One slot is enough, as this set has the single key id.
  const wchar_t* keys[1] = {nullptr};
  EXPECT_EQ(p.GetPropertyKeyList(set, keys, 1, &count), AcResult::Success);
  EXPECT_STREQ(keys[0], L"id");
  EXPECT_EQ(p.GetPropertyKeyList(set, keys, -1, &count), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: param sizeOfKeysArr is negative!"));
  EXPECT_EQ(p.GetPropertyKeyList(set, keys, 1, nullptr), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"params hPropset or numOfKeys are NULL!"));
}

TEST(LookupTable, ArgumentChecksAndChannelsWithoutTable) {
  Plugin& p = FakePlugin();
  FakeDoc file("image id=0 channels=2\n");
  void* area = file.Area(0, 0, 0);
  int32_t r[4], g[4], b[4];
  // Starts at 77 so that the closing check can tell a written 0 from a variable nobody touched.
  int32_t count = 77;
  HostLog log;
  // The three colour buffers go together: r and g are given, b is null, and the mixture is
  // refused.
  EXPECT_EQ(p.GetLUT(area, L"0", r, g, nullptr, 4, &count), AcResult::InvalidParameter);
  EXPECT_TRUE(
      log.Contains(L"Error: pTableBufferR, pTableBufferG and pTableBufferG must all be uniformly NULL or non-NULL!"));
  EXPECT_EQ(p.GetLUT(area, nullptr, r, g, b, 4, &count), AcResult::InvalidParameter);
  EXPECT_TRUE(log.Contains(L"Error: params hMultiDimTile or channelID or numOfElesare NULL!"));
  for (const wchar_t* bad : {L"abc", L"1x", L"", L"2"}) {
    // One log serves the whole test, so it is emptied each round to make the line belong to this
    // id.
    log.Clear();
    EXPECT_EQ(p.GetLUT(area, bad, r, g, b, 4, &count), AcResult::InvalidParameter) << bad;
    EXPECT_TRUE(log.Contains(L"Invalid zozChannelID specified!")) << bad;
  }
  // A grey channel without table entries has no lookup table.
  EXPECT_EQ(p.GetLUT(area, L"0x1", nullptr, nullptr, nullptr, 0, &count), AcResult::NoLookupTable);
  EXPECT_EQ(count, 0);
}
