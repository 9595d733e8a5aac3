#pragma once
// Where the backend also hands a mention notice for a user, once it has gone
// to the recipient's installations. Called on the backend's worker thread
// once per notice; must not block.

#include <string>

namespace platform::backend {

struct MentionNotice {
  std::string recipientUserId;  // the mentioned user's record id
  std::string authorUserId;
  std::string authorName;
  std::string text;  // the message that mentions them
  // Where the mention is: opening the notice shows the key's discussion.
  std::string orgId;
  std::string projectId;
  std::string keyId;
  std::string mentionId;
  // The recipient's address and number as their user record holds them.
  std::string recipientEmail;
  std::string recipientPhone;
};

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  virtual void deliver(const MentionNotice& notice) = 0;
};

}  // namespace platform::backend
