/*
 * Runs MentionServiceImpl and relayMentionRequests over real HTTP calls to a local fake server,
 * checking what is sent, how often, and which result or error comes back. The fixture points the
 * development host at that server and builds a service with a 20 ms retry delay, so the retried
 * cases finish quickly. Each test first registers its canned replies, then awaits the call and
 * reads the recorded requests. The token and the crash recorder are fixture state, so a test can
 * change the one and inspect the other.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/discussions/MentionService.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace mention_service_tests {

// The service is declared last and so destroyed first, before the token that its token source
// reads through the fixture pointer.
class MentionServiceTest : public ::testing::Test {
 protected:
  platform::http::test::FakeServer server;
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::shared_ptr<platform::cloud::CrashReporterRecorder> recorder =
      std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::optional<std::string> token = "id-token";
  std::shared_ptr<MentionServiceImpl> service;

  // The host variable has to be set before the service is used, as the server's address is known
  // only at run time. The token lambda reads the member at each call, so a test that resets the
  // token after SetUp still affects the service.
  void SetUp() override {
    ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", server.url("/").c_str(), 1);
    service = std::make_shared<MentionServiceImpl>(
        queue, platform::rx::SerialDispatchQueueScheduler::make(queue), std::make_shared<platform::http::HttpClientImpl>(),
        [this] { return platform::rx::Single<std::optional<std::string>>::just(token); },
        std::make_shared<TavrineLogger>(recorder), BuildConfig::devDebug, std::chrono::milliseconds(20));
  }
  // The environment belongs to the whole process, so the variable is removed to keep this server's
  // address from reaching later tests.
  void TearDown() override { ::unsetenv("TAVRINE_DEVELOPMENT_BACKEND_HOST"); }

  // All fields that vary derive from the user ID: "u1" gives the chat text "look @u1". A test can
  // therefore rebuild the complete expected request from the ID alone.
  static MentionRequest request(const std::string& user) {
    return {"mention1", "key1", user, "Ada Lovelace", "author1", "look @" + user,
            user + "@example.org", "+41|~|79", "org1", "project1"};
  }
  // Turns the expected error into a value that can be compared. If the call succeeds, the test is
  // marked as failed and a placeholder error is returned so the caller can run on; an exception of
  // another type passes through.
  TavrineError failure(const MentionRequest& r) {
    try {
      test::await(service->notifyMentionedUser(r));
    } catch (const TavrineError& e) {
      return e;
    }
    ADD_FAILURE() << "the notification succeeded";
    return TavrineError::unexpectedError("");
  }
};

const std::string kPath = "/api/notify_user/v1";
const std::string kReply = R"({"eligibleFcmTokens":[],"acceptedFcmMessageIds":[],"notifiedUserId":"u1"})";

TEST_F(MentionServiceTest, PostsOneRequestPerMentionedUserWithTheBearerToken) {
  server.on("POST", kPath, {200, kReply});
  EXPECT_TRUE(test::await(relayMentionRequests(service, {request("u1"), request("u2"), request("u3")})));
  const auto calls = server.requests();
  ASSERT_EQ(calls.size(), 3u);
  // The calls run at once, so their arrival order is not fixed. Collecting the IDs in a set
  // ignores the order, and together with the count of three it shows that no user was notified
  // twice.
  std::set<std::string> users;
  for (const auto& call : calls) {
    EXPECT_EQ(call.header("Authorization"), "Bearer id-token");
    EXPECT_EQ(call.header("Content-Type"), "application/json");
    const auto sent = MentionRequest::fromJson(call.body);
    users.insert(sent.mentionedUserId);
    EXPECT_EQ(sent.mentionId, "mention1");
    EXPECT_EQ(sent, request(sent.mentionedUserId));
  }
  EXPECT_EQ(users, (std::set<std::string>{"u1", "u2", "u3"}));
  // The members in the order they are declared.
  const auto body = calls[0].body;
  // A missing key gives npos, the largest size value, which would let the order checks below pass.
  // Both right-hand keys are therefore asserted to be present first.
  ASSERT_NE(body.find("keyId"), std::string::npos) << body;
  ASSERT_NE(body.find("projectId"), std::string::npos) << body;
  EXPECT_LT(body.find("mentionId"), body.find("keyId"));
  EXPECT_LT(body.find("orgId"), body.find("projectId"));
  // No request: done at once, nothing sent.
  server.clearRequests();
  EXPECT_TRUE(test::await(relayMentionRequests(service, {})));
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(MentionServiceTest, RepliesAndFailuresMapToTheirErrors) {
  struct Case {
    std::string name;
    std::vector<platform::http::test::CannedResponse> replies;
    // In this table unexpectedError stands for success: such a row expects the reply to be
    // decoded, not an error.
    TavrineError::Case expected;
    // Left empty when the error text is not checked.
    std::string text;
    size_t calls;
  };
  // The first row lists one reply but expects two calls, so it relies on that reply being served
  // again for the retry. The expected text ends with a full stop that the body's message lacks.
  // Replies with status 200 that cannot be used count one call, as they are not retried.
  const std::vector<Case> cases = {
      {"error body, tried twice", {{400, R"({"errorNumber":7,"errorCode":"E7","errorMessage":"Bad request"})"}},
       TavrineError::Case::failedToNotifyMentionedUser, "Bad request.", 2},
      {"the second try answers", {{503, "busy"}, {200, kReply}}, TavrineError::Case::unexpectedError, "", 2},
      {"reply without notifiedUserId", {{200, R"({"eligibleFcmTokens":[],"acceptedFcmMessageIds":[]})"}},
       TavrineError::Case::notifyMentionedUserCannotBeDecoded, "", 1},
      {"empty reply", {{200, ""}}, TavrineError::Case::downloadedNotifyMentionedUserResponseWasEmpty, "", 1},
  };
  for (const auto& c : cases) {
    // Clears the calls of the previous row, so that the count at the end of the loop belongs to
    // this one.
    server.clearRequests();
    server.onSequence("POST", kPath, c.replies);
    if (c.expected == TavrineError::Case::unexpectedError) {
      EXPECT_EQ(test::await(service->notifyMentionedUser(request("u1"))).notifiedUserId, "u1") << c.name;
    } else {
      const auto e = failure(request("u1"));
      EXPECT_EQ(e.errorCase(), c.expected) << c.name;
      if (!c.text.empty()) {
        EXPECT_EQ(e.first(), c.text) << c.name;
      }
    }
    EXPECT_EQ(server.requestCount(), c.calls) << c.name;
  }
  // A body that is not an error body leaves the HTTP description.
  server.on("POST", kPath, {404, "<html>nope</html>"});
  EXPECT_NE(failure(request("u1")).first().value_or("").find("404"), std::string::npos);
  EXPECT_FALSE(recorder->errors().empty());  // the final failures are logged
}

TEST_F(MentionServiceTest, NothingIsSentWithoutASignedInUser) {
  // A good reply is ready, so the error can come only from the missing token, and the count of
  // zero shows that the service stopped before sending.
  server.on("POST", kPath, {200, kReply});
  token.reset();
  EXPECT_EQ(failure(request("u1")).errorCase(), TavrineError::Case::missingIdToken);
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace mention_service_tests
}  // namespace tavrine
