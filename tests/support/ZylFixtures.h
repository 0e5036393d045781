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
Document Small();
// One field of every simple type code, inline values, arrays, texts, second
// tags, blobs (plain, version-3 measurements with objects, version-4 XML),
// TIFF-directory fields and a TIFF directory.
Document Rich();
// A version-3 measurement body with the given number of objects, each a
// shape volume with a name and two points.
std::string MeasurementBody(unsigned objects);
// A root of text fields 16 bytes apart, each claiming the rest of the file as
// its value: the values overlap, and together claim about the square of the
// file's size over 32.
Document OverlappingValues(unsigned fields);
// Every named fixture, for seeding.
std::vector<std::pair<std::string, Document>> All();

}  // namespace fixtures
}  // namespace zylw
