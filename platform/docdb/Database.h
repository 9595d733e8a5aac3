#pragma once
// The document database client: references, reads, writes, listeners, on a
// persistent local cache with a queue of pending writes (leveldb) in front of
// a backend (by default the embedded one). Safe for concurrent use.
//
// instance() is the process's one database: cache under the data folder's
// "docdb/cache", backend on "docdb/backend". Settings may be changed until the
// first reference or batch is taken; after that setSettings throws
// DocdbError(FailedPrecondition). open() makes further clients (tests use it
// to play several members on one backend).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/HeldWriteConflict.h"
#include "platform/docdb/Settings.h"
#include "platform/docdb/WriteBatch.h"

namespace platform::docdb {

class EmbeddedBackend;

// The ids of documents that arrived (see Database::addArrivalListener).
using ArrivalCallback = std::function<void(const std::vector<std::string>& documentIds)>;

class Database {
 public:
  struct Options {
    std::filesystem::path cacheFolder;
    std::shared_ptr<EmbeddedBackend> backend;
    // The embedded backend's own service (its REST endpoints' store): its
    // writes are judged as the service's, not as an account's.
    bool service = false;
  };

  // Throws DocdbError when a store cannot be opened: FailedPrecondition when
  // another process has it open, DataLoss when it is damaged.
  static std::shared_ptr<Database> instance();
  // Throws DocdbError(DataLoss) when the cache is corrupt.
  static std::shared_ptr<Database> open(const Options& options);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Settings settings() const;
  // The cache's folder; what is kept beside the cache's records goes below it.
  std::filesystem::path cacheFolder() const;
  // The embedded backend it writes to; none when it writes to a team server.
  std::shared_ptr<EmbeddedBackend> embeddedBackend() const;
  void setSettings(const Settings& settings);

  // Paths as text split on "/" (see ResourcePath.h); a collection path has an
  // odd number of segments, a document path an even one.
  CollectionReference collection(std::string_view path);
  DocumentReference document(std::string_view path);
  WriteBatch batch();

  // Calls back with the ids of the collection's documents that other clients'
  // commits bring into this client's cache from the call on (deletions too),
  // whatever their fields say, once each: while connected from the backend's
  // stream of changes, and once it is back after an outage from one server
  // read of those with a higher commit version (set by the backend on each
  // commit) than this client had seen; any other server read (a document's,
  // a query's) that brings such a change before those do tells it instead.
  // So a change made offline elsewhere and delivered later is seen too.
  // Keeps no results, only what arrives; this client's own writes are not
  // reported. Not told of documents deleted during an outage unless a
  // document's read finds them gone.
  ListenerRegistration addArrivalListener(const CollectionReference& collection, ArrivalCallback callback,
                                          Executor executor = {});

  // Receives every write the backend refused, or the cache could not store
  // (after its rollback). By default it is logged to standard error.
  void setWriteRejectionHandler(std::function<void(const Status&)> handler);
  // Runs once every write made before the call was accepted or refused
  // (those held for another account aside).
  void waitForPendingWrites(Completion completion, Executor executor = {});
  size_t pendingWriteCount() const;  // of the account set
  // Why pending writes do not get through, or ok: the backend fails them
  // (ResourceExhausted: its disk is full; they stay pending and are retried),
  // the cache cannot store (ResourceExhausted: the disk is full; no write is
  // taken until the database is opened again), or the cache was found at
  // open to have lost pending writes (DataLoss). Being offline is no failure.
  Status writeStatus() const;
  // The account signed in ("" for nobody): from the call on, writes go out
  // under a client id of that account's own (kept in the cache), because the
  // backend binds an id to the account that first used it. Writes another
  // account left pending are held: neither sent nor seen in this account's
  // reads, until that account is set again, when they go out in order. The
  // account's calls must carry its own token; set it as soon as the
  // sign-in changes, before its calls go out.
  struct AccountSwitch {
    size_t keptForPrevious = 0;  // batches of writes of the account before, held now
    size_t keptForOthers = 0;    // all batches held, of accounts other than this one
    size_t resumed = 0;          // batches of this account held until now, sent now
  };
  AccountSwitch setAccount(const std::string& uid);
  std::string account() const;
  // Batches of writes held for accounts other than the one set.
  size_t heldWriteCount() const;
  // When an account is set again, each batch held for it whose documents
  // changed on the backend since it was held (as the cache knows them) is
  // not sent: the handler hears of it, on the thread that set the account,
  // and resolveHeldWriteConflict says what to do. So does every batch the
  // backend refused because a field it was made over (mergeIfUnchanged)
  // changed meanwhile, whenever it went out (at once, after an outage or
  // after a sign-in), on the thread that took the answer; the batch is
  // rolled back and the newer value is the one seen until then; its
  // completion gets Aborted (it is asked about, not refused).
  // Unresolved, it is kept in the cache, across restarts: the handler hears
  // again of each one of the account set when it is set (at every sign-in
  // of its account, and at once for the account set when the handler is).
  void setHeldWriteConflictHandler(std::function<void(const HeldWriteConflict&)> handler);
  // keepMine: the writes go out now as a new batch of the account set, made
  // over the values the conflict showed as theirs; else what it asked about
  // is dropped (each field with the map around it: a value's text with its
  // stamps) and the rest of the batch goes out, unless it would change no
  // more than who changed the documents when. False for an id not (or no
  // longer) in conflict, or one of another account than the one set.
  bool resolveHeldWriteConflict(int64_t id, bool keepMine);
  // The same field by field: the fields `answer` takes as above, the rest
  // kept as with keepMine (one batch, made over the newer values).
  bool resolveHeldWriteConflict(int64_t id, const HeldWriteAnswer& answer);
  // The same; `done` hears how what it sends ended: ok once the backend took
  // it (or nothing had to go), Aborted when it met a newer value again (and
  // the handler is asked about it anew), else the refusal.
  bool resolveHeldWriteConflict(int64_t id, const HeldWriteAnswer& answer, Completion done, Executor executor = {});
  // The conflict as asked now: what it shows as theirs read again from the
  // backend's documents as the cache has them (a save since, a deletion);
  // when they changed, a Keep mine goes out over the new ones. None for an
  // id not in conflict, or one of another account than the one set.
  std::optional<HeldWriteConflict> refreshHeldWriteConflict(int64_t id);
  // The conflicts of the account set, not resolved yet, oldest first.
  std::vector<HeldWriteConflict> heldWriteConflicts() const;
  // Those of accounts other than the one set, kept until each signs in again.
  std::vector<HeldWriteConflict> heldWriteConflictsOfOthers() const;
  // Stops the client; later calls fail with Cancelled, and so do the server
  // reads still out (none is waited for to its deadline). The destructor
  // closes too.
  void close();

 private:
  explicit Database(std::shared_ptr<internal::Client> client);
  std::shared_ptr<internal::Client> client_;
};

// Tests: called with the name of each step the store of a batch's answer
// reaches ("answer stored"; "asked stored" once a batch refused as made over
// newer values is kept as a question), on the thread storing it; null: none.
void setWriteStepHookForTests(void (*hook)(const char* step));

}  // namespace platform::docdb
