#pragma once
// What every database record shares: the fallback ids and the typed readers
// that never fail (a missing key or a value of another type gives the
// default), and the reference date of missing timestamps.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/Value.h"

namespace tavrine {

inline constexpr std::string_view fallbackUserId = "PKfZ1wXAcPYfdh5IAkiX";
inline constexpr std::string_view fallbackOrgId = "ckQs2ge9ExYiyLpJt7jS";
inline constexpr std::string_view fallbackEntityId = "ZfqnD2ICgdroGkSn4tQD";
inline constexpr std::string_view fallbackProjectId = "wKwDFmLD9gDAMT4T98Be";

// 2001-01-01 00:00:00 UTC, the date of a missing or mistyped timestamp.
platform::docdb::Timestamp referenceDate();

namespace record {

std::string text(const platform::docdb::Map& map, const std::string& key, std::string_view fallback = {});
std::optional<std::string> optionalText(const platform::docdb::Map& map, const std::string& key);
bool flag(const platform::docdb::Map& map, const std::string& key);
platform::docdb::Timestamp timestamp(const platform::docdb::Map& map, const std::string& key);
std::optional<platform::docdb::Timestamp> optionalTimestamp(const platform::docdb::Map& map, const std::string& key);
// The maps of a list of maps; elements of another type are skipped.
std::vector<platform::docdb::Map> maps(const platform::docdb::Map& map, const std::string& key);

}  // namespace record

// The roles of every database record, for code generic over records.
template <class Record>
concept FirestoreModel = requires(const Record& r) {
  { r.id } -> std::convertible_to<std::string>;
  { r.isDeleted } -> std::convertible_to<bool>;
  r.creationDate;
  r.modifiedDate;
  r.createdBy;
  r.modifiedBy;
};

template <class Record>
concept DocumentSerializable = requires(const Record& r, const platform::docdb::Map& m) {
  { r.toDictionary() } -> std::same_as<platform::docdb::Map>;
  { Record::initFromDictionary(m) } -> std::same_as<Record>;
};

}  // namespace tavrine

// Integers, nested maps, string sets and string maps, read the same way.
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
