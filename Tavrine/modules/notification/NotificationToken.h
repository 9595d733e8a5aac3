#pragma once
// A user's push-token record: the document "notificationTokens/<user id>"
// listing the messaging token of each installation the user is signed in on,
// with when it was last confirmed. Values; safe from any thread.

#include <map>
#include <string>
#include <vector>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

// One entry of the stored list.
struct TokenDate {
  std::string token;
  platform::docdb::Timestamp lastSyncDate;

  // "token" and "lastSyncDate".
  platform::docdb::Map toDictionary() const;
  // A missing or non-text token gives ""; a missing or mistyped date gives
  // 2001-01-01 00:00:00 UTC.
  static TokenDate initFromDictionary(const platform::docdb::Map& map);
  bool operator==(const TokenDate&) const = default;
};

// The stored form: "id" (the document id, never stored) and "tokens".
struct NotificationTokenDbModel {
  std::string id;
  std::vector<TokenDate> tokens;
  // A missing "tokens", or one that is not a list of maps, gives none.
  static NotificationTokenDbModel initFromDictionary(const platform::docdb::Map& map);
};

struct NotificationTokenViewModel {
  std::string id;  // the user's id
  std::map<std::string, platform::docdb::Timestamp> tokens;
  // Changed and to be written; never stored, false for every record read.
  bool requiresRemoteSync = false;

  // {"tokens": [...]}, one entry per token.
  platform::docdb::Map toDictionary() const;
  // The document's data with "id" set to the document id first. A token
  // named twice keeps its last entry.
  static NotificationTokenViewModel fromDocument(const std::string& documentId, platform::docdb::Map data);
  bool operator==(const NotificationTokenViewModel&) const = default;
};

}  // namespace tavrine
