#include "server/TeamServer.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/server_posix.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/Secrets.h"
#include "server/DocumentService.h"
#include "server/FileServer.h"
#include "server/IdentityServer.h"
#include "server/Migrations.h"
#include "server/AccessRules.h"
#include "server/AccountStanding.h"
#include "server/TlsFront.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

namespace {
std::string readText(const std::filesystem::path& file, const char* what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A secret's file must be the server's user's alone, as ssh has its keys.
void checkPrivate(int fd, const std::filesystem::path& file, const char* what) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) throw std::runtime_error(std::string("cannot read the ") + what + " " + file.string());
  if (st.st_mode & 077)
    throw std::runtime_error(std::string("the ") + what + " " + file.string() +
                             " may be read or written by others than its owner; chmod 600 it");
}
std::string readPrivate(const std::filesystem::path& file, const char* what) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("cannot read the ") + what + " " + file.string());
  try {
    checkPrivate(fd, file, what);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return readText(file, what);
}

// The signing key from its file, or a new one written there (readable by
// the server's user only); replicas starting together agree on the first.
std::string signingKey(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  for (int attempt = 0; attempt < 50; ++attempt) {
    int existing = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (existing >= 0) {
      try {
        checkPrivate(existing, file, "signing key");
      } catch (...) {
        ::close(existing);
        throw;
      }
      ::close(existing);
      std::string key = readText(file, "signing key");
      if (key.size() == 64) return key;
      if (!key.empty()) throw std::runtime_error("the signing key " + file.string() + " is not 64 bytes");
      ::usleep(20'000);  // another replica is writing it
      continue;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    platform::identity::TokenSigner fresh;
    const std::string& key = fresh.secretKey();
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write the signing key " + file.string());
    return key;
  }
  throw std::runtime_error("cannot read the signing key " + file.string());
}

constexpr size_t kMaxConnections = 1000;

}  // namespace

ServerConfig ServerConfig::fromFile(const std::filesystem::path& file) {
  nlohmann::json j = platform::parseJsonOrDiscarded(readPrivate(file, "settings file"));
  if (!j.is_object()) throw std::runtime_error("the settings file " + file.string() + " is not a JSON object");
  static const char* const kKnown[] = {"listen",  "certificateFile",     "keyFile",       "database",
                                       "dataFolder", "databaseConnections", "databaseWaitMs", "signingKeyFile",
                                       "backend",  // read by BackendServerConfig
                                       "refreshTokenIdleDays", "serverName", "maxMessageBytes",
                                       "maxFileBytesPerAccount", "maxWatchStreamsPerAccount", "watchQueueBytes",
                                       "maxStreamsPerConnection", "streamResetsPerSecond",
                                       "streamResetsPerSecondPerAddress", "streamResetsPerSecondInAll",
                                       "newConnectionsPerSecondPerAddress", "newConnectionsPerSecond",
                                       "maxConnections", "maxConnectionsPerAddress", "sessionIdleTimeoutMs",
                                       "frameTimeoutMs", "requestTimeoutMs", "maxAnswerBytesWaiting",
                                       "maxAnswerBytesInAll", "minAnswerBytesPerSecond", "answerWindowMs",
                                       "maxDocumentBytesPerAccount", "maxDocumentBytesPerOrganization",
                                       "newAccountsPerHourPerAddress", "newAccountsPerHourInAll",
                                       "maxConnectionsPerAccount", "signInGraceMs", "signInDeadlineMs"};
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* k : kKnown) known = known || key == k;
    if (!known) throw std::runtime_error("unknown setting \"" + key + "\" in " + file.string());
  }
  auto text = [&](const char* key) -> std::string {
    if (!j.contains(key)) throw std::runtime_error(std::string("the settings need \"") + key + "\"");
    if (!j[key].is_string() || j[key].get<std::string>().empty())
      throw std::runtime_error(std::string("the setting \"") + key + "\" must be a text that is not empty");
    return j[key].get<std::string>();
  };
  ServerConfig c;
  if (j.contains("listen")) c.listen = text("listen");
  c.certificatePem = readText(text("certificateFile"), "certificate");
  c.privateKeyPem = readPrivate(text("keyFile"), "private key");
  c.certificateSource = "the certificate file " + text("certificateFile");
  c.keySource = "the key file " + text("keyFile");
  if (j.contains("serverName")) c.serverName = text("serverName");
  c.database = text("database");
  c.dataFolder = text("dataFolder");
  if (j.contains("signingKeyFile")) c.signingKeyFile = text("signingKeyFile");
  if (j.contains("databaseConnections")) {
    const auto& n = j["databaseConnections"];
    if (!n.is_number_integer() || n.get<int64_t>() < 1 || n.get<int64_t>() > int64_t(kMaxConnections))
      throw std::runtime_error("the setting \"databaseConnections\" must be a whole number from 1 to " +
                               std::to_string(kMaxConnections));
    c.databaseConnections = n.get<size_t>();
  }
  if (j.contains("refreshTokenIdleDays")) {
    const auto& days = j["refreshTokenIdleDays"];
    if (!days.is_number_integer() || days.get<int64_t>() < 1 || days.get<int64_t>() > 3650)
      throw std::runtime_error("the setting \"refreshTokenIdleDays\" must be a whole number of days from 1 to 3650");
    c.refreshTokenIdleDays = days.get<int>();
  }
  auto whole = [&](const char* key, int64_t low, int64_t high, int64_t& out) {
    if (!j.contains(key)) return;
    const auto& n = j[key];
    if (!n.is_number_integer() || n.get<int64_t>() < low || n.get<int64_t>() > high)
      throw std::runtime_error(std::string("the setting \"") + key + "\" must be a whole number from " +
                               std::to_string(low) + " to " + std::to_string(high));
    out = n.get<int64_t>();
  };
  whole("maxMessageBytes", 1 << 20, std::numeric_limits<int>::max(), c.maxMessageBytes);
  // 0 would refuse every file: no team means that.
  whole("maxFileBytesPerAccount", 1, int64_t(1) << 50, c.maxFileBytesPerAccount);
  int64_t streams = c.maxWatchStreamsPerAccount;
  whole("maxWatchStreamsPerAccount", 1, 1'000'000, streams);
  c.maxWatchStreamsPerAccount = int(streams);
  whole("watchQueueBytes", 64 << 10, int64_t(1) << 40, c.watchQueueBytes);
  int64_t perConnection = c.maxStreamsPerConnection, resets = c.streamResetsPerSecond;
  whole("maxStreamsPerConnection", 2, 100'000, perConnection);
  whole("streamResetsPerSecond", 1, 1'000'000, resets);
  c.maxStreamsPerConnection = int(perConnection);
  c.streamResetsPerSecond = int(resets);
  auto wholeInt = [&](const char* key, int64_t low, int64_t high, int& out) {
    int64_t n = out;
    whole(key, low, high, n);
    out = int(n);
  };
  wholeInt("streamResetsPerSecondPerAddress", 1, 1'000'000, c.streamResetsPerSecondPerAddress);
  wholeInt("streamResetsPerSecondInAll", 1, 1'000'000, c.streamResetsPerSecondInAll);
  wholeInt("newConnectionsPerSecondPerAddress", 1, 1'000'000, c.newConnectionsPerSecondPerAddress);
  wholeInt("newConnectionsPerSecond", 1, 1'000'000, c.newConnectionsPerSecond);
  wholeInt("maxConnections", 1, 1'000'000, c.maxConnections);
  wholeInt("maxConnectionsPerAddress", 1, 1'000'000, c.maxConnectionsPerAddress);
  wholeInt("sessionIdleTimeoutMs", 1'000, 86'400'000, c.sessionIdleTimeoutMs);
  wholeInt("frameTimeoutMs", 100, 600'000, c.frameTimeoutMs);
  wholeInt("requestTimeoutMs", 1'000, 86'400'000, c.requestTimeoutMs);
  whole("maxAnswerBytesWaiting", 1 << 20, int64_t(1) << 40, c.maxAnswerBytesWaiting);
  whole("maxAnswerBytesInAll", 1 << 20, int64_t(1) << 40, c.maxAnswerBytesInAll);
  whole("minAnswerBytesPerSecond", 1, int64_t(1) << 30, c.minAnswerBytesPerSecond);
  wholeInt("answerWindowMs", 1'000, 600'000, c.answerWindowMs);
  // 0 would refuse every new document: no team means that.
  whole("maxDocumentBytesPerAccount", 1, int64_t(1) << 50, c.maxDocumentBytesPerAccount);
  whole("maxDocumentBytesPerOrganization", 1, int64_t(1) << 50, c.maxDocumentBytesPerOrganization);
  wholeInt("databaseWaitMs", 100, 600'000, c.databaseWaitMs);
  wholeInt("newAccountsPerHourPerAddress", 1, 1'000'000, c.newAccountsPerHourPerAddress);
  wholeInt("newAccountsPerHourInAll", 1, 1'000'000, c.newAccountsPerHourInAll);
  wholeInt("maxConnectionsPerAccount", 1, 1'000'000, c.maxConnectionsPerAccount);
  wholeInt("signInGraceMs", 100, 600'000, c.signInGraceMs);
  wholeInt("signInDeadlineMs", 1'000, 86'400'000, c.signInDeadlineMs);
  c.validate();
  c.checkCertificate();
  return c;
}

void ServerConfig::checkCertificate() const {
  auto bio = [](const std::string& pem) { return BIO_new_mem_buf(pem.data(), int(pem.size())); };
  BIO* certBio = bio(certificatePem);
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  BIO_free(certBio);
  if (!cert) {
    ERR_clear_error();
    throw std::runtime_error(certificateSource + " is not a PEM certificate (\"-----BEGIN CERTIFICATE-----\")");
  }
  BIO* keyBio = bio(privateKeyPem);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  BIO_free(keyBio);
  std::string wrong;
  if (!key)
    wrong = keySource + " is not a PEM private key without a passphrase (\"-----BEGIN PRIVATE KEY-----\")";
  else if (X509_check_private_key(cert, key) != 1)
    wrong = keySource + " is not the key of " + certificateSource;
  else if (!serverName.empty() && X509_check_host(cert, serverName.data(), serverName.size(), 0, nullptr) != 1 &&
           X509_check_ip_asc(cert, serverName.c_str(), 0) != 1)
    wrong = certificateSource + " does not carry the name \"" + serverName + "\" (the setting \"serverName\")";
  ERR_clear_error();
  EVP_PKEY_free(key);
  X509_free(cert);
  if (!wrong.empty()) throw std::runtime_error(wrong);
}

void ServerConfig::validate() const {
  // host:port (a name, an IPv4 address or [IPv6]); port 0 is any free one.
  size_t colon = listen.rfind(':');
  bool ok = colon != std::string::npos && colon > 0 && colon + 1 < listen.size() && colon + 6 >= listen.size();
  if (ok) {
    for (size_t i = colon + 1; i < listen.size(); ++i) ok = ok && listen[i] >= '0' && listen[i] <= '9';
    ok = ok && std::stol(listen.substr(colon + 1)) <= 65535;
  }
  if (!ok) throw std::runtime_error("the setting \"listen\" must be host:port, not \"" + listen + "\"");
  if (databaseConnections < 1 || databaseConnections > kMaxConnections)
    throw std::runtime_error("the setting \"databaseConnections\" must be a whole number from 1 to " +
                             std::to_string(kMaxConnections));
  if (databaseWaitMs < 100 || databaseWaitMs > 600'000)
    throw std::runtime_error("the setting \"databaseWaitMs\" must be a whole number from 100 to 600000");
  if (clockRemeasureMs < 1) throw std::runtime_error("the database's clock must be read again after 1 ms or more");
  if (maxFileBytesPerAccount < 1)
    throw std::runtime_error("the setting \"maxFileBytesPerAccount\" must be a whole number from 1");
  if (maxDocumentBytesPerAccount < 1)
    throw std::runtime_error("the setting \"maxDocumentBytesPerAccount\" must be a whole number from 1");
  if (maxDocumentBytesPerOrganization < 1)
    throw std::runtime_error("the setting \"maxDocumentBytesPerOrganization\" must be a whole number from 1");
  if (signInDeadlineMs < signInGraceMs)
    throw std::runtime_error("the setting \"signInDeadlineMs\" must be no shorter than \"signInGraceMs\"");
  if (database.empty()) throw std::runtime_error("the settings need \"database\"");
  if (dataFolder.empty()) throw std::runtime_error("the settings need \"dataFolder\"");
}

struct TeamServer::Impl {
  ServerConfig config;
  std::shared_ptr<PgPool> pool;
  std::shared_ptr<DocumentStorage> documents;
  std::unique_ptr<DocumentService> documentService;
  std::shared_ptr<platform::identity::IdentityService> identity;
  std::unique_ptr<IdentityGrpcService> identityService;
  std::unique_ptr<FileGrpcService> fileService;
  std::shared_ptr<CallPool> calls;
  std::shared_ptr<CallPool> identityCalls;
  std::shared_ptr<CallPool> commitCalls;
  std::shared_ptr<WaitingAnswers> answers;  // outlives gRPC's calls, whose ends it counts
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<TlsFront> front;
  platform::Mutex handing;  // a connection handed to gRPC, or gRPC stopping
  bool serving GUARDED_BY(handing) = false;
  int port = 0;
  bool stopped = false;

};

TeamServer::TeamServer(ServerConfig config, std::shared_ptr<const AccessRules> rules) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  auto& c = impl_->config;
  c.validate();
  if (c.certificatePem.empty() || c.privateKeyPem.empty())
    throw std::runtime_error("the server needs its TLS certificate and private key");
  c.checkCertificate();
  try {
    PgConnection first(c.database);
    migrate(first);
  } catch (const PgError& e) {
    throw std::runtime_error(std::string("cannot prepare the database: ") + e.what());
  }
  if (!rules) rules = std::make_shared<TeamRules>();
  impl_->pool =
      std::make_shared<PgPool>(c.database, c.databaseConnections, std::chrono::milliseconds(c.databaseWaitMs));
  // One clock for the replica: the database's, however far its own is off.
  auto clock = std::make_shared<PgClock>(impl_->pool, c.localClockNs, std::chrono::milliseconds(c.clockRemeasureMs));
  impl_->documents = std::make_shared<DocumentStorage>(
      impl_->pool, rules, clock, DocumentStorage::ByteLimits{c.maxDocumentBytesPerAccount, c.maxDocumentBytesPerOrganization});
  platform::identity::EmbeddedIdentityOptions identity;
  identity.clockMs = [clock] { return clock->nowMs(); };
  identity.folder = c.dataFolder / "identity";  // the outbox of messages to send
  identity.store = std::make_shared<PgIdentityStore>(impl_->pool);
  // Every replica counts every failed sign-in, and a restart forgets none.
  identity.limiter = std::make_shared<PgFailureLimiter>(impl_->pool, identity.limits, clock);
  // Every sign-in that makes an account spends the same budgets: a phone
  // or provider one here, once its credential is proven to be nobody's.
  auto newAccounts = std::make_shared<PgNewAccountLimiter>(impl_->pool, clock, c.newAccountsPerHourPerAddress,
                                                           c.newAccountsPerHourInAll);
  identity.beforeNewAccount = [newAccounts](const std::string& address) { newAccounts->spend(address); };
  identity.refreshTokenIdleLifetimeMs = std::int64_t{c.refreshTokenIdleDays} * 24 * 60 * 60'000;
  identity.idTokenLifetimeMs = c.idTokenLifetimeMs;
  identity.signingKey = signingKey(c.signingKeyFile.empty() ? c.dataFolder / "identity-signing-key" : c.signingKeyFile);
  auto embedded = std::make_shared<platform::identity::EmbeddedIdentityService>(std::move(identity));
  impl_->identity = embedded;
  // The caller is whoever the ID token names, with the account's address and
  // number as the identity service holds them; no token, nobody. A token
  // that cannot be checked now (the database is away) is no bad token.
  CheckToken checkToken = [id = embedded](const std::string& token, bool withExpiry) {
    try {
      const auto [claims, account] = id->verifiedIdToken(token);
      SignedIn in;
      in.caller.uid = account.uid;
      in.caller.email = account.email.value_or("");
      in.caller.emailVerified = account.emailVerified && account.email;
      in.caller.phone = account.phoneNumber.value_or("");
      in.anonymous = account.isAnonymous;
      if (withExpiry) in.expiresAtMs = claims.expiresAtMs;
      return in;
    } catch (const platform::identity::IdentityError& e) {
      using platform::identity::IdentityErrorCode;
      if (e.code() == IdentityErrorCode::storage || e.code() == IdentityErrorCode::network)
        throw CallError(grpc::StatusCode::UNAVAILABLE, "the server cannot check sign-ins right now; try again");
      throw CallError(grpc::StatusCode::UNAUTHENTICATED, std::string("the ID token is not valid: ") + e.what());
    }
  };
  // Each connection is counted for the account whose calls it carries (a
  // full port makes room from whoever holds the most). A call over the
  // account's connections is refused as unavailable: a program's writes
  // wait for another try, never dropped.
  Authenticate authenticate = [checkToken, impl = impl_.get()](const grpc::ServerContextBase& ctx, bool withExpiry) {
    std::optional<std::string> token = bearerToken(ctx);
    SignedIn in = token ? checkToken(*token, withExpiry) : SignedIn{};
    if (in.caller.signedIn() && impl->front) {
      std::string refused = impl->front->signedIn(ctx.peer(), in.caller.uid, in.anonymous);
      if (!refused.empty()) throw CallError(grpc::StatusCode::UNAVAILABLE, refused);
    }
    return in;
  };
  WatchLimits watchLimits;
  watchLimits.streamsPerAccount = c.maxWatchStreamsPerAccount;
  watchLimits.queueBytes = c.watchQueueBytes;
  watchLimits.recheckMs = c.watchRecheckMs;
  // The unary calls' threads, a fixed number: a call mostly waits for one
  // of the database connections, and a flood of calls waits in their queue.
  impl_->calls = std::make_shared<CallPool>(2 * c.databaseConnections + 8);
  // The identity service's calls on threads of their own, taking the
  // connections writers leave: a sign-in never queues behind a crowd of
  // commits, each holding a call thread while it waits for a writers'
  // connection to a database that may be far away.
  impl_->identityCalls = std::make_shared<CallPool>(c.databaseConnections / 4 + 4);
  // Commits on threads of their own: a read never queues behind a crowd of
  // commits, each holding a call thread while it waits for a writers'
  // connection. Enough of them that the calls waiting when a connection
  // comes free fill the transaction they share (DocumentStorage).
  impl_->commitCalls = std::make_shared<CallPool>(8 * c.databaseConnections + 8);
  AnswerLimits answerLimits;
  answerLimits.maxAnswerBytesWaiting = c.maxAnswerBytesWaiting;
  answerLimits.maxAnswerBytesInAll = c.maxAnswerBytesInAll;
  answerLimits.minAnswerBytesPerSecond = c.minAnswerBytesPerSecond;
  answerLimits.answerWindowMs = c.answerWindowMs;
  impl_->answers = std::make_shared<WaitingAnswers>(
      answerLimits,
      [impl = impl_.get()](const std::string& peer) { return impl->front ? impl->front->addressOf(peer) : std::string(); },
      [impl = impl_.get()](const std::string& peer) { return impl->front ? impl->front->answerBytesSent(peer) : -1; });
  impl_->documentService = std::make_unique<DocumentService>(impl_->documents, authenticate, checkToken, impl_->calls,
                                                             watchLimits, impl_->answers, impl_->commitCalls);
  impl_->identityService = std::make_unique<IdentityGrpcService>(
      impl_->identity, impl_->identityCalls,
      [impl = impl_.get()](const std::string& peer) {
        return impl->front ? impl->front->addressOf(peer) : std::string();
      },
      newAccounts,
      SignInHooks{[impl = impl_.get()](const std::string& peer, bool begun) {
                    if (impl->front) impl->front->signingIn(peer, begun);
                  },
                  [impl = impl_.get()](const std::string& peer, const std::string& account, bool anonymous) {
                    // Over the account's connections: its next call here is refused, not the sign-in.
                    if (impl->front) impl->front->signedIn(peer, account, anonymous);
                  }});
  impl_->fileService = std::make_unique<FileGrpcService>(impl_->pool, impl_->documents, c.dataFolder / "files", authenticate,
                                                         c.maxFileBytesPerAccount, impl_->calls);

  // TLS is the front's (server/TlsFront.h): gRPC gets each connection decrypted, over a socket pair.
  grpc::ServerBuilder builder;
  // The front refuses a larger message first, naming the setting; gRPC's own
  // limit stays for a compressed one.
  builder.SetMaxReceiveMessageSize(int(std::min<int64_t>(c.maxMessageBytes, std::numeric_limits<int>::max())));
  builder.SetMaxSendMessageSize(std::numeric_limits<int>::max());
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, c.maxStreamsPerConnection);
  // Clients keep their connections alive with pings; allow them.
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 5'000);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
  // A client gone without a word (a laptop suspended) is noticed within a
  // minute or two, and its streams end.
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIME_MS, 60'000);
  builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20'000);
  builder.RegisterService(impl_->documentService.get());
  builder.RegisterService(impl_->identityService.get());
  builder.RegisterService(impl_->fileService.get());
  impl_->server = builder.BuildAndStart();
  auto fail = [&](const std::string& why) {
    if (impl_->server) impl_->server->Shutdown();
    impl_->documentService->shutdown();
    impl_->calls->stop();
    impl_->identityCalls->stop();
    impl_->commitCalls->stop();
    throw std::runtime_error(why);
  };
  if (!impl_->server) fail("cannot start serving");
  {
    platform::MutexLock lock(impl_->handing);
    impl_->serving = true;
  }
  const size_t colon = c.listen.rfind(':');
  std::string host = c.listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  TlsFrontLimits front;
  front.streamResetsPerSecond = c.streamResetsPerSecond;
  front.streamResetsPerSecondPerAddress = c.streamResetsPerSecondPerAddress;
  front.streamResetsPerSecondInAll = c.streamResetsPerSecondInAll;
  front.newConnectionsPerSecondPerAddress = c.newConnectionsPerSecondPerAddress;
  front.newConnectionsPerSecond = c.newConnectionsPerSecond;
  front.maxConnections = size_t(c.maxConnections);
  front.maxConnectionsPerAddress = size_t(c.maxConnectionsPerAddress);
  front.maxConnectionsPerAccount = size_t(c.maxConnectionsPerAccount);
  front.signInGraceMs = c.signInGraceMs;
  front.signInDeadlineMs = c.signInDeadlineMs;
  front.sessionIdleTimeoutMs = c.sessionIdleTimeoutMs;
  front.frameTimeoutMs = c.frameTimeoutMs;
  front.requestTimeoutMs = c.requestTimeoutMs;
  front.logIntervalMs = c.floodLogIntervalMs;
  front.maxMessageBytes = c.maxMessageBytes;
  try {
    // Its times and failures told as often as the port's refusals are.
    auto standing = std::make_shared<AccountStanding>(impl_->pool, std::chrono::milliseconds(c.floodLogIntervalMs));
    impl_->documentService->alsoFlushing([standing] {
      standing->flushLog();
      standing->flushReads();
    });
    impl_->documentService->alsoTellingReads([standing](DocumentService::Reads reads) { standing->read(std::move(reads)); });
    impl_->front = std::make_unique<TlsFront>(
        c.certificatePem, c.privateKeyPem, host, std::stoi(c.listen.substr(colon + 1)), front,
        [impl = impl_.get()](int fd) {
          platform::MutexLock lock(impl->handing);
          if (impl->serving) grpc::AddInsecureChannelFromFd(impl->server.get(), fd);
          else ::close(fd);
        },
        [standing](const std::string& account) { return standing->standingOf(account); });
    // Told from the service's timer, which stops before the front does.
    standing->whenWritesRead([front = impl_->front.get()](const std::vector<std::string>& accounts) { front->writesRead(accounts); });
  } catch (const std::exception& e) {
    fail("cannot listen on " + c.listen + " (is another server using it?): " + e.what());
  }
  impl_->port = impl_->front->port();
}

TeamServer::~TeamServer() { shutdown(); }

int TeamServer::port() const { return impl_->port; }

std::shared_ptr<platform::identity::IdentityService> TeamServer::identity() const { return impl_->identity; }

std::shared_ptr<DocumentStorage> TeamServer::documents() const { return impl_->documents; }

size_t TeamServer::openWatchStreams() const { return impl_->documentService->openStreams(); }

int64_t TeamServer::watchQueuedBytes() const { return impl_->documentService->queuedBytes(); }

int64_t TeamServer::connectionsClosedForResets() const { return impl_->front->closedForResets(); }

int64_t TeamServer::connectionsRefused() const { return impl_->front->refusedConnections(); }

int64_t TeamServer::connectionsClosedForFrames() const { return impl_->front->closedForFrames(); }

size_t TeamServer::openConnections() const { return impl_->front->openConnections(); }

void TeamServer::wait() { impl_->server->Wait(); }

void TeamServer::shutdown() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  // Watch streams end first, so the shutdown need not wait out their deadline.
  impl_->documentService->shutdown();
  // Once set, no flush is under way: none tells the front after it is gone.
  impl_->documentService->alsoFlushing({});
  {
    platform::MutexLock lock(impl_->handing);
    impl_->serving = false;
  }
  // The front outlives gRPC's shutdown, which says GOAWAY through it.
  impl_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
  impl_->calls->stop();
  impl_->identityCalls->stop();
  impl_->commitCalls->stop();
  impl_->server->Wait();
  impl_->answers->stop();
  impl_->front->stop();
}

int64_t TeamServer::answerBytesWaiting() const { return impl_->answers->bytesWaiting(); }

int64_t TeamServer::answersEndedForSlowness() const { return impl_->answers->endedForSlowness(); }

}  // namespace tavrine::server
