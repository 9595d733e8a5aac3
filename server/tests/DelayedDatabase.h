#pragma once
// The run's PostgreSQL as if it were far away: a proxy on a socket of its
// own that holds every byte, each way, for `oneWay` before passing it on
// (latency, not a narrower pipe: what arrives together leaves together).

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavrine::server::test {

class DelayedDatabase {
 public:
  // `conninfo`: a database of the run's cluster (PgCluster::createDatabase).
  DelayedDatabase(const std::string& conninfo, std::chrono::milliseconds oneWay);
  ~DelayedDatabase();
  DelayedDatabase(const DelayedDatabase&) = delete;
  DelayedDatabase& operator=(const DelayedDatabase&) = delete;
  // The same database through the proxy.
  const std::string& conninfo() const { return conninfo_; }

 private:
  struct Link;
  void accept();
  std::string conninfo_, dir_, target_, listening_;
  std::chrono::milliseconds oneWay_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::shared_ptr<Link>> links_;  // the acceptor's
};

}  // namespace tavrine::server::test
