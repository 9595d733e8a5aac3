#pragma once
// A query's documents handed over in parts while the rest is still being
// read, so that a caller can start working on the first ones (a project's key
// load converts them on several threads meanwhile).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/FieldCursor.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Source.h"
#include "platform/docdb/Status.h"

namespace platform::docdb {

// One part of the result; `last` on the final one, which carries the status.
using PartCallback = std::function<void(std::vector<DocumentSnapshot> part, bool last, const Status& status)>;

// The documents getDocuments would give, in the same order, in parts of
// `partSize` (at least one), each handed to `executor` as soon as it is read,
// never under the client's lock. Parts arrive in order when the executor runs
// its tasks in order (the default, immediateExecutor(), a serial queue). An
// error ends the stream: a last, empty part with the status. A cache query of
// a whole collection in which no write is pending streams; any other query
// comes as one last part holding its whole result.
void getDocumentsInParts(const Query& query, Source source, std::size_t partSize, PartCallback callback,
                         Executor executor = {});

// A document of a part as it is stored, without a snapshot: valid while the
// callback it is handed to runs.
struct StoredDocument {
  std::string_view id;
  FieldCursor fields;
};

// The same documents with their parts read at once, each in a task of its
// own, for a reader whose own work on a part costs about as much as reading
// it: the stored records are read on the executor's threads too.
struct ParallelParts {
  // First and once, before any part: how many documents the result holds.
  std::function<void(std::size_t documentCount)> begin;
  // Each part, on an executor task, up to `readers` at once where the executor
  // runs tasks at once; `first` is the place of its first document in the result.
  std::function<void(std::size_t first, std::vector<DocumentSnapshot> part)> part;
  // When set, each part comes here instead, as its stored documents: a reader
  // that only reads them makes no snapshot (two allocations and the client's
  // count) a document.
  std::function<void(std::size_t first, const std::vector<StoredDocument>& part)> storedPart;
  // When set, each part comes here instead, as soon as the scan has read it,
  // while it reads the rest, and `begin` is not called: the count is known
  // only at the end. The scan reads a few key ranges at once; `first` is the
  // place of the part's first document in its `range`, and the result is
  // range 0's documents, then range 1's, and so on, the documents cached
  // whole in id order but for ids with "%" or "/", whose stored form sorts
  // differently. Documents in the batches this client stored (kept
  // records) come once the scan has ended, in ranges after the scan's:
  // record by record in the order the store holds them, each record's in
  // the order it wrote them; a reader that wants id order sorts. Parts come
  // on executor tasks, at most `readers` at once, or on a scanning thread
  // that finds `readers` parts already waiting. What does not stream comes
  // as range 0's one part.
  std::function<void(std::size_t range, std::size_t first, const std::vector<StoredDocument>& part)> streamedPart;
  // Last and once, after every part's callback has returned, on the thread of
  // the last one. An error skips the parts not read yet and comes here.
  std::function<void(const Status& status)> end;
  // How many tasks read and hand over parts at once, each taking the next
  // part to read as it finishes one.
  std::size_t readers = 4;
};

// Streams the queries getDocumentsInParts streams; any other comes as one part
// of its whole result. A client closed meanwhile ends the read with the
// close's error once the parts being read are handed over.
void readDocumentsInParallelParts(const Query& query, Source source, std::size_t partSize, ParallelParts parts,
                                  Executor executor);

// A page of a read by pages; `last` on the final one.
using PageCallback = std::function<void(const QuerySnapshot& page, bool last, const Status& status)>;

// A collection's documents read from the server page by page in id order
// (`query`'s filters, without an ordering, limit or cursor of its own), each
// page asked for after the last id of the one before: `firstPageSize`
// documents, then `pageSize` each. Each page is cached as a server answer is
// and handed to `executor` in order; the next page is read while one is
// cached, and at most two wait for it. `last` comes on the final page (short
// of its size) or with a failure's status (an empty page), after which none
// does. Throws DocdbError(InvalidArgument) for a query with an ordering,
// limit or cursor. Read to its final page, a read of a whole collection
// notes for getChangesSinceLastRead that what changed since is what
// was committed after its first page.
void readServerPages(const Query& query, std::size_t firstPageSize, std::size_t pageSize, PageCallback callback,
                     Executor executor = {});

// As readServerPages, but each page is handed over once read and its
// documents checked, before the cache has it, and cached behind it, the
// reads going up to a few pages ahead of the cache, with at most four
// answers held at once: a page's answer is held until every document read
// from it is let go, so a callback that keeps pages' documents past its
// return holds the read back. `cached` comes once,
// on `executor`, after the last page has been handed over: ok once every
// page is in the cache and on the disk (as syncCache), else why the read
// or the cache failed. A page the cache refuses leaves the rest uncached
// but handed over. A page the cache holds a newer change for than the
// answer (a change that came meanwhile) and those after it are handed
// over once cached, as readServerPages hands them.
void readServerPagesCachedBehind(const Query& query, std::size_t firstPageSize, std::size_t pageSize,
                                 PageCallback callback, Completion cached, Executor executor = {});

// A page of a read in id ranges, with its range (0: the first ids).
using RangePageCallback =
    std::function<void(std::size_t range, const QuerySnapshot& page, bool last, const Status& status)>;

// As readServerPagesCachedBehind, but the collection read in `ranges` id
// ranges at once (at most 16), each page by page after its own last id:
// range 0 from the first id, its first page of `firstPageSize`; the others,
// split evenly over the characters of the ids the client makes, begin once
// that page is read (ids of other characters come too, in fewer of the
// ranges). Each range's pages come in id order, the ranges' as they are
// read; `last` once, on the page that ends the read: the last of the last
// range to end, or a failure's, after which none comes and `cached` says
// why. Read to its end, a read of a whole collection notes for
// getChangesSinceLastRead that what changed since is what was committed
// after the first of its pages to be read.
void readServerPagesInRanges(const Query& query, std::size_t firstPageSize, std::size_t pageSize, std::size_t ranges,
                             RangePageCallback callback, Completion cached, Executor executor = {});

// From the backend: the documents of `query` without its filters on
// `datedBy` (a modification date) committed since this client's last such
// read of that query for the account set, whatever their fields say (by the
// backend's commit versions, which no writer's clock sets). The first one,
// with no such read noted in the cache for the account, is the whole query
// without those filters, whatever else the cache holds. The answer is
// cached, then how far it reached, so a read cut short is asked for again;
// an answer the backend cut by the caller's rights (some documents they may
// not read yet) or by the query's limit reaches nowhere, so the next one
// covers again what it left out (the first such: the whole query without
// its date filters). Documents deleted meanwhile are not in it.
//
// Given `from`, a mark taken before a cache read of the same query, it reads
// from that mark or the note, whichever is further back (the whole query
// when the mark was of none noted or of another account): the cache read
// and the answer together then miss nothing another read of the query took
// in between, which moved the note past what that cache read held.
struct ChangesMark {
  std::string account;
  int64_t version = -1;  // -1: none noted
};
void getChangesSinceLastRead(const Query& query, const FieldPath& datedBy, QueryCallback callback,
                             Executor executor = {}, std::optional<ChangesMark> from = std::nullopt);

// How far getChangesSinceLastRead has read `query` (without its filters on
// `datedBy`) for the account set, as of now. Cheap: one look-up in the cache.
ChangesMark changesReadMark(const Query& query, const FieldPath& datedBy);

// Returns once everything the query's client has put into its cache so far,
// server answers included, is on the disk: server answers are cached without
// a sync of their own, so whoever records that an answer was read (a last
// sync's date kept elsewhere) syncs first, or a power cut can leave the
// record without the documents. Throws DocdbError as a failed write does,
// and for a closed client.
void syncCache(const Query& query);

}  // namespace platform::docdb
