/*
 * Reads typed values out of a document map without failing. Each reader looks the key up through
 * find(), then checks the stored type, and falls back to its default if either step gives nothing.
 */
#include "Tavrine/data/RecordFields.h"

namespace tavrine {

using platform::docdb::Map;
using platform::docdb::Timestamp;

// 11323 days of 86400 seconds, counted from 1970 to 2001.
Timestamp referenceDate() { return Timestamp(978307200, 0); }

namespace record {

namespace {
// The pointer refers into the map, so it must not outlive the map or the entry.
const platform::docdb::Value* find(const Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}
}  // namespace

std::string text(const Map& map, const std::string& key, std::string_view fallback) {
  // The fallback replaces only a missing or mistyped entry; a stored empty string is returned as
  // it is.
  if (const auto* v = find(map, key); v && v->ifString()) return *v->ifString();
  return std::string(fallback);
}

std::optional<std::string> optionalText(const Map& map, const std::string& key) {
  if (const auto* v = find(map, key); v && v->ifString()) return *v->ifString();
  return std::nullopt;
}

bool flag(const Map& map, const std::string& key) {
  if (const auto* v = find(map, key); v && v->ifBoolean()) return *v->ifBoolean();
  return false;
}

Timestamp timestamp(const Map& map, const std::string& key) { return optionalTimestamp(map, key).value_or(referenceDate()); }

std::optional<Timestamp> optionalTimestamp(const Map& map, const std::string& key) {
  if (const auto* v = find(map, key); v && v->ifTimestamp()) return *v->ifTimestamp();
  return std::nullopt;
}

std::vector<Map> maps(const Map& map, const std::string& key) {
  std::vector<Map> out;
  if (const auto* v = find(map, key); v && v->ifArray()) {
    for (const auto& element : *v->ifArray()) {
      // Skipped elements leave no gap, so positions in the result may differ from those in the
      // stored array.
      if (element.ifMap()) out.push_back(*element.ifMap());
    }
  }
  return out;
}

}  // namespace record
}  // namespace tavrine
