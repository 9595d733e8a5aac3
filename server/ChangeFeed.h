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
#include <vector>

namespace tavrine::server {

class ChangeFeed {
 public:
  // A commit's changes: `event` a serialised WatchEvent.
  struct Change {
    int64_t version;
    std::string origin, event;
  };
  // The changes read at once, in version order: a feed behind its commits
  // hands them on together, so that what is done once a delivery (the
  // rules' look-ups, each stream's sign-in) is not done once a commit.
  using Deliver = std::function<void(std::vector<Change> changes)>;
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
