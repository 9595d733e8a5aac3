/*
 * Wraps libpq: parameters go out and results come back through PgConnection, failures become
 * PgError, and databaseFailure turns those into the status a client gets. PgPool lends connections
 * as leases, which return them and wake waiters when destroyed; PgTransaction rolls back on
 * destruction unless it was committed. Results are asked for in binary, which PgResult's readers
 * rely on. PgClock uses a leased or given connection to learn how far the local clock is from the
 * database's.
 */
#include "server/Pg.h"

#include <grpcpp/support/status_code_enum.h>
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "server/Log.h"

namespace tavrine::server {

Outcome databaseFailure(const PgError& e, std::string_view during) {
  // A wait for the pool is not logged here, because waitedOutFor has already counted it towards a
  // summary line; its state 53300 then falls under class 53 below.
  if (!e.isPoolWait())
    logLine(std::string(during) + ": database error " + (e.sqlState().empty() ? "" : e.sqlState() + " ") + e.what());
  // What a retry can mend (UNAVAILABLE, ABORTED) apart from what it cannot:
  // the client gives up on those, says so, and sends what follows.
  const std::string& state = e.sqlState();
  auto inClass = [&](const char* c) { return state.rfind(c, 0) == 0; };
  if (e.isConnectionLost()) return {grpc::StatusCode::UNAVAILABLE, "the server's database is unreachable; try again", {}};
  if (e.isRetryable()) return {grpc::StatusCode::ABORTED, "the server is busy with conflicting changes; try again", {}};
  // Disk, memory or connections short: passes.
  if (inClass("53")) return {grpc::StatusCode::UNAVAILABLE, "the server's database is short of resources; try again", {}};
  if (inClass("54"))
    return {grpc::StatusCode::RESOURCE_EXHAUSTED,
            "it exceeds a limit of the server's database (the size of a value, a document or a statement)", {}};
  if (inClass("22")) return {grpc::StatusCode::INVALID_ARGUMENT, "the server's database cannot hold one of its values", {}};
  if (inClass("23")) return {grpc::StatusCode::FAILED_PRECONDITION, "it conflicts with what the server's database holds", {}};
  return {grpc::StatusCode::INTERNAL, "the server's database could not do this", {}};
}

PgParam PgParam::number(double v) {
  if (std::isnan(v)) return text("NaN");
  if (std::isinf(v)) return text(v > 0 ? "Infinity" : "-Infinity");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return text(buf);
}

namespace {
void appendBigEndian(std::string& out, uint64_t v, int bytes) {
  // One append, not one a byte: every field of every copied row comes here.
  char b[8];
  for (int i = 0; i < bytes; ++i) b[i] = char((v >> (8 * (bytes - 1 - i))) & 0xff);
  out.append(b, size_t(bytes));
}
}  // namespace

PgParam PgParam::byteaArray(const std::vector<std::string>& items) {
  // The array's binary form: dimensions, no nulls, the element type (bytea,
  // 17), the one dimension's size and lower bound, then each item's length
  // and bytes, all big-endian.
  std::string out;
  auto be32 = [&out](uint32_t v) { appendBigEndian(out, v, 4); };
  // Five header fields of 4 bytes, then 4 more for each item's length: one item "ab" makes 26.
  size_t total = 20;
  for (const auto& item : items) total += 4 + item.size();
  out.reserve(total);
  be32(1);
  be32(0);
  be32(17);
  be32(uint32_t(items.size()));
  be32(1);
  for (const auto& item : items) {
    be32(uint32_t(item.size()));
    out += item;
  }
  return {std::move(out), true, false};
}

PgParam PgParam::binaryArray(uint32_t elementType, const std::vector<std::optional<std::string>>& items) {
  // As byteaArray, with the element type named and a null's length -1.
  std::string out;
  auto be32 = [&out](uint32_t v) { appendBigEndian(out, v, 4); };
  const bool nulls = std::any_of(items.begin(), items.end(), [](const auto& i) { return !i; });
  be32(1);
  be32(nulls ? 1 : 0);
  be32(elementType);
  be32(uint32_t(items.size()));
  be32(1);
  for (const auto& item : items) {
    // All ones is -1 in the signed length field and no bytes follow it, whereas an empty string
    // has length 0. The items are copied as they are, so they must already be in elementType's
    // binary form.
    be32(item ? uint32_t(item->size()) : 0xffffffffu);
    if (item) out += *item;
  }
  return {std::move(out), true, false};
}

PgResult::~PgResult() {
  if (r_) PQclear(r_);
}
int PgResult::rows() const { return PQntuples(r_); }
bool PgResult::isNull(int row, int col) const { return PQgetisnull(r_, row, col); }
// The view points into the result and dies with it. A NULL reads as empty, so integer gives 0 and
// boolean false for it; isNull tells the difference.
std::string_view PgResult::bytes(int row, int col) const {
  return std::string_view(PQgetvalue(r_, row, col), size_t(PQgetlength(r_, row, col)));
}
int64_t PgResult::integer(int row, int col) const {
  std::string_view b = bytes(row, col);
  // Big-endian bytes are shifted in one by one: FF FE becomes 0xFFFE, and with its top bit set the
  // six missing bytes are filled with ones, which is -2.
  uint64_t v = 0;
  for (char c : b) v = (v << 8) | uint8_t(c);
  // Sign-extend integers narrower than eight bytes.
  if (!b.empty() && b.size() < 8 && (uint8_t(b[0]) & 0x80)) v |= ~uint64_t(0) << (b.size() * 8);
  return int64_t(v);
}
bool PgResult::boolean(int row, int col) const {
  std::string_view b = bytes(row, col);
  return !b.empty() && b[0] != 0;
}

namespace {
// The connection string may set its own timeout: it comes after ours.
pg_conn* connect(const std::string& conninfo) {
  const char* keys[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {"10", conninfo.c_str(), nullptr};
  return PQconnectdbParams(keys, values, 1);
}
}  // namespace

PgConnection::PgConnection(const std::string& conninfo) : c_(connect(conninfo)) {
  if (PQstatus(c_) != CONNECTION_OK) {
    // The message is copied before PQfinish frees it, and PQfinish is called here because a
    // constructor that throws gets no destructor.
    std::string message = c_ ? PQerrorMessage(c_) : "out of memory";
    PQfinish(c_);
    throw PgError("cannot connect to the database: " + message);
  }
}

PgConnection::~PgConnection() { PQfinish(c_); }

bool PgConnection::ok() const { return PQstatus(c_) == CONNECTION_OK; }

bool PgConnection::lostWhileIdle() {
  if (!ok()) return true;
  // With a timeout of 0 poll only looks. Bytes to read, a hang-up or a failed poll all count as
  // lost, so this must not be asked while a result is still due.
  pollfd p{PQsocket(c_), POLLIN, 0};
  if (::poll(&p, 1, 0) == 0) return false;
  // Nothing is due on an idle connection but the server's farewell.
  return true;
}

static PgError errorOf(pg_conn* c, pg_result* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const char* detail = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL) : nullptr;
  std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(c);
  return PgError(message, state ? state : "", detail ? detail : "");
}

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
  std::vector<const char*> values(params.size());
  std::vector<int> lengths(params.size()), formats(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    // Pointers into params, which outlives the call. A text value needs the closing zero that
    // std::string keeps, as libpq ignores the length of text parameters.
    values[i] = params[i].null ? nullptr : params[i].value.data();
    lengths[i] = int(params[i].value.size());
    formats[i] = params[i].binary ? 1 : 0;
  }
  ++roundTrips_;
  pg_result* r = PQexecParams(c_, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                              formats.data(), 1);
  auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    PgError e = errorOf(c_, r);
    if (r) PQclear(r);
    throw e;
  }
  return PgResult(r);
}

