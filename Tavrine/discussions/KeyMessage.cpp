/*
 * Turns a discussion message between three shapes: the document map, the stored record and the
 * value held by the screens. Reading goes from the map through initFromDictionary to a record,
 * whose fields KeyMessageViewModel::make then takes; writing goes back through toDbModel and
 * toDictionary. The functions work on their arguments alone and share no state. A cut-down copy of
 * the view model serves as a notice that can be compared and hashed.
 */
#include "Tavrine/discussions/KeyMessage.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/discussions/MessageDates.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

using platform::docdb::Map;

// A record read back from this map alone gets the fallback ids, so a reader has to add the ids to
// the map first. A blank mediaUrl is left out like a missing one.
Map KeyMessageDbModel::toDictionary() const {
  Map map{{"body", body}, {"type", type}, {"createdBy", createdBy}, {"creationDate", creationDate}};
  if (mediaUrl && !isBlank(*mediaUrl)) map["mediaUrl"] = *mediaUrl;
  return map;
}

KeyMessageDbModel KeyMessageDbModel::initFromDictionary(const Map& map) {
  KeyMessageDbModel m;
  m.id = record::text(map, "id", fallbackEntityId);
  m.projectId = record::text(map, "projectId", fallbackProjectId);
  m.keyId = record::text(map, "keyId", unavailableKeyId);
  m.body = record::text(map, "body");
  m.mediaUrl = record::optionalText(map, "mediaUrl");
  // A missing or non-integer type keeps the plain text default. An unknown integer is kept as it
  // is here and only interpreted when the view model is built.
  if (auto it = map.find("type"); it != map.end() && it->second.ifInteger()) m.type = *it->second.ifInteger();
  m.creationDate = record::timestamp(map, "creationDate");
  m.createdBy = record::text(map, "createdBy", fallbackUserId);
  m.isDeleted = record::flag(map, "isDeleted");
  // These two copy fields read above, so they must stay below them.
  m.modifiedDate = m.creationDate;
  m.modifiedBy = m.createdBy;
  return m;
}

KeyMessageViewModel KeyMessageViewModel::make(std::string id, std::string projectId, std::string keyId,
                                              std::string body, ChatMessageType messageType,
                                              std::string iconRelativePath,
                                              std::optional<std::filesystem::path> iconFullLocalUrl,
                                              std::optional<platform::images::RgbaImage> temporaryMediaReference,
                                              std::optional<UserViewModel> messageCreator, std::string createdBy,
                                              platform::docdb::Timestamp creationDate) {
  KeyMessageViewModel m;
  m.id = std::move(id);
  m.projectId = std::move(projectId);
  m.keyId = std::move(keyId);
  m.body = std::move(body);
  m.messageType = messageType;
  m.iconRelativePath = std::move(iconRelativePath);
  m.iconFullLocalUrl = std::move(iconFullLocalUrl);
  m.temporaryMediaReference = std::move(temporaryMediaReference);
  m.messageCreator = std::move(messageCreator);
  m.createdBy = std::move(createdBy);
  m.creationDate = creationDate;
  // Both texts are computed once and take part in operator==, so two values of one message differ
  // when their texts do.
  m.localizedRelativeCreationDateText = relativeCreationDateText(creationDate);
  m.localizedShortDeliveryDateText = shortDeliveryDateText(creationDate);
  return m;
}

// The local file path, the pending image, the creator and the date texts are dropped, as the
// record has no place for them.
KeyMessageDbModel KeyMessageViewModel::toDbModel() const {
  KeyMessageDbModel m;
  m.id = id;
  m.projectId = projectId;
  m.keyId = keyId;
  m.body = body;
  m.type = toCode(messageType);
  if (!iconRelativePath.empty()) m.mediaUrl = iconRelativePath;
  m.createdBy = createdBy;
  m.creationDate = creationDate;
  m.modifiedDate = creationDate;
  m.modifiedBy = createdBy;
  m.isDeleted = false;
  return m;
}

// The values go in by position. The first four are all strings, so a swapped pair would still
// compile.
NewKeyMessageSummary NewKeyMessageSummary::of(const KeyMessageViewModel& message) {
  return {message.projectId, message.keyId,        message.id,       message.body,
          message.messageType, message.creationDate, message.createdBy};
}

}  // namespace tavrine

// Hashes the same fields that operator== compares, so equal notices get equal hashes. A field
// added to the struct belongs here too.
std::size_t std::hash<tavrine::NewKeyMessageSummary>::operator()(const tavrine::NewKeyMessageSummary& s) const {
  std::size_t seed = 0;
  tavrine::hashCombine(seed, s.projectId);
  tavrine::hashCombine(seed, s.keyId);
  tavrine::hashCombine(seed, s.messageId);
  tavrine::hashCombine(seed, s.messageBody);
  tavrine::hashCombine(seed, tavrine::toCode(s.messageType));
  tavrine::hashCombine(seed, s.time.seconds());
  tavrine::hashCombine(seed, s.time.nanoseconds());
  tavrine::hashCombine(seed, s.senderId);
  return seed;
}
