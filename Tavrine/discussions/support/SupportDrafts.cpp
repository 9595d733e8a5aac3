#include "Tavrine/discussions/support/SupportDrafts.h"

#include "platform/prefs/UserDefaults.h"

namespace tavrine {

namespace {

const std::string kPrefix = "io.tavrine.desk.support_drafts.";

}  // namespace

std::string SupportDrafts::read(const std::string& key) const {
  if (!defaults_) return {};
  return defaults_->string(key).value_or(std::string());
}

void SupportDrafts::write(const std::string& key, const std::string& text) {
  if (!defaults_) return;
  if (text.empty())
    defaults_->remove(key);
  else if (defaults_->string(key) != text)
    defaults_->set(key, platform::plist::Value(text));
}

std::string SupportDrafts::reply(const std::string& userId, const std::string& threadId) const {
  if (userId.empty() || threadId.empty()) return {};
  return read(kPrefix + userId + ".reply." + threadId);
}

void SupportDrafts::setReply(const std::string& userId, const std::string& threadId, const std::string& text) {
  if (userId.empty() || threadId.empty()) return;
  write(kPrefix + userId + ".reply." + threadId, text);
}

SupportDrafts::NewThreadDraft SupportDrafts::newThread(const std::string& userId) const {
  if (userId.empty()) return {};
  return {read(kPrefix + userId + ".newThread.subject"), read(kPrefix + userId + ".newThread.message")};
}

void SupportDrafts::setNewThread(const std::string& userId, const NewThreadDraft& draft) {
  if (userId.empty()) return;
  write(kPrefix + userId + ".newThread.subject", draft.subject);
  write(kPrefix + userId + ".newThread.message", draft.message);
}

}  // namespace tavrine
