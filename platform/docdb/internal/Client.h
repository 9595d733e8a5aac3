#pragma once
// The client behind Database and the references: the local cache and queue of
// pending writes, the writer that sends them, the watch stream that brings
// other clients' changes, and the listeners. All state is under one mutex;
// callbacks never run under it. Its parts are defined in a file each:
// Client.cpp (creating, accounts, closing), ClientListeners.cpp (the local
// view and listeners), ClientWriter.cpp, ClientWatch.cpp (the watch stream)
// and ClientReads.cpp, over what ClientShared.h gives them all.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/HeldWriteConflict.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QueryParts.h"
#include "platform/docdb/Settings.h"
#include "platform/docdb/internal/CacheIndex.h"
#include "platform/docdb/internal/QueryPlan.h"
#include "platform/docdb/internal/ResultList.h"
#include "platform/docdb/internal/SerialQueue.h"
#include "platform/docdb/internal/Write.h"
#include "platform/sync/Mutex.h"

namespace leveldb {
class WriteBatch;
}

namespace platform::docdb {
class EmbeddedBackend;
class RemoteBackend;
}

namespace grpc {
class ByteBuffer;
class ClientContext;
class Status;
}  // namespace grpc

namespace platform::docdb::wire {
class CommitRequest;
class CommitResponse;
class Document;
}  // namespace platform::docdb::wire

namespace platform::docdb::internal {

class DocumentStore;
struct RawDocument;
struct RawWrite;

// The ids of documents that arrived (Database::addArrivalListener).
using ArrivalCallback = std::function<void(const std::vector<std::string>& documentIds)>;

// A write batch being built: its writes, and each already encoded as the
// commit record holds it (see appendRecordWrite).
struct WriteSet {
  std::vector<Write> writes;
  std::string record;
  // Every set and merge in `record` is laid out (isLaidOut), as the encoder knew.
  bool laidOut = true;
  bool reserved = false;  // `record` took room ahead (WriteBatch::makeRoom)
};

struct QueryAnswer;

class Client : public std::enable_shared_from_this<Client> {
 public:
  // Throws DocdbError(DataLoss) for a corrupt cache.
  static std::shared_ptr<Client> create(const std::filesystem::path& cacheFolder,
                                        std::shared_ptr<EmbeddedBackend> backend,
                                        std::shared_ptr<RemoteBackend> remote = nullptr);
  ~Client();
  void close();
  // The backend's own service: its commits say so, rather than naming an account.
  void setService(bool service) { service_.store(service); }
  // The embedded backend it writes to; none for a team server.
  std::shared_ptr<EmbeddedBackend> embeddedBackend() const { return backend_; }
  // For a repair of a closed cache: its pending writes that read whole are
  // counted, the others dropped and named in `lost`. With `into`, that
  // store (a new cache) gets only those and the cache's identity, and the
  // documents come again from the server; `folder` is the cache's, for the
  // file beside the store that says which writes were stored. The list of
  // client ids is read from `idsFrom` (the store as it was, whose copy holds
  // only plain files). `ownRecords` gets how many records of its own it
  // added that the store did not hold (which writes it dealt with, an id
  // standing in for a lost one): none of them is among the store's saved.
  static size_t keepPendingWrites(DocumentStore& cache, const std::filesystem::path& folder,
                                  const std::filesystem::path& idsFrom, DocumentStore* into,
                                  const std::filesystem::path& intoFolder, std::vector<std::string>& lost,
                                  size_t& ownRecords);
  // Whether every pending write of a closed cache reads whole, as an open
  // needs them: a repair's check that there is still something to mend.
  static bool pendingWritesReadWhole(DocumentStore& cache);

  Settings settings();
  void setSettings(const Settings& settings);
  void markStarted();
  const std::filesystem::path& folder() const { return folder_; }

