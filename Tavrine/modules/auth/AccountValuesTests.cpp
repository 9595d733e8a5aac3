/*
 * Checks name splitting, session values, form rules and the deletion call. The first three compare
 * plain values, mostly from tables. The deletion tests run the real HTTP client against a local
 * fake server, which the fixture announces through an environment variable before it makes the
 * service. They change the server's answer, the token or that variable between calls, so the order
 * of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Tavrine/modules/auth/DeleteUserService.h"
#include "Tavrine/shared/FormRules.h"
#include "Tavrine/modules/auth/PersonNameParser.h"
#include "Tavrine/modules/auth/provider/UserSession.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace {

TEST(PersonNameParser, SplitsDisplayNames) {
  const PersonNameParserImpl parser;
  struct Case {
    std::optional<std::string> input;
    std::string given;
    std::string family;
  };
  // Only a missing name gives "--" twice; empty or all-space text gives an empty given name. The
  // last row has a no-break space between the words, which must split them like a plain space.
  for (const Case& c : std::vector<Case>{{std::nullopt, "--", "--"},
                                         {"", "", "--"},
                                         {"   ", "", "--"},
                                         {"  Cher  ", "Cher", "--"},
                                         {"  Ada   Lovelace ", "Ada", "Lovelace"},
                                         {"Ada\nLovelace", "Ada", "Lovelace"},
                                         {"Ada King Lovelace", "Ada King", "Lovelace"},
                                         {"Ada  King  Lovelace", "Ada King", "Lovelace"},
                                         {"Ada King Lovelace Byron", "Ada King", "Lovelace Byron"},
                                         {"A B C D E", "A B C", "D E"},
                                         {"Zoë\u00a0Ångström", "Zoë", "Ångström"}}) {
    EXPECT_EQ(parser.parse(c.input), std::make_pair(c.given, c.family)) << c.input.value_or("(none)");
  }
}

TEST(UserSession, SignUpMethodFromRecordAndProviders) {
  UserViewModel withEmail;
  withEmail.email = "ada@example.com";
  UserViewModel guest = withEmail;
  guest.isAnonymous = true;
  UserViewModel phone;
  struct Case {
    UserViewModel record;
    std::vector<std::string> providers;
    SignUpMethod expected;
  };
  // The rows fix the precedence: a guest stays anonymous whatever the provider, and a record
  // without an address counts as phone even beside "google.com". A federated provider beats
  // "password" although that is listed first. "apple-google" must give google, so the word "apple"
  // alone does not select apple.
  for (const Case& c : std::vector<Case>{{guest, {"google.com"}, SignUpMethod::anonymous},
                                         {phone, {"google.com"}, SignUpMethod::phone},
                                         {withEmail, {"password", "google.com"}, SignUpMethod::google},
                                         {withEmail, {"apple.com", "google.com"}, SignUpMethod::apple},
                                         {withEmail, {"apple-google"}, SignUpMethod::google},
                                         {withEmail, {"github.com"}, SignUpMethod::github},
                                         {withEmail, {"microsoft.com"}, SignUpMethod::microsoft},
                                         {withEmail, {"password"}, SignUpMethod::email},
                                         {withEmail, {}, SignUpMethod::email}}) {
    EXPECT_EQ(signUpMethodOf(c.record, c.providers), c.expected);
  }
  // The second member is the identity user. With none there is no token to fetch, and a reload
  // hands back an equal session, as the last two checks show.
  UserSession a{withEmail, nullptr};
  UserSession b = a;
  EXPECT_EQ(a, b);
  // One differing field inside the record is enough to make two sessions unequal.
  b.signedInUser.tosAcceptDate = platform::docdb::Timestamp(1, 0);
  EXPECT_NE(a, b);
  EXPECT_FALSE(test::await(a.fetchIdToken()).has_value());
  EXPECT_EQ(test::await(a.reload()), a);
}

TEST(FormRules, EmailPatternIsSearchedAndCharactersArePerceived) {
  EXPECT_TRUE(containsEmailAddress("contact ada@example.com"));
  EXPECT_TRUE(containsEmailAddress("ada@example.company"));  // its first six letters match
  EXPECT_FALSE(containsEmailAddress("ada@example"));
  EXPECT_FALSE(containsEmailAddress("ada@example.c"));
  const struct {
    std::string text;
    bool found;
  } cases[] = {
      {"@example.com", false},
      {"ada@.com", false},
      {"ada@x..co", true},
      {"ada@x.c1", false},
      {"a b@x.co.uk", true},
      {"ada@x y.com", false},
      {"ada@@x.com", false},
      {"ada@b@x.com", true},
      {"ä@x.com", false},
      {"%+-._@-.-.Ab", true},
      // Pasted pages, longer than a field allows: searched in one pass,
      // where the library's matcher recursed once a character and overflowed.
      {std::string(100'000, 'a'), false},
      {std::string(100'000, 'a') + "@" + std::string(100'000, 'b') + ".com", true},
      {std::string(100'000, '@') + "a@b.", false},
  };
  // Prints at most 40 characters of the text, so that a failing row of 100,000 does not flood the
  // log.
  for (const auto& c : cases) EXPECT_EQ(containsEmailAddress(c.text), c.found) << c.text.substr(0, 40);
  // Each "e" with its combining accent is two code points but one perceived character, so four
  // code points count as 2.
  EXPECT_EQ(characterCount("e\u0301e\u0301"), 2u);
  EXPECT_EQ(characterCount("abcdefgh"), 8u);
}

// Holds one service per test together with the values it reads. The service's token source
// captures `this` and reads `token` at each call, so a test can change the field without building
// a new service.
class DeleteUserServiceTest : public ::testing::Test {
 protected:
  platform::http::test::FakeServer server;
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::optional<std::string> token = "id-token";
  std::shared_ptr<DeleteUserServiceImpl> service;
  UserViewModel user;

  void SetUp() override {
    ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", server.url("/").c_str(), 1);
    // One serial queue serves both as the scheduler that starts the work and as the queue that
    // delivers the results.
    service = std::make_shared<DeleteUserServiceImpl>(
        std::make_shared<platform::http::HttpClientImpl>(), queue,
        platform::rx::SerialDispatchQueueScheduler::make(queue),
        [this] { return platform::rx::Single<std::optional<std::string>>::just(token); }, BuildConfig::devDebug);
    // The slash is deliberate: unescaped, it would split the id into two path segments.
    user.firebaseUserId = "uid/7";
  }
  // The variable belongs to the whole process, so it would otherwise reach tests that run later.
  void TearDown() override { ::unsetenv("TAVRINE_DEVELOPMENT_BACKEND_HOST"); }

  // Returns the text of the expected error. An unexpected success is recorded as a failure and
  // yields an empty string, which the callers' own checks reject as well.
  std::string failureOf() {
    try {
      test::await(service->deleteUser(user));
    } catch (const TavrineError& e) {
      EXPECT_EQ(e.errorCase(), TavrineError::Case::cannotDeleteUser);
      return e.first().value_or("");
    }
    ADD_FAILURE() << "the deletion succeeded";
    return {};
  }
};

TEST_F(DeleteUserServiceTest, SendsTheBearerDeleteAndTakesUnknownAccountsAsDeleted) {
  server.on("DELETE", "/api/delete_user/v1/uid/7", {204, ""});
  EXPECT_TRUE(test::await(service->deleteUser(user)));
  const auto request = server.lastRequest();
  EXPECT_EQ(request.path, "/api/delete_user/v1/uid/7");  // the server decodes the escaped slash
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token");
  EXPECT_EQ(request.header("Accept"), "application/json");

  // The 404 carries a well-formed error body, yet the status alone decides and the call succeeds.
  server.on("DELETE", "/api/delete_user/v1/uid/7", {404, R"({"errorNumber":1,"errorCode":"x","errorMessage":"gone"})"});
  EXPECT_TRUE(test::await(service->deleteUser(user)));
}

TEST_F(DeleteUserServiceTest, FailuresCarryTheBackendTextWhenItHasOne) {
  server.on("DELETE", "/api/delete_user/v1/uid/7",
            {500, R"({"errorNumber":42,"errorCode":"E_DELETE","errorMessage":"Could not delete"})"});
  // The backend's text comes back with a full stop added.
  EXPECT_EQ(failureOf(), "Could not delete.");
  // A body that is not the backend's JSON is not shown; the text then has to name the status
  // instead.
  server.on("DELETE", "/api/delete_user/v1/uid/7", {500, "<html>oops</html>"});
  EXPECT_NE(failureOf().find("500"), std::string::npos);

  token.reset();
  EXPECT_FALSE(failureOf().empty());
  // Restored so that the next failure cannot come from the token check; it has to come from a host
  // where no server is expected to answer.
  token = "id-token";
  ::setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", "http://127.0.0.1:1", 1);
  EXPECT_FALSE(failureOf().empty());
}

}  // namespace
}  // namespace tavrine