// Sends all the statements before reading an answer, so the whole list costs one round trip, and
// returns one result for each in the same order. After a failure the server skips the rest up to
// the single sync, and the first failure is thrown in place of any results.
std::vector<PgResult> PgConnection::execAll(const std::vector<PgStatement>& statements) {
  if (PQenterPipelineMode(c_) != 1) throw errorOf(c_, nullptr);
  // Out of pipeline mode however this ends; a connection left in it is broken.
  struct Leave {
    pg_conn* c;
    ~Leave() {
      // Leaving fails while results are unread; PQreset then opens the connection anew, which
      // loses its session and any open transaction.
      if (PQpipelineStatus(c) != PQ_PIPELINE_OFF && PQexitPipelineMode(c) != 1) PQreset(c);
    }
  } leave{c_};
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const auto& s : statements) {
    values.assign(s.params.size(), nullptr);
    lengths.assign(s.params.size(), 0);
    formats.assign(s.params.size(), 0);
    for (size_t i = 0; i < s.params.size(); ++i) {
      values[i] = s.params[i].null ? nullptr : s.params[i].value.data();
      lengths[i] = int(s.params[i].value.size());
      formats[i] = s.params[i].binary ? 1 : 0;
    }
    if (PQsendQueryParams(c_, s.sql.c_str(), int(s.params.size()), nullptr, values.data(), lengths.data(),
                          formats.data(), 1) != 1)
      throw errorOf(c_, nullptr);
  }
  if (PQpipelineSync(c_) != 1) throw errorOf(c_, nullptr);
  ++roundTrips_;
  std::vector<PgResult> out;
  std::optional<PgError> failure;
  // Each statement's result and the end of its results, then the sync's.
  for (size_t n = 0; n <= statements.size(); ++n) {
    pg_result* r = PQgetResult(c_);
    if (!r) {
      // Nothing more comes on a connection that broke.
      if (!failure) failure = errorOf(c_, nullptr);
      break;
    }
    const auto status = PQresultStatus(r);
    if (n == statements.size() || status == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      out.emplace_back(r);
    } else {
      // Of three statements whose second fails, the third comes back as PGRES_PIPELINE_ABORTED;
      // that is a consequence, so the second's error is the one kept. Reading goes on to the sync
      // so that pipeline mode can be left.
      if (!failure && status != PGRES_PIPELINE_ABORTED) failure = errorOf(c_, r);
      PQclear(r);
    }
    if (pg_result* end = PQgetResult(c_)) PQclear(end);  // NULL: the statement's results are done
  }
  if (!failure && PQstatus(c_) != CONNECTION_OK) failure = errorOf(c_, nullptr);
  if (failure) throw *failure;
  return out;
}

