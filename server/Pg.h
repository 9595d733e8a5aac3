#pragma once
// A thin layer over libpq: connections, statements with parameters (never
// text pasted into SQL), results in binary form, and a pool.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include "platform/sync/Mutex.h"
#include "server/Log.h"

struct pg_conn;
struct pg_result;

namespace tavrine::server {

class PgError : public std::runtime_error {
 public:
  PgError(const std::string& message, std::string sqlState = {}, std::string detail = {})
      : std::runtime_error(message), sqlState_(std::move(sqlState)), detail_(std::move(detail)) {}
  const std::string& sqlState() const { return sqlState_; }
  // The error's DETAIL field alone, as the statement that raised it wrote it.
  const std::string& detail() const { return detail_; }
  // The connection broke or the server went away (or is starting or
  // stopping): the call may be retried on a new connection.
  bool isConnectionLost() const {
    return sqlState_.empty() || sqlState_.rfind("08", 0) == 0 || sqlState_.rfind("57P", 0) == 0;
  }
  // A serialization failure or a deadlock: the transaction may run again.
  bool isRetryable() const { return sqlState_ == "40001" || sqlState_ == "40P01"; }
  // Every connection of the pool stayed out for its wait ("databaseWaitMs"):
  // counted by the pool, not logged call by call.
  bool isPoolWait() const { return sqlState_ == "53300" && detail_ == kPoolWait; }
  static constexpr const char* kPoolWait = "databaseWaitMs";

 private:
  std::string sqlState_;
  std::string detail_;
};

// A gRPC status in plain terms, so that this header needs no gRPC.
struct Outcome {
  int code = 0;  // grpc::StatusCode
  std::string message;
  std::string response;  // a serialised CommitResponse, when applied
  bool ok() const { return code == 0; }
};

// A database error as the client sees it, by the error's SQLSTATE. The
// database's own text goes to the log only, with `during` (what the server
// was doing); the client gets a plain message:
//   no state (the connection broke), class 08 (connection), 57P (the server
//     shutting down or starting)           UNAVAILABLE, "... unreachable; try again"
//   40001 (serialization), 40P01 (deadlock) ABORTED, "... busy with conflicting changes; try again"
//   class 53 (disk, memory or connections short)
//                                           UNAVAILABLE, "... short of resources; try again"
//   class 54 (a limit: the size of a value, a document or a statement)
//                                           RESOURCE_EXHAUSTED
//   class 22 (a value it cannot hold)       INVALID_ARGUMENT
//   class 23 (a constraint)                 FAILED_PRECONDITION
//   anything else (the rest of 40 and 57, XX, ...)
//                                           INTERNAL, "the server's database could not do this"
// The client tries UNAVAILABLE and ABORTED again; on the others it gives up
// on the change, says so, and sends what follows. Safe from any thread.
Outcome databaseFailure(const PgError& e, std::string_view during);

// One parameter: text (numbers, flags, text) or binary (bytea), or null.
struct PgParam {
  std::string value;
  bool binary = false;
  bool null = false;
  static PgParam bytes(std::string_view b) { return {std::string(b), true, false}; }
  static PgParam text(std::string t) { return {std::move(t), false, false}; }
  static PgParam integer(int64_t v) { return {std::to_string(v), false, false}; }
  static PgParam number(double v);
  static PgParam none() { return {{}, false, true}; }
  // A bytea[] in binary form ("$1::bytea[]"): one parameter for any number of
  // items, where a statement of thousands of parameters costs more to parse
  // and plan than to run.
  static PgParam byteaArray(const std::vector<std::string>& items);
  // A one-dimensional array of `elementType` (an OID: bool 16, smallint 21,
  // float8 701, bytea 17) in binary form, each item its element's binary
  // form or null.
  static PgParam binaryArray(uint32_t elementType, const std::vector<std::optional<std::string>>& items);
};

// Rows for COPY ... FROM STDIN in binary form, written field by field in
// the table's column order: bulk rows without a statement of thousands of
// parameters to parse and plan.
class PgCopyRows {
 public:
  explicit PgCopyRows(int16_t columns);
  void beginRow();
  void bytes(std::string_view b);  // bytea, or text in the database's encoding
  void boolean(bool v);
  void smallint(int16_t v);
  void bigint(int64_t v);
  void float8(double v);
  void null();
  size_t rows() const { return rows_; }
  // The rows with the format's header and trailer.
  std::string finished() const;

