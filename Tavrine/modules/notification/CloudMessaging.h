#pragma once
// This installation's messaging client. For each signed-in account it asks
// the backend for the installation's registration token (the one it holds is
// kept while it is still that account's), tells its delegate, and listens
// for the notices the backend leaves for that token: each is handed on as a
// mention notification and then deleted, so it is shown once, also when it
// came while the program was closed. Safe from any thread; the delegate and
// `deliver` are called on the database's or the backend's threads.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/Value.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Fwd.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb {
class Database;
}

namespace tavrine {

class CloudMessagingDelegate {
 public:
  virtual ~CloudMessagingDelegate() = default;
  // The installation's token, or none when the backend gave none.
  virtual void didReceiveRegistrationToken(const std::optional<std::string>& token) = 0;
};

class CloudMessaging : public std::enable_shared_from_this<CloudMessaging> {
 public:
  struct Dependencies {
    // The backend's token for this installation, given the one it holds (may be empty).
    std::function<platform::rx::Single<std::string>(const std::string& held)> registerInstallation;
    std::shared_ptr<platform::docdb::Database> db;
    std::function<void(const platform::notifications::NotificationContent&)> deliver;
    // A mention notification's title, from its author's name.
    std::function<std::string(const std::string& author)> mentionTitle;
  };
  explicit CloudMessaging(Dependencies dependencies);
  ~CloudMessaging();

  // The delegate hears the latest outcome at once, when there is one, and every later one.
  void setDelegate(std::weak_ptr<CloudMessagingDelegate> delegate);
  // An account signed in (`uid`); the same account again changes nothing.
  void signedIn(const std::string& uid, const std::string& heldToken);
  void signedOut();
  // Follows the accounts that sign in (their uid) and out (none) while the
  // client lives; `heldToken` is read at each sign-in.
  void follow(const platform::rx::Observable<std::optional<std::string>>& accounts,
              std::function<std::string()> heldToken);

  // The registration request's body for the token held (may be empty), and
  // the token in the backend's answer to it; throws when the answer holds none.
  static std::string registrationRequest(const std::string& heldToken);
  static std::string registrationToken(const std::string& answerBody);

  // The notification of a notice as the backend left it.
  static platform::notifications::NotificationContent notification(const platform::docdb::Map& notice,
                                                                   const std::string& title);

 private:
  void registered(std::uint64_t session, const std::optional<std::string>& token);
  void listen(std::uint64_t session, const std::string& token);

  const Dependencies d_;
  mutable platform::Mutex mutex_;
  std::weak_ptr<CloudMessagingDelegate> delegate_ GUARDED_BY(mutex_);
  std::optional<std::optional<std::string>> outcome_ GUARDED_BY(mutex_);
  std::string uid_ GUARDED_BY(mutex_);
  std::uint64_t session_ GUARDED_BY(mutex_) = 0;
  platform::rx::Disposable registering_;
  platform::rx::Disposable following_;
  platform::docdb::ListenerRegistration listener_ GUARDED_BY(mutex_);
  std::set<std::string> delivered_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
