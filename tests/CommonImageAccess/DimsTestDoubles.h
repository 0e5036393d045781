/*
 * A test describes an axis with Even or Listed, or fills in DimensionAnswers by hand, and passes
 * that to AnsweringDimension. The base class under test then calls the _init hooks, which copy the
 * answers out or fail as told. The answers stay public, so a test can change them between two
 * questions and see what the object kept. FakeChannel and FakePixelFormat work the same way, with
 * the channel making its format through makeFormat.
 */
#pragma once
// Test doubles for the axis and pixel-format tests: dimensions and pixel
// formats whose hooks answer from public fields and count their calls.
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommonUtil/TextHelpers.h"
#include "Dimension.h"
#include "FakeFormat.h"
#include "PixelDimension.h"
#include "PixelFormat.h"
#include "PixelFrameFormat.h"

// The hooks' answers; a non-zero *Errno makes that hook fail with it.
struct DimensionAnswers {
  bool evenly = true;
  int evenlyErrno = 0;
  // Makes the hook return false without touching errno.
  bool evenlyFailsSilently = false;
  double first = 0.0;
  unsigned int count = 0;
  int countErrno = 0;
  double gap = 1.0;
  // Kept apart from the list itself: an empty list with this set is a successful answer with no
  // points, while unset means the hook fails.
  bool hasList = false;
  std::vector<double> list;
  bool eachPixel = false;
  int eachPixelErrno = 0;
  const wchar_t* native = nullptr;
};

// The counters go up on entry to a hook, so failed attempts are counted too.
struct DimensionCalls {
  int evenly = 0, first = 0, count = 0, gap = 0, points = 0, native = 0;
};

// Base can be any axis class that has these hooks and a constructor taking type and image, so the
// same answers can drive different kinds of axis.
template <typename Base>
class AnsweringDimension : public Base {
public:
  AnsweringDimension(DimensionType::E type, CMultiDimImage& image, DimensionAnswers a = {})
      : Base(type, image), answers(std::move(a)) {}

  bool HasEvenlySpacedPoints_init(bool& evenly) override {
    ++calls.evenly;
    // Tested before evenlyErrno, so the silent failure wins if both are set.
    if (answers.evenlyFailsSilently)
      return false;
    if (answers.evenlyErrno != 0) {
      errno = answers.evenlyErrno;
      return false;
    }
    evenly = answers.evenly;
    return true;
  }
  bool FirstPoint_init(double& first) override {
    ++calls.first;
    first = answers.first;
    return true;
  }
  bool NumOfPoints_init(unsigned int& count) override {
    ++calls.count;
    if (answers.countErrno != 0) {
      errno = answers.countErrno;
      return false;
    }
    count = answers.count;
    return true;
  }
  bool GapBetweenPoints_init(double& gap) override {
    ++calls.gap;
    gap = answers.gap;
    return true;
  }
  bool Points_init(std::vector<double>& points) override {
    ++calls.points;
    // Fails without setting errno, unlike the count hook.
    if (!answers.hasList)
      return false;
    points = answers.list;
    return true;
  }
  // The one hook here that keeps no count of its calls.
  bool IsEachPointAPixel_init(bool& eachIsPixel) override {
    if (answers.eachPixelErrno != 0) {
      errno = answers.eachPixelErrno;
      return false;
    }
    eachIsPixel = answers.eachPixel;
    return true;
  }
  const wchar_t* NativeUnits() override {
    ++calls.native;
    return answers.native;
  }

  DimensionAnswers answers;
  DimensionCalls calls;
};

// Supplies the name and inherits the constructors, which AnsweringDimension needs in order to pass
// type and image through.
class FakeDimensionBase : public CDimension {
public:
  using CDimension::CDimension;
  const wchar_t* Name() override { return L"fake dimension"; }
};

using FakeDimension = AnsweringDimension<FakeDimensionBase>;

// Leaves hasList false; a test that wants an even axis with a list as well adds it to the result.
inline DimensionAnswers Even(double first, double gap, unsigned int count) {
  DimensionAnswers a;
  a.first = first;
  a.gap = gap;
  a.count = count;
  return a;
}