 private:
  void length(int32_t n);
  std::string data_;
  int16_t columns_;
  size_t rows_ = 0;
};

class PgResult {
 public:
  explicit PgResult(pg_result* r) : r_(r) {}
  PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  PgResult& operator=(PgResult&&) = delete;
  ~PgResult();
  int rows() const;
  bool isNull(int row, int col) const;
  // Binary results: bytea as it is, bigint / integer / smallint big-endian.
  std::string_view bytes(int row, int col) const;
  int64_t integer(int row, int col) const;
  bool boolean(int row, int col) const;

 private:
  pg_result* r_;
};

// A statement and its parameters, for PgConnection::execAll.
struct PgStatement {
  std::string sql;
  std::vector<PgParam> params;
};

class PgConnection {
 public:
  // Throws PgError; gives up after `connect_timeout` (10 s unless the
  // connection string says otherwise).
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Throws PgError; results come in binary form.
  PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {});
  // Sends all of `statements` at once and then reads their results (libpq's
  // pipeline mode): one round trip where one each would wait for the
  // database, and for this thread to be scheduled, in turn. Throws the first
  // failure's PgError; the statements after a failure are not run. Their
  // results must be small (no more than a socket buffer holds), as the
  // statements are all sent before any result is read.
  std::vector<PgResult> execAll(const std::vector<PgStatement>& statements);
  // Copies `rows` into `table` (one of ours, named by the caller); throws PgError.
  void copyIn(const std::string& table, const PgCopyRows& rows);
  // Several statements at once, without parameters (migrations).
  void execScript(const std::string& sql);
  bool ok() const;
  // Whether an idle connection was closed by the server meanwhile (a restart,
  // an administrator): something waits on its socket, or it hung up.
  bool lostWhileIdle();
  // The times this connection waited for the database to answer: a
  // statement, a pipeline or a script one each, a COPY two.
  int64_t roundTrips() const { return roundTrips_; }
  // LISTEN support: the socket, and notifications received so far.
  int socket() const;
  struct Notification {
    std::string channel;
    std::string payload;
  };
  std::vector<Notification> notifications();  // throws PgError when the connection broke

 private:
  pg_conn* c_;
  int64_t roundTrips_ = 0;
};

// Connections shared by the server's threads; a broken one is replaced. A
// connection that cannot be made is logged once, and so is the database's
// return. A thread holding a lease (or a lock another holder may need) must
// not wait for a second one: the wait is bounded, but it fails the call.
// Commits take theirs from the writers' share (all but a quarter, at least
// one, of a pool of two or more): a sign-in, a token's check or a read
// never queues behind a crowd of writers, each holding its connection for
// its round trips to a database far away.
class PgPool {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{10'000};
  // `wait`: how long acquire() waits while every connection is out.
  PgPool(std::string conninfo, size_t size, std::chrono::milliseconds wait = kDefaultWait);
  ~PgPool();
  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> c, bool writes = false)
        : pool_(&pool), c_(std::move(c)), writes_(writes), roundTripsBefore_(c_->roundTrips()) {}
    Lease(Lease&& o) noexcept
        : pool_(o.pool_), c_(std::move(o.c_)), writes_(o.writes_), roundTripsBefore_(o.roundTripsBefore_) {
      o.pool_ = nullptr;
    }
    ~Lease();
    PgConnection& operator*() { return *c_; }
    PgConnection* operator->() { return c_.get(); }

