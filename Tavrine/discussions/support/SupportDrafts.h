#pragma once
// What a user typed in the support screens and did not send yet, kept in the
// user defaults per user: the reply of each thread, and the subject and first
// message of a thread not yet started. An empty text removes its entry. Safe
// from any thread.

#include <memory>
#include <string>

namespace platform::prefs {
class UserDefaults;
}

namespace tavrine {

class SupportDrafts {
 public:
  explicit SupportDrafts(std::shared_ptr<platform::prefs::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

  std::string reply(const std::string& userId, const std::string& threadId) const;
  void setReply(const std::string& userId, const std::string& threadId, const std::string& text);

  struct NewThreadDraft {
    std::string subject;
    std::string message;
  };
  NewThreadDraft newThread(const std::string& userId) const;
  void setNewThread(const std::string& userId, const NewThreadDraft& draft);

 private:
  std::string read(const std::string& key) const;
  void write(const std::string& key, const std::string& text);
  std::shared_ptr<platform::prefs::UserDefaults> defaults_;
};

}  // namespace tavrine
