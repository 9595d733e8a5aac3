#include "Tavrine/modules/notification/NotificationHandler.h"

#include "AccessRules/AccessRules.h"
#include "Tavrine/modules/notification/TokenSyncer.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace pn = platform::notifications;

std::optional<MentionNotificationPayload> MentionNotificationPayload::read(const pn::UserInfo& userInfo) {
  MentionNotificationPayload payload;
  const std::pair<const char*, std::string*> fields[] = {
      {"MentionId", &payload.mentionId},
      {"OrgId", &payload.orgId},
      {"ProjectId", &payload.projectId},
      {"KeyId", &payload.keyId},
      {"MentionedUsersEmail", &payload.mentionedUsersEmail},
      {"MentionedUsersPhone", &payload.mentionedUsersPhone},
  };
  for (const auto& [key, field] : fields) {
    const auto found = userInfo.find(key);
    if (found == userInfo.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
    *field = std::get<std::string>(found->second);
  }
  return payload;
}

NotificationHandlerImpl::NotificationHandlerImpl(std::shared_ptr<IdentityPushClient> firebaseAuth,
                                                 std::shared_ptr<const NotificationUserSettings> userSettingsProvider,
                                                 std::shared_ptr<const MembershipSource> permissionResolver,
                                                 std::shared_ptr<DeeplinkManager> deeplinkManager,
                                                 std::shared_ptr<platform::rx::Scheduler> genericScheduler,
                                                 BuildConfig buildConfig)
    : firebaseAuth_(std::move(firebaseAuth)),
      userSettingsProvider_(std::move(userSettingsProvider)),
      permissionResolver_(std::move(permissionResolver)),
      deeplinkManager_(std::move(deeplinkManager)),
      genericScheduler_(std::move(genericScheduler)),
      buildConfig_(buildConfig) {}

void NotificationHandlerImpl::willPresent(const pn::NotificationContent& content,
                                          std::function<void(unsigned options)> completion) {
  process(content, [completion = std::move(completion)] {
    completion(pn::PresentationOption::banner | pn::PresentationOption::list | pn::PresentationOption::sound);
  });
}

void NotificationHandlerImpl::didReceive(const pn::NotificationContent& content, std::function<void()> completion) {
  process(content, std::move(completion));
}

void NotificationHandlerImpl::registerDeviceToken(const std::vector<std::uint8_t>& token) {
  firebaseAuth_->setDeviceToken(token, buildConfig_.isProductionGroup() ? IdentityPushClient::TokenType::production
                                                                        : IdentityPushClient::TokenType::sandbox);
}

void NotificationHandlerImpl::handleRemoteNotification(const pn::UserInfo& userInfo,
                                                       std::function<void(bool newData)> completion) {
  firebaseAuth_->canHandleNotification(userInfo);
  completion(false);
}

void NotificationHandlerImpl::process(const pn::NotificationContent& content, std::function<void()> completion) {
  if (content.categoryIdentifier != kMentionNotificationCategory) {
    completion();
    return;
  }
  const auto payload = MentionNotificationPayload::read(content.userInfo);
  if (!payload) {
    showError("title_notification_cannot_be_processed", "notification_did_not_include_all_the_necessary_information",
              "icon_sad");
    completion();
    return;
  }
  const auto user = userSettingsProvider_->signedInUser();
  if (!user) {
    showError("title_sign_in_required", "user_needs_to_sign_in_before_viewing_notification", "icon_sign_in");
    completion();
    return;
  }
  std::weak_ptr<NotificationHandlerImpl> weak = weak_from_this();
  disposeBag_.insert(permissionResolver_->membershipReady()
                         .observeOn(genericScheduler_)
                         .take(1)
                         .subscribe([weak, payload = *payload, user = *user, completion](bool) {
                           if (const auto self = weak.lock()) self->handleMention(payload, user);
                           completion();
                         }));
}

void NotificationHandlerImpl::handleMention(const MentionNotificationPayload& payload, const UserViewModel& user) {
  if (isBlank(payload.mentionedUsersEmail) && isBlank(payload.mentionedUsersPhone)) {
    showError("title_incorrect_credentials", "notification_did_not_include_all_the_necessary_information",
              "icon_user_banned");
    return;
  }
  // A match needs a non-empty equal address or number: two empty e-mails of
  // phone accounts are no match.
  const bool sameEmail = !user.email.empty() && user.email == payload.mentionedUsersEmail;
  const bool samePhone = !user.phoneNumber.empty() && user.phoneNumber == payload.mentionedUsersPhone;
  if (!sameEmail && !samePhone) {
    showError("title_incorrect_credentials", "user_is_signed_in_with_a_different_account", "icon_user_banned");
    return;
  }
  bool granted = false;
  for (const auto& membership : permissionResolver_->allMembershipInfo()) {
    if (membership.isDeleted || !membership.invitationAccepted || membership.orgId != payload.orgId) continue;
    const access::Membership held{membership.orgId, membership.projectId, std::string(toRaw(membership.role)), {}};
    if (access::reachesProject(held, payload.orgId, payload.projectId)) {
      granted = true;
      break;
    }
  }
  if (!granted) {
    showError("title_incorrect_credentials", "you_do_not_have_access_to_this_project", "icon_user_removed_from_project");
    return;
  }
  deeplinkManager_->openKeyDiscussView(payload, user);
}

void NotificationHandlerImpl::showError(const char* titleKey, const char* messageKey, const char* iconName) const {
  deeplinkManager_->displayError(
      {platform::strings::localized(titleKey), platform::strings::localized(messageKey), iconName});
}

}  // namespace tavrine