// Leaves count at 0. Evenly spaced points turn the axis into an even one, whose count comes from
// the count hook, so such a test has to set count itself.
inline DimensionAnswers Listed(std::vector<double> points) {
  DimensionAnswers a;
  a.evenly = false;
  a.hasList = true;
  a.list = std::move(points);
  return a;
}

// A channel whose hooks answer from fields.
class FakeChannel : public CPixelFrameFormat {
public:
  explicit FakeChannel(CMultiDimImage& image) : CPixelFrameFormat(image) {}

  bool ID_init(unsigned int& id) override {
    id = 0;
    return true;
  }
  bool Name_init(const wchar_t*& name) override {
    ++nameCalls;
    if (name_ == nullptr)
      return false;
    name = name_;
    return true;
  }
  bool PixelFormat_init(CPixelFormat*& format) override {
    ++formatCalls;
    // An empty std::function would throw when called, so an unset maker counts as a failing hook.
    if (!makeFormat)
      return false;
    // Runs the maker on each call, so formatCalls shows whether the caller kept the first format.
    format = makeFormat(*this);
    return true;
  }
  bool CompressionType_init(PixelFrameCompressionType::E& type) override {
    type = compression;
    return true;
  }
  bool CompressionQuality_init(unsigned int& quality) override {
    // Writes a value and still fails, so a caller must go by the return value.
    quality = 0;
    return false;
  }

  const wchar_t* name_ = nullptr;
  std::function<CPixelFormat*(CPixelFrameFormat&)> makeFormat;
  PixelFrameCompressionType::E compression = PixelFrameCompressionType::RAW;
  int nameCalls = 0;
  int formatCalls = 0;
};

// A pixel format whose hooks answer from fields; 0xFFFFFFFF makes a count
// hook fail. Like the real formats, its bits-in-use hook asks NumOfBytes()
// before it answers.
class FakePixelFormat : public CPixelFormat {
public:
  explicit FakePixelFormat(CPixelFrameFormat& channel) : CPixelFormat(channel) {}

  bool MaxNumOfUsedBits_init(unsigned int& bits) override {
    ++usedBitsCalls;
    // The result is dropped, as only the nested question matters. It comes before the failure
    // check, so it is also asked when this hook fails.
    NumOfBytes();
    if (usedBits == 0xFFFFFFFFu)
      return false;
    bits = usedBits;
    return true;
  }
  bool ColorSpace_init(ColorSpaceType::E& out) override {
    ++spaceCalls;
    if (space == 0xFFFFFFFFu)
      return false;
    out = static_cast<ColorSpaceType::E>(space);
    return true;
  }
  bool ColorLookupTable_init(std::vector<CColor>& table) override {
    ++tableCalls;
    // Entries are appended even when tableOk is false, so a failing hook can leave a partly filled
    // table behind.
    for (const CColor& c : table_)
      table.push_back(c);
    return tableOk;
  }
  bool NumOfBitsPerPixelComponent_init(unsigned int& bits) override {
    if (bitsPerComponent == 0xFFFFFFFFu)
      return false;
    bits = bitsPerComponent;
    return true;
  }
  bool NumOfPixelComponents_init(unsigned int& count) override {
    ++componentCalls;
    if (components == 0xFFFFFFFFu)
      return false;
    count = components;
    return true;
  }
  bool ComponentFormat_init(PixelComponentFormat::E& format) override {
    format = PixelComponentFormat::UintOfAnySize;
    return true;
  }

  // A plain integer and not the enum, so that tests can also supply the failure value or numbers
  // outside the enum.
  uint32_t space = ColorSpaceType::Grayscale;
  unsigned int components = 1;
  unsigned int bitsPerComponent = 8;
  unsigned int usedBits = 8;
  std::vector<CColor> table_;
  bool tableOk = true;
  int usedBitsCalls = 0, spaceCalls = 0, componentCalls = 0, tableCalls = 0;
};
