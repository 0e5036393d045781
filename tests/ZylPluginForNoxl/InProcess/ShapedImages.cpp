/*
 * Builds images in memory from a test's description and reads their properties through the
 * plug-in's exports. Document supplies a single Image, whose _init hooks create the lens, regions
 * and channels when called; a channel in turn creates its pixel format. Image, lens, channel and
 * pixel format hold copies of their part of the description, so later changes to the caller's
 * Shape do not reach them. On the reading side, Area goes from document to group to area, AreaSet
 * fetches a property set of that area, and Values reads one field of the set.
 */
#include "ShapedImages.h"

#include <gtest/gtest.h>

#include "CommonImageAccess/PixelFrameFormat.h"
#include "ResultCodes.h"

namespace shaped {
namespace {
// The text getters return pointers into lens_, so the texts stay valid only as long as this object
// lives and lens_ is unchanged.
class ShapedLens : public CObjectiveLens {
public:
  explicit ShapedLens(const Lens& lens) : lens_(lens) {}
  const wchar_t* Name() override { return lens_.name.c_str(); }
  double Magnification() override { return lens_.magnification; }
  const wchar_t* ImmersionMedium() override { return lens_.immersion.c_str(); }
  double NumericalAperture() override { return lens_.na; }
  double WorkingDistance() override { return lens_.wd; }
  const wchar_t* WorkingDistanceUnits() override { return lens_.wdUnits.c_str(); }
  double RefractiveIndex() override { return lens_.refraction; }

private:
  Lens lens_;
};

// Only colour space, component count and lookup table follow the shape. The depth is fixed at 8
// bits per component, all of them used.
class ShapedPixelFormat : public CPixelFormat {
public:
  ShapedPixelFormat(CPixelFrameFormat& channel, const Channel& shape) : CPixelFormat(channel), shape_(shape) {}
  bool MaxNumOfUsedBits_init(unsigned int& bits) override {
    bits = 8;
    return true;
  }
  bool ColorSpace_init(ColorSpaceType::E& space) override {
    space = shape_.colorSpace;
    return true;
  }
  bool ColorLookupTable_init(std::vector<CColor>& table) override {
    table = shape_.table;
    return true;
  }
  bool NumOfBitsPerPixelComponent_init(unsigned int& bits) override {
    bits = 8;
    return true;
  }
  bool NumOfPixelComponents_init(unsigned int& count) override {
    count = shape_.components;
    return true;
  }
  bool ComponentFormat_init(PixelComponentFormat::E& format) override {
    format = PixelComponentFormat::UintOfAnySize;
    return true;
  }

private:
  Channel shape_;
};

// All shaped channels bear the same name, so only the ID tells them apart.
class ShapedChannel : public CPixelFrameFormat {
public:
  ShapedChannel(CMultiDimImage& image, unsigned int id, const Channel& shape)
      : CPixelFrameFormat(image), id_(id), shape_(shape) {}
  bool ID_init(unsigned int& id) override {
    id = id_;
    return true;
  }
  bool Name_init(const wchar_t*& name) override {
    name = L"shaped channel";
    return true;
  }
  bool PixelFormat_init(CPixelFormat*& format) override {
    format = new ShapedPixelFormat(*this, shape_);
    return true;
  }
  bool CompressionType_init(PixelFrameCompressionType::E& type) override {
    type = PixelFrameCompressionType::RAW;
    return true;
  }
  bool CompressionQuality_init(unsigned int& quality) override {
    quality = 0;
    return true;
  }

private:
  unsigned int id_;
  Channel shape_;
};
}  // namespace

Image::Image(fake::ImagePlan plan, fake::Document& doc, Shape shape)
    : fake::Image(std::move(plan), doc), shape_(std::move(shape)) {}

// A false return with ENODATA in errno is how the hook says that there is no lens; the export then
// answers NoData. Setting errno before returning matters, since it carries the reason.
bool Image::ObjectiveLens_init(CObjectiveLens*& lens) {
  if (!shape_.hasLens) {
    errno = ENODATA;
    return false;
  }
  lens = new ShapedLens(shape_.lens);
  return true;
}

// Shape, type and the rotation of 12.5 are the same for all regions, and the name is made from the
// ID, such as "region 7"; tests compare with these values. An image without regions leaves the
// list empty and still succeeds.
bool Image::VectorGraphicsImages_init(std::vector<CVectorGraphicsImage*>& regions) {
  for (const Region& region : shape_.regions) {
    std::vector<CVectorGraphicsPoint*> points;
    for (const auto& point : region.points)
      points.push_back(new CVectorGraphicsPoint(point.first, point.second));
    regions.push_back(new CVectorGraphicsImage(region.id, L"region " + std::to_wstring(region.id), L"Polygon",
                                               L"Closed", 12.5, points));
  }
  return true;
}

bool Image::Channels_init(std::map<unsigned int, CPixelFrameFormat*>& channels) {
  // The map key and the channel's own ID are both the index, so the IDs tests pass as text follow
  // the order of Shape::channels.
  for (unsigned int i = 0; i < shape_.channels.size(); ++i)
    channels[i] = new ShapedChannel(*this, i, shape_.channels[i]);
  return true;
}

// The base is initialised first and copies the plan; only then is the plan moved into imagePlan_.
// Moving it in the base's initialiser would leave imagePlan_ with an emptied plan.
Document::Document(Shape shape, fake::ImagePlan plan)
    : fake::Document(fake::DocumentPlan{{plan}}), shape_(std::move(shape)), imagePlan_(std::move(plan)) {}

fake::ImagePlan Document::DefaultPlan() {
  fake::ImagePlan plan;
  plan.width = 1024;
  plan.height = 1024;
  plan.levels = {fake::LevelPlan{4, 4}};
  return plan;
}

// Supplies the shaped Image under the plan's ID. The plan and shape are copied, not moved, so the
// document keeps both.
bool Document::MultiDimImages_init(std::map<unsigned int, CMultiDimImage*>& images) {
  images[imagePlan_.id] = new Image(imagePlan_, *this, shape_);
  return true;
}

void* Document::Area(uint64_t index, int32_t level) {
  void* group = nullptr;
  // The handle is a void pointer, so the document is first converted to CImgDoc; a derived
  // object's address need not equal that of its base.
  EXPECT_EQ(_AC_GetGroup(static_cast<CImgDoc*>(this), 0, &group), AcResult::Success);
  void* area = nullptr;
  EXPECT_EQ(_AC_GetArea(group, level, index, &area), AcResult::Success);
  return area;
}

// The handle is cleared before the call, so one left from an earlier request cannot pass for a
// result.
int32_t AreaSet(void* area, const wchar_t* key, tagAC_PARAM* params, void** set) {
  *set = nullptr;
  return _AC_GetAreaProperty(area, key, params, set);
}

// Asks twice: first without a buffer for the count, then with a vector of that size. A count of 0
// or less gives an empty vector, on which a caller's at(0) throws instead of reading past the end.
std::vector<tagAC_VALUE> Values(void* set, const wchar_t* field) {
  int32_t count = -1;
  EXPECT_EQ(_AC_GetPropertyValue(set, field, nullptr, 0, &count), AcResult::Success) << field;
  std::vector<tagAC_VALUE> values(static_cast<size_t>(count > 0 ? count : 0));
  if (count > 0) {
    EXPECT_EQ(_AC_GetPropertyValue(set, field, values.data(), count, &count), AcResult::Success) << field;
  }
  return values;
}

}  // namespace shaped
