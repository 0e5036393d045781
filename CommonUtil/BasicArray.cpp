/*
 * Owns a raw buffer, which must come from new unsigned char[] because the destructor frees it as
 * that type and runs no element destructors.
 */
#include "CommonUtil/BasicArray.h"

#include "CommonUtil/Logging.h"

CBasicArray::CBasicArray(void* data, unsigned long elementSize, unsigned int numOfElements, int kind)
    : m_data(data), m_elementSize(elementSize), m_numOfElements(numOfElements), m_kind(kind) {
  (void)m_kind;
  ZYL_ASSERT(data == nullptr || numOfElements != 0, "BasicArray", 37);
}

CBasicArray::~CBasicArray() {
  if (m_numOfElements != 0 && m_data != nullptr)
    delete[] static_cast<unsigned char*>(m_data);
}
