#include "Tavrine/modules/notification/CloudMessaging.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <thread>

#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/modules/notification/NotificationTestSupport.h"
#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Single.h"

namespace tavrine {
namespace cloud_messaging_tests {

namespace docdb = platform::docdb;
using platform::notifications::NotificationContent;

struct Delegate : CloudMessagingDelegate {
  void didReceiveRegistrationToken(const std::optional<std::string>& token) override {
    std::lock_guard lock(mutex);
    tokens.push_back(token);
  }
  std::vector<std::optional<std::string>> seen() {
    std::lock_guard lock(mutex);
    return tokens;
  }
  std::mutex mutex;
  std::vector<std::optional<std::string>> tokens;
};

template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class CloudMessagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CloudMessaging::Dependencies d;
    d.registerInstallation = [state = state_](const std::string& held) {
      std::lock_guard lock(state->mutex);
      state->asked.push_back(held);
      if (state->refuse)
        return platform::rx::Single<std::string>::error(std::make_exception_ptr(std::runtime_error("offline")));
      return platform::rx::Single<std::string>::just(held.empty() ? "token-" + std::to_string(state->asked.size())
                                                                  : held);
    };
    d.db = db();
    d.deliver = [state = state_](const NotificationContent& content) {
      std::lock_guard lock(state->mutex);
      state->shown.push_back(content);
    };
    d.mentionTitle = [](const std::string& author) { return author + " mentioned you"; };
    messaging = std::make_shared<CloudMessaging>(std::move(d));
  }
  std::shared_ptr<docdb::Database> db() const { return database.ref->firestoreDb; }
  void leaveNotice(const std::string& token, const std::string& id, const std::string& keyId) {
    db()->document("messaging/" + token + "/notices/" + id)
        .setData({{"MentionId", "m-" + id}, {"OrgId", "o1"}, {"ProjectId", "p1"}, {"KeyId", keyId},
                  {"MentionedUsersEmail", "bob@example.com"}, {"MentionedUsersPhone", ""}, {"authorName", "Ada"},
                  {"text", "@Bob look"}});
  }
  size_t waiting(const std::string& token) {
    std::promise<size_t> count;
    db()->collection("messaging/" + token + "/notices")
        .getDocuments([&](const docdb::QuerySnapshot& s, const docdb::Status&) { count.set_value(s.count()); });
    return count.get_future().get();
  }
  size_t shownCount() {
    std::lock_guard lock(mutex);
    return shown.size();
  }

  // What the dependencies record. A delivery still on its way when a test ends
  // holds this, not the fixture, which is gone by then.
  struct Recorded {
    std::mutex mutex;
    std::vector<std::string> asked;
    std::vector<NotificationContent> shown;
    bool refuse = false;
  };
  std::shared_ptr<Recorded> state_ = std::make_shared<Recorded>();
  notification_testing::TokenDatabase database;
  std::mutex& mutex = state_->mutex;
  std::vector<std::string>& asked = state_->asked;
  std::vector<NotificationContent>& shown = state_->shown;
  bool& refuse = state_->refuse;
  std::shared_ptr<CloudMessaging> messaging;
};

TEST_F(CloudMessagingTest, EachNoticeOfTheInstallationIsShownOnceAndDeleted) {
  // A notice that came while the program was closed is shown at sign-in.
  leaveNotice("token-1", "n1", "k1");
  messaging->signedIn("bob", "");
  auto delegate = std::make_shared<Delegate>();
  ASSERT_TRUE(eventually([&] { return shownCount() == 1; }));
  messaging->setDelegate(delegate);
  EXPECT_EQ(delegate->seen(), (std::vector<std::optional<std::string>>{"token-1"})) << "told on becoming the delegate";
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(shown[0].categoryIdentifier, kMentionNotificationCategory);
    EXPECT_EQ(shown[0].title, "Ada mentioned you");
    EXPECT_EQ(shown[0].body, "@Bob look");
    auto payload = MentionNotificationPayload::read(shown[0].userInfo);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->keyId, "k1");
    EXPECT_EQ(payload->mentionedUsersEmail, "bob@example.com");
  }
  leaveNotice("token-1", "n2", "k2");
  leaveNotice("token-2", "n3", "k3");  // another installation's
  ASSERT_TRUE(eventually([&] { return shownCount() == 2; }));
  EXPECT_TRUE(eventually([&] { return waiting("token-1") == 0; })) << "shown notices are deleted";
  EXPECT_EQ(waiting("token-2"), 1u);
  // The same account again neither registers nor shows anything twice.
  messaging->signedIn("bob", "token-1");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(shownCount(), 2u);
  EXPECT_EQ(asked.size(), 1u);

  // Signed out: nothing is shown; the next account registers with the held token.
  messaging->signedOut();
  leaveNotice("token-1", "n4", "k4");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(shownCount(), 2u);
  messaging->signedIn("eve", "token-1");
  ASSERT_TRUE(eventually([&] { return delegate->seen().size() == 2; }));
  EXPECT_EQ(asked.back(), "token-1");
}

TEST_F(CloudMessagingTest, ARefusedRegistrationTellsTheDelegateThereIsNoToken) {
  refuse = true;
  auto delegate = std::make_shared<Delegate>();
  messaging->setDelegate(delegate);
  messaging->signedIn("bob", "");
  ASSERT_TRUE(eventually([&] { return delegate->seen().size() == 1; }));
  EXPECT_EQ(delegate->seen().front(), std::nullopt);
}

TEST_F(CloudMessagingTest, ANoticeWithoutTextKeysIsHandedOnWithoutThem) {
  auto content = CloudMessaging::notification({{"KeyId", docdb::Value(std::int64_t{7})}, {"text", "hi"}}, "t");
  EXPECT_FALSE(content.userInfo.count("KeyId"));
  EXPECT_FALSE(MentionNotificationPayload::read(content.userInfo)) << "the handler refuses it";
}

TEST(CloudMessagingRegistration, TheAnswersTokenIsTakenAndAnyOtherAnswerRefused) {
  EXPECT_EQ(CloudMessaging::registrationToken(R"({"token":"abc","extra":1})"), "abc");
  EXPECT_EQ(CloudMessaging::registrationToken(R"({"token":""})"), "");
  for (const char* answer : {"", "not json", "[\"abc\"]", "{}", R"({"token":7})", R"({"token":null})", R"({"token":"abc")"})
    EXPECT_THROW(CloudMessaging::registrationToken(answer), std::runtime_error) << answer;
}

TEST(CloudMessagingRegistration, TheRequestCarriesTheHeldTokenAsItIs) {
  for (const std::string held : {"", "token-1", "a\"b\\c"})
    EXPECT_EQ(CloudMessaging::registrationToken(CloudMessaging::registrationRequest(held)), held);
}

}  // namespace cloud_messaging_tests
}  // namespace tavrine
