#pragma once
// The delegate of the user-notification centre. The one notification acted
// on tells a user that somebody mentioned them in a key's discussion: it is
// checked (all six payload texts present, somebody signed in, that user the
// mentioned one, access to the project through an accepted membership) and
// handed to the deep-link manager, which opens the discussion; a failed check
// shows an error screen instead. It also hands the push service's device
// token and remote notifications to the identity client. Nothing is logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/shared/coded/TavrineRole.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Fwd.h"

namespace tavrine {

class NotificationUserSettings;

inline constexpr const char* kMentionNotificationCategory = "mentioned_user_notification_category_x";

struct MentionNotificationPayload {
  std::string mentionId;              // "MentionId"
  std::string orgId;                  // "OrgId"
  std::string projectId;              // "ProjectId"
  std::string keyId;                  // "KeyId"
  std::string mentionedUsersEmail;    // "MentionedUsersEmail", may be empty
  std::string mentionedUsersPhone;    // "MentionedUsersPhone", may be empty
  bool operator==(const MentionNotificationPayload&) const = default;

  // Nothing when a key is missing or its value is no text.
  static std::optional<MentionNotificationPayload> read(const platform::notifications::UserInfo& userInfo);
};

// The title and message (localized) and the icon name of an error screen.
struct DeeplinkError {
  std::string title;
  std::string message;
  std::string iconName;
  bool operator==(const DeeplinkError&) const = default;
};

// Opens the discussion of a mention, or presents an error screen through its
// delegate (nothing when it has none). The app shell implements it.
class DeeplinkManager {
 public:
  virtual ~DeeplinkManager() = default;
  virtual void openKeyDiscussView(const MentionNotificationPayload& payload, const UserViewModel& signedInUser) = 0;
  virtual void displayError(const DeeplinkError& error) = 0;
};

// What the handler reads of the signed-in user's memberships.
struct MembershipGrant {
  TavrineRole role = TavrineRole::viewer;
  std::string orgId;
  std::string projectId;
  bool isDeleted = false;
  bool invitationAccepted = false;
};

class MembershipSource {
 public:
  virtual ~MembershipSource() = default;
  // Replays its latest value: the memberships have been loaded.
  virtual platform::rx::Observable<bool> membershipReady() const = 0;
  virtual std::vector<MembershipGrant> allMembershipInfo() const = 0;
};

// The identity service's client: it takes the push service's device token
// and looks at remote notifications.
class IdentityPushClient {
 public:
  enum class TokenType { production, sandbox };
  virtual ~IdentityPushClient() = default;
  virtual void setDeviceToken(const std::vector<std::uint8_t>& token, TokenType type) = 0;
  virtual bool canHandleNotification(const platform::notifications::UserInfo& userInfo) = 0;
};

class NotificationHandler {
 public:
  virtual ~NotificationHandler() = default;
  virtual void registerDeviceToken(const std::vector<std::uint8_t>& token) = 0;
  // Calls `completion` with "no new data".
  virtual void handleRemoteNotification(const platform::notifications::UserInfo& userInfo,
                                        std::function<void(bool newData)> completion) = 0;
};

class NotificationHandlerImpl : public NotificationHandler,
                                public platform::notifications::UserNotificationCenterDelegate,
                                public std::enable_shared_from_this<NotificationHandlerImpl> {
 public:
  NotificationHandlerImpl(std::shared_ptr<IdentityPushClient> firebaseAuth,
                          std::shared_ptr<const NotificationUserSettings> userSettingsProvider,
                          std::shared_ptr<const MembershipSource> permissionResolver,
                          std::shared_ptr<DeeplinkManager> deeplinkManager,
                          std::shared_ptr<platform::rx::Scheduler> genericScheduler, BuildConfig buildConfig);

  // In front: processed like an opened one, and presented with banner, list and sound.
  void willPresent(const platform::notifications::NotificationContent& content,
                   std::function<void(unsigned options)> completion) override;
  void didReceive(const platform::notifications::NotificationContent& content,
                  std::function<void()> completion) override;
  void registerDeviceToken(const std::vector<std::uint8_t>& token) override;
  void handleRemoteNotification(const platform::notifications::UserInfo& userInfo,
                                std::function<void(bool newData)> completion) override;

  // The account and access checks, then the hand-over; on the generic scheduler.
  virtual void handleMention(const MentionNotificationPayload& payload, const UserViewModel& signedInUser);

 private:
  void process(const platform::notifications::NotificationContent& content, std::function<void()> completion);
  void showError(const char* titleKey, const char* messageKey, const char* iconName) const;

  std::shared_ptr<IdentityPushClient> firebaseAuth_;
  std::shared_ptr<const NotificationUserSettings> userSettingsProvider_;
  std::shared_ptr<const MembershipSource> permissionResolver_;
  std::shared_ptr<DeeplinkManager> deeplinkManager_;
  std::shared_ptr<platform::rx::Scheduler> genericScheduler_;
  BuildConfig buildConfig_;
  platform::rx::DisposeBag disposeBag_;
};

}  // namespace tavrine