PgCopyRows::PgCopyRows(int16_t columns) : columns_(columns) {}

// Starts a row; exactly columns_ fields must follow, in the order of the COPY's columns and with
// the width of each column's type, since binary COPY converts nothing.
void PgCopyRows::beginRow() {
  appendBigEndian(data_, uint16_t(columns_), 2);
  ++rows_;
}
void PgCopyRows::length(int32_t n) { appendBigEndian(data_, uint32_t(n), 4); }
void PgCopyRows::bytes(std::string_view b) {
  length(int32_t(b.size()));
  data_.append(b);
}
void PgCopyRows::boolean(bool v) {
  length(1);
  data_ += char(v ? 1 : 0);
}
void PgCopyRows::smallint(int16_t v) {
  length(2);
  appendBigEndian(data_, uint16_t(v), 2);
}
void PgCopyRows::bigint(int64_t v) {
  length(8);
  appendBigEndian(data_, uint64_t(v), 8);
}
void PgCopyRows::float8(double v) {
  uint64_t bits;
  // Copies the bit pattern, not the value: 1.0 goes out as 3F F0 and six zero bytes.
  std::memcpy(&bits, &v, sizeof bits);
  length(8);
  appendBigEndian(data_, bits, 8);
}
void PgCopyRows::null() { length(-1); }

