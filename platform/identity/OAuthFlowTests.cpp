/*
 * Runs the sign-in flow end to end over real loopback HTTP, with a fake authorization server for
 * the provider and small BrowserLauncher classes for the browser. run() opens the browser with the
 * authorization address, the fake redirects to the flow's own listener, and the code is then
 * posted to the fake's token endpoint. The fake keeps the fields of the last authorization request
 * and checks the token request against them, so the order of the two matters. The browsers differ
 * in what reaches the listener: the right answer, a forged one first, or nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/identity/Auth.h"
#include "platform/identity/FederatedIdentityVerifier.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/OAuthFlow.h"
#include "platform/identity/Secrets.h"
#include "platform/identity/tests/IdentityTestSupport.h"

namespace platform::identity {
namespace {

using http::test::CannedResponse;
using http::test::FakeServer;
using http::test::RecordedRequest;

// Undoes form escaping, + for a space included: "a%2Fb+c" gives "a/b c". A % without two
// characters after it is copied as it stands, so "%4" stays "%4"; two that do not start with a hex
// digit make std::stoi throw.
std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at & and then at the first =, and decodes after splitting, so an escaped & or = stays
// inside its value. "a=1&b" gives a as "1" and b as ""; of a repeated name the last value wins.
std::map<std::string, std::string> formFields(std::string_view text) {
  std::map<std::string, std::string> fields;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const auto pair = text.substr(0, amp);
    const auto eq = pair.find('=');
    fields[percentDecode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1));
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
  }
  return fields;
}

// An authorization server on loopback: the consent page answers at once
// with a redirect, the token endpoint checks the PKCE verifier, the user-info
// endpoint knows one access token.
class FakeAuthorizationServer {
 public:
  // denied sends back the right state with an error and no code. wrongState sends the valid code
  // with a foreign state, so nothing but the state check can stop that answer.
  enum class Consent { granted, denied, wrongState };
  std::atomic<Consent> consent{Consent::granted};
  std::map<std::string, std::string> authorizeFields;
  std::map<std::string, std::string> tokenFields;
  FakeServer server;

  FakeAuthorizationServer() {
    server.onRequest("GET", "/authorize", [this](const RecordedRequest& request) {
      authorizeFields = formFields(request.query);
      const std::string state = consent == Consent::wrongState ? "not-the-state" : authorizeFields["state"];
      std::string location = authorizeFields["redirect_uri"] + "?state=" + formEncode(state);
      location += consent == Consent::denied ? "&error=access_denied" : "&code=code-1";
      return CannedResponse{.status = 302, .body = "", .contentType = "text/plain", .headers = {{"Location", location}}};
    });
    server.onRequest("POST", "/token", [this](const RecordedRequest& request) {
      tokenFields = formFields(request.body);
      // Repeats the client's S256 step: the hash of the verifier sent now must equal the challenge
      // sent earlier. A mismatch in code, verifier or redirect address gives 400, which the flow
      // reports as oauthFailed.
      const std::string challenge =
          base64UrlEncode(crypto::toString(crypto::sha256(crypto::asBytes(tokenFields["code_verifier"]))));
      if (tokenFields["code"] != "code-1" || challenge != authorizeFields["code_challenge"] ||
          tokenFields["redirect_uri"] != authorizeFields["redirect_uri"]) {
        return CannedResponse{.status = 400, .body = R"({"error":"invalid_grant"})"};
      }
      return CannedResponse{.status = 200, .body = R"({"access_token":"access-1","token_type":"bearer"})"};
    });
    server.onRequest("GET", "/user", [](const RecordedRequest& request) {
      if (request.header("Authorization") != "Bearer access-1") return CannedResponse{.status = 401};
      return CannedResponse{.status = 200, .body = R"({"id":4242,"login":"octo","name":"Octo Cat","email":"octo@example.com"})"};
    });
  }

  FederatedProviderSettings settings() const {
    FederatedProviderSettings s;
    s.providerId = "github.com";
    s.displayName = "GitHub";
    s.clientId = "client-1";
    s.authorizationEndpoint = server.url("/authorize");
    s.tokenEndpoint = server.url("/token");
    s.userInfoEndpoint = server.url("/user");
    s.scopes = {"user:email", "read:user"};
    return s;
  }
  bool tokenEndpointCalled() const {
    for (const auto& r : server.requests()) {
      if (r.path == "/token") return true;
    }
    return false;
  }
};

// Plays the browser: follows the consent page's redirect to the loopback.
class FollowingBrowser : public BrowserLauncher {
 public:
  // Returns after the redirect has been answered, so run() finds the callback already filled when
  // it starts to wait. The high maxStatus lets the listener's 400 page come back as a response
  // instead of an error.
  bool open(const std::string& url) override {
    http::HttpRequest request{.method = http::Method::get, .url = url};
    request.maxStatus = 599;
    http::HttpClientImpl().perform(request);
    return true;
  }
};

// Another local program that read the listener's address: it answers first,
// with a state of its own and its own code; then the real browser follows.
class ForgedAnswerFirst : public FollowingBrowser {
 public:
  int forgedStatus = 0;
  std::string forgedPage;
  bool open(const std::string& url) override {
    // The listener's port changes from flow to flow, so the forged request takes the address from
    // the authorization link. It is answered in full before the real browser starts, which fixes
    // the order.
    const auto query = formFields(url.substr(url.find('?') + 1));
    http::HttpRequest forged{.method = http::Method::get,
                             .url = query.at("redirect_uri") + "?state=forged-state&code=code-of-the-meddler"};
    forged.maxStatus = 599;
    const auto response = http::HttpClientImpl().perform(forged);
    forgedStatus = response.status;
    forgedPage = std::string(response.body.begin(), response.body.end());
    return FollowingBrowser::open(url);
  }
};

// Reports success but requests nothing, so the flow can end by time-out or cancel alone.
class SilentBrowser : public BrowserLauncher {
 public:
  bool open(const std::string&) override { return true; }
};

class OAuthFlowTest : public ::testing::Test {
 protected:
  FakeAuthorizationServer fake;
  std::shared_ptr<http::HttpClient> http = std::make_shared<http::HttpClientImpl>();
};

// The credential is also taken to an embedded identity service, whose verifier asks the fake's
// user endpoint with the access token; the numeric id 4242 becomes the uid "4242".
TEST_F(OAuthFlowTest, CodeWithPkceBecomesACredentialThatSignsIn) {
  OAuthProvider provider(fake.settings(), http, std::make_shared<FollowingBrowser>());
  const Credential credential = provider.run();
  EXPECT_EQ(credential.providerId, "github.com");
  EXPECT_EQ(credential.accessToken, "access-1");
  EXPECT_EQ(fake.authorizeFields["code_challenge_method"], "S256");
  EXPECT_EQ(fake.authorizeFields["client_id"], "client-1");
  EXPECT_EQ(fake.authorizeFields["scope"], "user:email read:user");
  EXPECT_TRUE(fake.authorizeFields["redirect_uri"].starts_with("http://127.0.0.1:"));
  EXPECT_EQ(fake.tokenFields["grant_type"], "authorization_code");

  EmbeddedIdentityOptions options;
  options.federatedVerifiers["github.com"] = std::make_shared<UserInfoVerifier>(fake.settings(), http);
  test::ServiceFixture f(options);
  auto auth = test::makeClient(f);
  const AuthResult first = test::awaitResult([&](auto done) { auth->signIn(credential, done); });
  EXPECT_TRUE(first.additionalUserInfo->isNewUser);
  ASSERT_EQ(first.user->providerData().size(), 1u);
  EXPECT_EQ(first.user->providerData()[0].providerId, "github.com");
  EXPECT_EQ(first.user->providerData()[0].uid, "4242");
  EXPECT_EQ(first.user->displayName(), "Octo Cat");

  // A second flow on the same provider object works afresh, and its credential leads to the
  // existing account, not a new one.
  const Credential second = provider.run();
  EXPECT_EQ(test::awaitResult([&](auto done) { auth->signIn(second, done); }).user->uid(), first.user->uid());
}

TEST_F(OAuthFlowTest, AnAnswerWithAnotherStateIsIgnoredAndTheRightOneStillCompletes) {
  auto browser = std::make_shared<ForgedAnswerFirst>();
  OAuthProvider provider(fake.settings(), http, browser);
  const Credential credential = provider.run();
  EXPECT_EQ(credential.accessToken, "access-1");
  EXPECT_EQ(fake.tokenFields["code"], "code-1") << "the forged code is never exchanged";
  EXPECT_EQ(browser->forgedStatus, 400);
  EXPECT_NE(browser->forgedPage.find("does not belong to the sign-in"), std::string::npos);
}

// Both cases end as webSignInCancelled, by different ways. A wrong state is ignored, so the flow
// waits out its 500 ms; a denial carries the right state and ends the wait at once with
// access_denied. Neither may reach the token endpoint.
TEST_F(OAuthFlowTest, AnAnswerWithAnotherStateOrWithoutConsentIsRefused) {
  struct Case {
    FakeAuthorizationServer::Consent consent;
    IdentityErrorCode expected;
  };
  // Only wrong answers: the flow waits for the right one until it times out.
  for (const Case c : {Case{FakeAuthorizationServer::Consent::wrongState, IdentityErrorCode::webSignInCancelled},
                       Case{FakeAuthorizationServer::Consent::denied, IdentityErrorCode::webSignInCancelled}}) {
    fake.consent = c.consent;
    // Drops the requests of the case before, so the check on the token endpoint covers this one
    // alone.
    fake.server.clearRequests();
    OAuthProvider provider(fake.settings(), http, std::make_shared<FollowingBrowser>());
    provider.timeout = std::chrono::milliseconds(500);
    try {
      provider.run();
      ADD_FAILURE() << "the flow succeeded";
    } catch (const IdentityError& e) {
      EXPECT_EQ(e.code(), c.expected);
    }
    EXPECT_FALSE(fake.tokenEndpointCalled());
  }
}

// run() fails before it binds a listener or opens the browser, so the fake server sees no request.
// The message takes its name from displayName, not providerId.
TEST_F(OAuthFlowTest, AnUnconfiguredProviderSaysSo) {
  FederatedProviderSettings settings;
  settings.providerId = "microsoft.com";
  settings.displayName = "Microsoft";
  OAuthProvider provider(settings, http, std::make_shared<FollowingBrowser>());
  EXPECT_FALSE(provider.isAvailable());
  try {
    provider.run();
    FAIL();
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), IdentityErrorCode::providerUnavailable);
    EXPECT_EQ(std::string(e.what()),
              "Sign-in with Microsoft is not set up on this computer: its client id and addresses are missing from the "
              "settings.");
  }
  EXPECT_EQ(fake.server.requestCount(), 0u);
}

TEST_F(OAuthFlowTest, ABrowserThatNeverAnswersEndsAsCancelled) {
  OAuthProvider provider(fake.settings(), http, std::make_shared<SilentBrowser>());
  provider.timeout = std::chrono::milliseconds(200);
  EXPECT_EQ(test::codeOf([&] {
              try {
                provider.run();
              } catch (...) {
                return std::current_exception();
              }
              return std::exception_ptr();
            }()),
            IdentityErrorCode::webSignInCancelled);

  // And one cancelled from another thread while it waits.
  provider.timeout = std::chrono::minutes(5);
  // std::function needs a callable that can be copied and a promise cannot be, so the callback
  // holds it through a shared_ptr.
  auto result = std::make_shared<std::promise<std::exception_ptr>>();
  provider.getCredential([result](std::optional<Credential>, std::exception_ptr error) { result->set_value(error); });
  // Gives the flow time to reach its wait. The result does not hang on it: a cancel that comes
  // earlier stays set and ends the flow at its start. With a five-minute time-out, an end within
  // ten seconds must come from the cancel.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  provider.cancel();
  auto future = result->get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(test::codeOf(future.get()), IdentityErrorCode::webSignInCancelled);
}

}  // namespace
}  // namespace platform::identity