  // Validates (throws DocdbError) unless the caller did, applies locally,
  // stores the batch's record in the cache and queues it; returns once it is
  // stored, or rolled back when it cannot be (the completion gets the error).
  // `encoded`: the writes as appendRecordWrite appends them, or empty;
  // `laidOut`: the encoder found every set and merge in it laid out.
  void commit(std::vector<Write> writes, Completion completion, Executor executor, bool validated = false,
              std::string encoded = {}, bool laidOut = false);
  // About the size of the last large record committed: a large batch being
  // filled takes room for that much at once instead of growing step by step.
  size_t recordSizeHint() const { return recordSizeHint_.load(std::memory_order_relaxed); }
  void getDocument(const ResourcePath& path, Source source, DocumentCallback callback, Executor executor);
  void getDocuments(std::shared_ptr<const QueryPlan> query, Source source, QueryCallback callback, Executor executor);
  // See getChangesSinceLastRead (QueryParts.h).
  void getChangesSinceLastRead(std::shared_ptr<const QueryPlan> query, const FieldPath& datedBy,
                               QueryCallback callback, Executor executor, std::optional<ChangesMark> from);
  ChangesMark changesReadMark(std::shared_ptr<const QueryPlan> query, const FieldPath& datedBy);
  // See getDocumentsInParts and readDocumentsInParallelParts (QueryParts.h).
  void getDocumentsInParts(std::shared_ptr<const QueryPlan> query, Source source, size_t partSize,
                           PartCallback callback, Executor executor);
  void readDocumentsInParallelParts(std::shared_ptr<const QueryPlan> query, Source source, size_t partSize,
                                    ParallelParts parts, Executor executor);
  // See readServerPages and readServerPagesInRanges (QueryParts.h).
  void readServerPages(std::shared_ptr<const QueryPlan> query, size_t firstPageSize, size_t pageSize,
                       RangePageCallback callback, Executor executor, Completion cached = {}, size_t ranges = 1);
  // See syncCache (QueryParts.h).
  void syncCache();
  uint64_t listenDocument(const ResourcePath& path, DocumentCallback callback, Executor executor);
  uint64_t listenQuery(std::shared_ptr<const QueryPlan> query, QueryCallback callback, Executor executor);
  // See CollectionReference::addArrivalListener; removed by removeListener.
  uint64_t listenArrivals(const ResourcePath& collection, ArrivalCallback callback, Executor executor);
  void removeListener(uint64_t id);
  void waitForPendingWrites(Completion completion, Executor executor);
  size_t pendingWriteCount();
  // Why writes do not get through or were lost, or ok (see Database).
  Status writeStatus();
  void setRejectionHandler(std::function<void(const Status&)> handler);
  // See Database::setAccount.
  struct AccountSwitch {
    size_t keptForPrevious = 0;  // batches of the account signed in before, held
    size_t keptForOthers = 0;    // all batches held, of accounts other than this one
    size_t resumed = 0;          // batches of this account held before, sent now
  };
  AccountSwitch setAccount(const std::string& uid);
  std::string account();
  size_t heldWriteCount();
  // See Database::setHeldWriteConflictHandler.
  void setHeldConflictHandler(std::function<void(const HeldWriteConflict&)> handler);
  bool resolveHeldConflict(int64_t id, bool keepMine);
  bool resolveHeldConflict(int64_t id, const HeldWriteAnswer& answer, Completion done = nullptr, Executor executor = {});
  std::optional<HeldWriteConflict> refreshHeldConflict(int64_t id);
  std::vector<HeldWriteConflict> heldConflicts();
  std::vector<HeldWriteConflict> heldConflictsOfOthers();
  // A batch that met a newer value, until its account answers (kept in the
  // cache under conflictKey).
  struct HeldConflict {
    std::string clientId;  // of the account that made it
    HeldWriteConflict asked;
    std::shared_ptr<const std::vector<Write>> mine;  // made over theirs
    std::vector<Write> rest;  // what goes out when theirs is taken
  };

  using LocalDoc = internal::LocalDoc;
  // A document a held batch writes, as the cache had it from the backend when the batch was held.
  struct HeldBase {
    std::string key;       // the document's cache key
    int64_t version = -1;  // -1: not cached, 0: known missing
    std::optional<Map> fields;
  };

