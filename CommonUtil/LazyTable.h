#pragma once
// Tables with one slot per cell of a tile grid or per record of a file, for
// structures that grow with the file: their memory is asked of the system
// zeroed, so it becomes resident only where a slot is written, and objects
// are made on their first request and then stay at one address until the
// table goes.
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <type_traits>
#include <utility>

// A fixed number of values of a trivial type, all zero bytes at first.
template <typename T>
class CZeroedArray {
  static_assert(std::is_trivial<T>::value, "slots start as zero bytes");

public:
  CZeroedArray() = default;
  ~CZeroedArray() { std::free(data_); }
  CZeroedArray(const CZeroedArray&) = delete;
  CZeroedArray& operator=(const CZeroedArray&) = delete;

  // Replaces the slots by count zero slots; false, with nothing changed,
  // when the memory cannot be had.
  bool Allocate(size_t count) {
    T* data = nullptr;
    if (count != 0 && (data = static_cast<T*>(std::calloc(count, sizeof(T)))) == nullptr)
      return false;
    std::free(data_);
    data_ = data;
    size_ = count;
    return true;
  }
  size_t Size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

// One object per slot, made on its first request and kept.
template <typename T>
class CLazyObjects {
public:
  bool Allocate(size_t count) { return slots_.Allocate(count); }
  size_t Size() const { return slots_.Size(); }
  // Null until the slot's object is made.
  T* Get(size_t i) const { return slots_[i]; }
  template <typename... Args>
  T& Make(size_t i, Args&&... args) {
    objects_.emplace_back(std::forward<Args>(args)...);
    slots_[i] = &objects_.back();
    return objects_.back();
  }

private:
  CZeroedArray<T*> slots_;
  // A deque never moves what it holds.
  std::deque<T> objects_;
};