std::string PgCopyRows::finished() const {
  static const char kSignature[] = "PGCOPY\n\377\r\n";
  std::string out(kSignature, sizeof kSignature);  // with its closing zero byte
  appendBigEndian(out, 0, 4);                       // flags
  appendBigEndian(out, 0, 4);                       // no header extension
  out += data_;
  // Read as a signed field count this is -1, which no row has.
  appendBigEndian(out, 0xffff, 2);  // the end
  return out;
}

void PgConnection::copyIn(const std::string& table, const PgCopyRows& rows) {
  if (!rows.rows()) return;
  roundTrips_ += 2;  // the COPY's start is answered before its rows may go
  pg_result* r = PQexec(c_, ("COPY " + table + " FROM STDIN (FORMAT binary)").c_str());
  auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_COPY_IN) {
    PgError e = errorOf(c_, r);
    if (r) PQclear(r);
    throw e;
  }
  PQclear(r);
  std::string data = rows.finished();
  bool sent = PQputCopyData(c_, data.data(), int(data.size())) == 1;
  // The end is sent even after a failed send: with an error text the server gives up the COPY, so
  // no part of the rows stays.
  sent = PQputCopyEnd(c_, sent ? nullptr : "the rows could not be sent") == 1 && sent;
  // The COPY's own result, then the end of the results.
  PgError failure("");
  bool failed = !sent;
  if (!sent) failure = PgError(std::string("COPY into ") + table + " failed: " + PQerrorMessage(c_));
  // Results are read up to the null that ends them, so that the connection is free for its next
  // command; the first failure is the one thrown.
  while (pg_result* res = PQgetResult(c_)) {
    if (PQresultStatus(res) != PGRES_COMMAND_OK && !failed) {
      failure = errorOf(c_, res);
      failed = true;
    }
    PQclear(res);
  }
  if (failed) throw failure;
}

void PgConnection::execScript(const std::string& sql) {
  ++roundTrips_;
  // PQexec takes several statements in one string, which PQexecParams does not, but no parameters;
  // it reports the last result or the failure that stopped the script.
  pg_result* r = PQexec(c_, sql.c_str());
  auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    PgError e = errorOf(c_, r);
    if (r) PQclear(r);
    throw e;
  }
  PQclear(r);
}

int PgConnection::socket() const { return PQsocket(c_); }

std::vector<PgConnection::Notification> PgConnection::notifications() {
  // Takes in what has arrived without waiting; a caller can wait on socket() for more.
  if (!PQconsumeInput(c_)) throw PgError(std::string("the listening connection broke: ") + PQerrorMessage(c_));
  std::vector<Notification> out;
  while (PGnotify* n = PQnotifies(c_)) {
    out.push_back({n->relname, n->extra ? n->extra : ""});
    PQfreemem(n);
  }
  return out;
}

// A quarter of the connections, at least one, is kept from writers: 10 leave them 8, and 3 leave
// them 2. A pool of one reserves none, or a writer would wait in vain.
PgPool::PgPool(std::string conninfo, size_t size, std::chrono::milliseconds wait)
    : conninfo_(std::move(conninfo)),
      size_(size),
      reserved_(size >= 2 ? std::max<size_t>(1, size / 4) : 0),
      wait_(wait),
      waitedOut_("ended", "call(s) that waited longer than \"databaseWaitMs\" (" + std::to_string(wait.count()) +
                              " ms) for one of the " + std::to_string(size) + " database connections",
                 std::chrono::seconds(60), "") {}
PgPool::~PgPool() = default;

// Called with mu_ held; down_ makes an outage one line instead of one for each failed call, until
// markUp.
void PgPool::markDown(const std::string& why) {
  if (down_) return;
  down_ = true;
  logLine("database unreachable: " + why);
}

void PgPool::markUp() {
  if (!down_) return;
  down_ = false;
  logLine("database reachable again");
}

