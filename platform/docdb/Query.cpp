/*
 * Builds queries as immutable values and passes their reads to the client. Each builder copies the
 * shared plan, changes the copy and validates it before returning a new Query, so a query already
 * handed out never changes. The free functions of QueryParts.h reach the same client and plan
 * through member pointers, check or adapt their arguments where needed, and forward the call.
 */
#include "platform/docdb/Query.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/QueryParts.h"

#include "platform/docdb/internal/Client.h"
#include "platform/docdb/internal/QueryPlan.h"

namespace platform::docdb {

// The plan is filled while still mutable, then kept as a pointer to const; from there on copies of
// the query can share it without locking.
Query::Query(std::shared_ptr<internal::Client> client, ResourcePath collection) : client_(std::move(client)) {
  auto plan = std::make_shared<internal::QueryPlan>();
  plan->collection = std::move(collection);
  plan_ = std::move(plan);
}

Query::Query(std::shared_ptr<internal::Client> client, std::shared_ptr<const internal::QueryPlan> plan)
    : client_(std::move(client)), plan_(std::move(plan)) {}

// The reference points into the shared plan, so it holds only while a query with that plan lives.
const ResourcePath& Query::collectionPath() const { return plan_->collection; }

// Validates the whole plan after every step, not just the new part, so a chain throws at the call
// that makes the combination invalid and no Query comes out of it.
static Query checked(Query q) {
  q.plan().validate();
  return q;
}

Query Query::whereField(const FieldPath& field, FilterOp op, Value value) const {
  auto s = std::make_shared<internal::QueryPlan>(*plan_);
  s->filters.push_back({field, op, std::move(value)});
  return checked(Query(client_, std::move(s)));
}

// Orderings add up in call order: orderBy a, then orderBy b, sorts by a and breaks ties by b.
Query Query::orderBy(const FieldPath& field, bool descending) const {
  auto s = std::make_shared<internal::QueryPlan>(*plan_);
  s->orders.push_back({field, descending});
  return checked(Query(client_, std::move(s)));
}

// Replaces an earlier limit instead of adding to it or taking the smaller: limit(5) followed by
// limit(10) gives 10.
Query Query::limit(int64_t count) const {
  auto s = std::make_shared<internal::QueryPlan>(*plan_);
  s->limit = count;
  return checked(Query(client_, std::move(s)));
}

// One helper for the four cursor builders: start picks the bound, inclusive says whether its
// position belongs to the result. Setting the same bound again replaces it, so startAt followed by
// startAfter keeps only the latter, while a start and an end stand side by side.
Query Query::cursor(Array values, bool start, bool inclusive) const {
  auto s = std::make_shared<internal::QueryPlan>(*plan_);
  (start ? s->start : s->end) = internal::CursorBound{std::move(values), inclusive};
  return checked(Query(client_, std::move(s)));
}

Query Query::startAt(Array values) const { return cursor(std::move(values), true, true); }
Query Query::startAfter(Array values) const { return cursor(std::move(values), true, false); }
Query Query::endAt(Array values) const { return cursor(std::move(values), false, true); }
Query Query::endBefore(Array values) const { return cursor(std::move(values), false, false); }

void Query::getDocuments(Source source, QueryCallback callback, Executor executor) const {
  client_->getDocuments(plan_, source, std::move(callback), std::move(executor));
}

namespace {
// A query's client and plan, read through member pointers named in a derived
// class: Query.h, which much of the tree includes, stays as it is.
struct PartsOfQuery : Query {
  // Protected members may be named here only through the derived class, yet the pointer's type is
  // a member of Query, so it applies to any plain Query without a cast.
  static constexpr std::shared_ptr<internal::Client> Query::*client = &PartsOfQuery::client_;
  static constexpr std::shared_ptr<const internal::QueryPlan> Query::*plan = &PartsOfQuery::plan_;
};
}  // namespace

void getDocumentsInParts(const Query& query, Source source, std::size_t partSize, PartCallback callback,
                         Executor executor) {
  (query.*PartsOfQuery::client)
      ->getDocumentsInParts(query.*PartsOfQuery::plan, source, partSize, std::move(callback), std::move(executor));
}

namespace {
// Drops the range number, for which PageCallback has no parameter; with several ranges their pages
// could not be told apart.
RangePageCallback inOneRange(PageCallback callback) {
  return [callback = std::move(callback)](std::size_t, const QuerySnapshot& page, bool last, const Status& status) {
    callback(page, last, status);
  };
}
}  // namespace

void readServerPages(const Query& query, std::size_t firstPageSize, std::size_t pageSize, PageCallback callback,
                     Executor executor) {
  (query.*PartsOfQuery::client)
      ->readServerPages(query.*PartsOfQuery::plan, firstPageSize, pageSize, inOneRange(std::move(callback)),
                        std::move(executor));
}

void readServerPagesCachedBehind(const Query& query, std::size_t firstPageSize, std::size_t pageSize,
                                 PageCallback callback, Completion cached, Executor executor) {
  // The single range takes the same path as several, so the check for a missing completion is made
  // there as well.
  readServerPagesInRanges(query, firstPageSize, pageSize, 1, inOneRange(std::move(callback)), std::move(cached),
                          std::move(executor));
}

void readServerPagesInRanges(const Query& query, std::size_t firstPageSize, std::size_t pageSize, std::size_t ranges,
                             RangePageCallback callback, Completion cached, Executor executor) {
  // Both checks throw on the caller's thread before the client is asked, so neither callback runs
  // for a refused call. Ranges of 0 and 17 are refused, 1 and 16 pass.
  if (!cached) throw DocdbError(ErrorCode::InvalidArgument, "a read by pages cached behind needs its completion");
  if (ranges < 1 || ranges > 16) throw DocdbError(ErrorCode::InvalidArgument, "a read by pages takes 1 to 16 ranges");
  (query.*PartsOfQuery::client)
      ->readServerPages(query.*PartsOfQuery::plan, firstPageSize, pageSize, std::move(callback), std::move(executor),
                        std::move(cached), ranges);
}

void getChangesSinceLastRead(const Query& query, const FieldPath& datedBy, QueryCallback callback, Executor executor,
                             std::optional<ChangesMark> from) {
  (query.*PartsOfQuery::client)
      ->getChangesSinceLastRead(query.*PartsOfQuery::plan, datedBy, std::move(callback), std::move(executor),
                                std::move(from));
}

ChangesMark changesReadMark(const Query& query, const FieldPath& datedBy) {
  return (query.*PartsOfQuery::client)->changesReadMark(query.*PartsOfQuery::plan, datedBy);
}

void syncCache(const Query& query) { (query.*PartsOfQuery::client)->syncCache(); }

void readDocumentsInParallelParts(const Query& query, Source source, std::size_t partSize, ParallelParts parts,
                                  Executor executor) {
  (query.*PartsOfQuery::client)
      ->readDocumentsInParallelParts(query.*PartsOfQuery::plan, source, partSize, std::move(parts),
                                     std::move(executor));
}

// The registration takes the client as a weak pointer, so keeping it does not keep the client
// alive. Dropping it does not stop the listener either; only remove() asks for that.
ListenerRegistration Query::addSnapshotListener(QueryCallback callback, Executor executor) const {
  uint64_t id = client_->listenQuery(plan_, std::move(callback), std::move(executor));
  return ListenerRegistration(client_, id);
}

}  // namespace platform::docdb
