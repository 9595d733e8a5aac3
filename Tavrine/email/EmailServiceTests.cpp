/*
 * Checks the mails as a server receives them: the fixture runs the real service against a local
 * fake server, and the tests compare the JSON of the last request, the returned value and the
 * recorded log lines. The payload tests at the start need no server and pin down the encoding and
 * decoding that the service relies on. The last two tests change process-wide state, the
 * environment and the default locale, and put it back before they end. Within a test the order
 * matters: the answer is set before a mail is sent, and the last request is read before the next
 * one goes out.
 */
#include "Tavrine/email/EmailServiceImpl.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include <cstdlib>

#include "Tavrine/email/EmailTestSupport.h"
#include "Tavrine/shared/InfoDictionary.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "testsupport/AwaitSingle.h"
#include "platform/json/ParseJson.h"

using namespace tavrine;
using nlohmann::json;
using platform::http::test::CannedResponse;
using platform::http::test::FakeServer;
using tavrine::test::await;

namespace email_service_tests {

// Passed as the key in the settings, and later searched for in the log to show that it never gets
// there.
constexpr const char* kApiKey = "XY.throwaway-key-for-the-test-run.not-a-real-secret";
// The two addresses must differ, or the tests could not see which of them received the blind copy.
constexpr const char* kAdmin = "monitor@example.test";
constexpr const char* kSender = "hello@example.test";

// Fills in each setting, so that no mail is refused for a missing one; a test that wants a gap
// clears it afterwards. The template ids all differ, so template_id in a request shows which mail
// was built.
EmailSettings settingsFor(const std::string& host) {
  return EmailSettings{.baseAddress = host,
                       .apiKey = kApiKey,
                       .senderAddress = kSender,
                       .adminAddress = kAdmin,
                       .taskTemplateId = "d-task",
                       .inviteNewUserTemplateId = "d-invite-new",
                       .inviteRegisteredUserTemplateId = "d-invite-registered",
                       .orderTemplateId = "d-order",
                       .addressLine1 = "1 Quay Street",
                       .addressLine2 = "Harbour Town 12345",
                       .supportSiteAddress = "https://support.example.test",
                       .downloadPageAddress = "https://download.example.test"};
}

// Each test gets a new environment and a new fake server, so requests and log lines do not carry
// over from one test to another. The helpers wait for the single to end, so the request and its
// log entries can be checked as soon as they return.
class EmailServiceTest : public testing::Test {
 protected:
  EmailServiceImpl service(EmailSettings settings) const {
    return EmailServiceImpl(env.queue, env.scheduler, env.logger, env.client, std::move(settings));
  }
  EmailServiceImpl service() const { return service(settingsFor(server.url())); }
  // Reads the latest request only, so it has to be called before the next mail is sent.
  json lastBody() const { return platform::parseJson(server.lastRequest().body); }
  // May be called again within a test: the mails sent after that get the new answer.
  void answer(CannedResponse response) { server.on("POST", "/v3/mail/send", std::move(response)); }

  Result<bool> invite(const std::string& to, bool registered = false) const {
    return await(service().sendInviteEmail(to, "Bo", "Acme", "Ann", registered, CommunicationLanguage::english));
  }
  // Takes the service as a parameter, unlike the other two helpers, so that a test can pass one
  // with a dead address or without a key.
  bool taskNotice(const EmailServiceImpl& s, const std::string& to) const {
    return await(s.sendTaskHasBeenAssignedToYou(to, "Ann Lee", "Bo Berg", "bo@example.test", "Ann", "Acme",
                                                "12 May 2026", "Atlas", "Spring texts", CommunicationLanguage::english));
  }
  bool order(const std::string& to) const {
    return await(service().sendOrderConfirmation(to, "Ann Lee", "books@example.test", "O-1", "12 May 2026", "Ann",
                                                 "EUR 12.00", "card", CommunicationLanguage::english));
  }
  std::string logText() const { return env.loggedText(); }

