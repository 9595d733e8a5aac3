#pragma once
// A PostgreSQL of the test run's own: initdb into a temporary folder (as the
// unprivileged user "nobody" when the tests run as root, as CI does), served
// on a socket in that folder, stopped and removed when the process ends,
// however it ends (a watchdog process waits for that). Each test takes a
// fresh database of it.

#include <string>

namespace tavrine::server::test {

class PgCluster {
 public:
  // The run's cluster, started on first use; null when PostgreSQL is not
  // installed (outside CI: under CI=true that fails the test instead).
  static PgCluster* shared();
  static const std::string& unavailableReason();

  // A new, empty database; its connection string.
  std::string createDatabase();
  const std::string& socketDir() const { return socketDir_; }
  // The database going away and coming back, as in a restart; each waits
  // until it is done.
  bool stop();
  bool resume();
  // Stops the run's cluster for good and removes its folder (once).
  static void stopShared();

 private:
  PgCluster() = default;
  bool start();
  void watchOverParent();
  std::string bin_, root_, socketDir_;
  int next_ = 0;
};

}  // namespace tavrine::server::test

// Skips the test (or fails it under CI) when PostgreSQL is missing.
#define TAVRINE_REQUIRE_POSTGRES()                                                              \
  do {                                                                                           \
    if (!::tavrine::server::test::PgCluster::shared()) {                                         \
      GTEST_SKIP() << ::tavrine::server::test::PgCluster::unavailableReason();                   \
    }                                                                                            \
  } while (0)
