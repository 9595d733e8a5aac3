#include "platform/remote/ServerSettings.h"

#include <grpc/grpc_security.h>
#include <grpcpp/grpcpp.h>
#include <grpcpp/security/credentials.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/fs/Folders.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace platform::remote {

namespace {

Mutex gSupplierMutex;
IdTokenSupplier gSupplier GUARDED_BY(gSupplierMutex);

// Far more than a settings file or a chain of CA certificates takes.
constexpr std::size_t kLargestFile = 1 << 20;

// A plain file read whole: a pipe or a device in its place (which would
// hold the start for ever, or never end) is refused, as is one past the cap.
// None where it cannot be opened (`*openError` says why).
std::optional<std::string> readPlainFile(const std::string& file, const std::string& what, int* openError) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *openError = errno;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("cannot read " + what + " " + file + ": it is no plain file (a pipe, a device or a folder)");
  }
  std::string text;
  char buffer[8192];
  ssize_t n = 0;
  while (text.size() <= kLargestFile && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, std::size_t(n));
  }
  const int error = n < 0 ? errno : 0;
  ::close(fd);
  if (error) throw std::runtime_error("cannot read " + what + " " + file + ": " + std::strerror(error));
  if (text.size() > kLargestFile)
    throw std::runtime_error("cannot read " + what + " " + file + ": it is larger than 1 MB, far more than it takes");
  return text;
}

std::string readFile(const std::string& file) {
  const std::string what = "the team server's CA certificate";
  int error = 0;
  auto text = readPlainFile(file, what, &error);
  if (!text) throw std::runtime_error("cannot read " + what + " " + file + ": " + std::strerror(error));
  return *text;
}

class TokenPlugin final : public grpc::MetadataCredentialsPlugin {
 public:
  explicit TokenPlugin(IdTokenSupplier supplier) : supplier_(std::move(supplier)) {}
  // The supplier may refresh the token over the network.
  bool IsBlocking() const override { return true; }
  grpc::Status GetMetadata(grpc::string_ref, grpc::string_ref, const grpc::AuthContext&,
                           std::multimap<grpc::string, grpc::string>* metadata) override {
    std::optional<std::string> token = std::string();
    if (supplier_) {
      token = supplier_();
    } else {
      MutexLock lock(gSupplierMutex);
      if (gSupplier) token = gSupplier();
    }
    if (!token) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the signed-in user's token cannot be had now");
    if (!token->empty()) metadata->emplace("authorization", "Bearer " + *token);
    return grpc::Status::OK;
  }

 private:
  IdTokenSupplier supplier_;
};

// The TLS sessions of team servers, shared by every channel of the
// process: a new connection presents the ticket the server gave an earlier
// one that it served, which lets it in while strangers spend the server's
// budget of new connections.
grpc_ssl_session_cache* sessionCache() {
  static grpc_ssl_session_cache* const cache = grpc_ssl_session_cache_create_lru(64);
  return cache;
}

}  // namespace

std::optional<ServerSettings> configuredServer() {
  std::string address, caFile, serverName;
  if (const char* a = std::getenv("TAVRINE_SERVER"); a && *a) {
    address = a;
    if (const char* c = std::getenv("TAVRINE_SERVER_CA")) caFile = c;
  } else {
    int unopened = 0;
    const auto settings =
        readPlainFile((platform::fs::dataDir() / "server.json").string(), "the team server's settings", &unopened);
    if (!settings) return std::nullopt;
    nlohmann::json j = platform::parseJsonOrDiscarded(*settings);
    if (!j.is_object() || !j.contains("address") || !j["address"].is_string()) return std::nullopt;
    address = j["address"].get<std::string>();
    if (j.contains("caCertificate") && j["caCertificate"].is_string()) caFile = j["caCertificate"].get<std::string>();
    if (j.contains("serverName") && j["serverName"].is_string()) serverName = j["serverName"].get<std::string>();
    if (address.empty()) return std::nullopt;
  }
  ServerSettings s;
  s.address = address;
  // Without a CA of its own the system's roots check the server.
  if (!caFile.empty()) s.caCertificatePem = readFile(caFile);
  s.serverName = serverName;
  if (const char* n = std::getenv("TAVRINE_SERVER_NAME"); n && *n) s.serverName = n;
  return s;
}

void setIdTokenSupplier(IdTokenSupplier supplier) {
  MutexLock lock(gSupplierMutex);
  gSupplier = std::move(supplier);
}

std::shared_ptr<grpc::Channel> makeChannel(const ServerSettings& settings, IdTokenSupplier supplier,
                                           const std::string& connection) {
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = settings.caCertificatePem;
  auto credentials = grpc::CompositeChannelCredentials(
      grpc::SslCredentials(ssl),
      grpc::MetadataCredentialsFromPlugin(std::make_unique<TokenPlugin>(std::move(supplier))));
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  args.SetLoadBalancingPolicyName("round_robin");
  if (!settings.serverName.empty()) args.SetSslTargetNameOverride(settings.serverName);
  const grpc_arg sessions = grpc_ssl_session_cache_create_channel_arg(sessionCache());
  args.SetPointerWithVtable(sessions.key, sessions.value.pointer.p, sessions.value.pointer.vtable);
  // A dead replica is noticed within seconds, not at the next write.
  args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 10'000);
  args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 5'000);
  args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
  args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 2'000);
  // gRPC shares a connection between channels of the same arguments only.
  if (!connection.empty()) args.SetString("tavrine.connection", connection);
  return grpc::CreateCustomChannel(settings.address, credentials, args);
}

}  // namespace platform::remote
