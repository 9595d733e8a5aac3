#include "server/ChangeFeed.h"

#include <poll.h>

#include <chrono>
#include <thread>
#include <utility>

#include "server/Log.h"
#include "server/Pg.h"

namespace tavrine::server {

namespace {
// Deliveries are at least this far apart.
constexpr auto kGather = std::chrono::milliseconds(25);
}  // namespace

ChangeFeed::ChangeFeed(std::string conninfo, int64_t from, Deliver deliver, std::function<void()> lost)
    : conninfo_(std::move(conninfo)), last_(from), deliver_(std::move(deliver)), lost_(std::move(lost)) {
  thread_ = std::thread([this] { run(); });
}

ChangeFeed::~ChangeFeed() {
  stop_ = true;
  thread_.join();
}

void ChangeFeed::run() {
  using Clock = std::chrono::steady_clock;
  auto pruned = Clock::now();
  bool broken = false;
  while (!stop_) {
    try {
      PgConnection c(conninfo_);
      c.exec("LISTEN docdb_changes");
      if (broken) {
        logLine("change feed: listening again from version " + std::to_string(last_));
        broken = false;
      }
      bool more = true;
      auto delivered = Clock::now() - kGather;
      while (!stop_) {
        // What commits meanwhile goes out with the next read: a delivery's
        // work done once for many commits, not once each, a moment later.
        if (const auto next = delivered + kGather; Clock::now() < next) std::this_thread::sleep_until(next);
        if (!more) {
          pollfd p{c.socket(), POLLIN, 0};
          // Woken by a notification; the timeout also catches one missed
          // while the connection was being made.
          ::poll(&p, 1, 250);
          c.notifications();
        }
        PgResult r = c.exec("SELECT version, origin, event FROM docdb_changes WHERE version > $1 ORDER BY version LIMIT 500",
                            {PgParam::integer(last_)});
        more = r.rows() == 500;
        std::vector<Change> read;
        for (int i = 0; i < r.rows(); ++i) {
          int64_t v = r.integer(i, 0);
          // Commits take consecutive versions; a hole is entries dropped unread.
          if (v != last_ + 1) {
            if (!read.empty()) deliver_(std::exchange(read, {}));
            lost_();
          }
          last_ = v;
          read.push_back({v, std::string(r.bytes(i, 1)), std::string(r.bytes(i, 2))});
        }
        if (!read.empty()) {
          deliver_(std::move(read));
          delivered = Clock::now();
        }
        if (Clock::now() - pruned > std::chrono::minutes(1)) {
          pruned = Clock::now();
          c.exec("DELETE FROM docdb_changes WHERE created < now() - interval '10 minutes'");
        }
      }
    } catch (const std::exception& e) {
      // Logged once per outage; the feed starts over where it was.
      if (!broken) logLine(std::string("change feed: ") + e.what() + "; starting over");
      broken = true;
      for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

}  // namespace tavrine::server
