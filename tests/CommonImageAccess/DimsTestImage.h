#pragma once
// A document and images that answer the model's hooks from public fields,
// for the tests of axes, coordinates and pixel formats. The document file is
// a small file in a temporary folder; the images' X and Y axes are pixel
// axes of 100 pixels of 1 micrometre unless a test makes its own.
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "Coordinate.h"
#include "DimsTestDoubles.h"
#include "ImgDoc.h"
#include "MultiDimImage.h"
#include "TestSupport.h"

class DimsImage;

// The fake format's document without images of its own: a test adds the
// images it needs.
class DimsDocument : public fake::Document {
public:
  // The document owns the image.
  DimsImage& AddImage(unsigned int id);
};

class DimsImage : public CMultiDimImage {
public:
  using AxisMaker = std::function<CDimension*(CMultiDimImage&)>;

  DimsImage(unsigned int id, CImgDoc& doc) : CMultiDimImage(id, doc, false) {}

  // Replaces the default X or Y axis, or adds Z, T, L or the dummy axis.
  void MakeAxis(DimensionType::E type, AxisMaker maker) { makers_[type] = std::move(maker); }
  CPixelDimension& PixelDim(DimensionType::E type) { return dynamic_cast<CPixelDimension&>(*Dimensions().at(type)); }

  unsigned int channelCount = 0;
  unsigned int levelCount = 0;
  double originX = 0.0;
  double originY = 0.0;
  int leftCropping = 0x7FFFFFFF;
  int topCropping = 0x7FFFFFFF;

  // The image's X and Y origin, made by value on its own axes.
  bool Coords_init(CCoordMap& coords) override {
    coords[DimensionType::X] = new CCoordinate(*Dimensions().at(DimensionType::X), originX, this);
    coords[DimensionType::Y] = new CCoordinate(*Dimensions().at(DimensionType::Y), originY, this);
    return true;
  }
  bool PixelOrRealWorldWidth_init(double&) override { return false; }
  bool PixelOrRealWorldHeight_init(double&) override { return false; }
  const wchar_t* Name() override { return L"image"; }
  const wchar_t* Description() override { return L""; }
  std::wstring CreationTime() override { return L""; }
  bool HasMissingTilesConcept() override { return false; }
  bool GetCroppedLevelImageSize(unsigned int, int*) override { return false; }
  bool DbgValidateNullDeepZoomTile() override { return true; }
  bool DimensionHavingUnits_init(CDimensionMap& dims) override {
    for (DimensionType::E type : {DimensionType::X, DimensionType::Y})
      if (makers_.count(type) == 0)
        dims[type] = new fake::PixelAxis(type, *this, 100, 1.0);
    for (auto& entry : makers_)
      dims[entry.first] = entry.second(*this);
    return true;
  }
  CFrame* Frame_init(CFrameIdx&) override { return nullptr; }
  bool VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>&) override { return true; }
  unsigned int PixelWidthForLevel(unsigned int) override { return 0xFFFFFFFFu; }
  // Every place is empty: the axes only count them.
  bool DeepZoomPyramidLevels_init(std::vector<CDeepZoomPyramidLevel*>& levels) override {
    levels.assign(levelCount, nullptr);
    return true;
  }
  bool DeepZoomTilePixelWidth_init(unsigned int&, unsigned short) override { return false; }
  bool DeepZoomTilePixelHeight_init(unsigned int&, unsigned short) override { return false; }
  bool LeftCroppingOfLevel0TileMatrixInPixels_init(int& left) override {
    left = leftCropping;
    return leftCropping != 0x7FFFFFFF;
  }
  bool TopCroppingOfLevel0TileMatrixInPixels_init(int& top) override {
    top = topCropping;
    return topCropping != 0x7FFFFFFF;
  }
  bool Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) override {
    for (unsigned int i = 0; i < channelCount; ++i)
      channels[i] = new FakeChannel(*this);
    return true;
  }
  double StageXPositionValue() override { return std::numeric_limits<double>::quiet_NaN(); }
  const wchar_t* StageXPositionUnits() override { return L""; }
  double StageYPositionValue() override { return std::numeric_limits<double>::quiet_NaN(); }
  const wchar_t* StageYPositionUnits() override { return L""; }
  bool ObjectiveLens_init(CObjectiveLens*&) override { return false; }

private:
  std::map<DimensionType::E, AxisMaker> makers_;
};

inline DimsImage& DimsDocument::AddImage(unsigned int id) {
  DimsImage* image = new DimsImage(id, *this);
  MultiDimImages()[id] = image;
  return *image;
}
