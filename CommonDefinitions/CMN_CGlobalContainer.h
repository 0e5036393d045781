#pragma once
// A process-wide ordered map whose every operation holds a recursive lock of
// its own.
#include <map>

#include "CommonUtil/ThreadSafe.h"
#include "PlatformAbstractionLayer/PAL_Thread.h"

template <class Key, class Value>
class CMN_CGlobalContainerMap {
public:
  using Map = std::map<Key, Value>;
  using iterator = typename Map::iterator;

  CMN_CGlobalContainerMap() = default;
  CMN_CGlobalContainerMap(const CMN_CGlobalContainerMap&) = delete;
  CMN_CGlobalContainerMap& operator=(const CMN_CGlobalContainerMap&) = delete;
  // The entries go while the lock still exists.
  ~CMN_CGlobalContainerMap() {
    CLock lock(mutex_);
    entries_.clear();
  }

  void Insert(const Key& key, const Value& value) {
    CLock lock(mutex_);
    entries_[key] = value;
  }
  bool Search(const Key& key) {
    CLock lock(mutex_);
    return entries_.find(key) != entries_.end();
  }
  // A missing key gets an entry with a zeroed value; callers ask Search first.
  Value GetAt(const Key& key) {
    CLock lock(mutex_);
    return entries_.try_emplace(key).first->second;
  }
  // The entry with index n in key order (n <= 0: the first); end() when the
  // map has no such entry.
  iterator returnitr(long n) {
    CLock lock(mutex_);
    if (n <= 0)
      return entries_.begin();
    if (static_cast<unsigned long>(n) >= entries_.size())
      return entries_.end();
    auto it = entries_.begin();
    std::advance(it, n);
    return it;
  }
  iterator end() {
    CLock lock(mutex_);
    return entries_.end();
  }
  size_t Size() {
    CLock lock(mutex_);
    return entries_.size();
  }
  void Clear() {
    CLock lock(mutex_);
    entries_.clear();
  }
  // An emptied map gives back its storage; a map with entries is unchanged.
  void Swap() {
    CLock lock(mutex_);
    if (entries_.empty())
      Map().swap(entries_);
  }

private:
  Map entries_;
  CMyMutex mutex_;
};
