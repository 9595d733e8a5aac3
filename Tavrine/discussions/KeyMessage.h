#pragma once
// A message of a key's discussion: its stored form at
// projects/{p}/translationKeys/{k}/messages/{id}, the value the screens
// hold, and the notice of a message just sent. Written once, never changed;
// the stored map holds only "body", "type", "createdBy", "creationDate" and
// "mediaUrl" (when set), the ids come from the path. Reading never fails.
// Plain values, safe to copy across threads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/discussions/ChatMessageType.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/images/RgbaImage.h"

namespace tavrine {

inline constexpr std::string_view unavailableKeyId = "AI4w1he8j3sJnfgvVM3U";

struct KeyMessageViewModel;

struct KeyMessageDbModel {
  std::string id;
  std::string projectId;
  std::string keyId;
  std::string body;
  std::int64_t type = toCode(ChatMessageType::plainText);
  std::optional<std::string> mediaUrl;
  std::string createdBy;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;  // always creationDate
  std::string modifiedBy;                   // always createdBy
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static KeyMessageDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const KeyMessageDbModel&, const KeyMessageDbModel&) = default;
};

struct KeyMessageViewModel {
  using BackingDbModel = KeyMessageDbModel;

  std::string id;
  std::string projectId;
  std::string keyId;
  std::string body;
  ChatMessageType messageType = ChatMessageType::plainText;
  std::string iconRelativePath;  // empty without an image
  std::optional<std::filesystem::path> iconFullLocalUrl;
  std::optional<platform::images::RgbaImage> temporaryMediaReference;  // an image not uploaded yet
  std::optional<UserViewModel> messageCreator;
  std::string createdBy;
  platform::docdb::Timestamp creationDate;
  std::string localizedRelativeCreationDateText;
  std::string localizedShortDeliveryDateText;
  bool isDeleted = false;

  // The first eleven fields; the two date texts are derived from creationDate.
  static KeyMessageViewModel make(std::string id, std::string projectId, std::string keyId, std::string body,
                                  ChatMessageType messageType, std::string iconRelativePath,
                                  std::optional<std::filesystem::path> iconFullLocalUrl,
                                  std::optional<platform::images::RgbaImage> temporaryMediaReference,
                                  std::optional<UserViewModel> messageCreator, std::string createdBy,
                                  platform::docdb::Timestamp creationDate);

  KeyMessageDbModel toDbModel() const;
  // Messages are never deleted by the program; the copy is the same message.
  KeyMessageViewModel markedDeleted(const std::string&) const { return *this; }
  friend bool operator==(const KeyMessageViewModel&, const KeyMessageViewModel&) = default;
};

// The notice of one message the user has just sent.
struct NewKeyMessageSummary {
  std::string projectId;
  std::string keyId;
  std::string messageId;
  std::string messageBody;
  ChatMessageType messageType = ChatMessageType::plainText;
  platform::docdb::Timestamp time;
  std::string senderId;

  static NewKeyMessageSummary of(const KeyMessageViewModel& message);
  friend bool operator==(const NewKeyMessageSummary&, const NewKeyMessageSummary&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::NewKeyMessageSummary> {
  std::size_t operator()(const tavrine::NewKeyMessageSummary& summary) const;
};
