#pragma once
// Messages the identity service sends: e-mail verification and change links,
// password-reset codes, phone codes; and the invitations the program sends
// when no e-mail or text-message service is set up. The service hands each to a
// MessageOutbox; FolderMessageOutbox keeps them as files that tests read and
// the program can show, and the e-mail and text-message senders plug in here
// later. Implementations are safe for concurrent use and never log a message.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::identity {

struct OutboxMessage {
  enum class Kind { verifyEmail, verifyAndChangeEmail, passwordReset, phoneCode, invitation, taskNotice };
  Kind kind = Kind::verifyEmail;
  std::string recipient;  // e-mail address or phone number
  std::string code;       // the one-time code the recipient proves
  std::string link;       // where a link carries the code; empty for phone codes
  std::int64_t createdAtMs = 0;
  std::string text;  // the message as the recipient reads it (invitations, task notices)
  bool operator==(const OutboxMessage&) const = default;
};

// "verifyEmail", "verifyAndChangeEmail", "passwordReset", "phoneCode", "invitation", "taskNotice".
std::string_view kindName(OutboxMessage::Kind kind);

class MessageOutbox {
 public:
  virtual ~MessageOutbox() = default;
  // Throws IdentityError(storage) when the message cannot be kept.
  virtual void send(const OutboxMessage& message) = 0;
  // A code was used: the message that carried it is kept no longer (where
  // messages are kept); best effort.
  virtual void forget(const std::string& code) { (void)code; }
};

// One JSON file per message in a folder only the user may read.
class FolderMessageOutbox : public MessageOutbox {
 public:
  explicit FolderMessageOutbox(std::filesystem::path folder);
  void send(const OutboxMessage& message) override;
  // Removes the files of the messages carrying `code`.
  void forget(const std::string& code) override;

  // Every message in the folder, oldest first; unreadable files are skipped.
  std::vector<OutboxMessage> messages() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace platform::identity
