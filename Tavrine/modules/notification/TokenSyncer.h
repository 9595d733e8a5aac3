#pragma once
// Keeps the signed-in user's push-token record in step with this
// installation's messaging token: whenever the user or the token changes, the
// record is read, the token added when missing, renewed when older than 92
// days, other installations' tokens dropped when older than 366 days, and
// the record written only when something changed. At sign-out this
// installation's token is removed. Keeps no state between runs; everything
// after the pairing runs on the network scheduler.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/modules/notification/NotificationToken.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/Fwd.h"
#include "platform/rx/Observable.h"

namespace tavrine {

class NotificationTokenProvider;

// What the push-token syncer and the push handler read of the user settings.
class NotificationUserSettings {
 public:
  virtual ~NotificationUserSettings() = default;
  // Both replay their latest value.
  virtual platform::rx::Observable<UserViewModel> observableSignedInUser() const = 0;
  virtual platform::rx::Observable<std::string> observableCloudMessagingToken() const = 0;
  // The stored token, read synchronously on the user-settings queue.
  virtual std::optional<std::string> cloudMessagingToken() const = 0;
  // The saved signed-in user, read synchronously on the user-settings queue.
  virtual std::optional<UserViewModel> signedInUser() const = 0;
};

// The user settings provider as the syncer reads it.
template <class UserSettingsProvider>
class UserSettingsNotificationSource : public NotificationUserSettings {
 public:
  explicit UserSettingsNotificationSource(std::shared_ptr<UserSettingsProvider> settings) : settings_(std::move(settings)) {}
  platform::rx::Observable<UserViewModel> observableSignedInUser() const override {
    return settings_->observableSignedInUser.asObservable();
  }
  platform::rx::Observable<std::string> observableCloudMessagingToken() const override {
    return settings_->observableCloudMessagingToken.asObservable();
  }
  std::optional<std::string> cloudMessagingToken() const override { return settings_->cloudMessagingToken(); }
  std::optional<UserViewModel> signedInUser() const override { return settings_->signedInUser(); }

 private:
  std::shared_ptr<UserSettingsProvider> settings_;
};

struct TokenAndSignedInUser {
  UserViewModel signedInUser;
  std::string newlyReceivedToken;
  std::optional<NotificationTokenViewModel> currentlySavedTokens;  // none: the user has no record yet
};

class TokenSyncer {
 public:
  virtual ~TokenSyncer() = default;
  // The merged record after each run, written or not; never completes by
  // itself, ends with the error of a failed read or write.
  virtual platform::rx::Observable<NotificationTokenViewModel> syncTokens() = 0;
  // The record as written without this installation's token; nothing when no
  // record or no stored token was there.
  virtual platform::rx::Single<std::optional<NotificationTokenViewModel>> removeCurrentToken(
      const std::optional<NotificationTokenViewModel>& record) = 0;
  // On sign-out: the user's record read from this machine's cache, then this
  // installation's token removed from it. True once the removal is written
  // here (it goes out with the account's other changes; the server's answer
  // is not waited for), also when there was no user, no record or no cache of it.
  virtual platform::rx::Single<bool> removeCurrentTokenOfUser(const std::string& userId) = 0;
};

class TokenSyncerImpl : public TokenSyncer, public std::enable_shared_from_this<TokenSyncerImpl> {
 public:
  static constexpr std::int64_t renewalAge = 7'948'799;   // above it: renewed (92 days or more)
  static constexpr std::int64_t expiryAge = 31'622'399;   // above it: dropped (366 days or more)

  TokenSyncerImpl(std::shared_ptr<const NotificationUserSettings> userSettingsProvider,
                  std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                  std::shared_ptr<const NotificationTokenProvider> notificationTokenProvider);

  platform::rx::Observable<NotificationTokenViewModel> syncTokens() override;
  platform::rx::Single<std::optional<NotificationTokenViewModel>> removeCurrentToken(
      const std::optional<NotificationTokenViewModel>& record) override;
  platform::rx::Single<bool> removeCurrentTokenOfUser(const std::string& userId) override;

  // The record to store, with requiresRemoteSync when it differs.
  static NotificationTokenViewModel merge(const TokenAndSignedInUser& input, platform::docdb::Timestamp now);

 private:
  std::shared_ptr<const NotificationUserSettings> userSettingsProvider_;
  std::shared_ptr<platform::rx::Scheduler> networkScheduler_;
  std::shared_ptr<const NotificationTokenProvider> notificationTokenProvider_;
};

}  // namespace tavrine
