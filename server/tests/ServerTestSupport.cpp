/*
 * Builds what the server tests run on: a throwaway certificate, ports claimed against parallel
 * test processes, replicas configured in-process or forked as children, and clients to reach them.
 * The certificate ties these together, since replicas serve it and clients get it as their CA. A
 * child replica's constructor returns only once its port takes connections, and each way of ending
 * it also reaps it and resets the pid, so the destructor may follow any of them. The standard
 * error capture swaps descriptor 2 until its text is read or it is destroyed.
 */
#include "server/tests/ServerTestSupport.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/internal/WireFormat.h"
#include "server/DocumentStorage.h"
#include "server/AccessRules.h"
#include "server/tests/RawCalls.h"
#include "testsupport/TestSupport.h"

namespace tavrine::server::test {

namespace {
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

const TestTls& TestTls::get() {
  // Concurrent first callers wait for one run of the lambda; if it throws, the next call tries
  // again.
  static const TestTls tls = [] {
    auto dir = tavrine::test::makeTempDir("tls");
    TestTls t;
    t.certificateFile = (dir / "cert.pem").string();
    t.keyFile = (dir / "key.pem").string();
    std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost"
                      " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
                      t.keyFile + " -out " + t.certificateFile + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
    std::filesystem::permissions(t.keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    t.certificate = slurp(t.certificateFile);
    t.key = slurp(t.keyFile);
    return t;
  }();
  return tls;
}

std::pair<int, int> ephemeralPorts() {
  int low = 32768, high = 60999;
  // When the file cannot be opened, the extraction leaves both defaults as they are.
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
  return {low, high};
}

namespace {
bool bindable(int port) {
  // Without SO_REUSEADDR, a port still held by lingering connections counts as taken too.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}
}  // namespace

int freePort() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Outside the ephemeral range, so that no outgoing connection takes the port
  // while a test's server is down between a stop and a restart.
  auto [low, high] = ephemeralPorts();
  std::vector<int> candidates;
  // With the range 32768 to 60999 the two loops give 24576 to 32767 and 61000 to 65535, 12728
  // ports; the 1024 keeps out the privileged ones.
  for (int p = std::max(1024, low - 8192); p < low; ++p) candidates.push_back(p);
  for (int p = high + 1; p <= 65535; ++p) candidates.push_back(p);
  if (candidates.empty()) throw std::runtime_error("no port outside the ephemeral range");
  // The lock files tell the test processes running in parallel apart.
  auto dir = std::filesystem::temp_directory_path() / ("tavrine-test-ports-" + std::to_string(::getuid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A random start, then once round the whole list, makes it unlikely that parallel processes
  // contend for the same files.
  const size_t start = std::random_device()() % candidates.size();
  for (size_t i = 0; i < candidates.size(); ++i) {
    const int port = candidates[(start + i) % candidates.size()];
    const auto file = dir / (std::to_string(port) + ".lock");
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    // Locked before it is probed, so processes sharing the folder do not test one port at the same
    // time. The lock belongs to this opening of the file, so a later call in this process is
    // refused the port as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && bindable(port)) return port;  // fd stays open: claimed until exit
    ::close(fd);
  }
  throw std::runtime_error("no free test port in " + dir.string());
}

ServerConfig replicaConfig(const std::string& database, int port) {
  ServerConfig c;
  c.listen = "127.0.0.1:" + std::to_string(port);
  c.certificatePem = TestTls::get().certificate;
  c.privateKeyPem = TestTls::get().key;
  c.database = database;
  c.dataFolder = tavrine::test::makeTempDir("files");
  c.databaseConnections = 4;
  c.signingKeyFile = tavrine::test::dataDir() / "signing-key";  // every replica's
  return c;
}

void makeMember(const std::string& database, const std::string& uid, const std::string& org) {
  DocumentStorage storage(std::make_shared<PgPool>(database, 1), std::make_shared<TeamRules>());
  const std::string user = "u-" + uid;
  // The ids derive from the account: uid "ann" gives user "u-ann" and membership "m-ann", which
  // refers back to that user and to `org`.
  std::vector<platform::docdb::internal::Write> writes = {
      setWrite("users/" + user, {{"id", user}, {"firebaseUserId", uid}}),
      setWrite("organizations/" + org, {{"id", org}, {"createdBy", user}}),
      setWrite("membership/m-" + uid, {{"id", "m-" + uid}, {"userId", user}, {"orgId", org}, {"projectId", ""},
                                       {"role", "JTBHmjAf9fIT9aWMgLxD"}, {"invitationStatus", 76}, {"isDeleted", false}})};
  Caller serverFlow;
  serverFlow.service = true;
  const Outcome o = storage.commit(serverFlow, platform::docdb::internal::encodeCommitRecord("member-" + uid, 1, writes));
  if (!o.ok()) throw std::runtime_error("cannot make the member: " + o.message);
}

platform::remote::ServerSettings settingsFor(const std::vector<int>& ports) {
  platform::remote::ServerSettings s;
  s.address = "ipv4:";
  for (size_t i = 0; i < ports.size(); ++i) s.address += (i ? ",127.0.0.1:" : "127.0.0.1:") + std::to_string(ports[i]);
  s.caCertificatePem = TestTls::get().certificate;
  s.serverName = "localhost";
  return s;
}

std::shared_ptr<platform::docdb::Database> openMember(const platform::remote::ServerSettings& settings,
                                                      platform::remote::IdTokenSupplier idToken) {
  // An unset supplier is replaced by one returning an empty token, so that calling it cannot throw
  // std::bad_function_call.
  auto db = platform::docdb::RemoteBackend::open(
      tavrine::test::makeTempDir("member"),
      platform::docdb::RemoteBackend::connect(settings, idToken ? idToken : [] { return std::string(); }));
  db->setWriteRejectionHandler([](const platform::docdb::Status&) {});
  return db;
}

ChildReplica::ChildReplica(const std::string& database, int port, const std::string& extraSettings, ChildCaps caps)
    : port_(port) {
  auto dir = tavrine::test::makeTempDir("replica");
  auto config = dir / "server.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child reads it. Values go in unescaped: a quote or backslash in a path or in `database` would
  // break the JSON.
  std::ofstream(config) << "{\"listen\": \"127.0.0.1:" << port << "\", \"certificateFile\": \""
                        << TestTls::get().certificateFile << "\", \"keyFile\": \"" << TestTls::get().keyFile
                        << "\", \"database\": \"" << database << "\", \"dataFolder\": \"" << (dir / "files").string()
                        << "\", \"signingKeyFile\": \"" << (tavrine::test::dataDir() / "signing-key").string()
                        << "\", \"databaseConnections\": 4" << extraSettings << "}";
  std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The parent-death signal follows the thread that forked, not the whole process, so that
    // thread must outlive the replica.
    if (caps.ownSession) {
      ::setsid();
      // Out of this process's session, no terminal's signal reaches it: it goes with this process.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    // Set between fork and exec, the limits bind the child alone and carry over into the server;
    // soft and hard are equal, so it cannot raise them without privilege.
    if (caps.memoryBytes) {
      const rlimit memory{caps.memoryBytes, caps.memoryBytes};
      ::setrlimit(RLIMIT_DATA, &memory);
    }
    if (caps.files) {
      const rlimit files{caps.files, caps.files};
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ::execl(TAVRINE_SERVER_BINARY, TAVRINE_SERVER_BINARY, "--config", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Serving once the port takes connections.
  for (int i = 0; i < 200; ++i) {
    // A fresh socket for each of 200 tries, 25 ms apart: about 5 s in all, also when the child has
    // already exited.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    if (up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // A constructor that throws gets no destructor call, so the child must be ended here.
  kill();
  throw std::runtime_error("the child replica did not start");
}

ChildReplica::~ChildReplica() { kill(); }

namespace {
// Waits for the child; its exit status, or -1 after `within`.
int waitFor(pid_t pid, std::chrono::milliseconds within) {
  auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // A death by signal is told as the shell does: SIGKILL, 9, gives 137. Either way the child is
    // now reaped and its pid may be reused.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}
}  // namespace

bool ChildReplica::terminate(std::chrono::milliseconds within) {
  // Also keeps -1 from reaching ::kill, where it would signal every process this user may signal.
  if (pid_ <= 0) return true;
  ::kill(pid_, SIGTERM);
  // Negative only on a timeout: any exit status, even a failing one, counts as ended.
  if (waitFor(pid_, within) < 0) {
    kill();
    return false;
  }
  // waitFor has reaped the child, so the destructor must not signal this pid again.
  pid_ = -1;
  return true;
}

int runServerUntilExit(const std::filesystem::path& settings, std::chrono::milliseconds within) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(TAVRINE_SERVER_BINARY, TAVRINE_SERVER_BINARY, "--config", settings.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = waitFor(pid, within);
  // The child is killed and reaped here, yet -1 is still returned, which tells a timeout from the
  // 137 of a server killed by something else.
  if (status < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return status;
}

StderrCapture::StderrCapture() : file_(tavrine::test::makeTempDir("stderr") / "stderr") {
  // Descriptor 2 belongs to the whole process: every thread's output is captured, and that of
  // children started meanwhile. Overlapping captures must end in reverse order, as each restores
  // what it found.
  saved_ = ::dup(2);
  const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
}

// Called for its restoring of descriptor 2; the text is dropped.
StderrCapture::~StderrCapture() { text(); }

std::string StderrCapture::text() {
  // Restores once; a further call only reads the file again.
  if (saved_ >= 0) {
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::ifstream in(file_);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ChildReplica::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace tavrine::server::test
