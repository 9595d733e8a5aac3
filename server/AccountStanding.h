#pragma once
// What an account stands to lose when a full port makes room, as the server
// has seen it: whether it belongs to an organisation another account
// shares (a team's member invited, or inviting), read from the documents'
// index; whether the server saw it carry signed-in calls before the last
// hours; whether such an organisation was stored before the last hours;
// whether another account's watch was sent a change one of its clients
// committed. Kept a minute.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/Pg.h"
#include "server/TlsFront.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

class AccountStanding {
 public:
  // `logEvery`: how often a line tells the look-ups' times and failures.
  explicit AccountStanding(std::shared_ptr<PgPool> pool, std::chrono::milliseconds logEvery = std::chrono::seconds(60))
      : pool_(std::move(pool)), logEvery_(logEvery) {}
  // `member`: one of the account's live memberships (neither deleted, nor
  // a pending or declined invitation) is of an organisation in which
  // another account holds one too. The account is recorded as seen now if
  // it never was (within a second). All true when it cannot be read now: the database away
  // costs nobody their place.
  TlsFront::HolderStanding standingOf(const std::string& account);
  // Writes the line of a period that is over (a timer's).
  void flushLog();
  // Changes committed by these clients (`first`) were sent to these
  // accounts (`second`): kept in memory, for flushReads. Cheap: the watch
  // path tells it.
  void read(std::vector<std::pair<std::string, std::string>> reads);
  // Records, at most once a second (a timer's), the accounts owning those
  // clients whose writes an account other than their own read, and tells
  // `writesRead` of those recorded for the first time.
  void flushReads();
  using WritesRead = std::function<void(const std::vector<std::string>& accounts)>;
  void whenWritesRead(WritesRead writesRead);

 private:
  // A look-up of the database asked at `asked`, failed for `failure` (none: answered).
  void counted(std::chrono::steady_clock::time_point asked, const std::string& failure);
  std::string lineLocked(std::chrono::steady_clock::time_point now) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  std::shared_ptr<PgPool> pool_;
  const std::chrono::milliseconds logEvery_;
  platform::Mutex mu_;
  struct Known {
    TlsFront::HolderStanding standing;
    std::chrono::steady_clock::time_point at;
  };
  std::map<std::string, Known> known_ GUARDED_BY(mu_);
  // Accounts seen and not yet recorded, and when they last were.
  std::set<std::string> pending_ GUARDED_BY(mu_);
  std::chrono::steady_clock::time_point recorded_ GUARDED_BY(mu_);
  // Reads not yet recorded; those recorded (a reader of its own writes
  // among them), and the clients whose owner's writes are read: neither
  // asked again.
  std::set<std::pair<std::string, std::string>> pendingReads_ GUARDED_BY(mu_);
  std::set<std::pair<std::string, std::string>> readsDone_ GUARDED_BY(mu_);
  std::set<std::string> clientsRead_ GUARDED_BY(mu_);
  std::chrono::steady_clock::time_point readsRecorded_ GUARDED_BY(mu_);
  WritesRead writesRead_ GUARDED_BY(mu_);
  // This period's look-ups: their times, their failures and the first's words.
  std::chrono::steady_clock::time_point minuteFrom_ GUARDED_BY(mu_);
  std::vector<double> tookMs_ GUARDED_BY(mu_);
  int64_t failed_ GUARDED_BY(mu_) = 0;
  std::string firstFailure_ GUARDED_BY(mu_);
};

}  // namespace tavrine::server
