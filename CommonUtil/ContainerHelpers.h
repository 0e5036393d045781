#pragma once
// Presence tests and the delete helper owners use on their containers.
#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

// A map entry with that key; its value is not looked at.
template <typename K, typename V, typename C, typename A>
bool Exists(const std::map<K, V, C, A>& map, const typename std::map<K, V, C, A>::key_type& key) {
  return map.find(key) != map.end();
}

template <typename K, typename H, typename E, typename A>
bool Exists(const std::unordered_set<K, H, E, A>& set, const typename std::unordered_set<K, H, E, A>::key_type& key) {
  return set.find(key) != set.end();
}

// An element equal to the value by ==, with no tolerance for reals.
template <typename T, typename A>
bool Exists(const std::vector<T, A>& list, const typename std::vector<T, A>::value_type& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Deletes the object of every non-null entry, in container order. The
// entries keep their now dangling pointers: the caller empties or destroys
// the container right afterwards.
template <typename K, typename V, typename C, typename A>
void CallDeleteOnAllPointersIn(std::map<K, V*, C, A>& map) {
  for (auto& entry : map)
    delete entry.second;
}

template <typename V, typename A>
void CallDeleteOnAllPointersIn(std::vector<V*, A>& list) {
  for (V* element : list)
    delete element;
}
