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

}  // namespace tavrine
