#pragma once
// The changes every replica commits, for this replica's listeners: each
// commit leaves its changes in docdb_changes and a NOTIFY; a connection of
// its own LISTENs, reads what is new in version order and hands it on.
// When entries it has not read were dropped (it was cut off too long), it
// says so, and the watch streams start over with fresh reads.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tavrine::server {

class ChangeFeed {
 public:
  // `event`: a serialised WatchEvent.
  using Deliver = std::function<void(int64_t version, const std::string& origin, const std::string& event)>;
  ChangeFeed(std::string conninfo, int64_t from, Deliver deliver, std::function<void()> lost);
  ~ChangeFeed();

 private:
  void run();
  std::string conninfo_;
  int64_t last_;
  Deliver deliver_;
  std::function<void()> lost_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tavrine::server
