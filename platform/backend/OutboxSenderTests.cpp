/*
 * Runs real senders with a real HTTP client against a local fake server that plays both the mail
 * and the SMS service. Each test leaves message files in a temporary folder, calls sendDue
 * directly and checks the requests received and the files left behind. Time comes from the
 * fixture's `now`, so retry waits are stepped through without sleeping. The background thread and
 * the SMTP route aren't exercised here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "platform/backend/OutboxSender.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "testsupport/TestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using http::test::CannedResponse;

// Writes a message file with a fixed code. The name matters, since passes go in name order; a
// phoneCode gets an empty link.
void leave(const fs::path& folder, const std::string& name, const std::string& kind, const std::string& to) {
  fs::create_directories(folder);
  std::ofstream(folder / name) << json{{"kind", kind}, {"recipient", to}, {"code", "123456"},
                                       {"link", kind == "phoneCode" ? "" : "https://example.com/verify?code=123456"},
                                       {"createdAtMs", 1}}
                                      .dump();
}

struct OutboxFixture : ::testing::Test {
  OutboxFixture() {
    settings.email.from = "noreply@example.com";
    settings.email.serviceKey = "mail-key";
    settings.email.serviceUrl = service.url();
    settings.sms = {"AC1", "sms-token", "+15550001", service.url()};
    // The lambda reads the fixture's `now` at each call, so moving `now` also moves the time of
    // senders already made.
    options.clock = [this] { return now; };
    options.firstRetry = std::chrono::seconds(30);
  }
  // The sender takes copies of settings and options, so a test has to change them before calling
  // make().
  OutboxSender make() { return OutboxSender(settings, std::make_shared<http::HttpClientImpl>(), folder, options); }

  http::test::FakeServer service;
  BackendSettings settings;
  OutboxSender::Options options;
  // An arbitrary fixed start; the tests only depend on how far it is moved.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(500000));
  fs::path folder = tavrine::test::makeTempDir("outbox");
};

// One message by each route in a single pass, then proof that neither goes out again.
TEST_F(OutboxFixture, SendsEachMessageOnceByItsKindAndKeepsTheFile) {
  service.on("POST", "/v3/mail/send", {202, ""});
  service.on("POST", "/2010-04-01/Accounts/AC1/Messages.json", {201, R"({"sid": "SM1", "status": "queued"})"});
  leave(folder, "001-a.json", "verifyEmail", "ada@example.com");
  leave(folder, "002-b.json", "phoneCode", "+15550002");
  auto sender = make();
  EXPECT_EQ(sender.sendDue(), 2u);
  auto sent = service.requests();
  // Requests arrive in file name order, so sent[0] is the mail from 001 and sent[1] the text
  // message from 002.
  ASSERT_EQ(sent.size(), 2u);
  auto mail = platform::parseJson(sent[0].body);
  EXPECT_EQ(sent[0].header("Authorization").value_or(""), "Bearer mail-key");
  EXPECT_EQ(mail["personalizations"][0]["to"][0]["email"], "ada@example.com");
  EXPECT_EQ(mail["from"]["email"], "noreply@example.com");
  EXPECT_NE(mail["content"][0]["value"].get<std::string>().find("https://example.com/verify?code=123456"), std::string::npos);
  EXPECT_EQ(sent[1].path, "/2010-04-01/Accounts/AC1/Messages.json");
  // The plus must be escaped as %2B, because a bare + in a form body stands for a space.
  EXPECT_NE(sent[1].body.find("To=%2B15550002"), std::string::npos);
  EXPECT_NE(sent[1].body.find("Body=Your%20Tavrine%20code%20is%20123456"), std::string::npos);
  // The base64 of "AC1:sms-token", the account and token set in the fixture.
  EXPECT_EQ(sent[1].header("Authorization").value_or(""), "Basic QUMxOnNtcy10b2tlbg==");
  EXPECT_TRUE(fs::exists(folder / "001-a.json")) << "the program still lists it";

  // Again, and from a second sender after a restart: nothing twice.
  EXPECT_EQ(sender.sendDue(), 0u);
  // A new sender remembers nothing, so only the .sent files can hold it back.
  EXPECT_EQ(make().sendDue(), 0u);
  EXPECT_EQ(service.requestCount(), 2u);
}

// Invitations and task notices are sent with their own words, an invitation
// to a number as a text message.
TEST_F(OutboxFixture, InvitationsAndTaskNoticesGoWithTheirOwnTextTheWayTheyWereAddressed) {
  service.on("POST", "/v3/mail/send", {202, ""});
  service.on("POST", "/2010-04-01/Accounts/AC1/Messages.json", {201, R"({"sid": "SM1", "status": "queued"})"});
  fs::create_directories(folder);
  // Like leave, but with a text of its own and with code and link empty, so the words checked
  // below can only come from "text".
  auto write = [&](const std::string& name, const std::string& kind, const std::string& to, const std::string& text) {
    std::ofstream(folder / name) << json{{"kind", kind}, {"recipient", to}, {"code", ""}, {"link", ""},
                                         {"text", text}, {"createdAtMs", 1}}.dump();
  };
  write("001-a.json", "invitation", "jean@example.com", "Hi Jean!\nGrace from Lab has invited you to Tavrine.");
  // The same kind as the message before; only the missing @ in the recipient turns it into a text
  // message.
  write("002-b.json", "invitation", "+15550002", "Hi Ann!\nGrace from Lab has invited you to Tavrine.");
  write("003-c.json", "taskNotice", "jean@example.com", "Hi Jean!\nGrace has given you the task \"German\".");
  EXPECT_EQ(make().sendDue(), 3u);
  const auto sent = service.requests();
  ASSERT_EQ(sent.size(), 3u);
  auto invitation = platform::parseJson(sent[0].body);
  EXPECT_EQ(invitation["subject"], "You are invited to Tavrine");
  EXPECT_EQ(invitation["content"][0]["value"], "Hi Jean!\nGrace from Lab has invited you to Tavrine.");
  EXPECT_EQ(sent[1].path, "/2010-04-01/Accounts/AC1/Messages.json");
  EXPECT_NE(sent[1].body.find("Body=Hi%20Ann%21"), std::string::npos) << sent[1].body;
  auto notice = platform::parseJson(sent[2].body);
  EXPECT_EQ(notice["subject"], "A task for you in Tavrine");
  EXPECT_EQ(notice["content"][0]["value"], "Hi Jean!\nGrace has given you the task \"German\".");
}

// Follows one message through two failures to success, then another until it is given up.
TEST_F(OutboxFixture, AFailedMessageWaitsLongerEachTimeAndIsNeverDropped) {
  // The first failure would wait 30 s by itself, and Retry-After raises that to 120 s. The second
  // gives no hint and waits 30 s doubled, 60 s.
  service.onSequence("POST", "/v3/mail/send",
                     {{429, "", "application/json", {{"Retry-After", "120"}}}, {500, ""}, {202, ""}});
  leave(folder, "001-a.json", "passwordReset", "ada@example.com");
  options.maxAttempts = 3;
  auto sender = make();
  EXPECT_EQ(sender.sendDue(), 0u);
  EXPECT_EQ(sender.sendDue(), 0u) << "not due before the service's Retry-After";
  EXPECT_EQ(service.requestCount(), 1u);
  // One second past the 120 s wait. After the next failure the steps of 59 s and 2 s fall on
  // either side of the 60 s wait.
  now += std::chrono::seconds(121);
  EXPECT_EQ(sender.sendDue(), 0u);  // the 500
  now += std::chrono::seconds(59);
  EXPECT_EQ(sender.sendDue(), 0u) << "the second wait is a minute";
  now += std::chrono::seconds(2);
  EXPECT_EQ(sender.sendDue(), 1u);
  EXPECT_EQ(service.requestCount(), 3u);

  // One that fails every time is kept, marked failed, and not tried again.
  service.on("POST", "/v3/mail/send", {400, R"({"errors": [{"message": "bad address"}]})"});
  leave(folder, "002-b.json", "verifyEmail", "nobody@invalid");
  // Two hours is more than longestRetry, so the message is due at each pass until it is marked
  // failed. With maxAttempts at 3, the last two passes send nothing.
  for (int i = 0; i < 5; ++i) {
    sender.sendDue();
    now += std::chrono::hours(2);
  }
  // Three requests for the first message and three for the second.
  EXPECT_EQ(service.requestCount(), 6u);
  EXPECT_TRUE(fs::exists(folder / "002-b.json"));
  std::ifstream state(folder / "002-b.json.state");
  EXPECT_TRUE(platform::parseJson(state)["failed"].get<bool>());
}

// Two senders share nothing but the folder, so the claim and .sent files alone must keep them
// apart.
TEST_F(OutboxFixture, TwoSendersAtOnceSendEachMessageOnce) {
  // The delayed reply keeps each claim held for a while, so the two passes really overlap.
  service.on("POST", "/v3/mail/send", {202, "", "application/json", {}, std::chrono::milliseconds(20)});
  // Gives the names 010 to 029. All 20 fit in one pass under the default maxPerPass of 50.
  for (int i = 0; i < 20; ++i) leave(folder, "0" + std::to_string(10 + i) + ".json", "verifyEmail", "u" + std::to_string(i) + "@example.com");
  auto one = make(), two = make();
  auto a = std::async(std::launch::async, [&] { return one.sendDue(); });
  auto b = std::async(std::launch::async, [&] { return two.sendDue(); });
  std::size_t total = a.get() + b.get();
  total += one.sendDue();  // what both skipped while the other held it
  // Checks the count of successes as well as the requests: a message must not be claimed as sent
  // by both senders.
  EXPECT_EQ(total, 20u);
  EXPECT_EQ(service.requestCount(), 20u);
}

// The idle sender must leave the message untouched, so that the configured one can still send it.
TEST_F(OutboxFixture, WithoutSettingsNothingIsSentAndAPassIsBounded) {
  leave(folder, "001-a.json", "verifyEmail", "ada@example.com");
  BackendSettings none;
  OutboxSender idle(none, std::make_shared<http::HttpClientImpl>(), folder, options);
  EXPECT_FALSE(idle.canSendEmail());
  EXPECT_EQ(idle.sendDue(), 0u);

  service.on("POST", "/v3/mail/send", {202, ""});
  for (int i = 0; i < 7; ++i) leave(folder, "1" + std::to_string(i) + ".json", "verifyEmail", "x@example.com");
  options.maxPerPass = 5;
  auto sender = make();
  EXPECT_EQ(sender.sendDue(), 5u);
  // Eight messages in all, 001-a and seven more. The five already sent aren't listed again, so the
  // second pass reaches the other three.
  EXPECT_EQ(sender.sendDue(), 3u);
}

// A link planted where the sender writes a message's state is refused: the
// file it points at is left as it was, and the message is tried again later.
TEST_F(OutboxFixture, ALinkInPlaceOfAStateFileIsNotWrittenThrough) {
  service.on("POST", "/v3/mail/send", {500, ""});
  leave(folder, "001-a.json", "verifyEmail", "ada@example.com");
  const fs::path victim = tavrine::test::makeTempDir("outbox-victim") / "other";
  std::ofstream(victim) << "theirs";
  // This is the temporary name writeJson opens for the state file, so the failed send runs
  // straight into the link.
  fs::create_symlink(victim, folder / "001-a.json.state.tmp");
  // The 500 makes sendOne record a retry, the write is refused and throws, and sendDue swallows
  // that and counts nothing as sent.
  EXPECT_EQ(make().sendDue(), 0u);
  EXPECT_EQ(tavrine::test::readFile(victim), "theirs");
  // Without a state file no attempt is recorded, so the message is due again on the next pass.
  EXPECT_FALSE(fs::exists(folder / "001-a.json.state"));
}

}  // namespace
}  // namespace platform::backend
