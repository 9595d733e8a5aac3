#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/NotificationSink.h"
#include "platform/backend/tests/BackendTestSupport.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;

struct RecordingSink : NotificationSink {
  void deliver(const MentionNotice& n) override { notices.push_back(n); }
  std::vector<MentionNotice> notices;
};

json mention(const std::string& author, const std::string& mentioned) {
  return {{"mentionId", "m1"}, {"keyId", "k1"}, {"mentionedUserId", mentioned}, {"authorName", "Ada"},
          {"authorId", author}, {"chatText", "@Bob look"}, {"mentionedUsersEmail", "bob@example.com"},
          {"mentionedUsersPhone", ""}, {"orgId", "o1"}, {"projectId", "p1"}};
}

TEST(Mentions, TheAuthorTellsAMemberOfTheProjectAndTheSinkGetsTheNotice) {
  test::TestBackend env;
  env.store->put("projects/p1", {{"organizationId", "o1"}});
  test::addMember(*env.store, "ada", "o1", "p1", Role::translator);
  test::addMember(*env.store, "bob", "o1", "", Role::developer);
  test::addMember(*env.store, "eve", "o2", "", Role::owner);
  env.store->put("notificationTokens/t1", {{"userId", "u-bob"}, {"token", "secret-push-token"}});
  auto sink = std::make_shared<RecordingSink>();
  env.notifications = sink;
  auto backend = env.make();

  EXPECT_EQ(backend.handle(test::post("/api/notify_user/v1", mention("u-bob", "u-ada").dump(), "ada")).status, 403)
      << "not the author";
  EXPECT_EQ(backend.handle(test::post("/api/notify_user/v1", mention("u-ada", "u-eve").dump(), "ada")).status, 403)
      << "not a member";
  EXPECT_EQ(backend.handle(test::post("/api/notify_user/v1", mention("u-eve", "u-bob").dump(), "eve")).status, 403);
  auto r = backend.handle(test::post("/api/notify_user/v1", mention("u-ada", "u-bob").dump(), "ada"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto answer = json::parse(r.body);
  EXPECT_EQ(answer["notifiedUserId"], "u-bob");
  EXPECT_EQ(answer["eligibleFcmTokens"], json::array({"t1"}));
  EXPECT_EQ(r.body.find("secret-push-token"), std::string::npos);
  ASSERT_EQ(sink->notices.size(), 1u);
  const auto& n = sink->notices[0];
  EXPECT_EQ(n.recipientUserId, "u-bob");
  EXPECT_EQ(n.authorName, "Ada");
  EXPECT_EQ(n.text, "@Bob look");
  EXPECT_EQ(n.projectId + "/" + n.keyId + "/" + n.mentionId, "p1/k1/m1");
  EXPECT_EQ(answer["acceptedFcmMessageIds"].size(), 1u);
}

}  // namespace
}  // namespace platform::backend
