#pragma once
// An array that owns its element data: the array value of a data field.

class CBasicArray {
public:
  // Takes ownership of data, which the creator allocated with new[] as bytes
  // (or as elements of a trivially destructible type). Data that is not null
  // must come with at least one element.
  CBasicArray(void* data, unsigned long elementSize, unsigned int numOfElements, int kind);
  virtual ~CBasicArray();
  CBasicArray(const CBasicArray&) = delete;
  CBasicArray& operator=(const CBasicArray&) = delete;

  void* Ptr() { return m_data; }
  unsigned long ElementSize() const { return m_elementSize; }
  unsigned int NumOfElements() const { return m_numOfElements; }

private:
  void* m_data;
  unsigned long m_elementSize;
  unsigned int m_numOfElements;
  int m_kind;  // chosen by the creator; the array does not interpret it
};
