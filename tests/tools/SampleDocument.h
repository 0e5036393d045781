#pragma once
// A small but representative Zyl document for trying the plug-in end to end:
// document properties, one image stack whose pixels lie in a Kbt container
// beside the document, a channel, a measurement blob and a TIFF directory.
#include <cstdint>
#include <string>

#include "KbtWriter.h"
#include "ZylWriter.h"

namespace zylsample {

constexpr uint32_t kStackId = 1;
// The image: two tiles wide, one high; level 1 fits one tile.
constexpr uint32_t kWidth = 512;
constexpr uint32_t kHeight = 256;

// The document for an image of the given size.
zylw::Document Document(uint32_t width = kWidth, uint32_t height = kHeight);
kbtwriter::Native Container();

// A container for the sample's stack of columns x rows tiles of 8-bit grey
// pixels at level 0 (the image of Document(columns x tile width, rows x tile
// height)).
kbtwriter::Grid TiledContainer(uint32_t columns, uint32_t rows, uint32_t tileWidth, uint32_t tileHeight);

// Where a stack's container goes for a document at documentPath:
// <folder>/_<name>_/stack<id>/frame_t.kbt, name being the file name before
// its last ".".
std::string ContainerPath(const std::string& documentPath, uint32_t stackId);

// Writes a stack's container where a document at documentPath finds it
// (creating the folders).
void WriteContainer(const std::string& documentPath, uint32_t stackId, const kbtwriter::Native& kbt);

// Writes the document and its container.
void Write(const std::string& documentPath);
// Writes the document sized for the grid and the grid's container, made as
// it is written.
void WriteTiled(const std::string& documentPath, const kbtwriter::Grid& grid, const kbtwriter::TileFill& fill);

// The sample's stack with its container in TIFF form ("frame_t.tif" in the
// stack's folder, and no native container there): a 32 x 32 image in 16 x 16
// tiles of 8-bit grey, level 0 in one directory of 2 x 2 tiles, level 1 in
// one of a single tile.
std::string TiffContainerPath(const std::string& documentPath);
// The container alone, written to any path.
void WriteTiffContainer(const std::string& path);
// The document and its container in TIFF form.
void WriteWithTiffContainer(const std::string& documentPath);

}  // namespace zylsample
