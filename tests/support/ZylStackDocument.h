#pragma once
// Documents with one image stack for the frame and tile tests: its pixels in
// the document's own TIFF directories, or in a Kbt container beside the
// document, which the test writes into the stack's folder.
#include <cstdint>
#include <string>
#include <vector>

#include "ZylFixtures.h"
#include "ZylWriter.h"

namespace zylframes {

using namespace zylw;

constexpr uint32_t kStackId = 3;
const wchar_t kMicrometre[] = L"10^-6m^1";

inline Volume Measured(double value, const std::wstring& unit) {
  return Volume().Add(Double(0x10000002, value)).Add(Text(0x10000000, unit));
}

// A Z dimension starting at 0 with a step of 1 micrometre.
inline Field ZAxis() {
  Volume channel;
  channel.Add(Int32(2023, 1)).Add(Vol(2012, Measured(0.0, kMicrometre))).Add(Vol(2013, Measured(1.0, kMicrometre)));
  return Vol(2007, Volume().Add(Vol(2008, channel)));
}

// A T dimension starting at 0 with a step of 1 second.
inline Field TAxis() {
  Volume channel;
  channel.Add(Int32(2023, 2)).Add(Vol(2100, Measured(0.0, L"10^0s^1"))).Add(Vol(2016, Measured(1.0, L"10^0s^1")));
  return Vol(2007, Volume().Add(Vol(2008, channel)));
}

// A C dimension of n named channels.
inline Field CAxis(unsigned n) {
  Volume dim;
  for (unsigned i = 0; i < n; ++i)
    dim.Add(Vol(2008, Volume().Add(Int32(2023, 4)).Add(Text(2021, L"Channel " + std::to_wstring(i)))));
  return Vol(2007, dim);
}

inline Field Size(uint32_t tag, uint32_t width, uint32_t height) {
  return Vol(tag, Volume().Add(Int32s(2053, {0, 0, int32_t(width), int32_t(height)}, 0x103)));
}

// A frame whose pixels are in the document's directory ifd.
inline Volume DocumentFrame(uint32_t ifd, uint32_t width, uint32_t height) {
  return Volume().Add(TiffIfd(2016, ifd)).Add(Size(2037, width, height));
}

// A frame of a stack whose pixels are in its Kbt container.
inline Volume KbtFrame(uint32_t width, uint32_t height) { return Volume().Add(Size(2018, width, height)); }

struct Stack {
  std::vector<Field> dimensions;
  std::vector<uint32_t> counts;
  std::vector<Volume> frames;
};

// A small directory 0, which keeps the document's TIFF chain valid.
inline TiffDirectory SmallDirectory() {
  TiffDirectory small;
  small.width = 4;
  small.height = 2;
  small.blocks = {"abcdefgh"};
  return small;
}

inline Document StackDocument(const Stack& layout, std::vector<TiffDirectory> directories) {
  Volume stack;
  stack.Add(Vol(2005, fixtures::StackProperties(L"Frames", 1.0)));
  for (const Field& dim : layout.dimensions)
    stack.Add(dim);
  if (!layout.counts.empty())
    stack.Add(UInt32s(2003, layout.counts));
  for (const Volume& frame : layout.frames)
    stack.Add(Vol(2002, frame));
  Volume coll;
  coll.Add(UInt32s(2035, {4, 123})).Add(Vol(2001, stack).WithSecondTag(kStackId));
  Document doc;
  doc.root.Add(Vol(2000, coll));
  if (directories.empty())
    directories.push_back(SmallDirectory());
  doc.directories = std::move(directories);
  return doc;
}

// Distinct bytes for each block, so that a block read shows which one it is.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + seed * 31 + i / 256) & 0xFF);
  return bytes;
}

}  // namespace zylframes
