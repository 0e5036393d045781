// The objective lens of written image stacks.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommonImageAccess/ObjectiveLens.h"
#include "InternalErrorText.h"
#include "ZylImageWriter.h"
#include "ZylLoader/ZylMultiDimImage.h"
#include "ZylLoader/ZylObjectiveLens.h"
#include "ZylTestSupport.h"
#include "ZylVocabulary.h"

namespace {
using namespace zylvoc;
using testsupport::InternalErrorText;

// Builds stacks whose optical paths hold chosen devices, opens them through the loader and checks
// the objective lens the image reports. The lens comes from the first revolver in the stack's own
// path, and an aperture missing there is searched for in the paths of the channels. Three outcomes
// are kept apart: something merely absent leaves errno at 0, a broken structure sets ENOEXEC, and
// two revolvers in one channel raise an internal error.
constexpr uint32_t kObjMagnification = 120060;
constexpr uint32_t kObjAperture = 120061;
constexpr uint32_t kObjWorkingDistance = 120062;
constexpr uint32_t kObjName = 120063;
constexpr uint32_t kObjType = 120064;
constexpr uint32_t kObjRefractiveIndex = 120079;

zylw::Field OpticalPath(const std::vector<zylw::Field>& devices) {
  zylw::Volume path;
  for (const zylw::Field& d : devices)
    path.Add(d);
  return zylw::Vol(kOpticalPath, path);
}

// A device without property set.
zylw::Field BareDevice(uint32_t index, std::optional<int32_t> subType) {
  zylw::Volume device;
  // Without a sub-type the field is left out entirely, which gives a device that the search for a
  // revolver must pass over.
  if (subType)
    device.Add(zylw::Int32(kDeviceSubType, *subType));
  return zylw::Vol(index, device);
}

zylw::Volume Aperture(double value) { return zylw::Volume().Add(zylw::Double(kObjAperture, value)); }

// Returns a reference into the stack, so fields added to it end up in the stack itself. It throws
// when the stack has no properties, so Open calls it only for stacks written with them.
zylw::Volume& PropsOf(zylw::Volume& stack) {
  for (zylw::Field& f : stack.children)
    if (f.tag == kStackProps)
      return f.nested.at(0);
  throw std::runtime_error("no properties");
}

struct Lens : ::testing::Test {
  // One stack; extra fields go into its properties (2005); channels, when
  // given, become the dimension channels of a channel dimension.
  CZylMultiDimImage& Open(const std::vector<zylw::Field>& props, std::vector<zylw::Volume> channels = {},
                          bool withProps = true) {
    zylimg::StackPlan plan;
    plan.withProps = withProps;
    // The point count has to match the channels: three channels give one dimension with 3 points.
    if (!channels.empty()) {
      plan.dimensions = {zylimg::Dimension(channels)};
      plan.pointsPerDim = {static_cast<uint32_t>(channels.size())};
    }
    zylw::Volume stack = zylimg::StackVolume(plan);
    if (withProps)
      for (const zylw::Field& f : props)
        PropsOf(stack).Add(f);
    opened = zyltest::Open(zylimg::DocumentWith({zylw::Vol(kStack, stack).WithSecondTag(plan.id)}));
    // The ASSERT_ macros need a function returning void, so the checks in here are EXPECT_ ones.
    EXPECT_TRUE(opened.Ok()) << opened.internalError;
    auto& images = opened.doc->MultiDimImages();
    EXPECT_EQ(1u, images.size());
    return *dynamic_cast<CZylMultiDimImage*>(images.begin()->second);
  }
  // Holds the document that the image returned by Open belongs to. The next Open replaces it, so a
  // test finishes with one image before it opens another.
  zyltest::Opened opened;
};

TEST_F(Lens, TheFirstRevolverOfTheStackGivesEveryValue) {
  zylw::Volume propSet;
  propSet.Add(zylw::Text(kObjName, L"UPLSAPO 20X"))
      .Add(zylw::Double(kObjMagnification, 20))
      .Add(zylw::Double(kObjAperture, 0.95))
      .Add(zylw::Int32(kObjType, 8))
      .Add(zylw::Double(kObjRefractiveIndex, 1.33))
      .Add(ValueWithUnit(kObjWorkingDistance, 0.6, L"10^-3m^1"));
  // Device 0 has an aperture but another sub-type, device 1 has no sub-type, and device 4 is a
  // second revolver. The aperture must therefore be 0.95 from device 3, not 0.1 or 0.2.
  CZylMultiDimImage& image = Open({OpticalPath({Device(0, 123, Aperture(0.1)), BareDevice(1, std::nullopt),
                                                Device(3, kRevolver, propSet), Device(4, kRevolver, Aperture(0.2))})});
  CObjectiveLens* lens = image.ObjectiveLens();
  ASSERT_NE(nullptr, lens);
  // Asking again gives the same object, so callers may compare or keep the pointer while the image
  // lives.
  EXPECT_EQ(lens, image.ObjectiveLens());
  EXPECT_EQ(std::wstring(L"UPLSAPO 20X"), lens->Name());
  EXPECT_EQ(20.0, lens->Magnification());
  EXPECT_EQ(0.95, lens->NumericalAperture());
  // The medium is stored as a code, here 8, and translated by ImmersionMediumOfCode.
  EXPECT_EQ(std::wstring(L"LUCIDAQ-M4"), lens->ImmersionMedium());
  EXPECT_EQ(1.33, lens->RefractiveIndex());
  // Number and unit are written as one field and come back apart, with the number not scaled by
  // the unit.
  EXPECT_EQ(0.6, lens->WorkingDistance());
  EXPECT_EQ(std::wstring(L"10^-3m^1"), lens->WorkingDistanceUnits());
}

TEST_F(Lens, AbsentValuesOfTheRevolver) {
  // An empty property set is enough for a lens to exist; only a missing set is an error. The
  // aperture is not asked for here, because its absence starts the search through the channels.
  CZylMultiDimImage& image = Open({OpticalPath({Device(0, kRevolver, zylw::Volume())})});
  CObjectiveLens* lens = image.ObjectiveLens();
  ASSERT_NE(nullptr, lens);
  EXPECT_EQ(std::wstring(L""), lens->Name());
  EXPECT_EQ(0.0, lens->Magnification());
  // A missing code reads like code 0, whose text is the word "empty" and not an empty string.
  EXPECT_EQ(std::wstring(L"empty"), lens->ImmersionMedium());
  EXPECT_EQ(0.0, lens->RefractiveIndex());
  EXPECT_EQ(0.0, lens->WorkingDistance());
  EXPECT_EQ(std::wstring(L""), lens->WorkingDistanceUnits());
}

TEST_F(Lens, StacksWithoutLens) {
  struct Case {
    const char* what;
    std::vector<zylw::Field> props;
    bool withProps;
    int error;
  };
  // A stack need not have an optical path or a revolver, so those cases leave errno alone. A
  // revolver without its property set, or a stack without image properties, counts as malformed.
  const Case cases[] = {
      {"no optical path", {}, true, 0},
      {"no revolver", {OpticalPath({BareDevice(0, std::nullopt), Device(1, 5, zylw::Volume())})}, true, 0},
      {"revolver without property set", {OpticalPath({BareDevice(0, kRevolver)})}, true, ENOEXEC},
      {"no image properties", {}, false, ENOEXEC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZylMultiDimImage& image = Open(c.props, {}, c.withProps);
    // Cleared so that the value checked below comes from this call and not from opening the
    // document.
    errno = 0;
    EXPECT_EQ(nullptr, image.ObjectiveLens());
    EXPECT_EQ(c.error, errno);
    errno = 0;
    // Only the null result is checked the second time, so nothing here promises that errno is set
    // again.
    EXPECT_EQ(nullptr, image.ObjectiveLens());
  }
}

// Codes outside 0 to 9 give an empty string and do not raise, unlike code 7, which has the text
// "unknown".
TEST(ZylObjectiveLensMedia, ImmersionCodes) {
  const std::pair<int, const wchar_t*> cases[] = {
      {0, L"empty"},      {1, L"air"},          {2, L"water"},       {3, L"oil"},
      {4, L"glycerol"},   {5, L"silicone"},     {6, L"oil_special"}, {7, L"unknown"},
      {8, L"LUCIDAQ-M4"}, {9, L"glycerol_100"}, {10, L""},           {-1, L""},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(std::wstring(text), ImmersionMediumOfCode(code)) << code;
}

// A dimension channel of the channel dimension whose own optical path holds
// the given devices.
zylw::Volume ChannelWithPath(const std::vector<zylw::Field>& devices) {
  return zylimg::DimChannel(4, std::wstring(L"ch")).Add(OpticalPath(devices));
}

TEST_F(Lens, ApertureFallsBackToTheChannelsInIdOrder) {
  struct Case {
    const char* what;
    std::vector<zylw::Volume> channels;
    double aperture;
    int error;
  };
  // In the first case channel 0 has no path and channel 1 has an aperture on a device that is no
  // revolver, so 0.4 comes from channel 2. In the second, a revolver whose property set lacks an
  // aperture does not end the search, and 0.3 wins over 0.5 by order. A revolver without a
  // property set does end in an error, with 0.0 as the value.
  const Case cases[] = {
      {"channel 1 has it",
       {zylimg::DimChannel(4, std::wstring(L"a")), ChannelWithPath({Device(0, 1, Aperture(0.7))}),
        ChannelWithPath({Device(2, kRevolver, Aperture(0.4))})},
       0.4,
       0},
      {"first channel with one wins",
       {ChannelWithPath({Device(0, kRevolver, zylw::Volume())}), ChannelWithPath({Device(0, kRevolver, Aperture(0.3))}),
        ChannelWithPath({Device(0, kRevolver, Aperture(0.5))})},
       0.3,
       0},
      {"revolver without property set", {ChannelWithPath({BareDevice(0, kRevolver)})}, 0.0, ENOEXEC},
      {"none anywhere", {zylimg::DimChannel(4, std::wstring(L"a"))}, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stack's revolver has a magnification only, so a lens exists but its aperture must come
    // from the channels.
    CZylMultiDimImage& image = Open(
        {OpticalPath({Device(0, kRevolver, zylw::Volume().Add(zylw::Double(kObjMagnification, 10)))})}, c.channels);
    // With no dimensions there would be no channels to search, and the cases expecting 0.0 could
    // pass for the wrong reason.
    ASSERT_FALSE(image.Dimensions().empty()) << errno;
    CObjectiveLens* lens = image.ObjectiveLens();
    ASSERT_NE(nullptr, lens);
    errno = 0;
    EXPECT_EQ(c.aperture, lens->NumericalAperture());
    EXPECT_EQ(c.error, errno);
  }
}

TEST_F(Lens, TwoRevolversInOneChannelAreAnInternalError) {
  // The stack's own path may hold several revolvers, of which the first counts, but a channel's
  // path may hold only one. Getting the lens still works; the error comes when the aperture is
  // asked for and the channels are searched.
  CZylMultiDimImage& image =
      Open({OpticalPath({Device(0, kRevolver, zylw::Volume())})},
           {ChannelWithPath({Device(0, kRevolver, Aperture(0.1)), Device(1, kRevolver, Aperture(0.2))})});
  ASSERT_FALSE(image.Dimensions().empty());
  CObjectiveLens* lens = image.ObjectiveLens();
  ASSERT_NE(nullptr, lens);
  EXPECT_EQ("Assertion failed: file ZylObjectiveLens, line 50", InternalErrorText([&] { lens->NumericalAperture(); }));
}

}  // namespace
