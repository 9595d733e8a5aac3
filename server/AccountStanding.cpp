#include "server/AccountStanding.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "server/Log.h"

namespace tavrine::server {

namespace {
constexpr auto kKept = std::chrono::seconds(60);
constexpr size_t kMostKept = 20'000;

// A member first seen, or whose organisations were all made, within this is new.
constexpr const char* kNewFor = "6 hours";

// Texts are kind 4 in the index, flags kind 1, numbers kind 2; a text is
// matched by its indexed prefix and then whole. From the account's records
// to their memberships, their organisations and those organisations' other
// memberships, each step by the index: what it reads grows with the
// account's organisations, not with every membership stored. The last
// column: the server never recorded seeing the account.
constexpr const char* kStanding = R"(
WITH mine AS (
  SELECT d.doc_id FROM document_fields f JOIN documents d ON d.path = f.path
  WHERE f.collection = 'users' AND f.field = 'firebaseUserId' AND NOT f.element AND f.kind = 4
    AND substring(f.txt from 1 for 1024) = substring($1::bytea from 1 for 1024) AND f.txt = $1 AND d.collection = 'users'),
orgs AS (
  SELECT DISTINCT o.txt AS org FROM mine
  JOIN document_fields u ON u.collection = 'membership' AND u.field = 'userId' AND NOT u.element AND u.kind = 4
    AND substring(u.txt from 1 for 1024) = substring(mine.doc_id from 1 for 1024) AND u.txt = mine.doc_id
  JOIN document_fields o ON o.path = u.path AND o.field = 'orgId' AND NOT o.element AND o.kind = 4
  WHERE NOT EXISTS (SELECT 1 FROM document_fields x WHERE x.path = u.path AND NOT x.element AND
                    ((x.field = 'isDeleted' AND x.kind = 1 AND x.num = 1) OR
                     (x.field = 'invitationStatus' AND x.kind = 2 AND x.num IN (42, 80))))),
shared AS (
  SELECT DISTINCT orgs.org FROM orgs
  JOIN document_fields f ON f.collection = 'membership' AND f.field = 'orgId' AND NOT f.element AND f.kind = 4
    AND substring(f.txt from 1 for 1024) = substring(orgs.org from 1 for 1024) AND f.txt = orgs.org
  JOIN document_fields u ON u.path = f.path AND u.field = 'userId' AND NOT u.element AND u.kind = 4
  JOIN document_fields a ON a.collection = 'users' AND a.path = 'users/'::bytea || u.txt
    AND a.field = 'firebaseUserId' AND NOT a.element AND a.kind = 4
  WHERE a.txt <> $1 AND a.txt <> ''::bytea
    AND NOT EXISTS (SELECT 1 FROM document_fields x WHERE x.path = f.path AND NOT x.element AND
                    ((x.field = 'isDeleted' AND x.kind = 1 AND x.num = 1) OR
                     (x.field = 'invitationStatus' AND x.kind = 2 AND x.num IN (42, 80))))),
seen AS (SELECT first_seen FROM account_history WHERE account = $1)
SELECT EXISTS (SELECT 1 FROM shared),
  coalesce((SELECT first_seen FROM seen) < now() - $2::interval, false),
  EXISTS (SELECT 1 FROM shared s JOIN documents o ON o.path = 'organizations/'::bytea || s.org
          WHERE o.made < now() - $2::interval),
  NOT EXISTS (SELECT 1 FROM seen),
  EXISTS (SELECT 1 FROM account_reads WHERE account = $1))";

// The owners of the clients read, each by an account not its own; those
// first recorded now (true), and every client whose owner's writes are
// read (false).
constexpr const char* kRecordReads = R"(
WITH r AS (
  SELECT DISTINCT c.client_id, convert_to(c.owner, 'UTF8') AS account
  FROM unnest($1::bytea[], $2::bytea[]) AS p(client, reader)
  JOIN docdb_clients c ON c.client_id = convert_from(p.client, 'UTF8')
  WHERE c.owner IS NOT NULL AND c.owner <> '' AND c.owner <> convert_from(p.reader, 'UTF8')),
ins AS (
  INSERT INTO account_reads (account) SELECT DISTINCT account FROM r ON CONFLICT DO NOTHING RETURNING account)
SELECT false, convert_to(client_id, 'UTF8') FROM r UNION ALL SELECT true, account FROM ins)";

// Accounts first seen are recorded together, at most once a second: a
// port filling with thousands of new accounts asks the database one write,
// not one each.
constexpr auto kRecordEvery = std::chrono::seconds(1);
constexpr size_t kMostPending = 10'000;
}  // namespace

