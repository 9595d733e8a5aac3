#pragma once
// The server's log: one line per event on standard error (the service
// manager's journal), with the time. Never pass a secret: no tokens,
// passwords or connection strings.

#include <string>
#include <string_view>

namespace tavrine::server {

void logLine(std::string_view line);

// A caller's text (a path may hold 40,000 names) cut to `most` bytes for a
// log line or an answer, saying how long it was.
std::string shortened(std::string_view text, size_t most = 200);

// A crash's cause as a last line: a fatal signal (its name) or an exception
// nothing caught (its message). Call once, at start.
void logCrashes();

}  // namespace tavrine::server

#include <chrono>
#include <cstdint>
#include <map>

#include "platform/sync/Mutex.h"

namespace tavrine::server {

// Events of one kind from many addresses (connections refused for a limit,
// streams ended as stalled): the first of a quiet spell logged at once, the
// rest as one line a period with their true count and the addresses that
// caused most of them. `flush()` writes a period's line once it is over;
// its owner calls it from a timer, so that the last period's count is
// never held back until the next event.
class CountedLog {
 public:
  // A line: "<what> <count> <unit>[ in the last N s], most from a (n), b (m)
  // and k from other <whom>"; `whom` empty: no causes named.
  CountedLog(std::string what, std::string unit, std::chrono::milliseconds period = std::chrono::seconds(60),
             std::string whom = "addresses");
  // Whether this one's line was written at once (the first of a period).
  // `address`: who caused it (an address, an account).
  bool count(const std::string& address);
  // `early`: what is pending is written even before its period is over (at a stop).
  void flush(bool early = false);
  int64_t total() const;

 private:
  void write(std::chrono::steady_clock::time_point now) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  const std::string what_, unit_, whom_;
  const std::chrono::milliseconds period_;
  mutable platform::Mutex mu_;
  std::map<std::string, int64_t> byAddress_ GUARDED_BY(mu_);
  int64_t pending_ GUARDED_BY(mu_) = 0, others_ GUARDED_BY(mu_) = 0, total_ GUARDED_BY(mu_) = 0;
  std::chrono::steady_clock::time_point logged_ GUARDED_BY(mu_){};
};

}  // namespace tavrine::server
