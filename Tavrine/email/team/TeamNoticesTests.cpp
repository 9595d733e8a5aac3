/*
 * Checks, against a fake backend, what a team's task notices and invitations ask of the server and
 * how its answers come back to the caller. The fixture builds a mail service whose local sender
 * fails the test when a notice reaches it, so a fallback to local mail shows at once. Each test
 * scripts the server's side first, sends a notice, awaits it and then looks at the recorded
 * requests.
 */
#include "Tavrine/email/team/TeamNotices.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/backend/BackendCallTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/json/ParseJson.h"
#include "platform/rx/ops/Transform.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace {

using platform::http::test::CannedResponse;

// The email service of this machine: never reached by a team's notices.
struct NoLocalMail final : EmailService {
  platform::rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string, std::string, std::string, std::string,
                                                          std::string, std::string, std::string, std::string,
                                                          std::string, CommunicationLanguage) const override {
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value still has
    // to be returned.
    ADD_FAILURE() << "a team's task notice went to this machine's mail";
    return platform::rx::Single<bool>::just(false);
  }
  platform::rx::Single<Result<bool>> sendInviteEmail(std::string, std::string, std::string, std::string, bool,
                                                     CommunicationLanguage) const override {
    ADD_FAILURE() << "a team's invitation went to this machine's mail";
    return platform::rx::Single<Result<bool>>::just(Result<bool>::success(true));
  }
  platform::rx::Single<bool> sendOrderConfirmation(std::string, std::string, std::string, std::string, std::string,
                                                   std::string, std::string, std::string,
                                                   CommunicationLanguage) const override {
    return platform::rx::Single<bool>::just(true);
  }
};

struct TeamNoticesTest : ::testing::Test {
  backend_testing::FakeBackend backend;
  // Two waits allow three requests in all: the first one and one more after each wait. At 10 ms
  // each, the retry cases stay quick.
  TeamNoticeRoute route() {
    TeamNoticeRoute r;
    r.call = backend.call();
    r.retryWaits = {std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
    return r;
  }
  TeamEmailService mail() { return TeamEmailService(std::make_shared<NoLocalMail>(), route()); }
  TaskNotice notice() {
    TaskNotice n;
    n.taskId = "t1";
    n.assigneeUserId = "u-jean";
    // The address and the task's name must not show up in the request; the body is compared whole,
    // so either of them in it fails the test.
    n.to = "typed@example.net";
    n.taskName = "Words of the program's own";
    return n;
  }
};

// The backend hears the records' ids and nothing else: the address and the
// words the program holds stay here.
TEST_F(TeamNoticesTest, NamesTheRecordsOnlyAndTellsWhetherTheServerHoldsTheNotice) {
  backend.server.on("POST", "/api/messaging/v1/task_notice", {200, R"({"channel": "email", "held": true})"});
  // One service is kept for the send and the question after it, since a second mail() would be a
  // new object that has sent nothing.
  auto service = mail();
  EXPECT_TRUE(test::await(service.sendTaskNotice(notice())));
  EXPECT_TRUE(service.keepsTaskNoticesInOutbox()) << "the server has no way out for it yet";
  const auto sent = backend.server.lastRequest();
  // Parsed objects are compared, so the order of the keys does not matter but an additional field
  // does.
  EXPECT_EQ(platform::parseJson(sent.body), (nlohmann::json{{"taskId", "t1"}, {"assigneeId", "u-jean"}}));
  EXPECT_EQ(sent.header("Authorization"), "Bearer id-token-1");

  backend.server.on("POST", "/api/messaging/v1/invitation", {200, R"({"channel": "email", "held": false})"});
  InvitationNotice invitation;
  invitation.membershipId = "m-7";
  invitation.to = "typed@example.net";
  EXPECT_TRUE(test::await(service.sendInvitation(invitation)).isSuccess());
  EXPECT_EQ(platform::parseJson(backend.server.lastRequest().body), (nlohmann::json{{"membershipId", "m-7"}}));
}

// A moment's failure is asked again; a refusal is not, and ends as a failure
// in the backend's words; so does a backend that stays away.
TEST_F(TeamNoticesTest, AsksAgainAfterAMomentsFailureAndNeverReportsARefusalAsSent) {
  struct Case {
    const char* what;
    std::vector<CannedResponse> answers;
    bool sent;
    size_t requests;
    const char* said;
  };
  // With two waits, an unbroken row of 503 ends after 1 + 2 = 3 requests, whereas the 403 ends
  // after one.
  const std::vector<Case> cases = {
      {"busy, then kept", {{503, "{}"}, {200, R"({"held": false})"}}, true, 2, ""},
      {"the task not there yet, then kept", {{404, "{}"}, {200, R"({"held": false})"}}, true, 2, ""},
      {"refused", {{403, R"({"errorNumber": 403, "errorCode": "permissionDenied", "errorMessage": "only the owners and admins of the organisation invite its members"})"}},
       false, 1, "only the owners and admins of the organisation invite its members"},
      {"away throughout", {{503, "{}"}, {503, "{}"}, {503, "{}"}}, false, 3, "The team server did not send it"},
  };
  for (const auto& k : cases) {
    // The backend is shared by the cases, so without this the count of one would include those
    // before it: the second case would see 4 instead of 2.
    backend.server.clearRequests();
    backend.server.onSequence("POST", "/api/messaging/v1/invitation", k.answers);
    InvitationNotice invitation;
    invitation.membershipId = "m-7";
    const auto result = test::await(mail().sendInvitation(invitation));
    EXPECT_EQ(result.isSuccess(), k.sent) << k.what;
    EXPECT_EQ(backend.server.requestCount(), k.requests) << k.what;
    if (!k.sent) {
      EXPECT_NE(result.error().errorDescription().find(k.said), std::string::npos)
          << k.what << ": " << result.error().errorDescription();
    }
  }
  backend.server.on("POST", "/api/messaging/v1/task_notice", {429, R"({"errorMessage": "wait"})"});
  EXPECT_FALSE(test::await(mail().sendTaskNotice(notice())));
}

TEST_F(TeamNoticesTest, SignedOutSendsNothingAndFails) {
  TeamNoticeRoute r = route();
  r.call = backend.call(BuildConfig::devDebug, std::nullopt);
  // There is no local sender behind this service, and the count below shows that the failure comes
  // before a request is made.
  TeamSmsService sms(nullptr, r);
  InvitationNotice invitation;
  invitation.membershipId = "m-7";
  EXPECT_FALSE(test::await(sms.sendInvitation(invitation)).isSuccess());
  EXPECT_EQ(backend.server.requestCount(), 0u);
}

}  // namespace
}  // namespace tavrine
