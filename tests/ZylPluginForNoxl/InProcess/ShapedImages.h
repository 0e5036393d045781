#pragma once
// Fake images whose lens, stage position, regions and channel formats a test
// shapes, for the property sets the plain fake format does not exercise. The
// exports are called in this process, with these objects as handles.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CommonImageAccess/ObjectiveLens.h"
#include "CommonImageAccess/VectorGraphicsImage.h"
#include "FakeFormat.h"
#include "PluginForNoxl/_Accessor.h"

namespace shaped {

struct Lens {
  std::wstring name = L"Plan-Apo 20x";
  double magnification = 20.0;
  std::wstring immersion = L"Air";
  double na = 0.8;
  double wd = 170.0;
  std::wstring wdUnits = L"10^-6m^1";
  double refraction = 1.0;
};

struct Region {
  unsigned int id;
  std::vector<std::pair<double, double>> points;
};

struct Channel {
  ColorSpaceType::E colorSpace = ColorSpaceType::Grayscale;
  unsigned int components = 1;
  std::vector<CColor> table;
};

struct Shape {
  double stageX = std::numeric_limits<double>::quiet_NaN();
  double stageY = std::numeric_limits<double>::quiet_NaN();
  std::wstring stageUnits;
  bool hasLens = false;
  Lens lens;
  std::vector<Region> regions;
  std::vector<Channel> channels = std::vector<Channel>(1);
};

class Image : public fake::Image {
public:
  Image(fake::ImagePlan plan, fake::Document& doc, Shape shape);
  double StageXPositionValue() override { return shape_.stageX; }
  const wchar_t* StageXPositionUnits() override { return shape_.stageUnits.c_str(); }
  double StageYPositionValue() override { return shape_.stageY; }
  const wchar_t* StageYPositionUnits() override { return shape_.stageUnits.c_str(); }
  bool ObjectiveLens_init(CObjectiveLens*& lens) override;
  bool VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>& regions) override;
  bool Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) override;

private:
  Shape shape_;
};

// A document of one image (ID 0, 1024 x 1024 at 1 um, one level of 4 x 4
// tiles of 256 unless the plan says otherwise).
class Document : public fake::Document {
public:
  explicit Document(Shape shape, fake::ImagePlan plan = DefaultPlan());
  bool MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) override;
  static fake::ImagePlan DefaultPlan();

  // The area of level 0 at that index (through the exports).
  void* Area(uint64_t index, int32_t level = 0);

private:
  Shape shape_;
  fake::ImagePlan imagePlan_;
};

// A property set of an area, its result and one field's values.
int32_t AreaSet(void* area, const wchar_t* key, tagAC_PARAM* params, void** set);
std::vector<tagAC_VALUE> Values(void* set, const wchar_t* field);

struct OneParam {
  OneParam(const wchar_t* key, const wchar_t* value) : element{key, const_cast<wchar_t*>(value)}, list{1, &element} {}
  tagAC_PARAM_ELEMENT element;
  tagAC_PARAM list;
};

}  // namespace shaped
