#include "Tavrine/modules/notification/NotificationHandler.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "Tavrine/modules/notification/TokenSyncer.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace notification_handler_tests {

namespace pn = platform::notifications;

class HandlerSettings : public NotificationUserSettings {
 public:
  std::optional<UserViewModel> user;
  platform::rx::Observable<UserViewModel> observableSignedInUser() const override {
    return platform::rx::Observable<UserViewModel>::empty();
  }
  platform::rx::Observable<std::string> observableCloudMessagingToken() const override {
    return platform::rx::Observable<std::string>::empty();
  }
  std::optional<std::string> cloudMessagingToken() const override { return std::nullopt; }
  std::optional<UserViewModel> signedInUser() const override { return user; }
};

class FakeMemberships : public MembershipSource {
 public:
  platform::rx::ReplaySubject<bool> ready{1};
  std::vector<MembershipGrant> grants;
  platform::rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  std::vector<MembershipGrant> allMembershipInfo() const override { return grants; }
};

class FakeDeeplinks : public DeeplinkManager {
 public:
  std::mutex mutex;
  std::vector<std::string> events;  // "open <key>" or the error's message key text
  void openKeyDiscussView(const MentionNotificationPayload& payload, const UserViewModel&) override {
    std::lock_guard lock(mutex);
    events.push_back("open " + payload.keyId);
  }
  void displayError(const DeeplinkError& error) override {
    std::lock_guard lock(mutex);
    events.push_back(error.message + " / " + error.iconName);
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
};

class FakeIdentity : public IdentityPushClient {
 public:
  std::optional<TokenType> type;
  int offered = 0;
  void setDeviceToken(const std::vector<std::uint8_t>&, TokenType t) override { type = t; }
  bool canHandleNotification(const pn::UserInfo&) override { return ++offered > 0; }
};

pn::UserInfo mentionInfo(std::string email = "ann@example.test", std::string phone = "") {
  return {{"MentionId", std::string("m1")}, {"OrgId", std::string("org")},   {"ProjectId", std::string("p1")},
          {"KeyId", std::string("k1")},     {"MentionedUsersEmail", email}, {"MentionedUsersPhone", phone}};
}

std::string message(const char* key, const char* icon) { return platform::strings::localized(key) + " / " + icon; }

class NotificationHandlerTest : public ::testing::Test {
 protected:
  NotificationHandlerTest() {
    auto ann = UserViewModel::initEmpty();
    ann.id = "u1";
    ann.email = "ann@example.test";
    settings->user = ann;
  }
  // Opens a notification and waits for the handler's completion.
  std::vector<std::string> open(pn::NotificationContent content) {
    auto done = std::make_shared<std::promise<void>>();
    handler->didReceive(content, [done] { done->set_value(); });
    EXPECT_EQ(done->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return deeplinks->taken();
  }
  std::vector<std::string> openMention(pn::UserInfo info) {
    return open({kMentionNotificationCategory, "t", "b", std::move(info)});
  }

  std::shared_ptr<HandlerSettings> settings = std::make_shared<HandlerSettings>();
  std::shared_ptr<FakeMemberships> memberships = std::make_shared<FakeMemberships>();
  std::shared_ptr<FakeDeeplinks> deeplinks = std::make_shared<FakeDeeplinks>();
  std::shared_ptr<FakeIdentity> identity = std::make_shared<FakeIdentity>();
  std::shared_ptr<NotificationHandlerImpl> handler = std::make_shared<NotificationHandlerImpl>(
      identity, settings, memberships, deeplinks,
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.scheduler.generic")),
      BuildConfig::devDebug);
};


TEST_F(NotificationHandlerTest, Decisions) {
  memberships->ready.onNext(true);
  const auto grant = [](TavrineRole role, std::string project, bool accepted = true, bool deleted = false) {
    return MembershipGrant{role, "org", std::move(project), deleted, accepted};
  };
  const std::string differentAccount = message("user_is_signed_in_with_a_different_account", "icon_user_banned");
  const std::string noAccess = message("you_do_not_have_access_to_this_project", "icon_user_removed_from_project");
  const struct {
    const char* name;
    std::vector<MembershipGrant> grants;
    pn::UserInfo info;
    std::string expected;
  } cases[] = {
      {"owner of the organisation, any project", {grant(TavrineRole::owner, "")}, mentionInfo(), "open k1"},
      {"an owner's role held in another project", {grant(TavrineRole::owner, "other")}, mentionInfo(), noAccess},
      {"super user", {grant(TavrineRole::superUser, "")}, mentionInfo(), "open k1"},
      {"translator of the project", {grant(TavrineRole::translator, "p1")}, mentionInfo(), "open k1"},
      {"translator of another project", {grant(TavrineRole::translator, "p2")}, mentionInfo(), noAccess},
      {"unanswered invitation", {grant(TavrineRole::owner, "p1", false)}, mentionInfo(), noAccess},
      {"deleted membership", {grant(TavrineRole::developer, "p1", true, true)}, mentionInfo(), noAccess},
      {"another user", {grant(TavrineRole::owner, "p1")}, mentionInfo("bo@example.test"), differentAccount},
      {"neither e-mail nor phone",
       {grant(TavrineRole::owner, "p1")},
       mentionInfo(" ", "\n"),
       message("notification_did_not_include_all_the_necessary_information", "icon_user_banned")},
  };
  for (const auto& c : cases) {
    memberships->grants = c.grants;
    EXPECT_EQ(openMention(c.info), std::vector<std::string>{c.expected}) << c.name;
  }

  auto info = mentionInfo();
  info["KeyId"] = std::int64_t{7};
  EXPECT_EQ(openMention(info), std::vector<std::string>{message(
                                   "notification_did_not_include_all_the_necessary_information", "icon_sad")});
  info.erase("KeyId");
  EXPECT_EQ(openMention(info).size(), 1u);
  EXPECT_TRUE(open({"another_category", "t", "b", mentionInfo()}).empty());
}

TEST_F(NotificationHandlerTest, MatchesOnlyOnANonEmptyEqualAddressOrNumber) {
  memberships->ready.onNext(true);
  memberships->grants = {{TavrineRole::owner, "org", "", false, true}};
  auto phoneUser = UserViewModel::initEmpty();
  phoneUser.id = "u2";
  phoneUser.phoneNumber = "+1|~|5550100";
  settings->user = phoneUser;
  // An empty e-mail on both sides is no match.
  EXPECT_EQ(openMention(mentionInfo("", "+1|~|5550199")),
            std::vector<std::string>{message("user_is_signed_in_with_a_different_account", "icon_user_banned")});
  EXPECT_EQ(openMention(mentionInfo("", "+1|~|5550100")), std::vector<std::string>{"open k1"});
}

TEST_F(NotificationHandlerTest, SignInAndMembershipsFirst) {
  settings->user.reset();
  EXPECT_EQ(openMention(mentionInfo()), std::vector<std::string>{message(
                                            "user_needs_to_sign_in_before_viewing_notification", "icon_sign_in")});

  settings->user = UserViewModel::initEmpty();
  settings->user->email = "ann@example.test";
  memberships->grants = {{TavrineRole::owner, "org", "", false, true}};
  auto done = std::make_shared<std::promise<void>>();
  handler->didReceive({kMentionNotificationCategory, "t", "b", mentionInfo()}, [done] { done->set_value(); });
  auto future = done->get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);  // waits for memberships
  memberships->ready.onNext(true);
  EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  memberships->ready.onNext(true);  // later signals do nothing for it
  EXPECT_EQ(deeplinks->taken(), std::vector<std::string>{"open k1"});
}

TEST_F(NotificationHandlerTest, PresentedInFrontAndHandedToTheIdentityClient) {
  unsigned options = 0;
  handler->willPresent({"any", "t", "b", {}}, [&](unsigned o) { options = o; });
  EXPECT_EQ(options, 26u);

  handler->registerDeviceToken({1, 2});
  EXPECT_EQ(identity->type, IdentityPushClient::TokenType::sandbox);
  NotificationHandlerImpl production(identity, settings, memberships, deeplinks, nullptr, BuildConfig::productionRelease);
  production.registerDeviceToken({1, 2});
  EXPECT_EQ(identity->type, IdentityPushClient::TokenType::production);
  std::optional<bool> newData;
  handler->handleRemoteNotification({}, [&](bool d) { newData = d; });
  EXPECT_EQ(identity->offered, 1);
  EXPECT_EQ(newData, false);
}

}  // namespace notification_handler_tests
}  // namespace tavrine
