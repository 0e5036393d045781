#pragma once
// Image stacks for test documents: stacks whose pixels lie in a Kbt container
// or in the document's TIFF directories, their frames, properties and the
// display layers that may hide them.
//
//   zylimg::StackPlan stack;                 // one frame, pixels in a container
//   stack.id = 3;
//   zylw::Document doc = zylimg::DocumentWith({zylimg::StackField(stack)});
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZylWriter.h"

namespace zylimg {

// VectorGraphics marks the frame with a volume the reader keeps;
// VectorGraphicsData stores the data of the extended form, which it drops.
enum class Storage { Kbt, Tiff, VectorGraphics, VectorGraphicsData, Nothing, KbtAndTiff };

struct FramePlan {
  Storage storage = Storage::Kbt;
  std::vector<int32_t> boundary = {0, 0, 512, 256};  // empty: no ImgBoundary
  std::optional<std::vector<int32_t>> tileMatrixShift;
  uint32_t tiffIfd = 1;
  std::optional<double> zCoord;
  bool alsoVectorGraphics = false;  // a vector-graphics frame besides the storage
  std::vector<zylw::Field> fields;  // further fields of the frame volume, after the others
};

struct StackPlan {
  uint32_t id = 1;
  bool withProps = true;
  std::optional<std::wstring> name = std::wstring(L"Stack");
  std::optional<int64_t> creationTime;
  std::optional<std::vector<double>> origin = std::vector<double>{0.0, 0.0};
  // The stage: absent, a device set without stage volumes, or a value and
  // unit on X and Y.
  bool withDevPropSet = false;
  std::optional<double> stageX;
  std::optional<std::wstring> stageXUnit;
  std::optional<double> stageY;
  std::optional<std::wstring> stageYUnit;
  std::vector<FramePlan> frames = {FramePlan()};
  // Dimension volumes and the point counts of tag 2003 (none when empty).
  std::vector<zylw::Volume> dimensions;
  std::vector<uint32_t> pointsPerDim;
};

zylw::Volume FrameVolume(const FramePlan& frame);
// A Kbt file volume (tag 2018) whose header the reader refuses, so that the
// frame loses it.
zylw::Field DamagedKbtFile();
zylw::Volume StackVolume(const StackPlan& stack);
zylw::Field StackField(const StackPlan& stack);

// A dimension volume whose dimension channels are given.
zylw::Volume Dimension(const std::vector<zylw::Volume>& channels);
// A dimension channel: meaning (none when absent), name, wavelength child.
zylw::Volume DimChannel(std::optional<int32_t> meaning, std::optional<std::wstring> name = std::nullopt,
                        bool wavelength = false);

// Channel 0 of a display layer.
struct LayerPlan {
  std::optional<int32_t> stackToBeDisplayed;
  std::optional<int32_t> operationType;
  std::optional<bool> hidden;
  std::optional<uint32_t> stackIdx;  // default: the layer's position
  unsigned extraChannels = 0;        // empty channels after channel 0
};
zylw::Field DisplayProcessFlow(const std::vector<LayerPlan>& layers);

// The root with an image collection holding the fields; with TIFF
// directories when the stacks need them.
zylw::Document DocumentWith(const std::vector<zylw::Field>& collection,
                            const std::vector<zylw::TiffDirectory>& directories = {});

// Many small stacks, each shown by a display layer of its own after one
// operation layer. Stack i (0 .. count-1) has the ID count - i; its frame 0
// is a Kbt, TIFF, vector-graphics or vector-graphics-data frame as i % 4 is
// 0, 1, 2 or 3; its layer hides it when i % 5 is 4, shows it with a flag
// when i is even and without one when i is odd.
zylw::Document ManyStacksAndLayers(unsigned count);

}  // namespace zylimg
