#pragma once
// Sound Zyl documents built with the fixture writer, shared by the format
// tests, the truncation sweep and the fuzzing seeds.
#include <string>
#include <vector>

#include "ZylWriter.h"

namespace zylw {
namespace fixtures {

// A small tree: an image collection with a format version, properties with
// texts and numbers, and one stack with a frame.
// A stack's property volume: its title, origin 0 and square pixels of
// pixelSize micrometres.
Volume StackProperties(const std::wstring& title, double pixelSize);

Document Small();
// One field of every simple type code, inline values, arrays, texts, second
// tags, blobs (plain, version-3 measurements with objects, version-4 XML),
// TIFF-directory fields and a TIFF directory.
Document Rich();
// A version-3 measurement body with the given number of objects, each a
// shape volume with a name and two points.
std::string MeasurementBody(unsigned objects);
// One image stack held in the document's TIFF directory 1: 32 x 24 pixels of
// 8-bit grey, in strips of 8 rows or, with a tile size, in square tiles, the
// blocks being their stored bytes.
Document HeldInDirectory1(const std::vector<std::string>& blocks, uint32_t tileSize = 0, uint32_t width = 32,
                          uint32_t height = 24);
// The same stack in three strips stored as JPEG whose tables lie apart in
// the directory (compression 7, tag 347), the tables being these bytes.
Document JpegTablesApart(const std::string& tables);
// A root of text fields 16 bytes apart, each claiming the rest of the file as
// its value: the values overlap, and together claim about the square of the
// file's size over 32.
Document OverlappingValues(unsigned fields);
// Every named fixture, for seeding.
std::vector<std::pair<std::string, Document>> All();

}  // namespace fixtures
}  // namespace zylw
