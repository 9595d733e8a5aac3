#pragma once
// Typed reads of one entry of a stored map for record readers that never
// fail: the entry when it has the expected type, else the default.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/docdb/Value.h"

namespace tavrine::fields {

namespace docdb = platform::docdb;

inline const docdb::Value* find(const docdb::Map& map, std::string_view key) {
  auto it = map.find(std::string(key));
  return it == map.end() ? nullptr : &it->second;
}

inline std::optional<std::string> optString(const docdb::Map& map, std::string_view key) {
  const auto* v = find(map, key);
  if (const auto* s = v ? v->ifString() : nullptr) return *s;
  return std::nullopt;
}
inline std::string string(const docdb::Map& map, std::string_view key, std::string_view fallback = {}) {
  return optString(map, key).value_or(std::string(fallback));
}
inline std::optional<bool> optBool(const docdb::Map& map, std::string_view key) {
  const auto* v = find(map, key);
  if (const auto* b = v ? v->ifBoolean() : nullptr) return *b;
  return std::nullopt;
}
inline bool boolean(const docdb::Map& map, std::string_view key, bool fallback = false) {
  return optBool(map, key).value_or(fallback);
}
inline std::optional<std::int64_t> optInteger(const docdb::Map& map, std::string_view key) {
  const auto* v = find(map, key);
  if (const auto* i = v ? v->ifInteger() : nullptr) return *i;
  return std::nullopt;
}
inline std::int64_t integer(const docdb::Map& map, std::string_view key, std::int64_t fallback = 0) {
  return optInteger(map, key).value_or(fallback);
}
// 2001-01-01 00:00:00 UTC, the stored default of every date.
inline docdb::Timestamp referenceDate() { return docdb::Timestamp(978307200, 0); }
inline docdb::Timestamp timestamp(const docdb::Map& map, std::string_view key,
                                  docdb::Timestamp fallback = referenceDate()) {
  const auto* v = find(map, key);
  if (const auto* t = v ? v->ifTimestamp() : nullptr) return *t;
  return fallback;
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