// Neither waits nor opens a connection: with none idle the answer is nullopt.
std::optional<PgPool::Lease> PgPool::tryAcquire() {
  platform::MutexLock lock(mu_);
  while (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    if (!c->lostWhileIdle()) {
      ++out_;
      return Lease(*this, std::move(c));
    }
    idle_.clear();
    markDown("the server closed its connections");
  }
  return std::nullopt;
}

PgError PgPool::waitedOutFor(bool writes) {
  waitedOut_.count("");
  const size_t share = writes ? size_ - reserved_ : size_;
  return PgError("all " + std::to_string(share) + (writes ? " writers' " : " ") +
                     "connections to the database stayed busy for " + std::to_string(wait_.count()) +
                     " ms (the setting \"databaseWaitMs\")",
                 "53300", PgError::kPoolWait);
}

PgPool::Lease PgPool::acquire() { return take(false); }
PgPool::Lease PgPool::acquireForWrites() { return take(true); }

PgPool::Lease PgPool::take(bool writes) {
  platform::MutexLock lock(mu_);
  // Bounded: a wait that never ends leaves the call, and its client, hanging for good.
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  auto full = [&]() EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    // With 10 connections and 2 reserved, a ninth writer waits even if some are idle, while
    // another caller waits only once all 10 are out.
    return (idle_.empty() && out_ >= size_) || (writes && writersOut_ >= size_ - reserved_);
  };
  while (full()) {
    // The room is looked at once more after the deadline, so that a connection given back at the
    // last moment is still used.
    if (!cv_.waitUntil(mu_, deadline) && full()) {
      lock.unlock();
      throw waitedOutFor(writes);
    }
  }
  // Counted before the connection exists, because the lock is let go while connecting and others
  // must see the slot taken; a failure to connect has to undo the counts.
  ++out_;
  if (writes) ++writersOut_;
  while (!idle_.empty()) {
    auto c = std::move(idle_.back());
    idle_.pop_back();
    if (!c->lostWhileIdle()) return Lease(*this, std::move(c), writes);
    // The server closed it (a restart): the others went with it.
    idle_.clear();
    markDown("the server closed its connections");
  }
  lock.unlock();
  try {
    auto c = std::make_unique<PgConnection>(conninfo_);
    lock.lock();
    markUp();
    lock.unlock();
    return Lease(*this, std::move(c), writes);
  } catch (const PgError& e) {
    lock.lock();
    --out_;
    if (writes) --writersOut_;
    markDown(e.what());
    cv_.notifyAll();
    throw;
  } catch (...) {
    lock.lock();
    --out_;
    if (writes) --writersOut_;
    cv_.notifyAll();
    throw;
  }
}

PgPool::Lease::~Lease() {
  if (!pool_) return;
  if (c_) pool_->roundTrips_ += c_->roundTrips() - roundTripsBefore_;
  platform::MutexLock lock(pool_->mu_);
  --pool_->out_;
  if (writes_) --pool_->writersOut_;
  // A broken connection, or one left inside a transaction, is not reused.
  if (c_ && c_->ok()) {
    pool_->idle_.push_back(std::move(c_));
  } else if (c_) {
    // One broken connection makes the idle ones suspect as well; they are closed and later callers
    // open new ones.
    pool_->idle_.clear();
    pool_->markDown("a connection broke");
  }
  // Writers and others wait for different room: each looks again.
  pool_->cv_.notifyAll();
}

