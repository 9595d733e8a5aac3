/*
 * Converts push-token records between the database's maps and the types the app uses. Reading goes
 * from a map through the list form to a record keyed by token, and bad input gives defaults or an
 * empty list here. Writing goes straight from the record to a map.
 */
#include "Tavrine/modules/notification/NotificationToken.h"

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

using platform::docdb::Map;
using platform::docdb::Value;

Map TokenDate::toDictionary() const { return {{"token", Value(token)}, {"lastSyncDate", Value(lastSyncDate)}}; }

TokenDate TokenDate::initFromDictionary(const Map& map) {
  return {record::text(map, "token"), record::timestamp(map, "lastSyncDate")};
}

NotificationTokenDbModel NotificationTokenDbModel::initFromDictionary(const Map& map) {
  NotificationTokenDbModel model{record::text(map, "id"), {}};
  const auto found = map.find("tokens");
  if (found == map.end() || !found->second.ifArray()) return model;
  std::vector<TokenDate> tokens;
  for (const auto& element : *found->second.ifArray()) {
    const auto* entry = element.ifMap();
    // One bad element empties the whole result, even after good ones: entries gather in a local
    // vector, so model.tokens is still empty here.
    if (!entry) return model;
    tokens.push_back(TokenDate::initFromDictionary(*entry));
  }
  model.tokens = std::move(tokens);
  return model;
}

Map NotificationTokenViewModel::toDictionary() const {
  platform::docdb::Array list;
  // The map iterates in key order, so the list is written sorted by token.
  for (const auto& [token, date] : tokens) list.push_back(Value(TokenDate{token, date}.toDictionary()));
  return {{"tokens", Value(std::move(list))}};
}

NotificationTokenViewModel NotificationTokenViewModel::fromDocument(const std::string& documentId, Map data) {
  data["id"] = Value(documentId);
  const auto model = NotificationTokenDbModel::initFromDictionary(data);
  NotificationTokenViewModel record{model.id, {}, false};
  for (const auto& entry : model.tokens) record.tokens[entry.token] = entry.lastSyncDate;
  return record;
}

}  // namespace tavrine
