#pragma once
// Replicas and members for the server tests: a TLS certificate of the run's
// own, replicas in this process or as child processes, and clients (docdb
// databases with caches of their own) pointed at one replica or several.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/docdb/Database.h"
#include "platform/remote/ServerSettings.h"
#include "server/TeamServer.h"

namespace tavrine::server::test {

// A self-signed certificate for "localhost" and 127.0.0.1 (made once per run).
struct TestTls {
  std::string certificate, key, certificateFile, keyFile;
  static const TestTls& get();
};

// A loopback port nothing listens on, below or above the kernel's range for
// outgoing connections, and claimed by this process until it ends: no other
// test process gets it, so a server may stop and start again on it.
int freePort();
// The range the kernel takes outgoing connections' ports from.
std::pair<int, int> ephemeralPorts();

ServerConfig replicaConfig(const std::string& database, int port = 0);

// The connections a full port of fewer than 40 lets wait for their first
// signed-in call over its room.
constexpr size_t kOnTrial = 4;

// Settings naming the replicas on these loopback ports.
platform::remote::ServerSettings settingsFor(const std::vector<int>& ports);

// A member's client: its own cache, calls carrying `idToken`.
std::shared_ptr<platform::docdb::Database> openMember(const platform::remote::ServerSettings& settings,
                                                      platform::remote::IdTokenSupplier idToken = {});

// tavrine-server in a process of its own.
// Caps of a child replica's process, so that a fault ends it, not the
// machine: its data segment (heap and mappings), in bytes, and its open files; 0: not capped.
struct ChildCaps {
  uint64_t memoryBytes = 0;
  uint64_t files = 0;
  // A session of its own, so that the scheduler shares the cores between it
  // and this process's session (where its clients and anything keeping the
  // machine busy run), as a replica on a machine of its own would have them.
  bool ownSession = false;
};

class ChildReplica {
 public:
  // `extraSettings`: more of the settings file's members (", \"name\": value").
  ChildReplica(const std::string& database, int port, const std::string& extraSettings = {}, ChildCaps caps = {});
  ~ChildReplica();
  void kill();  // SIGKILL, and reaped
  // SIGTERM; whether it ended within `within` (else it is killed).
  bool terminate(std::chrono::milliseconds within);
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int port_;
};

// What this process writes to standard error (the server's log, in-process
// replicas) while one lives, read once by `text()`, which ends the capture.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  std::string text();

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// Makes the account a member (the owner) of the organisation `org`: its
// user record, the organisation and the membership, as the server's own
// flow writes them into `database`; throws std::runtime_error when refused.
void makeMember(const std::string& database, const std::string& uid, const std::string& org);

// tavrine-server run with these settings until it exits: its exit status,
// or -1 when it still ran after `within` (then it is killed).
int runServerUntilExit(const std::filesystem::path& settings, std::chrono::milliseconds within);

}  // namespace tavrine::server::test
