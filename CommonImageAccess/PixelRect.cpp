/*
 * Narrows the 64-bit fields through one shared check, whose line argument tells the getters apart;
 * 4294967294 is the largest value that passes.
 */
#include "PixelRect.h"

#include "CommonUtil/Logging.h"

namespace {
unsigned int Checked(uint64_t field, int line) {
  ZYL_ASSERT(field < UINT32_MAX, "PixelRect", line);
  return static_cast<unsigned int>(field);
}
}  // namespace

unsigned int CPixelRect::X() const { return Checked(x, 20); }
unsigned int CPixelRect::Y() const { return Checked(y, 26); }
unsigned int CPixelRect::Width() const { return Checked(width, 32); }
unsigned int CPixelRect::Height() const { return Checked(height, 38); }
