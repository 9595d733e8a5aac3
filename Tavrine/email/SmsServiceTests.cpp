/*
 * Runs the text-message service against a fake server and checks the invitation texts it writes.
 * The fixture builds a new service for each send and blocks until its Single answers, so a test
 * can read the server's recorded request right after send returns. The fake answer for the path
 * has to be set before the send it is meant for. The text test needs neither server nor fixture,
 * because messageText is static.
 */
#include "Tavrine/email/SmsServiceImpl.h"

#include <gtest/gtest.h>

#include "Tavrine/email/EmailTestSupport.h"
#include "platform/crypto/Crypto.h"
#include "platform/strings/Strings.h"
#include "testsupport/AwaitSingle.h"

using namespace tavrine;
using platform::http::test::CannedResponse;
using platform::http::test::FakeServer;
using tavrine::test::await;

namespace sms_service_tests {

constexpr const char* kAccount = "AC0123456789abcdef0123456789abcdef";
constexpr const char* kToken = "fedcba9876543210fedcba9876543210";
constexpr const char* kMessagingService = "MG0123456789abcdef0123456789abcdef";
// Spelled out here rather than taken from TwilioApi::messagesPath, so the expected path does not
// follow a change made there.
const std::string kPath = std::string("/2010-04-01/Accounts/") + kAccount + "/Messages.json";

SmsSettings smsSettingsFor(const std::string& host) {
  return SmsSettings{.baseAddress = host,
                     .accountId = kAccount,
                     .authToken = kToken,
                     .messagingServiceId = kMessagingService,
                     .websiteAddress = "https://example.test/get"};
}

class SmsServiceTest : public testing::Test {
 protected:
  Result<bool> send(const SmsSettings& settings, bool registered = false) const {
    // The temporary service lives until the end of the full expression, so it still exists while
    // await blocks. Storing the Single first and awaiting it on a later line would destroy the
    // service before its answer is in.
    return await(SmsServiceImpl(env.queue, env.scheduler, env.client, settings)
                     .sendInviteSms("+15550100", "Bo", "Acme", "Ann", registered));
  }
  Result<bool> send() const { return send(smsSettingsFor(server.url())); }

  // Members are destroyed in reverse order: the server goes first, the environment with the queue,
  // scheduler and client after it.
  email_testing::Environment env;
  FakeServer server;
};


TEST_F(SmsServiceTest, Request) {
  server.on("POST", kPath, {201, R"({"sid":"SM1"})"});
  ASSERT_TRUE(send().isSuccess());
  const auto request = server.lastRequest();
  EXPECT_EQ(request.header("Authorization"),
            "Basic " + platform::crypto::base64Encode(std::string(kAccount) + ":" + kToken));
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  const auto fields = email_testing::formFields(request.body);
  // The count pins the form to the three fields checked below; an added field fails here even when
  // those are right.
  EXPECT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields.at("To"), "+15550100");
  EXPECT_EQ(fields.at("MessagingServiceSid"), kMessagingService);
  EXPECT_EQ(fields.at("Body"), SmsServiceImpl::messageText("https://example.test/get", "Bo", "Acme", "Ann", false));
  EXPECT_EQ(request.body.find(' '), std::string::npos);  // encoded, "+" included
  // In a form body a bare "+" decodes to a space, so the number's "+" has to travel as %2B.
  EXPECT_NE(request.body.find("%2B15550100"), std::string::npos);
}

