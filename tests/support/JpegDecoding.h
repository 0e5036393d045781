#pragma once
// Decodes complete JPEG streams with libjpeg, as a host decodes the tiles it
// is handed.
#include <cstdint>
#include <vector>

namespace testsupport {

struct DecodedJpeg {
  uint32_t width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;  // rows top down, grey or RGB
};

// False when libjpeg refuses the stream. The colour space is the one the
// stream itself says.
bool DecodeJpeg(const std::vector<uint8_t>& stream, DecodedJpeg& out);

// What a host hands a decoder for a tile stored without its tables: the
// tables without their EOI, then the tile without its SOI.
std::vector<uint8_t> JoinTablesAndTile(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& tile);

}  // namespace testsupport
