#pragma once
// Tables with one slot per cell of a tile grid or per record of a file, for
// structures that grow with the file: their memory is asked of the system
// zeroed, so it becomes resident only where a slot is written, and objects
// are made on their first request and then stay at one address until the
// table goes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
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

// One object per slot, made on its first request and kept until the table
// goes. The objects lie in the slots themselves, one zeroed block of
// sizeof(T) a slot, with a bit per slot that tells whether its object is
// made: a table costs address space for every slot, but memory only for the
// pages in which objects were made, and nothing per object beyond it.
template <typename T>
class CLazyObjects {
  static_assert(alignof(T) <= alignof(std::max_align_t), "the block is aligned as malloc aligns");

public:
  CLazyObjects() = default;
  ~CLazyObjects() {
    if constexpr (!std::is_trivially_destructible<T>::value)
      for (size_t word = 0; word < made_.Size(); ++word)
        for (uint64_t bits = made_[word]; bits != 0; bits &= bits - 1)
          Object(word * 64 + static_cast<size_t>(__builtin_ctzll(bits)))->~T();
  }
  CLazyObjects(const CLazyObjects&) = delete;
  CLazyObjects& operator=(const CLazyObjects&) = delete;

  // count empty slots; the slots are had once, so a later call changes
  // nothing and answers whether the table has that count. False when the
  // memory cannot be had.
  bool Allocate(size_t count) {
    if (slots_.Size() != 0 || count == 0)
      return slots_.Size() == count;
    if (!made_.Allocate((count + 63) / 64))
      return false;
    if (!slots_.Allocate(count)) {
      made_.Allocate(0);
      return false;
    }
    return true;
  }
  size_t Size() const { return slots_.Size(); }
  // Null until the slot's object is made; i must be below Size().
  T* Get(size_t i) const { return IsMade(i) ? Object(i) : nullptr; }
  // The same for a T whose first pointer-sized word is never zero once it is
  // made (a pointer it keeps to its owner, say), told by that word: a slot
  // reads as zero bytes until its object is made. A caller that reads the
  // object next reads one cache line instead of two, the object's and the
  // line of bits.
  T* GetByFirstWord(size_t i) const {
    static_assert(sizeof(T) >= sizeof(uintptr_t), "the object has a first word");
    uintptr_t first = 0;
    std::memcpy(&first, slots_[i].bytes, sizeof(first));
    return first != 0 ? Object(i) : nullptr;
  }
  // Makes the slot's object, unless it is made already: then that one. An
  // object whose constructor raises leaves the slot empty, its bytes zero
  // again.
  template <typename... Args>
  T& Make(size_t i, Args&&... args) {
    if (IsMade(i))
      return *Object(i);
    T* made = nullptr;
    try {
      made = new (slots_[i].bytes) T(std::forward<Args>(args)...);
    } catch (...) {
      std::memset(slots_[i].bytes, 0, sizeof(T));
      throw;
    }
    made_[i / 64] |= uint64_t{1} << (i % 64);
    return *made;
  }

private:
  struct CSlot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  bool IsMade(size_t i) const { return (made_[i / 64] >> (i % 64) & 1) != 0; }
  T* Object(size_t i) const { return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(slots_[i].bytes))); }

  CZeroedArray<CSlot> slots_;
  CZeroedArray<uint64_t> made_;
};