TEST(SmsMessageTextTest, TextsAndPlaceholders) {
  using By = SmsServiceImpl::InvitedBy;
  // The names stay Bo, Acme and Ann; the rows vary the rest. For somebody without an account `by`
  // decides between "this phone number" and "this e-mail address"; with an account the text
  // mentions neither.
  struct Case {
    std::string website;
    bool hasAccount;
    By by;
    std::string text;
  } cases[] = {
      {"https://w.test", false, By::phone,
       "Hi Ann!\nBo from Acme has invited you to Tavrine. To get started, sign up in Tavrine with this phone number. "
       "You can download Tavrine from our website: https://w.test"},
      {"https://w.test", false, By::email,
       "Hi Ann!\nBo from Acme has invited you to Tavrine. To get started, sign up in Tavrine with this e-mail address. "
       "You can download Tavrine from our website: https://w.test"},
      // No download address set up: no sentence about it.
      {"", false, By::email,
       "Hi Ann!\nBo from Acme has invited you to Tavrine. To get started, sign up in Tavrine with this e-mail address."},
      {"https://w.test", true, By::phone,
       "Hi Ann!\nBo from Acme has invited you to join their organization in Tavrine. Next time you start Tavrine, "
       "follow the prompts on the screen to accept or decline this invitation. You can download Tavrine from our "
       "website: https://w.test"},
      {"", true, By::email,
       "Hi Ann!\nBo from Acme has invited you to join their organization in Tavrine. Next time you start Tavrine, "
       "follow the prompts on the screen to accept or decline this invitation."},
  };
  for (const auto& c : cases) {
    const auto text = SmsServiceImpl::messageText(c.website, "Bo", "Acme", "Ann", c.hasAccount, c.by);
    EXPECT_EQ(text, c.text);
    // A double space would mean that a part left out has kept its separator.
    EXPECT_EQ(text.find("  "), std::string::npos) << text;
  }
  // Empty names leave out their words, not a gap.
  EXPECT_EQ(SmsServiceImpl::messageText("", "", "", "", false).substr(0, 38), "Hi!\nA colleague has invited you to Tav");
  // Without a sender the organization becomes the subject and "from" goes too: "Hi Ann!" with its
  // line break is 8 characters, "Acme has invited y" is 18, together the 26 compared.
  EXPECT_EQ(SmsServiceImpl::messageText("", "", "Acme", "Ann", false).substr(0, 26), "Hi Ann!\nAcme has invited y");
  // A name is put in as typed, never searched for placeholders again.
  EXPECT_EQ(SmsServiceImpl::messageText("w", "{{organization_name}}", "Acme", "{{sender_name}}", true).substr(0, 53),
            "Hi {{sender_name}}!\n{{organization_name}} from Acme h");
}

TEST_F(SmsServiceTest, Failures) {
  const std::string invalidNumber = platform::strings::localizedFormat("invalid_phone_number", {"+15550100"});
  // The description depends on how far the answer can be read: code 21211 gives the localized text
  // about the number, another code an empty description, and a body that cannot be decoded the
  // decoder's own message.
  const struct {
    int status;
    const char* body;
    std::string description;
  } cases[] = {
      {400, R"({"code":21211,"message":"not a number","more_info":null,"status":400})", invalidNumber},
      {400, R"({"code":20003,"message":"denied","status":401})", ""},
      {400, "plain text", "the answer is not JSON"},
      {400, R"({"code":21211,"message":"m"})", "missing key status"},
      {300, "", "The server answered with the unacceptable status 300."},
  };
  for (const auto& c : cases) {
    // The loop relies on a later answer for the same path taking the place of the earlier one.
    server.on("POST", kPath, {c.status, c.body});
    const auto result = send();
    // An ASSERT, because error() below must not be read from a success; a failed ASSERT leaves the
    // test function.
    ASSERT_FALSE(result.isSuccess()) << c.body;
    EXPECT_EQ(result.error(), TavrineError::errorWhileSendingInviteSms(c.description)) << c.body;
  }
  // 299 still counts as sent, while 300 in the table does not. The body is no JSON, so success
  // cannot depend on decoding it.
  server.on("POST", kPath, {299, "ignored"});
  EXPECT_TRUE(send().isSuccess());

  // Here there is neither status nor body, and the send still has to end as a failed Result with a
  // reason in it.
  const auto offline = send(smsSettingsFor(email_testing::deadAddress()));
  ASSERT_FALSE(offline.isSuccess());
  EXPECT_NE(offline.error().first()->find("could not be reached"), std::string::npos);
}

TEST_F(SmsServiceTest, WithoutAccountSettingsNothingIsSent) {
  auto settings = smsSettingsFor(server.url());
  // Cleared in the opposite order to the expected text, which therefore has an order of its own.
  // The account id and the messaging service stay set and must not be named as missing.
  settings.authToken.clear();
  settings.baseAddress.clear();
  const auto result = send(settings);
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error(), TavrineError::errorWhileSendingInviteSms(
                                "Text messaging is not set up: the settings smsServiceHost, smsAuthToken are missing."));
  EXPECT_EQ(server.requestCount(), 0u);
}
}  // namespace sms_service_tests
