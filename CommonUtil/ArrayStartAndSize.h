#pragma once
// A view of a buffer that belongs to someone else. On the way in, size is the
// capacity in elements; a callee that fills the buffer writes back the number
// of elements it filled or needs. The view checks nothing and frees nothing.
#include <cstdint>

template <typename T>
class CArrayStartAndSize {
public:
  CArrayStartAndSize(T* start_, uint32_t size_) : start(start_), size(size_) {}

  T* start;
  uint32_t size;
};
