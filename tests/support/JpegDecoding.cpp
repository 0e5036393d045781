/*
 * Turns JPEG bytes in memory into packed pixel rows, and splices a tile behind its tables to make
 * one such stream. A fatal libjpeg error jumps back into DecodeJpeg, which frees the decoder and
 * answers false.
 */
#include "JpegDecoding.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// After the C headers it needs but does not include itself.
#include <jpeglib.h>

namespace testsupport {
namespace {

// mgr must stay the first member: libjpeg hands back only a pointer to it, which OnJpegError casts
// to the whole struct to reach jump.
struct JpegErrorExit {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1); }

}  // namespace

bool DecodeJpeg(const std::vector<uint8_t>& stream, DecodedJpeg& out) {
  jpeg_decompress_struct info;
  JpegErrorExit err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Must be set after the header is read and before decompression starts, which fixes
  // output_components from it.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.components = static_cast<uint32_t>(info.output_components);
  out.pixels.assign(size_t{out.width} * out.height * out.components, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + size_t{info.output_scanline} * out.width * out.components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

std::vector<uint8_t> JoinTablesAndTile(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& tile) {
  // Tables shorter than two bytes are kept whole; so short a tile adds nothing.
  std::vector<uint8_t> stream(tables.begin(), tables.size() >= 2 ? tables.end() - 2 : tables.end());
  stream.insert(stream.end(), tile.size() >= 2 ? tile.begin() + 2 : tile.end(), tile.end());
  return stream;
}

}  // namespace testsupport