  email_testing::Environment env;
  FakeServer server;
};


// An absent list and an empty one are different things on the wire: cc is nullopt and leaves no
// member, while bcc is an empty vector and becomes []. Empty strings are kept as well, in the
// subject, in a name and in the template data.
TEST(SendGridPayloadsTest, EncodingKeepsRequiredMembersAndOmitsAbsentLists) {
  const SendGridEmailPayload payload{
      .personalizations = {{.to = {{"a@example.test", "Ann"}},
                            .cc = std::nullopt,
                            .bcc = std::vector<SendGridEmailAddressPayload>{},
                            .dynamicTemplateData = {{"k", ""}}}},
      .from = {"s@example.test", "tavrine"},
      .replyTo = {"s@example.test", ""},
      .subject = "",
      .templateId = "d-1"};
  // The text is parsed again before it is compared, so the test does not depend on the order of
  // the members.
  const auto body = platform::parseJson(encodeJson(payload));
  const auto& p = body["personalizations"][0];
  EXPECT_FALSE(p.contains("cc"));
  EXPECT_EQ(p["bcc"], json::array());
  EXPECT_EQ(p["dynamic_template_data"], (json{{"k", ""}}));
  EXPECT_EQ(body["reply_to"], (json{{"email", "s@example.test"}, {"name", ""}}));
  EXPECT_EQ(body["subject"], "");
  EXPECT_EQ(body["template_id"], "d-1");
}

// Blocks are joined by one blank line, with the id first. An id that is present but empty still
// gets its line, whereas an absent one gets none, and a response with neither id nor errors gives
// an empty text. Empty fields of an error keep their labels, as the second error shows.
TEST(SendGridPayloadsTest, ErrorSummaries) {
  const SendGridError first{"bad", "to", "see docs"};
  const SendGridError second{"", "from", ""};
  const struct {
    SendGridErrorResponse response;
    std::string summary;
  } cases[] = {
      {{{first}, std::nullopt}, "message: bad\nfield: to\nhelp: see docs"},
      {{{first, second}, "X"},
       "error id: X\n\nmessage: bad\nfield: to\nhelp: see docs\n\nmessage: \nfield: from\nhelp: "},
      {{{}, std::nullopt}, ""},
      {{{}, "X"}, "error id: X"},
      {{{first}, ""}, "error id: \n\nmessage: bad\nfield: to\nhelp: see docs"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.response.summary(), c.summary);
}

// A null id reads as no id, but each error needs all three texts.
TEST(SendGridPayloadsTest, DecodingNeedsEveryRequiredMember) {
  EXPECT_EQ(decodeSendGridErrorResponse(R"({"errors":[{"message":"m","field":"f","help":"h"}],"id":null})"),
            (SendGridErrorResponse{{{"m", "f", "h"}}, std::nullopt}));
  // In turn: no error list, an error without help, a null field, text that is not JSON, and an
  // array in place of the object. All end in the same exception type, whether the syntax or the
  // shape is wrong.
  for (const char* bad : {R"({"id":"x"})", R"({"errors":[{"message":"m","field":"f"}]})",
                          R"({"errors":[{"message":"m","field":null,"help":"h"}]})", "not json", "[]"}) {
    EXPECT_THROW(decodeSendGridErrorResponse(bad), DecodingError) << bad;
  }
}

// Compares the whole request once for a new user, then only what changes for a registered user and
// for the monitoring address.
TEST_F(EmailServiceTest, InvitationRequest) {
  answer({202, ""});
  ASSERT_TRUE(invite("ann@example.test").isSuccess());
  const auto request = server.lastRequest();
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kApiKey);
  const auto body = lastBody();
  EXPECT_EQ(body["from"], (json{{"email", kSender}, {"name", "tavrine"}}));
  EXPECT_EQ(body["reply_to"], (json{{"email", kSender}, {"name", ""}}));
  EXPECT_EQ(body["subject"], "You are invited to tavrine!");
  EXPECT_EQ(body["template_id"], "d-invite-new");
  ASSERT_EQ(body["personalizations"].size(), 1u);
  const auto& p = body["personalizations"][0];
  EXPECT_EQ(p["to"], (json::array({{{"email", "ann@example.test"}, {"name", "Ann"}}})));
  EXPECT_FALSE(p.contains("cc"));
  EXPECT_EQ(p["bcc"], (json::array({{{"email", kAdmin}, {"name", ""}}})));
  // Compared as a whole object, so an entry too many fails the test just as a missing one does.
  // The names must match those the template uses, including the capitals in Sender_Name.
  EXPECT_EQ(p["dynamic_template_data"], (json{{"Sender_Name", "Bo"},
                                              {"first_name", "Ann"},
                                              {"organization_name", "Acme"},
                                              {"email", "ann@example.test"},
                                              {"copyright_year", EmailServiceImpl::copyrightYear()},
                                              {"address_line_1", "1 Quay Street"},
                                              {"address_line_2", "Harbour Town 12345"},
                                              {"app_store_url", "https://download.example.test"},
                                              {"support_email", kSender}}));

  ASSERT_TRUE(invite("ann@example.test", true).isSuccess());
  EXPECT_EQ(lastBody()["template_id"], "d-invite-registered");
  // The monitoring address gets no copy of its own invitation.
  ASSERT_TRUE(invite(kAdmin).isSuccess());
  // The list is still there but empty; the notices put the sender address here instead.
  EXPECT_EQ(lastBody()["personalizations"][0]["bcc"], json::array());
}

// Each notice is compared in full. The order goes to the monitoring address, so one request shows
// both its content and the changed blind copy.
TEST_F(EmailServiceTest, TaskNoticeAndOrderConfirmation) {
  answer({200, ""});
  ASSERT_TRUE(taskNotice(service(), "ann@example.test"));
  auto body = lastBody();
  // The name is the colleague's, the address the service's own.
  EXPECT_EQ(body["from"], (json{{"email", kSender}, {"name", "Bo Berg"}}));
  EXPECT_EQ(body["reply_to"], (json{{"email", kSender}, {"name", "Bo Berg"}}));
  EXPECT_EQ(body["subject"], "Translation Request from Acme");
  EXPECT_EQ(body["template_id"], "d-task");
  EXPECT_EQ(body["personalizations"][0]["to"], (json::array({{{"email", "ann@example.test"}, {"name", "Ann Lee"}}})));
  EXPECT_EQ(body["personalizations"][0]["bcc"], (json::array({{{"email", kAdmin}, {"name", ""}}})));
  EXPECT_EQ(body["personalizations"][0]["dynamic_template_data"],
            (json{{"sender_name", "Bo Berg"},
                  {"sender_email", "bo@example.test"},
                  {"first_name", "Ann"},
                  {"organization_name", "Acme"},
                  {"task_completion_date", "12 May 2026"},
                  {"project_name", "Atlas"},
                  {"task_name", "Spring texts"},
                  {"copyright_year", EmailServiceImpl::copyrightYear()},
                  {"address_line_1", "1 Quay Street"},
                  {"address_line_2", "Harbour Town 12345"},
                  {"live_chat_url", "https://support.example.test"},
                  {"support_email", kSender}}));
  // Mail to the monitoring address is blind-copied to the sender instead.
  ASSERT_TRUE(taskNotice(service(), kAdmin));
  // Here the receiver is kAdmin, so the blind copy moves to kSender.
  EXPECT_EQ(lastBody()["personalizations"][0]["bcc"], (json::array({{{"email", kSender}, {"name", ""}}})));

  ASSERT_TRUE(order(kAdmin));
  body = lastBody();
  EXPECT_EQ(body["subject"], "Order Confirmed");
  EXPECT_EQ(body["template_id"], "d-order");
  EXPECT_EQ(body["from"], (json{{"email", kSender}, {"name", "tavrine"}}));
  EXPECT_EQ(body["reply_to"], (json{{"email", kSender}, {"name", ""}}));
  const auto& p = body["personalizations"][0];
  // The cc receiver stays as given, although the blind copy has changed.
  EXPECT_EQ(p["cc"], (json::array({{{"email", "books@example.test"}, {"name", ""}}})));
  EXPECT_EQ(p["bcc"], (json::array({{{"email", kSender}, {"name", ""}}})));
  EXPECT_EQ(p["dynamic_template_data"], (json{{"order_id", "O-1"},
                                              {"order_date", "12 May 2026"},
                                              {"ordered_by", "Ann"},
                                              {"payment_method", "card"},
                                              {"amount_in_currency", "EUR 12.00"},
                                              {"copyright_year", EmailServiceImpl::copyrightYear()},
                                              {"address_line_1", "1 Quay Street"},
                                              {"address_line_2", "Harbour Town 12345"},
                                              {"live_chat_url", "https://support.example.test"},
                                              {"support_email", kSender}}));
}

// Sends all three kinds of mail for each status, with 299 and 300 on either side of the limit for
// an accepted answer.
TEST_F(EmailServiceTest, AcceptedStatusesAndFailedNotices) {
  for (const auto& [status, accepted] : {std::pair{299, true}, std::pair{300, false}, std::pair{400, false}}) {
    // Without this, the lines of the round for 300 would still be there in the round for 400, and
    // the count of three would fail.
    env.recorder->clear();
    // The refusals need a body that can be decoded: with an empty one the invitation would log
    // nothing, and there would be two lines instead of three.
    answer({status, status >= 300 ? R"({"errors":[]})" : ""});
    EXPECT_EQ(taskNotice(service(), "ann@example.test"), accepted) << status;
    EXPECT_EQ(order("ann@example.test"), accepted) << status;
    EXPECT_EQ(invite("ann@example.test").isSuccess(), accepted) << status;
    if (!accepted) {
      const auto lines = env.recorder->lines();
      // One entry for each mail in the order of the calls above: the task notice, the order
      // confirmation, the invitation.
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_NE(lines[0].find("event: errorWhileSendingTaskAssignment, context: Failed to send task notification email, "
                              "fileName: modules/email/EmailService"),
                std::string::npos);
      EXPECT_NE(lines[1].find("event: errorWhileSendingOrderConfirmation, context: Failed to send order confirmation"),
                std::string::npos);
    }
  }
  // No connection: false, never an error.
  EXPECT_FALSE(taskNotice(service(settingsFor(email_testing::deadAddress())), "ann@example.test"));
}

// The caller's description and the log context come from different parts of the answer, so each
// case gives both. The first has two errors: the description is "Invalid to" alone, while the log
// holds both. The second has an id but no errors, the third lacks help and cannot be decoded; both
// give an empty description. The last has no body, so the text names the status and nothing is
// logged.
TEST_F(EmailServiceTest, InvitationFailureDescriptions) {
  const struct {
    int status;
    const char* body;
    std::string description;
    std::string logged;  // the context of the one log entry; empty: none
  } cases[] = {
      {400, R"({"errors":[{"message":"Invalid to","field":"to","help":"h"},{"message":"x","field":"","help":""}]})",
       "Invalid to", "context: message: Invalid to\nfield: to\nhelp: h\n\nmessage: x"},
      {400, R"({"errors":[],"id":"r-1"})", "", "context: error id: r-1, fileName"},
      {400, R"({"errors":[{"message":"m","field":"f"}]})", "", "context: error response from SendGrid cannot be decoded"},
      {500, "", "The server answered with the unacceptable status 500.", ""},
  };
  for (const auto& c : cases) {
    env.recorder->clear();
    answer({c.status, c.body});
    const auto result = invite("ann@example.test");
    ASSERT_FALSE(result.isSuccess()) << c.body;
    EXPECT_EQ(result.error(), TavrineError::errorWhileSendingInviteEmail(c.description)) << c.body;
    const auto lines = env.recorder->lines();
    if (c.logged.empty()) {
      EXPECT_TRUE(lines.empty()) << c.body;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.body;
      // The event name comes directly before the context in an entry, so one search covers both.
      EXPECT_NE(lines[0].find("event: failureToSendEmailInvite, " + c.logged), std::string::npos) << lines[0];
    }
  }
  // With no server there is no body either, so this takes the same way as the empty 500.
  const auto offline = await(service(settingsFor(email_testing::deadAddress()))
                                 .sendInviteEmail("a@example.test", "Bo", "Acme", "Ann", false,
                                                  CommunicationLanguage::english));
  ASSERT_FALSE(offline.isSuccess());
  EXPECT_NE(offline.error().first()->find("could not be reached"), std::string::npos);
  // Holds without another clear() because the last case of the table logs nothing. A case that
  // logs, added at the end, would leave its line here.
  EXPECT_TRUE(env.recorder->lines().empty());
}

// The server would accept a mail, so it is the settings check alone that keeps the request count
// at zero.
TEST_F(EmailServiceTest, WithoutAccountSettingsNothingIsSentAndNoSecretIsLogged) {
  answer({202, ""});
  auto settings = settingsFor(server.url());
  settings.apiKey.clear();
  settings.inviteNewUserTemplateId.clear();
  const auto result = await(service(settings).sendInviteEmail("ann@example.test", "Bo", "Acme", "Ann", false,
                                                              CommunicationLanguage::english));
  ASSERT_FALSE(result.isSuccess());
  // Both gaps are named in one text, the key first.
  EXPECT_EQ(result.error(),
            TavrineError::errorWhileSendingInviteEmail(
                "E-mail is not set up: the settings emailServiceApiKey, emailInviteNewUserTemplateId are missing."));
  // The template of another mail is no reason to refuse this one, the key is.
  EXPECT_FALSE(taskNotice(service(settings), "ann@example.test"));
  // Covers the invitation and the task notice together.
  EXPECT_EQ(server.requestCount(), 0u);
  // This can only come from the task notice, which lacks the key alone. The invitation's text
  // names two settings and ends in "are missing", and it goes to the caller, not to the log.
  EXPECT_NE(logText().find("emailServiceApiKey is missing"), std::string::npos);

  // A configured service that fails logs neither the key nor the header.
  answer({401, R"({"errors":[{"message":"denied","field":"","help":""}]})"});
  EXPECT_FALSE(taskNotice(service(), "ann@example.test"));
  EXPECT_FALSE(invite("ann@example.test").isSuccess());
  // By now a notice and an invitation have each been refused by the server and logged, so the
  // search covers both ways of logging a refusal.
  EXPECT_EQ(logText().find(kApiKey), std::string::npos);
}

// The scheme name selects the development group. The production key is set to another value to
// show that it is not picked up.
TEST_F(EmailServiceTest, SettingsComeFromTheConfigurationsGroup) {
  InfoDictionary::setValueForTesting("SchemeName", "desk-dev-debug");
  setenv("TAVRINE_DEVELOPMENT_EMAIL_SERVICE_API_KEY", kApiKey, 1);
  setenv("TAVRINE_DEVELOPMENT_EMAIL_INVITE_REGISTERED_USER_TEMPLATE_ID", "d-2", 1);
  setenv("TAVRINE_PRODUCTION_EMAIL_SERVICE_API_KEY", "other", 1);
  const auto settings = EmailSettings::fromBuildConfig(BuildConfig::current());
  // The settings were read above and keep their values, so the variables can go before the checks.
  // Left in place, they would reach later tests in the same process.
  unsetenv("TAVRINE_DEVELOPMENT_EMAIL_SERVICE_API_KEY");
  unsetenv("TAVRINE_DEVELOPMENT_EMAIL_INVITE_REGISTERED_USER_TEMPLATE_ID");
  unsetenv("TAVRINE_PRODUCTION_EMAIL_SERVICE_API_KEY");
  InfoDictionary::resetForTesting();
  EXPECT_EQ(settings.apiKey, kApiKey);
  EXPECT_EQ(settings.inviteRegisteredUserTemplateId, "d-2");
  // No address was set for this group, so it comes out empty and the read itself does not fail.
  EXPECT_EQ(settings.baseAddress, "");
}

// The default locale belongs to the whole process, so it is saved first and restored before the
// check.
TEST(EmailCopyrightYearTest, FollowsTheUsersCalendar) {
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  // An empty year would make stoi throw, so a calendar that cannot be created fails the test too.
  const int gregorian = std::stoi(EmailServiceImpl::copyrightYear());
  icu::Locale::setDefault(icu::Locale("th_TH@calendar=buddhist"), status);
  const int buddhist = std::stoi(EmailServiceImpl::copyrightYear());
  icu::Locale::setDefault(saved, status);
  // Comparing the difference keeps the test independent of today's date: 2569 - 2026 = 543, and
  // the same in any other year.
  EXPECT_EQ(buddhist - gregorian, 543);
}
}  // namespace email_service_tests
