#pragma once
// The additional header of a native Kbt container (172 bytes): the pixel
// layout, compression and tile size of every tile the container holds. All
// zero until read, and in the OME-TIFF form, which has no such header.
#include <cstdint>

#include "CommonImageAccess/PixelFormat.h"
#include "CommonUtil/Unset.h"

class CKbtAdditionalHeader {
public:
  virtual ~CKbtAdditionalHeader() {}

  // 1 or 3; anything else raises.
  void SetComponentCount(uint32_t count);
  // -1, 0, 1 or 2, and 1 or 2 for uncompressed multi-component pixels; needs
  // the component count and compression stored first. Anything else raises.
  void SetComponentOrder(int32_t order);

  // Bytes of one component by pixel type 1 to 10; kUnset for others.
  uint32_t PixelComponentSizeInBytes() const {
    static const uint32_t kSizes[10] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    return m_PixelType - 1 < 10 ? kSizes[m_PixelType - 1] : kUnset;
  }
  // By pixel type 1 to 10; others log "abort() called." and raise.
  ::PixelComponentFormat::E PixelComponentFormat() const;
  uint32_t NumOfPixelComponents() const { return m_NumOfComponents; }
  uint32_t ColorSpace() const { return m_ColorSpace; }
  int32_t GetComponentOrder() const { return m_ComponentOrder; }

  // File order; the unnamed ones are kept but mean nothing to this system.
  unsigned char m_Leading[4] = {};
  uint32_t m_U32At4 = 0;
  uint32_t m_PixelType = 0;
  uint32_t m_ColorSpace = 0;
  uint32_t m_Compression = 0;
  uint32_t m_Quality = 0;
  uint32_t m_TileWidth = 0;
  uint32_t m_TileHeight = 0;
  uint32_t m_U32At36 = 0;
  uint32_t m_Words[17] = {};
  uint64_t m_EightByteValues[5] = {};
  uint32_t m_U32At152 = 0;
  uint64_t m_TrailingValues[2] = {};

private:
  uint32_t m_NumOfComponents = 0;
  int32_t m_ComponentOrder = 0;
};
