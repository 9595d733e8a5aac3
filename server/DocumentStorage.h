#pragma once
// The document database in PostgreSQL: commits (a transaction per batch, or
// per run of one call's batches, each batch applied once per client and
// batch id), reads, and queries whose filters
// PostgreSQL answers from the index of document fields.
//
// Errors: commit, get, query and checkFile answer with an Outcome and throw
// nothing; mayRead and ReadChecks throw PgError. A refusal is
// PERMISSION_DENIED (the rules said no, or the batch's client id belongs to
// another account), INVALID_ARGUMENT (an unreadable request, path or write),
// NOT_FOUND (an update of a missing document), FAILED_PRECONDITION (part of a
// document whose stored form does not decode written: it can only be replaced
// or deleted) or DATA_LOSS (a stored document read that does not decode). A
// database error becomes what databaseFailure (server/Pg.h) makes of its
// SQLSTATE; a commit first runs again, up to five times, on a serialization
// failure or a deadlock, and its INVALID_ARGUMENT, FAILED_PRECONDITION and
// RESOURCE_EXHAUSTED name the change ("the change to <path> and N more cannot
// be stored: ..."). A refused batch with a batch id is kept, and the same
// batch sent again gets the same answer.
//
// Threads: any of the server's call threads, at once; each call leases a
// connection of the pool for its length (waiting at most the pool's wait
// while all are out) and holds no lock of this class while it waits or
// asks, and a commit holds PostgreSQL's row locks on its client and its
// documents until it ends (the version's and the byte counts' only for its
// last round trips). Commits wait for a writers' connection in one queue,
// which threads of this class (one a writers' connection) empty: the calls
// waiting when a connection comes free go in one transaction, each with its
// own answers, given once that transaction is committed. A ReadChecks is
// one thread's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sync/Mutex.h"
#include "server/AccessRules.h"
#include "server/Log.h"
#include "server/Pg.h"

namespace platform::docdb::wire {
class GetRequest;
class GetResponse;
class StructuredQuery;
class QueryResponse;
}  // namespace platform::docdb::wire
namespace platform::docdb::internal {
struct QueryPlan;
struct IdPage;
}

namespace tavrine::server {

// The bytes the documents one account made, and those of one organisation,
// may hold together (a document's fields as stored and its path): a batch
// that would go over is refused whole, RESOURCE_EXHAUSTED naming the setting.
struct DocumentByteLimits {
  int64_t perAccount = int64_t(1) << 30;
  int64_t perOrganization = int64_t(4) << 30;
};

class DocumentStorage {
 public:
  using ByteLimits = DocumentByteLimits;
  // Commit times are `clock`'s (none: one of its own on `pool`).
  DocumentStorage(std::shared_ptr<PgPool> pool, std::shared_ptr<const AccessRules> rules,
                  std::shared_ptr<PgClock> clock = nullptr, ByteLimits limits = {});
  ~DocumentStorage();
  DocumentStorage(const DocumentStorage&) = delete;
  DocumentStorage& operator=(const DocumentStorage&) = delete;

  // One batch: a serialised CommitRequest as the client stores it.
  Outcome commit(const Caller& caller, std::string_view record);
  // A call's batches, from `from` on: those at its head that can share one
  // transaction (one client's next batches, each applied as it stands and
  // reading nothing those before it write) are committed in one, each with
  // its own version, change and answer; the first of them, or one that
  // cannot share it, as commit does. Their outcomes in order: at least one,
  // and none after one that is not ok. Other calls' batches waiting for a
  // writers' connection meanwhile may share that transaction: a call whose
  // documents, client or rules' reads meet those of a call before it in the
  // transaction waits for the next one, and one that the transaction cannot
  // take whole (sent again, refused by the database) goes alone.
  std::vector<Outcome> commitBatches(const Caller& caller, const std::vector<std::string_view>& records, size_t from);
  // The calls waiting for a writers' connection now.
  size_t callsWaitingToWrite();
  Outcome get(const Caller& caller, const platform::docdb::wire::GetRequest& request,
              platform::docdb::wire::GetResponse* response);
  // `admit`: told the bytes read for the answer, as each part comes and
  // before it is decoded; a refusal it gives ends the query with it.
  using Admit = std::function<std::optional<Outcome>(int64_t bytes)>;
  Outcome query(const Caller& caller, const platform::docdb::wire::StructuredQuery& request,
                platform::docdb::wire::QueryResponse* response, const Admit& admit = {});
  // Whether the caller may read each of these stored documents (serialised
  // wire Documents), checked together; throws PgError when the rules cannot
  // be checked now.
  std::vector<bool> mayRead(const Caller& caller,
                            const std::vector<std::pair<ResourcePath, std::string_view>>& documents);
  // The rules' answer for an object of the file store: ok, permission
  // denied, or a database failure.
  Outcome checkFile(const Caller& caller, const std::string& objectPath, bool write);

