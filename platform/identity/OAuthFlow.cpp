/*
 * Carries one browser sign-in from start to tokens. run() binds a loopback listener, sends the
 * browser to the provider, waits for the redirect back and trades its code at the token endpoint;
 * getCredential() does the same on worker_. The listener's handler, the waiting run() and cancel()
 * meet at mutex_ and changed_: the handler fills the callback, cancel() sets cancelled_, and both
 * wake the waiter. The listener must be bound before the browser opens, because its port is part
 * of the redirect address.
 */
#include "platform/identity/OAuthFlow.h"

#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>
#include <openssl/crypto.h>

#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/http/HttpJson.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/Secrets.h"

extern char** environ;

namespace platform::identity {

namespace {

constexpr const char* kCallbackPath = "/callback";

const char* kDonePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tavrine</title></head>"
    "<body><p>You can close this window and return to Tavrine.</p></body></html>";

const char* kWrongStatePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tavrine</title></head>"
    "<body><p>This answer does not belong to the sign-in Tavrine started, so it was ignored. "
    "Go back to Tavrine and try again if you did not finish signing in.</p></body></html>";

class XdgOpen : public BrowserLauncher {
 public:
  // Waits for xdg-open to exit, which also reaps the child; any end but exit status 0 counts as
  // failure. posix_spawnp returns its error number directly, so nonzero means no launch.
  bool open(const std::string& url) override {
    pid_t pid = 0;
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// The time CRYPTO_memcmp takes does not show where the strings differ. It needs equal lengths,
// hence the size test first; a missing state arrives as an empty string and fails there.
bool sameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

struct Callback {
  bool arrived = false;
  std::string code;
  std::string state;
  std::string error;
};

}  // namespace

std::shared_ptr<BrowserLauncher> systemBrowser() { return std::make_shared<XdgOpen>(); }

// Unreserved characters stay, other bytes become % and two hex digits, so a space gives %20 and
// not +. For '/' (0x2F), c >> 4 is 2 and c & 15 is 15, giving %2F. A signed char could index hex
// with a negative number.
std::string formEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

OAuthProvider::OAuthProvider(FederatedProviderSettings settings, std::shared_ptr<http::HttpClient> http,
                             std::shared_ptr<BrowserLauncher> browser)
    : settings_(std::move(settings)), http_(std::move(http)), browser_(std::move(browser)) {}

// worker_ uses this object, so it must end before the members go. A run() called directly on
// another thread is not waited for and must have returned by then.
OAuthProvider::~OAuthProvider() {
  cancel();
  if (worker_.joinable()) worker_.join();
}

// The flag changes under the mutex, so a waiter cannot miss it between its test and its sleep.
// With no flow running it stays set and ends the next one.
void OAuthProvider::cancel() {
  {
    MutexLock lock(mutex_);
    cancelled_ = true;
  }
  changed_.notifyAll();
}

// Blocks until an earlier flow on worker_ has ended. done gets either a credential or an error;
// since it runs on worker_, it must not throw, start another flow here or destroy the provider,
// which would join the thread from itself.
void OAuthProvider::getCredential(CredentialCompletion done, std::optional<std::string> nonce) {
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, done = std::move(done), nonce = std::move(nonce)] {
    std::optional<Credential> credential;
    std::exception_ptr error;
    try {
      credential = run(nonce);
    } catch (...) {
      error = std::current_exception();
    }
    if (done) done(std::move(credential), error);
  });
}

Credential OAuthProvider::run(const std::optional<std::string>& nonce) {
  if (!isAvailable()) fail(IdentityErrorCode::providerUnavailable, settings_.displayName);
  // A cancel that came before the flow ends it; the next flow starts afresh.
  struct ResetCancel {
    OAuthProvider& self;
    // Runs on return and on exceptions alike. The locks in run() sit in inner blocks, so they are
    // released before this destructor takes the mutex.
    ~ResetCancel() {
      MutexLock lock(self.mutex_);
      self.cancelled_ = false;
    }
  } resetCancel{*this};
  {
    MutexLock lock(mutex_);
    if (cancelled_) fail(IdentityErrorCode::webSignInCancelled);
  }

  const std::string state = randomToken(24);
  const std::string verifier = randomToken(48);  // 64 characters, within 43..128
  const auto digest = crypto::sha256(crypto::asBytes(verifier));
  const std::string challenge = base64UrlEncode(crypto::toString(digest));

  // Any local program can call the listener: only an answer that carries
  // this flow's state ends it; others get an error page, and the flow keeps
  // waiting for the right one until it times out.
  Callback callback;
  // The handler refers to callback and server, so both are declared before the listener thread and
  // StopServer, which is destroyed first and joins it. Leaving run() with the thread still
  // joinable would end the process.
  httplib::Server server;
  server.Get(kCallbackPath, [&](const httplib::Request& request, httplib::Response& response) {
    const std::string answerState = request.get_param_value("state");
    if (!sameSecret(answerState, state)) {
      response.status = 400;
      response.set_content(kWrongStatePage, "text/html; charset=utf-8");
      return;
    }
    {
      MutexLock lock(mutex_);
      if (!callback.arrived) {
        callback.arrived = true;
        callback.code = request.get_param_value("code");
        callback.state = answerState;
        callback.error = request.get_param_value("error");
      }
    }
    changed_.notifyAll();
    response.set_content(kDonePage, "text/html; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) fail(IdentityErrorCode::oauthFailed);
  std::thread listener([&] { server.listen_after_bind(); });
  struct StopServer {
    httplib::Server& server;
    std::thread& thread;
    ~StopServer() {
      server.stop();
      if (thread.joinable()) thread.join();
    }
  } stopServer{server, listener};

  const std::string redirectUri = "http://127.0.0.1:" + std::to_string(port) + kCallbackPath;
  std::string scopes;
  for (const auto& scope : settings_.scopes) scopes += (scopes.empty() ? "" : " ") + scope;
  std::string url = settings_.authorizationEndpoint;
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "response_type=code&client_id=" + formEncode(settings_.clientId) + "&redirect_uri=" + formEncode(redirectUri) +
         "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256";
  if (!scopes.empty()) url += "&scope=" + formEncode(scopes);
  if (nonce) url += "&nonce=" + formEncode(*nonce);
  for (const auto& [name, value] : settings_.extraParameters) url += "&" + formEncode(name) + "=" + formEncode(value);

  if (!browser_->open(url)) fail(IdentityErrorCode::oauthFailed);

  Callback answer;
  {
    MutexLock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is a fixed point, so wake-ups do not extend the wait. The test below looks at
    // arrived alone: an answer already in wins over a cancel or time-out.
    while (!callback.arrived && !cancelled_ && changed_.waitUntil(mutex_, deadline)) {
    }
    if (!callback.arrived) fail(IdentityErrorCode::webSignInCancelled);
    answer = callback;
  }
  if (answer.error == "access_denied") fail(IdentityErrorCode::webSignInCancelled);
  if (!answer.error.empty() || answer.code.empty()) fail(IdentityErrorCode::oauthFailed);

  // The redirect address repeats the one in the authorization request, and the verifier is the
  // text whose SHA-256 went out as the challenge, so the provider can compare both.
  http::HttpRequest exchange{.method = http::Method::post, .url = settings_.tokenEndpoint};
  exchange.body = "grant_type=authorization_code&code=" + formEncode(answer.code) +
                  "&redirect_uri=" + formEncode(redirectUri) + "&client_id=" + formEncode(settings_.clientId) +
                  "&code_verifier=" + verifier;
  if (settings_.clientSecret) exchange.body += "&client_secret=" + formEncode(*settings_.clientSecret);
  exchange.setHeader("Content-Type", "application/x-www-form-urlencoded");
  exchange.setHeader("Accept", "application/json");
  exchange.timeout = std::chrono::seconds(30);
  // A refusal such as 400 is to come back as a response and end as oauthFailed below, not as
  // network.
  exchange.maxStatus = 499;
  http::HttpResponse response;
  try {
    response = http_->perform(exchange);
  } catch (const http::HttpError&) {
    fail(IdentityErrorCode::network);
  }
  const auto json = http::jsonBody(response);
  if (response.status >= 300 || !json || !json->is_object() || !json->contains("access_token")) {
    fail(IdentityErrorCode::oauthFailed);
  }
  std::optional<std::string> idToken;
  if (auto it = json->find("id_token"); it != json->end() && it->is_string()) idToken = it->get<std::string>();
  return Credential::federated(settings_.providerId, idToken, json->value("access_token", ""), nonce);
}

}  // namespace platform::identity
