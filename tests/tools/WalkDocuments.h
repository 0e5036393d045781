#pragma once
// Documents for walks outside the C++ test programs (the Java walk through
// the bridge, the command line), each written with what it needs beside it:
// its container folder and the container there.
#include <string>
#include <vector>

namespace zylwalkdocs {

// "channels": three channels of 32 x 32 pixels in 16 x 16 tiles, two levels,
// in a native container. "z-t-frames": two Z planes by two time points by
// two channels, one tile each, in a native container. "tiff-container": the
// sample's stack with its container in TIFF form. "document-strips": a stack
// held in the document's own directory, in three strips. "sample": the
// sample document.
std::vector<std::string> Names();

// Documents whose container is not what they need, which a walk does not
// get far into: "container-missing", the document of "channels" alone;
// "container-cut", that of "channels" with its container cut inside the file
// header (its first 100 bytes).
std::vector<std::string> DamagedNames();

// Writes the document of that name to path; false for a name not listed.
bool Write(const std::string& name, const std::string& path);

}  // namespace zylwalkdocs
