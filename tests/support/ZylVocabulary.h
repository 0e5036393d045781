#pragma once
// The metadata tag vocabulary of Zyl documents, for tests that write
// documents the metadata wrappers read. Stated here on its own, so that the
// tests check the wrappers' numbers rather than reuse them.
#include <cstdint>
#include <string>
#include <vector>

#include "ZylWriter.h"

namespace zylvoc {

// The value and unit children of a value-with-unit volume.
constexpr uint32_t kValue = 0x10000002;
constexpr uint32_t kUnit = 0x10000000;

// Document level.
constexpr uint32_t kImgColl = 2000;
constexpr uint32_t kOldDocProperties = 2;
constexpr uint32_t kShapeVolume = 0x40000001;
constexpr uint32_t kStack = 2001;
constexpr uint32_t kImgCollProps = 2004;
constexpr uint32_t kDisplayProcessFlow = 2011;
constexpr uint32_t kVersionNumber = 2035;
constexpr uint32_t kBlob = 2024;
constexpr uint32_t kImgDocPropSet = 2109;
constexpr uint32_t kThumb = 38;
constexpr uint32_t kDispLayer = 2012;
constexpr uint32_t kDispChannel = 2013;

// Stacks and frames.
constexpr uint32_t kFrame = 2002;
constexpr uint32_t kStackProps = 2005;
constexpr uint32_t kDimension = 2007;
constexpr uint32_t kNumOfPointsPerDim = 2003;
constexpr uint32_t kChannelProp = 2036;
constexpr uint32_t kFrameProperties = 2006;
constexpr uint32_t kFrameTiffIfd = 2016;
constexpr uint32_t kVectorGraphicsFrame = 2017;
constexpr uint32_t kKbtFile = 2018;
constexpr uint32_t kPixelFrameDataProperties = 2037;
constexpr uint32_t kZCoord = 2014;
constexpr uint32_t kTCoord = 2017;
constexpr uint32_t kLCoord = 2041;
constexpr uint32_t kImgBoundary = 2053;
constexpr uint32_t kTileMatrixShift = 2410;

// Stack properties.
constexpr uint32_t kDevPropSet = 21000;
constexpr uint32_t kStagePosX = 21007;
constexpr uint32_t kStagePosY = 21008;
constexpr uint32_t kDisplayLimits = 2003;
constexpr uint32_t kDisplayLut = 2004;
constexpr uint32_t kOpticalPath = 2043;
constexpr uint32_t kDevicePropSet = 120114;
constexpr uint32_t kDeviceSubType = 120130;
constexpr int32_t kRevolver = 20000;

// Dimensions.
constexpr uint32_t kDimensionChannel = 2008;
constexpr uint32_t kDimMeaning = 2023;
constexpr uint32_t kChannelName = 2021;
constexpr uint32_t kWavelength = 2417;

// Shapes.
constexpr uint32_t kShapeObject = 0;
constexpr uint32_t kShapeProperty = 4096;

// A value-with-unit volume: {kValue: double, kUnit: text}.
zylw::Volume ValueWithUnit(double value, const std::wstring& unit);
zylw::Field ValueWithUnit(uint32_t tag, double value, const std::wstring& unit);
// A two-element double array (code 11).
zylw::Field Point(uint32_t tag, double x, double y);
// An image stack volume with its ID as second tag.
zylw::Field Stack(uint32_t id, zylw::Volume content);
// A device of an optical path: its sub-type and property set.
zylw::Field Device(uint32_t index, int32_t subType, zylw::Volume propSet);
// A plain blob field of the given ID with a short body.
zylw::Field PlainBlob(uint32_t id, const std::string& body);

}  // namespace zylvoc
