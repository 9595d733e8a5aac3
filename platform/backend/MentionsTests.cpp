/*
 * Checks how installations get their messaging tokens and how a mention reaches them, through the
 * backend's endpoints and an in-memory store. Tokens come from the registration endpoint and are
 * then written into a user's token record, the order a mention needs: the record names
 * installations, and the registration says whose they are. The checks then read the notices stored
 * under each registration and those handed to the sink.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/NotificationSink.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using tavrine::access::Role;

// Keeps what it is given. The test holds on to the shared pointer it puts into the environment, so
// it can read the notices after the request.
struct RecordingSink : NotificationSink {
  void deliver(const MentionNotice& n) override { notices.push_back(n); }
  std::vector<MentionNotice> notices;
};

// The author's name and the recipient's address differ from what the user records hold, so a
// notice that copied them from the request would be caught.
json mention(const std::string& author, const std::string& mentioned) {
  return {{"mentionId", "m1"}, {"keyId", "k1"}, {"mentionedUserId", mentioned}, {"authorName", "The Director"},
          {"authorId", author}, {"chatText", "@Bob look"}, {"mentionedUsersEmail", "forged@example.com"},
          {"mentionedUsersPhone", ""}, {"orgId", "o1"}, {"projectId", "p1"}};
}

// Gives an empty string for a missing field or one of another type, so a comparison fails instead
// of the test crashing.
std::string noticeText(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::String ? it->second.stringValue() : std::string();
}

// Without a previous token each call makes a new installation; with one it asks to keep it.
std::string registered(const Backend& backend, const std::string& uid, const std::string& previous = "") {
  auto r = backend.handle(test::post("/api/messaging/v1/registration", json{{"token", previous}}.dump(), uid));
  EXPECT_EQ(r.status, 200) << r.body;
  return platform::parseJson(r.body).value("token", "");
}

// Writes the list unchecked, so a test can put another account's token or a malformed one into it.
void recordTokens(test::MemoryStore& store, const std::string& userId, const std::vector<std::string>& tokens) {
  docdb::Array list;
  for (const auto& t : tokens) list.push_back(Value(Map{{"token", Value(t)}, {"lastSyncDate", Value(docdb::Timestamp::now())}}));
  store.put("notificationTokens/" + userId, {{"tokens", Value(list)}});
}

// The notices waiting under an installation's registration.
std::vector<Map> noticesOf(test::MemoryStore& store, const std::string& token) {
  std::lock_guard lock(store.mutex);
  std::vector<Map> out;
  // The closing slash leaves out the registration document itself, which lies at "messaging/" plus
  // the token.
  const std::string prefix = "messaging/" + token + "/notices/";
  for (const auto& [path, data] : store.docs)
    if (path.rfind(prefix, 0) == 0) out.push_back(data);
  return out;
}

TEST(Messaging, AnInstallationKeepsItsTokenWhileItIsItsAccounts) {
  test::TestBackend env;
  auto backend = env.make();
  const std::string first = registered(backend, "bob");
  ASSERT_EQ(first.size(), 40u);
  EXPECT_EQ(noticeText(*env.store->get("messaging/" + first), "uid"), "bob");
  EXPECT_EQ(registered(backend, "bob", first), first) << "renewed, not replaced";
  // Another account on that installation, or a made-up token, gets a new one.
  const std::string other = registered(backend, "eve", first);
  EXPECT_NE(other, first);
  EXPECT_EQ(noticeText(*env.store->get("messaging/" + first), "uid"), "bob");
  // Not 40 letters and digits, so it is dropped before it could become part of a store path.
  EXPECT_NE(registered(backend, "eve", "../users/u-bob"), "../users/u-bob");
  EXPECT_EQ(backend.handle(test::post("/api/messaging/v1/registration", "{}", "")).status, 401);
}

TEST(Mentions, TheAuthorTellsAMemberOfTheProjectsInstallations) {
  test::TestBackend env;
  env.store->put("projects/p1", {{"organizationId", "o1"}});
  test::addMember(*env.store, "ada", "o1", "p1", Role::translator);
  test::addMember(*env.store, "bob", "o1", "", Role::developer);
  test::addMember(*env.store, "eve", "o2", "", Role::owner);
  // These two fields are what the notice's "Ada Lovelace" is joined from.
  env.store->commit({{"users/u-ada", Map{{"firstName", Value("Ada")}, {"lastName", Value("Lovelace")}}, true}});
  auto sink = std::make_shared<RecordingSink>();
  env.notifications = sink;
  auto backend = env.make();
  const std::string bobsDesk = registered(backend, "bob"), bobsLaptop = registered(backend, "bob");
  const std::string evesDesk = registered(backend, "eve");
  // Bob's record names an installation of Eve's too: it is not told Bob's mentions.
  recordTokens(*env.store, "u-bob", {bobsDesk, bobsLaptop, evesDesk, "stale"});

  EXPECT_EQ(backend.handle(test::post("/api/notify_user/v1", mention("u-bob", "u-ada").dump(), "ada")).status, 403)
      << "not the author";
  EXPECT_EQ(backend.handle(test::post("/api/notify_user/v1", mention("u-ada", "u-eve").dump(), "ada")).status, 403)
      << "not a member";
  // Eve writes as herself and Bob is a member, but she does not belong to p1.
  EXPECT_EQ(backend.handle(test::post("/api/notify_user/v1", mention("u-eve", "u-bob").dump(), "eve")).status, 403);
  EXPECT_TRUE(noticesOf(*env.store, bobsDesk).empty());

  auto r = backend.handle(test::post("/api/notify_user/v1", mention("u-ada", "u-bob").dump(), "ada"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto answer = platform::parseJson(r.body);
  EXPECT_EQ(answer["notifiedUserId"], "u-bob");
  EXPECT_EQ(answer["eligibleFcmTokens"].size(), 2u);
  EXPECT_EQ(answer["acceptedFcmMessageIds"].size(), 2u);
  EXPECT_EQ(r.body.find(bobsDesk), std::string::npos) << "the tokens stay the installations'";
  EXPECT_TRUE(noticesOf(*env.store, evesDesk).empty());
  for (const auto& token : {bobsDesk, bobsLaptop}) {
    auto notices = noticesOf(*env.store, token);
    ASSERT_EQ(notices.size(), 1u);
    const Map& n = notices.front();
    EXPECT_EQ(noticeText(n, "MentionId") + "/" + noticeText(n, "OrgId") + "/" + noticeText(n, "ProjectId") + "/" + noticeText(n, "KeyId"),
              "m1/o1/p1/k1");
    EXPECT_EQ(noticeText(n, "MentionedUsersEmail"), "bob@example.com") << "the record's address, not the author's";
    EXPECT_EQ(noticeText(n, "authorName") + ": " + noticeText(n, "text"), "Ada Lovelace: @Bob look")
        << "the author's record names the author, not the request";
  }
  // One delivery for the person, however many installations were told, and none from the refused
  // requests above.
  ASSERT_EQ(sink->notices.size(), 1u);
  EXPECT_EQ(sink->notices[0].recipientUserId, "u-bob");
}

}  // namespace
}  // namespace platform::backend
