#pragma once
// Typed reads beside those of Tavrine/data/RecordFields.h for record readers
// that never fail: integers, nested maps, string sets and string maps.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Tavrine/data/RecordFields.h"
#include "platform/docdb/Value.h"

namespace tavrine::fields {

namespace docdb = platform::docdb;

inline const docdb::Value* find(const docdb::Map& map, std::string_view key) {
  auto it = map.find(std::string(key));
  return it == map.end() ? nullptr : &it->second;
}

inline std::optional<std::int64_t> optInteger(const docdb::Map& map, std::string_view key) {
  const auto* v = find(map, key);
  if (const auto* i = v ? v->ifInteger() : nullptr) return *i;
  return std::nullopt;
}
inline std::int64_t integer(const docdb::Map& map, std::string_view key, std::int64_t fallback = 0) {
  return optInteger(map, key).value_or(fallback);
}
inline const docdb::Map* map(const docdb::Map& map, std::string_view key) {
  const auto* v = find(map, key);
  return v ? v->ifMap() : nullptr;
}
// The string elements of an array entry; other elements are skipped, not the whole array.
inline std::set<std::string> stringSet(const docdb::Map& map, std::string_view key) {
  std::set<std::string> out;
  const auto* v = find(map, key);
  if (const auto* a = v ? v->ifArray() : nullptr) {
    for (const auto& e : *a) {
      if (const auto* s = e.ifString()) out.insert(*s);
    }
  }
  return out;
}
// The string entries of a map entry.
inline std::map<std::string, std::string> stringMap(const docdb::Map& map, std::string_view key) {
  std::map<std::string, std::string> out;
  if (const auto* m = fields::map(map, key)) {
    for (const auto& [k, v] : *m) {
      if (const auto* s = v.ifString()) out.emplace(k, *s);
    }
  }
  return out;
}
template <class Strings>
docdb::Array stringArray(const Strings& strings) {
  docdb::Array out;
  for (const auto& s : strings) out.emplace_back(std::string(s));
  return out;
}

}  // namespace tavrine::fields