  // The read rules for many callers of the same stored documents (a change
  // for every watch stream): the documents decoded once, what the rules
  // look up read once for all of them.
  class ReadChecks {
   public:
    // The documents' paths and fields (none: unreadable, read by nobody),
    // decoded once for the checks of many threads.
    using Decoded = std::vector<std::pair<ResourcePath, std::optional<Map>>>;
    static std::shared_ptr<const Decoded> decode(const std::vector<std::pair<ResourcePath, std::string_view>>& documents);
    ReadChecks(DocumentStorage& storage, const std::vector<std::pair<ResourcePath, std::string_view>>& documents);
    ReadChecks(DocumentStorage& storage, std::shared_ptr<const Decoded> documents);
    ~ReadChecks();
    // Reads ahead what the checks of these callers will look up, in a few
    // reads for all; throws PgError.
    void readAhead(const std::vector<Caller>& callers);
    // Whether the caller may read each document; throws PgError when the
    // rules cannot be checked now.
    std::vector<bool> mayRead(const Caller& caller);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
  };

  // Writes the refused reads' count of a period that is over (a timer's).
  void flushLog();

  const AccessRules& rules() const { return *rules_; }
  PgPool& pool() { return *pool_; }

  // What the rules asked for in an account's commit: its next commit locks
  // and reads them in its first round trip, with its documents, so that a
  // writer's lone batch to a database far away takes two round trips, not
  // one more a lookup.
  struct LookedUp {
    std::vector<std::string> documents;                // canonical paths
    std::vector<std::array<std::string, 3>> lookups;  // collection, field, text value
  };

 private:
  // The batches of commitBatches in one transaction, or its first alone:
  // locked, staged, written, answered (the reasons a batch cannot join are
  // named functions beside it); `taken`: how many a PgError (or a
  // DocdbError, when more than one) undid.
  std::vector<Outcome> commitGroup(const Caller& caller, const std::vector<std::string_view>& records, size_t from,
                                   PgPool::Lease& c, size_t* taken);
  // commitBatches in a transaction of the call's own, on `lease` (none: one of its own).
  std::vector<Outcome> commitAlone(const Caller& caller, const std::vector<std::string_view>& records, size_t from,
                                   PgPool::Lease* lease);

  // A call waiting for a writers' connection, and what became of it.
  struct Waiting;
  enum class Written { Answered, Alone, Again };
  // The writers' threads: each takes a connection while calls wait, and the
  // calls waiting then that may share a transaction.
  void writeWaiting();
  bool anyTakeable() EXCLUSIVE_LOCKS_REQUIRED(writersMu_);
  std::vector<Waiting*> takeWaiting() EXCLUSIVE_LOCKS_REQUIRED(writersMu_);
  // The calls' batches in one transaction on `c`: for each, whether it was
  // answered (its outcomes set; the transaction committed), is to go alone,
  // or waits for the next transaction. Throws PgError and DocdbError, the
  // transaction undone.
  std::vector<Written> commitTogether(PgConnection& c, const std::vector<Waiting*>& calls);
  // Adds each holder's change ("a:<account>", "o:<organisation>") to what it
  // holds; a holder that grows over its limit fails the statement with
  // kOverLimitState (the caller undoes the batch), whose words overLimit gives.
  PgStatement chargeBytes(const std::vector<std::pair<std::string, int64_t>>& changed) const;
  std::string overLimit(const PgError& e) const;
  static constexpr const char* kOverLimitState = "TQ001";
  Outcome queryPage(const Caller& caller, const platform::docdb::internal::QueryPlan& plan, const std::string& sql,
                    std::vector<PgParam> params, const platform::docdb::internal::IdPage& page, PgConnection& c,
                    platform::docdb::wire::QueryResponse* response, const Admit& admit);

  // A read the rules refused, logged as a flood is: counted a minute.
  void refusedRead(const Caller& caller, const std::string& what, const std::string& why);

  std::shared_ptr<PgPool> pool_;
  std::shared_ptr<const AccessRules> rules_;
  std::shared_ptr<PgClock> clock_;
  ByteLimits limits_;
  // What each account's rules asked for last (bounded; forgotten whole when full).
  LookedUp lookedUpBefore(const std::string& account);
  void rememberLookups(const std::string& account, LookedUp lookedUp);
  platform::Mutex lookupsMu_;
  std::unordered_map<std::string, LookedUp> lookedUp_ GUARDED_BY(lookupsMu_);

  platform::Mutex writersMu_;
  platform::CondVar writersCv_;  // a call queued, a client's call answered, a connection taken
  std::deque<Waiting*> waiting_ GUARDED_BY(writersMu_);  // in their order of arrival
  std::set<std::string> clientsWriting_ GUARDED_BY(writersMu_);  // of the calls taken
  bool acquiring_ GUARDED_BY(writersMu_) = false;  // a writers' thread waits for a connection
  bool writersStop_ GUARDED_BY(writersMu_) = false;
  std::vector<std::thread> writers_ GUARDED_BY(writersMu_);  // started by the first commit
  CountedLog refusedReads_{"refused", "read(s) the rules do not allow", std::chrono::seconds(60), "accounts"};
};

}  // namespace tavrine::server
