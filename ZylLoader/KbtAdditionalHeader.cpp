/*
 * Checks the component count and order before storing them, and maps the pixel type to a component
 * format. SetComponentOrder judges by the stored count: until that is set it is 0, and pixels
 * without an order pass.
 */
#include "KbtAdditionalHeader.h"

#include "CommonUtil/Logging.h"

void CKbtAdditionalHeader::SetComponentCount(uint32_t count) {
  ZYL_ASSERT(count == 1 || count == 3, "KbtAdditionalHeader", 349);
  m_NumOfComponents = count;
}

void CKbtAdditionalHeader::SetComponentOrder(int32_t order) {
  ZYL_ASSERT(order >= -1 && order <= 2, "KbtAdditionalHeader", 516);
  // Uncompressed pixels of several components must say their order.
  const bool unordered = order == -1 || order == 0;
  ZYL_ASSERT(!(unordered && m_Compression == 0 && m_NumOfComponents >= 2), "KbtAdditionalHeader", 533);
  m_ComponentOrder = order;
}

::PixelComponentFormat::E CKbtAdditionalHeader::PixelComponentFormat() const {
  using F = ::PixelComponentFormat;
  static const F::E kFormats[10] = {F::IntOfAnySize,   F::UintOfAnySize, F::IntOfAnySize, F::UintOfAnySize,
                                    F::IntOfAnySize,   F::UintOfAnySize, F::IntOfAnySize, F::UintOfAnySize,
                                    F::FloatOfAnySize, F::FloatOfAnySize};
  // The subtraction is unsigned: type 0 wraps to 4294967295 and fails just as 11 does.
  if (m_PixelType - 1 < 10)
    return kFormats[m_PixelType - 1];
  ZYL_ABORT();
}