PgTransaction::PgTransaction(PgConnection& c) : c_(c) { c_.exec("BEGIN"); }
PgTransaction::PgTransaction(PgConnection& c, const PgStatement& first, std::optional<PgResult>* result) : c_(c) {
  std::vector<PgResult> results;
  begin({first}, &results);
  result->emplace(std::move(results.at(0)));
}
PgTransaction::PgTransaction(PgConnection& c, const std::vector<PgStatement>& first, std::vector<PgResult>* results)
    : c_(c) {
  begin(first, results);
}
// Sends BEGIN and the first statements in one round trip. If one fails, BEGIN may already have
// taken effect and the throwing constructor gets no destructor, so the ROLLBACK has to happen
// here.
void PgTransaction::begin(const std::vector<PgStatement>& first, std::vector<PgResult>* results) {
  std::vector<PgStatement> all{{"BEGIN", {}}};
  all.insert(all.end(), first.begin(), first.end());
  try {
    std::vector<PgResult> done = c_.execAll(all);
    for (size_t i = 1; i < done.size(); ++i) results->push_back(std::move(done[i]));
  } catch (const PgError&) {
    // Not left open for the connection's next lease.
    try {
      c_.exec("ROLLBACK");
    } catch (const PgError&) {
    }
    throw;
  }
}
PgTransaction::~PgTransaction() {
  if (done_) return;
  try {
    c_.exec("ROLLBACK");
  } catch (const PgError&) {
  }
}
void PgTransaction::commit() {
  // Set first: a failed COMMIT also ends the transaction, so the destructor has nothing to roll
  // back.
  done_ = true;
  c_.exec("COMMIT");
}
std::vector<PgResult> PgTransaction::commitAfter(std::vector<PgStatement> last) {
  last.push_back({"COMMIT", {}});
  std::vector<PgResult> results = c_.execAll(last);
  // Set only after success, unlike in commit: when a statement fails the pipeline skips COMMIT and
  // the transaction is still open, so the destructor must roll it back.
  done_ = true;
  results.pop_back();
  return results;
}

PgClock::PgClock(std::shared_ptr<PgPool> pool, std::function<int64_t()> local, std::chrono::milliseconds remeasure)
    : pool_(std::move(pool)),
      local_(local ? std::move(local) : std::function<int64_t()>(&PgClock::systemNs)),
      remeasure_(remeasure) {}

int64_t PgClock::systemNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t PgClock::nowNs(PgConnection* on) {
  const auto steady = std::chrono::steady_clock::now();
  bool known = false, measure = false;
  int64_t offset = 0;
  {
    platform::MutexLock lock(mu_);
    known = measured_;
    offset = offsetNs_;
    // Until the first measurement each caller makes its own; after, one
    // remeasure at a time while the others go on with the last difference.
    if (!measured_) {
      measure = true;
    } else if (!measuring_ && steady - measuredAt_ > remeasure_) {
      measure = measuring_ = true;
      measuredAt_ = steady;  // a database away is asked again after the same pause
    }
  }
  if (!measure) return local_() + offset;
  // Outside the lock: a caller waiting for the clock must not wait for the
  // database, nor for a connection another caller holds.
  std::optional<int64_t> measured;
  try {
    std::optional<PgPool::Lease> lease;
    // Once a difference is known, a remeasure is worth no wait: with no idle connection the old
    // difference stays in use.
    if (!on && known) {
      if (auto idle = pool_->tryAcquire()) lease.emplace(std::move(*idle));
    } else if (!on) {
      lease.emplace(pool_->acquire());
    }
    if (on || lease) {
      PgConnection& c = on ? *on : **lease;
      const int64_t before = local_();
      PgResult r = c.exec("SELECT (extract(epoch FROM clock_timestamp()) * 1000000)::int8");
      const int64_t after = local_();
      // The query is taken to have read the clock halfway between the two local readings. With
      // before 1000, after 3000 and the database at 7 microseconds, the difference is 7000 - 2000
      // = 5000 ns.
      measured = r.integer(0, 0) * 1000 - (before + (after - before) / 2);
    }
  } catch (const PgError& e) {
    if (!e.isConnectionLost()) logLine(std::string("the database's clock: ") + e.what());
  }
  platform::MutexLock lock(mu_);
  // Only a remeasuring caller set measuring_; one making a first measurement must not clear
  // another's mark.
  if (known) measuring_ = false;
  if (measured) {
    offsetNs_ = *measured;
    if (!measured_) measuredAt_ = steady;
    measured_ = true;
  }
  offset = offsetNs_;
  // The local clock is read again here, so the time spent on the query is in the answer.
  return local_() + offset;
}

}  // namespace tavrine::server
