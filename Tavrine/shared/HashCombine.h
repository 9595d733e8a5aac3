#pragma once
// Feeding fields into one hash, in order: values hash with std::hash, an
// optional as a presence marker (0, or 1 then its value), a sequence as its
// count then its elements, an ordered map as its count then each key and
// value. Unordered sets and maps hash order-free.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavrine {

inline void hashMix(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashCombine(std::size_t& seed, const T& value) {
  hashMix(seed, std::hash<T>{}(value));
}

template <class T>
void hashCombine(std::size_t& seed, const std::optional<T>& value) {
  hashMix(seed, value ? 1 : 0);
  if (value) hashCombine(seed, *value);
}

template <class T>
void hashCombine(std::size_t& seed, const std::vector<T>& values) {
  hashMix(seed, values.size());
  for (const auto& v : values) hashCombine(seed, v);
}

template <class K, class V, class Compare, class Allocator>
void hashCombine(std::size_t& seed, const std::map<K, V, Compare, Allocator>& entries) {
  hashMix(seed, entries.size());
  for (const auto& [key, value] : entries) {
    hashCombine(seed, key);
    hashCombine(seed, value);
  }
}

// The fields combined in order, from a zero seed.
template <class... T>
std::size_t hashOf(const T&... fields) {
  std::size_t seed = 0;
  (hashCombine(seed, fields), ...);
  return seed;
}

// A hash of an unordered set or map that does not depend on the order of
// iteration: its size plus the sum of its members' hashes (an entry's hash
// is its key and value combined).
template <class Container>
std::size_t unorderedHash(const Container& members) {
  std::size_t sum = members.size();
  for (const auto& member : members) {
    if constexpr (requires { typename Container::mapped_type; }) {
      sum += hashOf(member.first, member.second);
    } else {
      sum += std::hash<typename Container::value_type>{}(member);
    }
  }
  return sum;
}

}  // namespace tavrine
