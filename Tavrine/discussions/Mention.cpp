/*
 * Converts a mention between its document map, its record and its view model, and makes changed
 * copies for a read mark or a deletion. The record and the view model have the same fields, so
 * going from one to the other loses nothing. The copying methods leave the original as it was and
 * set the modification date and user along with the change.
 */
#include "Tavrine/discussions/Mention.h"

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

using platform::docdb::Map;
using platform::docdb::Value;

Map MentionDbModel::toDictionary() const {
  Map users;
  // An unread member is written as null, not left out, since isUnreadBy needs the entry to exist.
  for (const auto& [userId, readAt] : mentionedUsers) users[userId] = readAt ? Value(*readAt) : Value();
  return Map{{"id", id},
             {"projectId", projectId},
             {"keyId", keyId},
             {"mentionedUsers", std::move(users)},
             {"modifiedDate", modifiedDate},
             {"creationDate", creationDate},
             {"modifiedBy", modifiedBy},
             {"createdBy", createdBy},
             {"isDeleted", isDeleted}};
}

MentionDbModel MentionDbModel::initFromDictionary(const Map& map) {
  MentionDbModel m;
  m.id = record::text(map, "id");
  m.projectId = record::text(map, "projectId");
  m.keyId = record::text(map, "keyId");
  if (auto it = map.find("mentionedUsers"); it != map.end() && it->second.ifMap()) {
    for (const auto& [userId, value] : *it->second.ifMap()) {
      if (value.isNull()) {
        m.mentionedUsers[userId] = std::nullopt;
      } else if (auto t = value.ifTimestamp()) {
        m.mentionedUsers[userId] = *t;
      } else {
        // Entries already taken are dropped too: a null for one member followed by a number for
        // another leaves nobody mentioned.
        m.mentionedUsers.clear();
        break;
      }
    }
  }
  m.creationDate = record::timestamp(map, "creationDate");
  m.modifiedDate = record::timestamp(map, "modifiedDate");
  m.createdBy = record::text(map, "createdBy", fallbackUserId);
  m.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  m.isDeleted = record::flag(map, "isDeleted");
  return m;
}

// Filled by position, with neighbours of the same type, so the order must follow the struct's
// fields.
MentionViewModel MentionDbModel::toViewModel() const {
  return {id, projectId, keyId, mentionedUsers, modifiedDate, creationDate, createdBy, modifiedBy, isDeleted};
}

MentionDbModel MentionViewModel::toDbModel() const {
  return {id, projectId, keyId, mentionedUsers, modifiedDate, creationDate, createdBy, modifiedBy, isDeleted};
}

// A user who was not named before is added as having read the mention.
MentionViewModel MentionViewModel::readBy(const std::string& userId, platform::docdb::Timestamp time) const {
  MentionViewModel copy = *this;
  copy.mentionedUsers[userId] = time;
  copy.modifiedDate = time;
  copy.modifiedBy = userId;
  return copy;
}

MentionViewModel MentionViewModel::markedDeleted(const std::string& userId) const {
  // A second deletion keeps the date and user of the first.
  if (isDeleted) return *this;
  MentionViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedDate = platform::docdb::Timestamp::now();
  copy.modifiedBy = userId;
  return copy;
}

}  // namespace tavrine
