#pragma once
// One replica of the team server: the document, identity and file services
// over gRPC with TLS, on one PostgreSQL database. Replicas keep no state of
// their own but the files' contents (under the data folder, shared by every
// replica: a network folder), so several serve one team behind the clients'
// load balancing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "server/AccessRules.h"

namespace platform::identity {
class IdentityService;
}

namespace tavrine::server {

struct ServerConfig {
  std::string listen = "0.0.0.0:7443";  // port 0: any free one (see port())
  std::string certificatePem;           // the server's certificate chain
  std::string privateKeyPem;
  std::string database;                 // a libpq connection string
  std::filesystem::path dataFolder;     // file contents
  size_t databaseConnections = 8;
  // The ID tokens' signing key, shared by every replica; empty:
  // <dataFolder>/identity-signing-key, made at first start.
  std::filesystem::path signingKeyFile;
  // A session ends after this many days without a refresh.
  int refreshTokenIdleDays = 90;
  // Reads the settings file (JSON: "listen", "certificateFile", "keyFile",
  // "database", "dataFolder", "databaseConnections" from 1 to 1000,
  // "signingKeyFile", "refreshTokenIdleDays"); throws std::runtime_error naming
  // the setting that is missing, unknown or wrong, and for a settings or key
  // file that others than its owner may read.
  static ServerConfig fromFile(const std::filesystem::path& file);
  // Throws std::runtime_error naming the setting that is wrong.
  void validate() const;
};

class TeamServer {
 public:
  // Migrates the database and starts serving; throws std::runtime_error.
  // Null rules: the team's rules (TeamRules).
  explicit TeamServer(ServerConfig config, std::shared_ptr<const AccessRules> rules = nullptr);
  ~TeamServer();
  int port() const;
  // What the team's backend service works on (server/BackendOnServer.h).
  std::shared_ptr<platform::identity::IdentityService> identity() const;
  std::shared_ptr<class DocumentStorage> documents() const;
  void wait();
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrine::server
