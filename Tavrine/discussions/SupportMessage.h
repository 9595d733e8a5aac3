#pragma once
// The messages of a support thread at threads/{t}/messages/{id}: the record
// (six keys, "mediaUrl" a seventh when set; reading never fails), the value
// the screens hold, and the provider that listens to a thread's messages and
// hands each list on once its images are in the local file cache, uploads a
// new message's image before writing it, and deletes messages. One listener
// and one stream per thread until the sign-out clean-up. Also the notice of
// a message just sent and the placeholder author of the support side.
// Create the provider with std::make_shared.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/discussions/ChatMessageType.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Status.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class FileCacher;
class RemoteFileStorageImpl;
class TavrineDataReference;
struct MessageViewModel;

struct MessageDbModel {
  std::string id;
  std::string threadId;
  std::string body;
  std::optional<std::string> mediaUrl;
  std::int64_t type = toCode(ChatMessageType::plainText);
  std::string createdBy;
  platform::docdb::Timestamp creationDate;

  platform::docdb::Map toDictionary() const;
  static MessageDbModel initFromDictionary(const platform::docdb::Map& map);
  // The local place of the image comes from the cache, confined to its root.
  MessageViewModel toViewModel(const FileCacher* fileCacher) const;
  friend bool operator==(const MessageDbModel&, const MessageDbModel&) = default;
};

struct MessageViewModel {
  std::string id;
  std::string threadId;
  std::string body;
  ChatMessageType messageType = ChatMessageType::plainText;
  std::string iconRelativePath;
  std::optional<std::filesystem::path> iconFullLocalUrl;
  std::optional<platform::images::RgbaImage> temporaryMediaReference;
  std::optional<UserViewModel> messageCreator;
  std::string createdBy;
  platform::docdb::Timestamp creationDate;
  std::string localizedRelativeCreationDateText;
  std::string localizedShortDeliveryDateText;

  // The first ten fields; the two date texts are derived from creationDate.
  static MessageViewModel make(std::string id, std::string threadId, std::string body, ChatMessageType messageType,
                               std::string iconRelativePath, std::optional<std::filesystem::path> iconFullLocalUrl,
                               std::optional<platform::images::RgbaImage> temporaryMediaReference,
                               std::optional<UserViewModel> messageCreator, std::string createdBy,
                               platform::docdb::Timestamp creationDate);
  MessageDbModel toDbModel() const;
  friend bool operator==(const MessageViewModel&, const MessageViewModel&) = default;
};

class MessageProvider : public BaseProvider<MessageViewModel>, public std::enable_shared_from_this<MessageProvider> {
 public:
  MessageProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                  std::shared_ptr<const TavrineDataReference> reference,
                  std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage, std::shared_ptr<FileCacher> fileCacher,
                  platform::rx::SchedulerPtr networkScheduler);

  // Oldest first; a blank thread id completes at once without a listener.
  platform::rx::Observable<std::vector<MessageViewModel>> observeMessages(const std::string& threadId);
  platform::rx::Observable<std::vector<MessageViewModel>> observeCollection(const std::string& key,
                                                                           const MessageViewModel& selector) override;
  platform::rx::Single<MessageViewModel> save(const MessageViewModel& message) override;
  // The document only; the stored image and its cached copy stay.
  platform::rx::Single<MessageViewModel> deleteRecord(const MessageViewModel& message) override;

  static std::optional<std::vector<MessageViewModel>> handleMessagesSnapshot(
      const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status, const std::string& threadId,
      const FileCacher* fileCacher);
  // The list once each image is cached (failed downloads hold nothing back).
  platform::rx::Observable<std::vector<MessageViewModel>> preloadImages(const std::vector<MessageViewModel>& messages) const;

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
  const std::shared_ptr<FileCacher> fileCacher;
  const platform::rx::SchedulerPtr networkScheduler;
};

// The notice of a message just sent to a support thread.
struct NewMessageSummary {
  std::string threadId;
  std::string messageId;
  std::string messageBody;
  ChatMessageType messageType = ChatMessageType::plainText;
  platform::docdb::Timestamp time;
  std::string senderId;
  friend bool operator==(const NewMessageSummary&, const NewMessageSummary&) = default;
};

// The author shown for messages whose author is not among the loaded users.
class UnknownUserProvider {
 public:
  inline static const std::string supportUserId = "ywn4dXq3dyH5OFZ7CXyD";
  // A fresh value on every call; both dates one reading of the clock. The
  // e-mail address is the "supportEmail" setting (empty when not set up).
  UserViewModel supportUser() const;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::NewMessageSummary> {
  std::size_t operator()(const tavrine::NewMessageSummary& summary) const;
};