 private:
  struct PagedRead;
  struct ArrivalWatch;
  struct Arrived;
  // Reads the page of `range` after `after` (none: the range's first) and
  // hands it to the read's hander or cacher.
  void readPage(const std::shared_ptr<PagedRead>& read, size_t range, std::optional<std::string> after);
  // A read that hands its pages on before caching them: a page checked and
  // handed on (the hander's queue), then cached (the cacher's).
  void handOnPage(const std::shared_ptr<PagedRead>& read, size_t range, std::shared_ptr<const QueryPlan> plan,
                  std::shared_ptr<const QueryPlan> shown, std::shared_ptr<QueryAnswer> answer, Status status,
                  bool last);
  void cachePage(const std::shared_ptr<PagedRead>& read, size_t range, const QueryPlan& plan, const QueryPlan& shown,
                 QueryAnswer& answer, Status status, bool last, bool handedOn);
  // A page of a read by pages into the cache, its records made ready first
  // if they are not; returns the bytes written.
  // `arrived` gets the documents `watch` is told of.
  size_t writeServerPage(QueryAnswer& resp, const ArrivalWatch& watch, std::vector<Arrived>& arrived)
      EXCLUSIVE_LOCKS_REQUIRED(cacheMu_);
  // A read that hands each page on once cached (the cacher's queue).
  void cacheAnswerPage(const std::shared_ptr<PagedRead>& read, size_t range, const QueryPlan& plan,
                       const QueryPlan& shown, QueryAnswer& answer, Status status, bool last);
  void noteWholeRead(const PagedRead& read) EXCLUSIVE_LOCKS_REQUIRED(mu_, cacheMu_);
  void pageCached(const std::shared_ptr<PagedRead>& read);
  // close(): the reads by pages under way end, their threads with them.
  void endPagedReads() LOCKS_EXCLUDED(pagedMu_, mu_);
  // A page's answer let go of (or none came): a read held back asks on.
  void answerLetGo(const std::shared_ptr<PagedRead>& read);
  void askHeldPages(const std::shared_ptr<PagedRead>& read);
  struct Rpc;
  // What an acknowledgement reads of a batch's own record, read on the
  // acknowledgements' queue while the backend works on the send: the
  // record's writes and the cache key of each one's document (empty when
  // its path is not a document's).
  struct RecordParts {
    std::vector<RawWrite> raw;
    // The keys end to end, the n-th ending at keyEnds[n]: one block for all.
    std::string keyBytes;
    std::vector<size_t> keyEnds;
    bool read = false;
    std::string_view key(size_t n) const {
      const size_t from = n == 0 ? 0 : keyEnds[n - 1];
      return std::string_view(keyBytes).substr(from, keyEnds[n] - from);
    }
  };
  struct PendingBatch {
    int64_t id = 0;
    std::shared_ptr<const std::vector<Write>> writes;
    // A serialised wire::CommitRequest, as stored and sent; set once it is
    // stored: only stored batches are sent.
    std::shared_ptr<const std::string> record;
    // The record's CRC-32C, when known (`summed`), and whether every set and
    // merge in it is known to be laid out: what its acknowledgement needs
    // without reading the record again.
    uint32_t sum = 0;
    bool summed = false;
    bool laidOut = false;
    // Set once the batch is first sent.
    std::shared_ptr<RecordParts> parts = nullptr;
    // The client id its record carries: the account's that made it.
    std::string clientId;
    // Made by another account than the one signed in: neither sent nor part
    // of the local view until that account signs in again.
    bool held = false;
    // Once held: each document it writes as the cache had it from the
    // backend then; kept beside the record (heldBaseKey).
    std::vector<HeldBase> bases;
    bool basesKnown = false;
  };
  struct Callback {
    Completion completion;
    Executor executor;
  };
  // A listener's calls in the order their snapshots were made.
  struct Mailbox {
    Mutex mu;
    std::deque<Task> calls GUARDED_BY(mu);
  };
  struct Listener {
    uint64_t id = 0;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    bool isDocument = false;
    ResourcePath docPath;
    std::shared_ptr<const QueryPlan> query;
    QueryCallback queryCallback;
    DocumentCallback documentCallback;
    Executor executor;
    std::shared_ptr<std::atomic<bool>> active;
    bool synced = false;
    bool sentAny = false;
    ResultList last;
    SnapshotMetadata lastMeta;
    // Kept with `last` so that a change is applied to it in place.
    std::vector<OrderTerm> orders;  // the query's effective orders
    size_t pendingDocs = 0;         // of `last`
    // `last`'s fields by document id, once orderings on fields need them to
    // find a document in `last`; built on first use.
    std::unordered_map<std::string, std::shared_ptr<const DocumentData>> byId;
    bool byIdBuilt = false;
  };
  using Outbox = std::vector<std::pair<Executor, Task>>;
  // An arrival listener: no results, only the commit version it has seen up to.
  struct Arrivals {
    ResourcePath collection;
    ArrivalCallback callback;
    Executor executor;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    std::shared_ptr<std::atomic<bool>> active;
    // Every commit up to this version that touched the collection is in the
    // cache or was reported; a catch-up after an outage reads those after it.
    int64_t after = 0;
    bool caughtUp = false;  // the stream is up and the outage's catch-up done
  };
  // The arrival listeners of a collection as a server answer's documents
  // find them, taken under mu_ before the cache takes the answer: whichever
  // of a read and the stream brings a document first tells them of it.
  struct ArrivalWatch {
    ResourcePath collection;
    std::vector<std::pair<uint64_t, int64_t>> listeners;  // each one's id and `after`
    int64_t after = std::numeric_limits<int64_t>::max();  // the least of those
    // This client's batches not yet acknowledged (held ones aside): what they
    // make of a document is no arrival.
    std::vector<std::shared_ptr<const std::vector<Write>>> pending;
    // A document of this version is new to one of the listeners at least.
    bool watches(int64_t version) const { return version > after; }
  };
  // A document the cache took newer than it held it: its id, and the
  // version of the commit that brought it (a deletion: the least it can be).
  struct Arrived {
    std::string id;
    int64_t version = 0;
  };
  ArrivalWatch arrivalWatch(const ResourcePath& collection) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Whether a server document the cache holds older, or not at all, is
  // another client's change (`fields` null: gone): not just what this
  // client's pending writes make of the cached one. Asked before the cache
  // takes it.
  bool othersChange(const ArrivalWatch& watch, const ResourcePath& path, const std::string& key,
                    const std::string_view* fields) EXCLUSIVE_LOCKS_REQUIRED(cacheMu_);
  // Each listener of `watch` still there is told of those newer than it had seen.
  void tellArrived(const ArrivalWatch& watch, const std::vector<Arrived>& arrived, Outbox& out)
      EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Every listener's one registration: files it under a new id (refused once
  // closed); a document's or query's gets its first snapshot and, online, its
  // server read; an arrival listener the version it reads on from.
  uint64_t addListener(std::variant<Listener, Arrivals> listener) LOCKS_EXCLUDED(mu_);
  // An acknowledged batch's record that cached documents point at.
  struct Kept {
    int64_t id = 0;
    // What keeps the record's bytes: a copy, or the store's iterator on them.
    std::shared_ptr<const void> record;
    size_t size = 0;
    std::vector<std::string_view> fields;  // of each write, pointing into the record
    // Every set's fields were laid out as the encoder writes them when the
    // record was kept, and the record's checksum held when it was read.
    bool laidOut = false;
  };