TlsFront::HolderStanding AccountStanding::standingOf(const std::string& account) {
  const auto now = std::chrono::steady_clock::now();
  {
    platform::MutexLock lock(mu_);
    if (auto it = known_.find(account); it != known_.end() && now - it->second.at < kKept) return it->second.standing;
  }
  TlsFront::HolderStanding standing;
  bool unseen = false;
  const auto asked = std::chrono::steady_clock::now();
  try {
    auto c = pool_->acquire();
    const PgResult r = c->exec(kStanding, {PgParam::bytes(account), PgParam::text(kNewFor)});
    standing = {r.boolean(0, 0), r.boolean(0, 1), r.boolean(0, 2), r.boolean(0, 4)};
    unseen = r.boolean(0, 3);
  } catch (const PgError& e) {
    counted(asked, e.what());
    return {true, true, true, true};
  }
  counted(asked, {});
  std::vector<std::string> record;
  {
    platform::MutexLock lock(mu_);
    if (unseen && pending_.size() < kMostPending) pending_.insert(account);
    if (!pending_.empty() && now - recorded_ >= kRecordEvery) {
      record.assign(pending_.begin(), pending_.end());
      pending_.clear();
      recorded_ = now;
    }
  }
  if (!record.empty()) {
    try {
      auto c = pool_->acquire();
      c->exec("INSERT INTO account_history (account) SELECT unnest($1::bytea[]) ON CONFLICT DO NOTHING",
              {PgParam::byteaArray(record)});
    } catch (const PgError&) {
      // Seen again, they are recorded then.
    }
  }
  platform::MutexLock lock(mu_);
  if (known_.size() >= kMostKept)
    for (auto it = known_.begin(); it != known_.end();) it = now - it->second.at >= kKept ? known_.erase(it) : std::next(it);
  if (known_.size() < kMostKept) known_[account] = {standing, now};
  return standing;
}

void AccountStanding::read(std::vector<std::pair<std::string, std::string>> reads) {
  platform::MutexLock lock(mu_);
  for (auto& r : reads) {
    if (pendingReads_.size() >= kMostPending) return;
    if (clientsRead_.count(r.first) || readsDone_.count(r)) continue;
    pendingReads_.insert(std::move(r));
  }
}

void AccountStanding::whenWritesRead(WritesRead writesRead) {
  platform::MutexLock lock(mu_);
  writesRead_ = std::move(writesRead);
}

void AccountStanding::flushReads() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, std::string>> batch;
  WritesRead told;
  {
    platform::MutexLock lock(mu_);
    if (pendingReads_.empty() || now - readsRecorded_ < kRecordEvery) return;
    batch.assign(pendingReads_.begin(), pendingReads_.end());
    pendingReads_.clear();
    readsRecorded_ = now;
    told = writesRead_;
  }
  std::vector<std::string> clients, readers, recorded, firstRead;
  for (const auto& [client, reader] : batch) {
    clients.push_back(client);
    readers.push_back(reader);
  }
  try {
    auto c = pool_->acquire();
    // The front is told before the rows are committed: whoever sees them
    // finds the connections ranked already.
    std::optional<PgResult> r;
    PgTransaction t(*c, {kRecordReads, {PgParam::byteaArray(clients), PgParam::byteaArray(readers)}}, &r);
    for (int i = 0; i < r->rows(); ++i) (r->boolean(i, 0) ? firstRead : recorded).emplace_back(r->bytes(i, 1));
    if (!firstRead.empty() && told) told(firstRead);
    t.commit();
  } catch (const PgError&) {
    // Read again, they are recorded then.
    return;
  }
  {
    platform::MutexLock lock(mu_);
    if (readsDone_.size() + batch.size() > kMostKept) readsDone_.clear();
    readsDone_.insert(batch.begin(), batch.end());
    if (clientsRead_.size() + recorded.size() > kMostKept) clientsRead_.clear();
    clientsRead_.insert(recorded.begin(), recorded.end());
    // Their standing is read again when next asked.
    for (const auto& account : firstRead) known_.erase(account);
  }
}

void AccountStanding::counted(std::chrono::steady_clock::time_point asked, const std::string& failure) {
  const auto now = std::chrono::steady_clock::now();
  std::string line;
  {
    platform::MutexLock lock(mu_);
    if (minuteFrom_ == std::chrono::steady_clock::time_point{}) minuteFrom_ = asked;
    if (failure.empty())
      tookMs_.push_back(std::chrono::duration<double, std::milli>(now - asked).count());
    else if (++failed_ == 1)
      firstFailure_ = failure;
    if (now - minuteFrom_ < logEvery_) return;
    line = lineLocked(now);
  }
  logLine(line);
}

void AccountStanding::flushLog() {
  std::string line;
  {
    platform::MutexLock lock(mu_);
    const auto now = std::chrono::steady_clock::now();
    if ((tookMs_.empty() && failed_ == 0) || now - minuteFrom_ < logEvery_) return;
    line = lineLocked(now);
  }
  logLine(line);
}

std::string AccountStanding::lineLocked(std::chrono::steady_clock::time_point now) {
  char times[160] = "";
  if (!tookMs_.empty()) {
    std::sort(tookMs_.begin(), tookMs_.end());
    std::snprintf(times, sizeof times, ", %.1f ms at the median, %.1f ms at the 99th percentile, %.1f ms at most",
                  tookMs_[tookMs_.size() / 2], tookMs_[std::min(tookMs_.size() - 1, tookMs_.size() * 99 / 100)],
                  tookMs_.back());
  }
  std::string line = "account standing: " + std::to_string(tookMs_.size() + size_t(failed_)) +
                     " look-up(s) of what a holder stands to lose in the last " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - minuteFrom_).count()) + " s" +
                     times;
  if (failed_ > 0)
    line += "; " + std::to_string(failed_) + " failed, those holders kept as members of a team (first: " +
            shortened(firstFailure_) + ")";
  tookMs_.clear();
  failed_ = 0;
  firstFailure_.clear();
  minuteFrom_ = now;
  return line;
}

}  // namespace tavrine::server
