#include "server/tests/PgCluster.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "server/Pg.h"

namespace tavrine::server::test {

namespace {
std::string gReason;
PgCluster* gCluster = nullptr;
bool gTried = false;

std::string findBin() {
  if (const char* b = std::getenv("TAVRINE_PG_BIN")) return b;
  for (const char* dir : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/17/bin"})
    if (std::filesystem::exists(std::filesystem::path(dir) / "initdb")) return dir;
  return {};
}

// Root may not run PostgreSQL: its commands run as nobody.
std::string asServerUser(const std::string& command) {
  if (::geteuid() != 0) return command;
  return "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
}

int run(const std::string& command) { return std::system(command.c_str()); }

struct ClusterStop : testing::Environment {
  void TearDown() override { PgCluster::stopShared(); }
};
}  // namespace

const std::string& PgCluster::unavailableReason() { return gReason; }

void PgCluster::stopShared() {
  static bool stopped = false;
  if (stopped || !gCluster) return;
  stopped = true;
  run(asServerUser(gCluster->bin_ + "/pg_ctl -D " + gCluster->root_ + "/data -m immediate stop >/dev/null 2>&1"));
  std::error_code ec;
  std::filesystem::remove_all(gCluster->root_, ec);
}

PgCluster* PgCluster::shared() {
  const char* ci = std::getenv("CI");
  bool underCi = ci && std::string(ci) == "true";
  if (gTried) {
    if (!gCluster && underCi) throw std::runtime_error("PostgreSQL is needed under CI, and: " + gReason);
    return gCluster;
  }
  gTried = true;
  auto* c = new PgCluster();
  if (!c->start()) {
    delete c;
    if (underCi) throw std::runtime_error("PostgreSQL is needed under CI, and: " + gReason);
    return nullptr;
  }
  gCluster = c;
  // The test mains end with _Exit, which skips atexit: the run's end stops the
  // cluster through a test environment, atexit only where a main returns.
  testing::AddGlobalTestEnvironment(new ClusterStop);
  std::atexit(&PgCluster::stopShared);
  return gCluster;
}

bool PgCluster::start() {
  bin_ = findBin();
  if (bin_.empty()) {
    gReason = "PostgreSQL is not installed (no initdb; scripts/setup installs postgresql-15)";
    return false;
  }
  char tmpl[] = "/tmp/tavrine-pg-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    gReason = "cannot make a folder for PostgreSQL";
    return false;
  }
  root_ = tmpl;
  socketDir_ = root_;
  if (::geteuid() == 0 && ::chown(root_.c_str(), 65534, 65534) != 0) {
    gReason = "cannot hand the PostgreSQL folder to nobody";
    return false;
  }
  std::string initLog = root_ + "/initdb.log", log = root_ + "/server.log";
  if (run(asServerUser(bin_ + "/initdb -D " + root_ + "/data -A trust -U postgres -E UTF8 --locale=C --no-sync >" +
                       initLog + " 2>&1")) != 0) {
    gReason = "initdb failed; see " + initLog;
    return false;
  }
  watchOverParent();
  if (!resume()) {
    gReason = "PostgreSQL did not start; see " + log;
    return false;
  }
  return true;
}

void PgCluster::watchOverParent() {
  // However this process ends (a test that kills it, ctest's timeout, a
  // main that never returns), a process of its own session stops the
  // cluster and removes its folder: it waits on a pipe whose only writer is
  // this process, which the kernel closes at its end.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const std::string script = "read -r _; " + asServerUser(bin_ + "/pg_ctl -D " + root_ + "/data -m immediate -w stop") +
                             " >/dev/null 2>&1; rm -rf " + root_;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(fds[0], 0);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  if (pid < 0) ::close(fds[1]);
  // fds[1] stays open until this process ends; exec'd children do not inherit it.
}

bool PgCluster::resume() {
  // fsync off: the tests kill replicas and stop the database, never the machine.
  return run(asServerUser(bin_ + "/pg_ctl -D " + root_ + "/data -l " + root_ + "/server.log -w -o \"-k " + socketDir_ +
                          " -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" +
                          " -c max_connections=300\" start >/dev/null 2>&1")) == 0;
}

bool PgCluster::stop() {
  return run(asServerUser(bin_ + "/pg_ctl -D " + root_ + "/data -m fast -w stop >/dev/null 2>&1")) == 0;
}

std::string PgCluster::createDatabase() {
  std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++next_);
  PgConnection admin("host=" + socketDir_ + " user=postgres dbname=postgres");
  admin.execScript("CREATE DATABASE " + name);  // our own generated name
  return "host=" + socketDir_ + " user=postgres dbname=" + name;
}

}  // namespace tavrine::server::test
