#pragma once
// The backend service of a team: its REST endpoints over HTTPS (the
// server's own certificate), on the team's records and accounts, and the
// sender of the identity service's outbox. Its settings are the settings
// file's "backend" object: {"listen": "0.0.0.0:7444", "settingsFile":
// "<a backend.json only the server's user may read>"} and the listener's
// limits ("handshakeTimeoutMs", "requestHeadTimeoutMs", "maxConnections",
// "maxConnectionsPerAddress", "minBodyBytesPerSecond", "maxBodyBytesInAll");
// without that object no backend runs. A request's caller is checked on
// its head, before its body is read.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/HttpsListener.h"

namespace platform::identity {
class IdentityService;
}

namespace tavrine::server {

class DocumentStorage;

struct BackendServerConfig {
  std::string listen = "0.0.0.0:7444";  // port 0: any free one
  std::filesystem::path settingsFile;
  std::filesystem::path outboxFolder;  // the identity service's messages
  std::filesystem::path filesFolder;   // the file store's contents (export archives)
  std::string certificatePem, privateKeyPem;
  HttpsLimits limits;
  // The "backend" object of the server's settings file; nothing without one.
  // Throws std::runtime_error for a malformed one.
  static std::optional<BackendServerConfig> fromFile(const std::filesystem::path& file);
};

class BackendServer {
 public:
  // Listens at once; throws std::runtime_error (the backend's settings refused, the port taken).
  BackendServer(BackendServerConfig config, std::shared_ptr<platform::identity::IdentityService> identity,
                std::shared_ptr<DocumentStorage> documents);
  ~BackendServer();
  int port() const;
  // Connections open now, and those refused for a limit since the start.
  size_t openConnections() const;
  int64_t refusedConnections() const;
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrine::server