   private:
    PgPool* pool_;
    std::unique_ptr<PgConnection> c_;
    bool writes_;
    int64_t roundTripsBefore_;
  };
  // Throws PgError when no connection can be made, and when every one
  // stayed out for the pool's wait (SQLSTATE 53300: the caller is told the
  // server is short of resources, and tries again).
  Lease acquire();
  // The same within the writers' share.
  Lease acquireForWrites();
  // How many connections the writers' share leaves to the rest.
  size_t reserved() const { return reserved_; }
  // The writers' share: how many connections commits may hold at once.
  size_t writersShare() const { return size_ - reserved_; }
  std::chrono::milliseconds wait() const { return wait_; }
  // The failure of a wait for a connection of the share that lasted the
  // pool's wait elsewhere (a queue of commits): counted and worded as the
  // pool's own.
  PgError waitedOutFor(bool writes);
  // The round trips of every lease returned so far (PgConnection::roundTrips).
  int64_t roundTrips() const { return roundTrips_.load(); }
  // An idle connection at once, or none: never waits, never connects.
  std::optional<Lease> tryAcquire();
  const std::string& conninfo() const { return conninfo_; }
  // Writes the count of calls ended by the wait, of a period that is over (a timer's).
  void flushLog() { waitedOut_.flush(); }
  int64_t waitedOut() const { return waitedOut_.total(); }

 private:
  Lease take(bool writes);
  std::string conninfo_;
  size_t size_, reserved_;
  std::chrono::milliseconds wait_;
  std::atomic<int64_t> roundTrips_{0};
  platform::Mutex mu_;
  platform::CondVar cv_;
  size_t out_ GUARDED_BY(mu_) = 0;
  size_t writersOut_ GUARDED_BY(mu_) = 0;
  std::vector<std::unique_ptr<PgConnection>> idle_ GUARDED_BY(mu_);
  bool down_ GUARDED_BY(mu_) = false;  // the last connection attempt failed, or a connection broke
  CountedLog waitedOut_;
  void markDown(const std::string& why) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void markUp() EXCLUSIVE_LOCKS_REQUIRED(mu_);
};

// A transaction on a leased connection: rolled back unless committed.
class PgTransaction {
 public:
  explicit PgTransaction(PgConnection& c);
  // Begins with `first` in the same round trip; its result.
  PgTransaction(PgConnection& c, const PgStatement& first, std::optional<PgResult>* result);
  // Begins with all of `first` in the same round trip; their results.
  PgTransaction(PgConnection& c, const std::vector<PgStatement>& first, std::vector<PgResult>* results);
  ~PgTransaction();
  void commit();
  // Runs `last` and the commit in one round trip (PgConnection::execAll):
  // committed once this returns; on a PgError nothing of it is, and the
  // transaction is rolled back when it goes.
  std::vector<PgResult> commitAfter(std::vector<PgStatement> last);

 private:
  void begin(const std::vector<PgStatement>& first, std::vector<PgResult>* results);
  PgConnection& c_;
  bool done_ = false;
};

// PostgreSQL's clock as this replica reads it: the replica's own clock and
// the difference to the database's, measured at first use and every
// `remeasure` after. Every replica then dates sign-in limits, tokens and
// commits alike, whatever its own clock says. While the database is away
// the last difference stands. Safe for concurrent use; no lock is held while
// the database is asked.
class PgClock {
 public:
  static constexpr std::chrono::milliseconds kRemeasure{5'000};
  // `local`: the replica's clock in nanoseconds since 1970 (tests set one).
  explicit PgClock(std::shared_ptr<PgPool> pool, std::function<int64_t()> local = {},
                   std::chrono::milliseconds remeasure = kRemeasure);
  // With `on`, a connection the caller holds, a measurement due is made on
  // it. Without, a remeasure takes an idle connection of the pool or waits
  // for a later caller; only the first measurement waits for one.
  int64_t nowNs(PgConnection* on = nullptr);
  int64_t nowMs() { return nowNs() / 1'000'000; }
  static int64_t systemNs();

 private:
  std::shared_ptr<PgPool> pool_;
  std::function<int64_t()> local_;
  std::chrono::milliseconds remeasure_;
  platform::Mutex mu_;
  int64_t offsetNs_ GUARDED_BY(mu_) = 0;
  std::chrono::steady_clock::time_point measuredAt_ GUARDED_BY(mu_){};
  bool measured_ GUARDED_BY(mu_) = false;
  bool measuring_ GUARDED_BY(mu_) = false;  // a remeasure under way, outside the lock
};

}  // namespace tavrine::server