  Client(const std::filesystem::path& cacheFolder, std::shared_ptr<EmbeddedBackend> backend,
         std::shared_ptr<RemoteBackend> remote);
  void start();
  void flush(Outbox& out) LOCKS_EXCLUDED(mu_);
  Executor resolve(Executor e);

  // Under mu_.
  // `known`: what the caller knows of the documents of `base` (see QueryPlan::run).
  std::vector<LocalDoc> overlayAndRun(const QueryPlan& plan, std::vector<Document> base, QueryPlan::Known known = {})
      EXCLUSIVE_LOCKS_REQUIRED(mu_);
  std::vector<LocalDoc> localQuery(const QueryPlan& plan) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Documents of an answer read as of `readVersion` that the cache holds a
  // newer version of (a write or deletion acknowledged since) give way to
  // it: the cached copy in their place, or none.
  void preferNewerCached(std::vector<Document>& docs, int64_t readVersion) EXCLUSIVE_LOCKS_REQUIRED(mu_, cacheMu_);
  std::optional<LocalDoc> localDocument(const ResourcePath& path, bool* pending) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  bool shouldReplace(const std::string& key, int64_t version) EXCLUSIVE_LOCKS_REQUIRED(cacheMu_);
  // The same for a document of `docVersion` known as of `version`: a cached
  // record of that very version stays.
  bool shouldReplaceWith(const std::string& key, int64_t docVersion, int64_t version)
      EXCLUSIVE_LOCKS_REQUIRED(cacheMu_);
  // The same against the given knowledge of the cache's versions, reading only (any thread).
  // `newer`, if given: whether the cache holds no version of the document
  // as new as `docVersion`.
  bool replacesCached(const std::string& key, int64_t docVersion, int64_t version, bool versionsKnown,
                      int64_t maxCachedVersion, bool* newer = nullptr) const;
  // Caches a backend version (`doc` null: known missing) unless a newer one
  // is cached; true when it went into `batch`.
  bool putRemote(leveldb::WriteBatch& batch, const ResourcePath& path, const wire::Document* doc, int64_t version,
                 std::string* fieldsOut = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cacheMu_);
  bool putRemote(leveldb::WriteBatch& batch, const ResourcePath& path, const RawDocument& doc, int64_t version,
                 std::string* fieldsOut = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cacheMu_);
  // `paths`: every document that changed; each listener takes just those.
  void recompute(const std::vector<ResourcePath>& paths, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void recompute(const std::vector<Write>& writes, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // The query listeners of a collection whose documents may all have changed.
  void recomputeCollection(const ResourcePath& collection, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void recomputeAll(Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void recomputeListener(Listener& l, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void deliver(Listener& l, Task call, Outbox& out);
  // Applies the changes of these documents to a query listener's last result
  // at a cost that does not grow with the collection.
  void applyChanges(Listener& l, const std::vector<const ResourcePath*>& paths, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void settleWaiters(Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  QuerySnapshot makeQuerySnapshot(std::vector<LocalDoc>&& docs, bool fromCache);

  // A cached document of a collection as its scan finds it: its fields, or
  // where they are in a kept record.
  struct CollectionEntry {
    std::string id;  // unescaped
    std::shared_ptr<const DocumentData> data;
    int64_t blob = 0, blobWrite = 0;
  };
  struct ParallelRead;
  struct ScanPart;
  struct StreamedRead;
  // The store a scan of the query's collection reads (null when closed, with
  // `status` set), and whether writes to the collection are pending. Takes mu_.
  std::shared_ptr<const DocumentStore> storeToScan(const QueryPlan& query, bool* pendingHere, Status* status)
      LOCKS_EXCLUDED(mu_);
  static size_t scanRanges();
  // A whole collection's stored documents handed on in parts while the scan
  // still reads the rest; false (and nothing read) when writes to it are pending.
  bool streamStoredParts(const std::shared_ptr<const QueryPlan>& query, size_t partSize, const ParallelParts& parts,
                         const Executor& exec);
  void pushStreamed(const std::shared_ptr<StreamedRead>& read, size_t range, size_t first,
                    std::vector<CollectionEntry> entries);
  void drainStreamed(const std::shared_ptr<StreamedRead>& read);
  void readStreamedPart(StreamedRead& read, size_t range, size_t first, std::vector<CollectionEntry>& entries);
  // The documents of a streamed read in kept records, grouped by record,
  // and a task's reading of them once the scan has ended.
  static void groupByRecord(StreamedRead& read);
  void readDeferred(const std::shared_ptr<StreamedRead>& read);
  void readDeferredUnit(StreamedRead& read, size_t u);
  // Ends a read that StreamedRead::takeEnd said is done.
  void endStreamed(StreamedRead& read, const Status& status);
  // The collection's cached entries in id order, and how many point into
  // each kept record; false (and nothing scanned) when writes to the
  // collection are pending. Takes mu_ for a moment. `handedOn`: the reader
  // lets each document go once it has handed it on, so documents may be
  // kept in the store's mapped files or in large blocks (see CopyArena).
  // `scanned`: the store read (null when the client was closed).
  bool scanCollectionEntries(const QueryPlan& query, std::vector<CollectionEntry>* entries,
                             std::unordered_map<int64_t, size_t>* uses, Status* status, bool handedOn = false,
                             std::shared_ptr<const DocumentStore>* scanned = nullptr);
  Status unreadableCacheStatus() const;
  void readPart(ParallelRead& read, size_t p);
  void readStoredPart(ParallelRead& read, size_t first, size_t end);
  template <class Enter, class Visit>
  void walkPart(ParallelRead& read, size_t first, size_t end, Enter&& enter, Visit&& visit);

  // The fields of a cache entry, from the record it points at if it does
  // (`pin` keeps that record, and is reused for the next entry).
  // A cached document's fields; none when it is not cached, deleted or unreadable.
  std::optional<Map> cachedMap(const std::string& key);
  // `unpacked`: where packed fields are unpacked (see readCachedFields).
  bool cachedFields(std::string_view entry, bool* exists, std::string_view* fields, std::shared_ptr<const Kept>* pin,
                    std::string* unpacked);
  // The fields of write `blobWrite` of kept record `blob`, the same way.
  bool keptFields(int64_t blob, int64_t blobWrite, std::string_view* fields, std::shared_ptr<const Kept>* pin);
  std::shared_ptr<const Kept> keptRecord(int64_t id) { return keptRecord(*cache_, id, true); }
  // The same from `store`, which a read on other threads keeps while the
  // client closes; a record read anew joins the recent ones if `remember`.
  std::shared_ptr<const Kept> keptRecord(DocumentStore& store, int64_t id, bool remember);
  // A record for one pass of a read, not remembered: its bytes stay where
  // the store has them (no copy of records of megabytes), and the documents
  // made from it keep the store open until they are dropped.
  // `giveBack`: its pages go back once checked and parsed, for a caller that
  // reads a few of its documents; a caller reading all of them at once
  // keeps them until the record is let go.
  std::shared_ptr<const Kept> keptRecordInPlace(const std::shared_ptr<const DocumentStore>& store, int64_t id,
                                                bool giveBack = true);
  // The fields of each write of kept record `id`, for the call only: a
  // remembered record's, or else read in place without a copy. False when
  // the record is missing or unreadable.
  bool visitKeptFields(DocumentStore& store, int64_t id,
                       const std::function<void(const std::vector<std::string_view>& fields)>& visit);
  // The records it lets go of to stay within kKeptBytes go to `dropped`
  // where given (to be freed elsewhere), else are freed outside keptMu_.
  std::shared_ptr<const Kept> keep(int64_t id, std::shared_ptr<const std::string> record,
                                   const std::vector<RawWrite>& writes, bool laidOut, bool remember = true,
                                   std::vector<std::shared_ptr<const Kept>>* dropped = nullptr);
  std::shared_ptr<const Kept> keep(int64_t id, std::shared_ptr<const void> holder, size_t size,
                                   const std::vector<RawWrite>& writes, bool laidOut, bool remember,
                                   std::vector<std::shared_ptr<const Kept>>* dropped = nullptr);
  // Whether a cached document still points at one of the record's writes.
  bool pointedAt(int64_t id, const std::vector<RawWrite>& writes);

  void writerLoop();
  // `sum`: the record's CRC-32C.
  Status storeRecord(int64_t id, const std::string& record, uint32_t sum);
  // Notes outside leveldb the highest batch stored, so a log cut short is
  // seen at the next open.
  void markStored(int64_t id);
  void sendCommit(grpc::ClientContext& ctx, const std::vector<PendingBatch>& batches, grpc::ByteBuffer* response,
                  std::function<void(grpc::Status)> done);
  // `answer`: a serialised wire::CommitResponse when `result` is ok.
  // A sent batch and what the backend answered for it.
  struct Answered {
    PendingBatch batch;
    std::string answer;
    Status result;
    bool conflict = false;  // refused as made over values that changed since
  };
  // The batches of one answer, in order: stored in the cache with one write.
  void acknowledge(std::vector<Answered> answered);
  static void readParts(const PendingBatch& batch, RecordParts& parts);
  void watchLoop();
  void syncListener(uint64_t id);
  // The server read of what an arrival listener missed while the stream was down.
  void catchUpArrivals(uint64_t id);
  void deliverArrivals(Arrivals& a, std::vector<std::string> ids, Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // The newest commit version among the collection's cached entries. Under mu_.
  int64_t newestCachedVersion(const ResourcePath& collection) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void onRemoteEvent(const void* event);
  // `owner` keeps `response` alive: the documents in `decoded` point into it.
  // The arrival listeners are told, through `out`, of other clients' changes
  // it brings the cache first.
  void applyServerDocuments(const QueryPlan* plan, const ResourcePath* docPath, const void* response, Outbox& out,
                            std::vector<Document>* decoded, std::shared_ptr<const void> owner = nullptr)
      EXCLUSIVE_LOCKS_REQUIRED(mu_);

  std::filesystem::path folder_;
  std::shared_ptr<EmbeddedBackend> backend_;
  std::shared_ptr<RemoteBackend> remoteBackend_;
  std::unique_ptr<Rpc> rpc_;
  // The signed-in account's client id (under mu_; the watch thread reads
  // its copy when it starts a stream). One per account, so the backend, which
  // binds an id to the account that first used it, takes every account's
  // batches.
  std::string clientId_ GUARDED_BY(mu_);
  std::string account_ GUARDED_BY(mu_);          // "": nobody
  std::atomic<bool> service_{false};
  uint64_t accountSwitches_ GUARDED_BY(mu_) = 0;
  int sending_ GUARDED_BY(mu_) = 0;                // commit calls under way
  bool switchingAccount_ GUARDED_BY(mu_) = false;  // setAccount waits for it; none starts meanwhile
  // account_ for token suppliers, which must not wait for mu_.
  Mutex accountMu_;
  std::string accountSeen_ GUARDED_BY(accountMu_);
  std::string noAccountId_ GUARDED_BY(mu_);  // the id while nobody is signed in
  // A cache of before ids per account: the id its batches were pending
  // under, and the account that took them over (the first to sign in).
  std::string legacyClientId_ GUARDED_BY(mu_);
  std::string legacyOwner_ GUARDED_BY(mu_);
  // Whether a batch under this id goes out as the signed-in account's. Under mu_.
  bool ownedBySignedIn(const std::string& clientId) const EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    return clientId == clientId_ || (!legacyOwner_.empty() && legacyOwner_ == account_ && clientId == legacyClientId_);
  }

  Mutex mu_;
  CondVar cv_;
  // Shared with the reads in parallel parts that are still running. Not under
  // mu_: the writer, the stores and the acknowledgements use it unlocked,
  // and close() resets it (under mu_) only once they have all stopped.
  std::shared_ptr<DocumentStore> cache_;
  CacheIndex index_ GUARDED_BY(mu_);  // of cached collections by filtered fields
  std::deque<PendingBatch> pending_ GUARDED_BY(mu_);
  int64_t nextBatchId_ GUARDED_BY(mu_) = 1;
  int storing_ GUARDED_BY(mu_) = 0;  // commits storing their record right now
  Status localFailure_ GUARDED_BY(mu_);  // the cache lost writes or cannot store them; kept until reopened
  Status sendFailure_ GUARDED_BY(mu_);   // the backend fails commits (not offline); until one gets through
  // An acknowledgement the cache could not store: no pending write can leave
  // the queue until it is opened again, so each caller waiting on one is
  // told this instead; kept until reopened.
  Status ackFailure_ GUARDED_BY(mu_);
  std::map<int64_t, Callback> completions_ GUARDED_BY(mu_);
  std::vector<std::pair<int64_t, Callback>> waiters_ GUARDED_BY(mu_);
  std::map<uint64_t, Listener> listeners_ GUARDED_BY(mu_);
  std::map<uint64_t, Arrivals> arrivals_ GUARDED_BY(mu_);
  // The version the watch stream has brought the cache up to (its last event).
  int64_t streamVersion_ GUARDED_BY(mu_) = 0;
  uint64_t nextListenerId_ GUARDED_BY(mu_) = 1;
  // Orders the version checks and writes of backend answers into the cache
  // (taken after mu_ where both are held). Guards the two below.
  Mutex cacheMu_;
  // The newest version in the cache; known once the backend said its own.
  int64_t maxCachedVersion_ GUARDED_BY(cacheMu_) = 0;
  // maxCachedVersion_ as last set, for a look without cacheMu_.
  std::atomic<int64_t> cachedVersionSeen_{0};
  void noteCachedVersion(int64_t version) EXCLUSIVE_LOCKS_REQUIRED(cacheMu_) {
    if (version <= maxCachedVersion_) return;
    maxCachedVersion_ = version;
    cachedVersionSeen_.store(version, std::memory_order_release);
  }
  int64_t lastAcknowledged_ GUARDED_BY(cacheMu_) = 0;
  bool versionsKnown_ GUARDED_BY(cacheMu_) = false;
  bool connected_ GUARDED_BY(mu_) = false;
  bool closed_ GUARDED_BY(mu_) = false;
  // closed_ for readers that must not wait for mu_: a parallel read's parts
  // would queue behind a server answer applied under it.
  std::atomic<bool> closedSeen_{false};
  bool started_ GUARDED_BY(mu_) = false;
  Settings settings_ GUARDED_BY(mu_);
  std::function<void(const Status&)> rejectionHandler_ GUARDED_BY(mu_);
  // Batches that met newer documents, until resolved. Under mu_.
  std::map<int64_t, HeldConflict> conflicts_ GUARDED_BY(mu_);
  std::function<void(const HeldWriteConflict&)> conflictHandler_ GUARDED_BY(mu_);
  // Under mu_: the batch `id` of `clientId` kept as a conflict, its writes
  // `rebased` over theirs, put in `store`; its account, when signed in, is
  // asked through `out`.
  void keepConflict(int64_t id, const std::string& clientId, HeldWriteConflict conflict,
                    std::vector<Write> rebased, leveldb::WriteBatch& store, Outbox& out)
      EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Under mu_: the signed-in account's conflicts to its handler, through `out`.
  void askAboutConflicts(Outbox& out) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Under mu_: the backend version of the document at `key` in the cache
  // (-1: not cached, 0: known missing).
  int64_t cachedVersionAt(const std::string& key) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Under mu_: whether any document of a held batch changed since it was held.
  bool changedSinceHeld(const PendingBatch& batch) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Under mu_: the fields that changed on the backend since the batch was
  // held and that the batch would set to another value now.
  HeldWriteConflict describeConflict(const PendingBatch& batch) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Under mu_: the fields of a batch the backend refused as made over
  // values that changed since, against the cache (which holds theirs now);
  // `rebased` gets the writes made over theirs, for Keep mine. With
  // `unasked`, the writes made over nothing the cache knows changed go there
  // rather than into the question (to be sent again at once), as long as
  // some write did meet a newer value.
  HeldWriteConflict describeRefusedConflict(const std::vector<Write>& writes, std::vector<Write>* rebased,
                                            std::vector<Write>* unasked = nullptr) EXCLUSIVE_LOCKS_REQUIRED(mu_);

  // Kept records read lately, the newest kKeptBytes of them.
  Mutex keptMu_;
  std::map<int64_t, std::shared_ptr<const Kept>> kept_ GUARDED_BY(keptMu_);
  std::deque<int64_t> keptOrder_ GUARDED_BY(keptMu_);
  size_t keptBytes_ GUARDED_BY(keptMu_) = 0;

  std::unique_ptr<SerialQueue> callbacks_;
  std::unique_ptr<SerialQueue> remote_;
  std::unique_ptr<SerialQueue> acks_;
  // Frees acknowledged batches' writes: off the acknowledgements' way and
  // behind no completion.
  std::unique_ptr<SerialQueue> releases_;
  std::unique_ptr<leveldb::WriteBatch> ackBatch_ PT_GUARDED_BY(cacheMu_);
  // Records waiting to be stored: the committing thread in front stores
  // all that wait with its own, in one leveldb write and one sync (leveldb's
  // own queue joins at most 1 MB, two or three records of a large batch).
  // The next group is written while this one syncs.
  struct StoringRecord {
    int64_t id;
    const std::string* record;
    uint32_t sum;
    Status result;
    bool taken = false;  // in a group, whose front thread answers it
    bool done = false;
  };
  Mutex storeMu_;
  CondVar storeCv_;
  std::vector<StoringRecord*> storeQueue_ GUARDED_BY(storeMu_);
  bool storeBusy_ GUARDED_BY(storeMu_) = false;
  std::atomic<size_t> recordSizeHint_{0};
  Mutex markMu_;
  int markFd_ = -1;  // set before the threads start
  int64_t marked_ GUARDED_BY(markMu_) = 0;
  std::thread writer_;
  std::thread watcher_;
  std::atomic<bool> stopping_{false};
  Mutex ctxMu_;
  std::set<void*> commitCtxs_ GUARDED_BY(ctxMu_);  // of the commit calls under way
  void* watchCtx_ GUARDED_BY(ctxMu_) = nullptr;
  // The server reads out, which close() cancels rather than waiting out
  // their deadlines; a read that goes out after it is cancelled at once.
  std::set<void*> readCtxs_ GUARDED_BY(ctxMu_);
  bool readsCancelled_ GUARDED_BY(ctxMu_) = false;
  // The reads by pages, whose queues are their own: close() ends them.
  Mutex pagedMu_;
  std::vector<std::weak_ptr<PagedRead>> pagedReads_ GUARDED_BY(pagedMu_);
  bool pagedEnded_ GUARDED_BY(pagedMu_) = false;
  class ReadOut;
  // One read from the server and the taking of its answer (ClientReads.cpp).
  template <class Call, class Take, class Offline>
  Status readFromServer(Call call, Take take, Offline offline) LOCKS_EXCLUDED(mu_);
};

}  // namespace platform::docdb::internal
