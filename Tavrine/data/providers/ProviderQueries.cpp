/*
 * Narrows queries to recent changes and builds the data maps that records are decoded from.
 */
#include "Tavrine/data/providers/ProviderQueries.h"

namespace tavrine {

platform::docdb::Query withModifiedAfter(const platform::docdb::Query& query,
                                         const std::optional<platform::docdb::Timestamp>& modifiedAfter) {
  if (!modifiedAfter) return query;
  // The comparison is strict: a document modified exactly at the given time is not returned.
  return query.whereField("modifiedDate", platform::docdb::FilterOp::Greater, *modifiedAfter);
}

std::optional<platform::docdb::Map> documentDataWithIds(
    const platform::docdb::DocumentSnapshot& document,
    std::initializer_list<std::pair<const char*, const std::optional<std::string>&>> parentIds) {
  // All parent ids are checked before the document is copied, which also makes the dereference in
  // the second loop valid.
  for (const auto& [name, value] : parentIds) {
    if (!value) return std::nullopt;
  }
  platform::docdb::Map data = document.dataCopy();
  for (const auto& [name, value] : parentIds) data[name] = *value;
  data["id"] = document.documentID();
  return data;
}

}  // namespace tavrine
