#pragma once
// The backend's settings: each provider's address and secret. Embedded, they
// come from <data folder>/backend.json, which only its owner may read or
// write; on the team server, from its settings file. A provider without its
// key is not configured and its endpoints answer so. Secrets are never logged.

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::backend {

class BackendSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BackendSettings {
  // The DeepL-style v2 translate interface.
  struct Deepl {
    std::string authKey;
    std::string url = "https://api.deepl.com";
    std::size_t maxTextsPerRequest = 50;
  } deepl;
  // The Cloud Translation v2 interface.
  struct Google {
    std::string apiKey;
    std::string url = "https://translation.googleapis.com";
    std::size_t maxTextsPerRequest = 128;
  } google;
  // An OpenAI-compatible chat-completions endpoint.
  struct Chat {
    std::string apiKey;
    std::string url = "https://api.openai.com";
    std::string model = "gpt-4o-mini";
  } chat;
  // The card-payment service's REST interface.
  struct Stripe {
    std::string secretKey;
    std::string url = "https://api.stripe.com";
    std::string apiVersion = "2023-10-16";
  } stripe;
  // The Git host's REST interface, as an app. An account is connected to an
  // organisation through the host's user sign-in for the app: its OAuth
  // client, the host's web address and the backend's address that the host
  // sends the signed-in user back to (".../api/github/v1/connections/callback").
  struct Github {
    std::string appId;
    std::string privateKeyPem;
    std::string url = "https://api.github.com";
    std::string clientId;
    std::string clientSecret;
    std::string webUrl = "https://github.com";
    std::string callbackUrl;
  } github;
  // The human-translation service, asked to confirm the jobs its callbacks name.
  struct Gengo {
    std::string publicKey;
    std::string privateKey;
    std::string url = "https://api.gengo.com";
  } gengo;
  // Outgoing e-mail: SMTP with TLS, or the transactional service when its key is set.
  struct Email {
    std::string smtpUrl;  // "smtps://host:465" or "smtp://host:587" (STARTTLS required)
    std::string smtpUser;
    std::string smtpPassword;
    std::string from;
    std::string serviceKey;
    std::string serviceUrl;  // the service's address; no default
  } email;
  // Outgoing text messages.
  struct Sms {
    std::string accountSid;
    std::string authToken;
    std::string from;
    std::string url;  // the service's address; no default
  } sms;

  std::chrono::milliseconds providerTimeout{std::chrono::seconds(30)};
  // A request's whole provider work, retries and waits included: the
  // program waits 30 s for an answer, so the backend answers before that
  // and starts no provider call after it.
  std::chrono::milliseconds requestTimeLimit{std::chrono::seconds(25)};
  // An order placed without an answer is placed again only once the
  // human-translation service's job listing, read this long after the
  // placing began, still holds none of its jobs: the service lists what it
  // took only after a while.
  std::chrono::seconds orderSettlingTime{std::chrono::minutes(15)};
  // A provider's 429 or 503 is retried this often, when it asks to wait at most maxRetryAfter.
  int maxRetries = 2;
  std::chrono::seconds maxRetryAfter{20};
};

// Throws BackendSettingsError for text that is not such an object, and for an
// address that would carry a secret in the clear (http:// beyond this machine).
BackendSettings parseBackendSettings(const std::string& json);

// The file's settings; defaults when there is no file. Throws
// BackendSettingsError when another user owns it or may read or write it.
BackendSettings loadBackendSettings(const std::filesystem::path& file);

// <data folder>/backend.json
std::filesystem::path defaultBackendSettingsFile();

}  // namespace platform::backend
