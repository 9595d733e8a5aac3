#pragma once
// The backend service: the REST endpoints the program calls for machine
// translation, payments, Git, API keys, mention notices, invitations and task
// notices, account deletion and the human-translation callback. One request in, one response out; the
// caller's ID token is checked on every call and the providers are called
// over HTTPS with the secrets of BackendSettings. Embedded, the program's
// HTTP client hands it its requests in process (InProcessBackendClient); on
// the team server an HTTPS listener does. Safe for concurrent use.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/BackendSettings.h"
#include "platform/http/HttpRequest.h"

namespace platform::http {
class HttpClient;
}

namespace platform::filestore {
class FileStore;
}

namespace platform::backend {

class BackendStore;
class KeyTransfer;
class NotificationSink;

struct BackendRequest {
  http::Method method = http::Method::get;
  std::string path;   // without the query
  std::string query;  // the text after "?"
  http::Headers headers;
  std::string body;
  // Whether the caller has stopped waiting (cancelled, timed out, gone);
  // none: it waits. No provider call is started for a caller that has gone.
  std::function<bool()> callerGone{};
  // The caller's network address as the listener saw it; empty in process.
  std::string remoteAddress{};
};

struct BackendResponse {
  int status = 200;
  std::string body;
  http::Headers headers{{"Content-Type", "application/json"}};
};

// A message the backend writes itself, for the outbox its sender sends from.
struct OutgoingMessage {
  std::string kind;  // "invitation" (by e-mail, or by text message to a number) or "taskNotice"
  std::string recipient;
  std::string text;
};

struct BackendServices {
  // The uid of a valid ID token; throws for any other.
  std::function<std::string(const std::string& idToken)> verifyIdToken;
  // The e-mail address that a valid ID token's account has verified; empty
  // when it has none (or none is known).
  std::function<std::string(const std::string& idToken)> verifiedEmail;
  std::shared_ptr<BackendStore> store;
  // The providers' client (TLS peers verified).
  std::shared_ptr<http::HttpClient> http;
  // Where the program leaves export archives for Git delivery.
  std::shared_ptr<filestore::FileStore> files;
  // The program's export of a project's keys, for API-key holders; none: not served.
  std::shared_ptr<const KeyTransfer> keyTransfer;
  // Mention notices; none: they are accepted and dropped.
  std::shared_ptr<NotificationSink> notifications;
  // Keeps an invitation or a task notice for sending (throws when it cannot);
  // none: those endpoints answer that this backend sends none.
  std::function<void(const OutgoingMessage&)> keepMessage;
  // Deletes the identity account of a valid ID token (account deletion's last step).
  std::function<void(const std::string& idToken)> deleteAccount;
  // The Argon2id cost of API-key hashes; zero: libsodium's interactive cost.
  unsigned long long apiKeyHashOps = 0;
  std::size_t apiKeyHashMemory = 0;
  // Waits before a retry (tests pass a recorder).
  std::function<void(std::chrono::milliseconds)> sleep;
};

class Backend {
 public:
  Backend(BackendSettings settings, BackendServices services);
  ~Backend();
  Backend(Backend&&) noexcept;
  Backend& operator=(Backend&&) noexcept;
  BackendResponse handle(const BackendRequest& request) const;
  // The refusal of a request its head already earns (no endpoint there, a
  // caller without a valid ID token, or API key where one is asked), so
  // that its body need not be read; none when the body must tell.
  std::optional<BackendResponse> refuseHead(const BackendRequest& head) const;

  const BackendSettings& settings() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::backend
