#include "Tavrine/modules/notification/CloudMessaging.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Tavrine/modules/notification/NotificationHandler.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Single.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

std::string textOf(const platform::docdb::Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == platform::docdb::Value::Type::String ? it->second.stringValue()
                                                                                     : std::string();
}

}  // namespace

CloudMessaging::CloudMessaging(Dependencies dependencies) : d_(std::move(dependencies)) {}

CloudMessaging::~CloudMessaging() {
  following_.dispose();
  registering_.dispose();
  listener_.remove();
}

void CloudMessaging::setDelegate(std::weak_ptr<CloudMessagingDelegate> delegate) {
  std::optional<std::optional<std::string>> outcome;
  {
    platform::MutexLock lock(mutex_);
    delegate_ = delegate;
    outcome = outcome_;
  }
  if (auto d = delegate.lock(); d && outcome) d->didReceiveRegistrationToken(*outcome);
}

void CloudMessaging::signedIn(const std::string& uid, const std::string& heldToken) {
  std::uint64_t session;
  {
    platform::MutexLock lock(mutex_);
    if (uid.empty() || uid == uid_) return;
    uid_ = uid;
    session = ++session_;
    registering_.dispose();
    listener_.remove();
    delivered_.clear();
  }
  std::weak_ptr<CloudMessaging> weak = weak_from_this();
  auto subscription = d_.registerInstallation(heldToken).subscribe(
      [weak, session](const std::string& token) {
        if (auto self = weak.lock()) self->registered(session, token.empty() ? std::nullopt : std::optional(token));
      },
      [weak, session](std::exception_ptr) {
        if (auto self = weak.lock()) self->registered(session, std::nullopt);
      });
  platform::MutexLock lock(mutex_);
  if (session == session_) registering_ = subscription;
}

void CloudMessaging::follow(const platform::rx::Observable<std::optional<std::string>>& accounts,
                            std::function<std::string()> heldToken) {
  std::weak_ptr<CloudMessaging> weak = weak_from_this();
  auto subscription = accounts.subscribe([weak, heldToken](const std::optional<std::string>& uid) {
    auto self = weak.lock();
    if (!self) return;
    if (uid && !uid->empty()) {
      self->signedIn(*uid, heldToken ? heldToken() : std::string());
    } else {
      self->signedOut();
    }
  });
  platform::MutexLock lock(mutex_);
  following_.dispose();
  following_ = subscription;
}

void CloudMessaging::signedOut() {
  platform::MutexLock lock(mutex_);
  uid_.clear();
  ++session_;
  registering_.dispose();
  listener_.remove();
}

void CloudMessaging::registered(std::uint64_t session, const std::optional<std::string>& token) {
  std::shared_ptr<CloudMessagingDelegate> delegate;
  {
    platform::MutexLock lock(mutex_);
    if (session != session_) return;  // signed out, or another account, meanwhile
    outcome_ = token;
    delegate = delegate_.lock();
  }
  if (delegate) delegate->didReceiveRegistrationToken(token);
  if (token) listen(session, *token);
}

void CloudMessaging::listen(std::uint64_t session, const std::string& token) {
  std::weak_ptr<CloudMessaging> weak = weak_from_this();
  const std::string path = "messaging/" + token + "/notices";
  auto registration = d_.db->collection(path).addSnapshotListener(
      [weak, session, path](const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
        auto self = weak.lock();
        if (!self || !status.ok()) return;
        for (const auto& change : snapshot.documentChanges) {
          if (change.type != platform::docdb::DocumentChange::Type::Added) continue;
          const std::string id = change.document.documentID();
          {
            platform::MutexLock lock(self->mutex_);
            if (session != self->session_ || !self->delivered_.insert(id).second) continue;
          }
          const auto data = change.document.dataCopy();
          const std::string author = textOf(data, "authorName");
          if (self->d_.deliver)
            self->d_.deliver(notification(data, self->d_.mentionTitle ? self->d_.mentionTitle(author) : author));
          // Shown: it is not shown again at the next start.
          self->d_.db->document(path + "/" + id).deleteDocument();
        }
      });
  platform::MutexLock lock(mutex_);
  if (session == session_) {
    listener_ = registration;
  } else {
    registration.remove();
  }
}

std::string CloudMessaging::registrationRequest(const std::string& heldToken) {
  return nlohmann::json{{"token", heldToken}}.dump();
}

std::string CloudMessaging::registrationToken(const std::string& answerBody) {
  const auto body = platform::parseJsonOrDiscarded(answerBody);
  if (!body.is_object() || !body.contains("token") || !body["token"].is_string())
    throw std::runtime_error("the backend's answer holds no registration token");
  return body["token"].get<std::string>();
}

platform::notifications::NotificationContent CloudMessaging::notification(const platform::docdb::Map& notice,
                                                                          const std::string& title) {
  platform::notifications::NotificationContent content;
  content.categoryIdentifier = kMentionNotificationCategory;
  content.title = title;
  content.body = textOf(notice, "text");
  for (const char* key : {"MentionId", "OrgId", "ProjectId", "KeyId", "MentionedUsersEmail", "MentionedUsersPhone"}) {
    auto it = notice.find(key);
    // A value that is not text stays out: the handler then refuses the notice.
    if (it != notice.end() && it->second.type() == platform::docdb::Value::Type::String)
      content.userInfo[key] = it->second.stringValue();
  }
  return content;
}

}  // namespace tavrine
