#pragma once
// A mention of members in a key's discussion, stored at
// projects/{p}/mentions/{id}: for each named member the time the member
// read it, or null while unread. Reading never fails (defaults for what is
// missing; a "mentionedUsers" entry of another type empties the map).
// Plain values.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct MentionViewModel;

struct MentionDbModel {
  std::string id;
  std::string projectId;
  std::string keyId;
  std::map<std::string, std::optional<platform::docdb::Timestamp>> mentionedUsers;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static MentionDbModel initFromDictionary(const platform::docdb::Map& map);
  MentionViewModel toViewModel() const;
  friend bool operator==(const MentionDbModel&, const MentionDbModel&) = default;
};

struct MentionViewModel {
  using BackingDbModel = MentionDbModel;

  std::string id;
  std::string projectId;
  std::string keyId;
  std::map<std::string, std::optional<platform::docdb::Timestamp>> mentionedUsers;  // user id -> read time
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Named and not read yet by the user.
  bool isUnreadBy(const std::string& userId) const {
    auto it = mentionedUsers.find(userId);
    return it != mentionedUsers.end() && !it->second;
  }
  // The copy with the user's read time, as the read mark writes it.
  MentionViewModel readBy(const std::string& userId, platform::docdb::Timestamp time) const;

  MentionDbModel toDbModel() const;
  MentionViewModel markedDeleted(const std::string& userId) const;
  friend bool operator==(const MentionViewModel&, const MentionViewModel&) = default;
};

// The mentions of a key that the user has just read.
struct KeyIdAndUnreadMention {
  std::string keyId;
  std::vector<MentionViewModel> unreadMentions;
};

}  // namespace tavrine
