#pragma once
// Client side of a federated sign-in, the way desktop programs do it: OAuth
// 2.0 authorization code with PKCE (S256) through the system browser and a
// redirect to a listener on 127.0.0.1. Only an answer that carries this
// flow's state ends it (any other gets an error page, and the listener keeps
// waiting until the time-out); its code is then exchanged at the token endpoint
// for the provider's tokens, which become a federated Credential that the
// identity service checks with the provider. An unconfigured provider fails
// at once with providerUnavailable.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/identity/Account.h"
#include "platform/identity/FederatedProviderSettings.h"
#include "platform/sync/Mutex.h"

namespace platform::http {
class HttpClient;
}

namespace platform::identity {

class BrowserLauncher {
 public:
  virtual ~BrowserLauncher() = default;
  // Opens `url` in the user's browser; false when it cannot.
  virtual bool open(const std::string& url) = 0;
};

// Runs xdg-open with the address as its one argument (no shell).
std::shared_ptr<BrowserLauncher> systemBrowser();

class OAuthProvider {
 public:
  using CredentialCompletion = std::function<void(std::optional<Credential> credential, std::exception_ptr error)>;

  OAuthProvider(FederatedProviderSettings settings, std::shared_ptr<http::HttpClient> http,
                std::shared_ptr<BrowserLauncher> browser = systemBrowser());
  ~OAuthProvider();  // cancels a running flow and waits for it
  OAuthProvider(const OAuthProvider&) = delete;
  OAuthProvider& operator=(const OAuthProvider&) = delete;

  bool isAvailable() const { return settings_.isConfigured(); }
  const FederatedProviderSettings& settings() const { return settings_; }

  // How long the browser may take; then the flow ends as webSignInCancelled.
  std::chrono::milliseconds timeout{std::chrono::minutes(5)};

  // The whole flow, blocking. `nonce` goes into the request when given.
  // Throws IdentityError: providerUnavailable, webSignInCancelled (consent
  // denied, cancelled, timed out), oauthFailed, network.
  Credential run(const std::optional<std::string>& nonce = std::nullopt);
  // The same on a thread of its own; `done` is called there, once.
  void getCredential(CredentialCompletion done, std::optional<std::string> nonce = std::nullopt);
  // Ends the running (or the next) flow as webSignInCancelled.
  void cancel();

 private:
  FederatedProviderSettings settings_;
  std::shared_ptr<http::HttpClient> http_;
  std::shared_ptr<BrowserLauncher> browser_;
  Mutex mutex_;
  CondVar changed_;
  bool cancelled_ GUARDED_BY(mutex_) = false;
  std::thread worker_;
};

// "application/x-www-form-urlencoded" escaping of one value.
std::string formEncode(std::string_view text);

}  // namespace platform::identity
