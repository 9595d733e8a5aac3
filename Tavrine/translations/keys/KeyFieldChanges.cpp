#include "Tavrine/translations/keys/KeyFieldChanges.h"

#include "platform/docdb/FieldValue.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map changedFields(const docdb::Map& before, const docdb::Map& after) {
  docdb::Map changes;
  for (const auto& [name, value] : after) {
    auto old = before.find(name);
    if (old == before.end()) {
      changes.emplace(name, value);
      continue;
    }
    if (old->second == value) continue;
    const auto* oldMap = old->second.ifMap();
    const auto* newMap = value.ifMap();
    // A map that was one before takes only its changed fields; an empty result
    // cannot happen here, the two maps differ.
    if (oldMap && newMap) changes.emplace(name, changedFields(*oldMap, *newMap));
    else changes.emplace(name, value);
  }
  for (const auto& [name, value] : before)
    if (!after.count(name)) changes.emplace(name, docdb::FieldValue::deleteField());
  return changes;
}

namespace {
const docdb::Map* mapAt(const docdb::Map& m, const std::string& name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second.ifMap();
}
}  // namespace

std::vector<docdb::FieldSeen> valueTextsSeen(const docdb::Map& before, docdb::Map& changes, const docdb::Map& after) {
  std::vector<docdb::FieldSeen> seen;
  auto changed = changes.find("translations");
  if (changed == changes.end() || !changed->second.ifMap()) return seen;
  const docdb::Map* was = mapAt(before, "translations");
  const docdb::Map* now = mapAt(after, "translations");
  docdb::Map values = changed->second.mapValue();
  for (auto& [id, change] : values) {
    const docdb::Map* old = was ? mapAt(*was, id) : nullptr;
    const docdb::Map* made = now ? mapAt(*now, id) : nullptr;
    const docdb::Map* fields = change.ifMap();
    // Only a change of the text itself is weighed; a status or a stamp alone goes as it is.
    const bool text = !fields || !old || fields->count("phrase") || fields->count("localizableContent");
    if (!text) continue;
    std::optional<docdb::Value> phrase;
    if (old)
      if (auto p = old->find("phrase"); p != old->end()) phrase = p->second;
    seen.push_back({docdb::FieldPath(std::vector<std::string>{"translations", id, "phrase"}), std::move(phrase)});
    if (fields && old && made) {
      docdb::Map stamped = *fields;
      for (const char* stamp : {"modifiedBy", "modifiedDate"})
        if (auto s = made->find(stamp); s != made->end()) stamped.insert_or_assign(stamp, s->second);
      change = docdb::Value(std::move(stamped));
    }
  }
  changed->second = docdb::Value(std::move(values));
  return seen;
}

}  // namespace tavrine
