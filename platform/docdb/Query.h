#pragma once
// A query over one collection: filters, orderings, a limit and cursors. An
// immutable value; each builder returns a new query. Builders throw
// DocdbError(InvalidArgument) for a query the database cannot run (more than
// one inequality field, an "in" list of 0 or more than 10 values, an ordering
// that does not start with the inequality field, too many cursor values).
//
// Results are ordered by the orderings, then by document id (in the direction
// of the last ordering); with an inequality filter and no ordering, by that
// field first. Documents lacking an ordered field are left out. Comparison
// filters match only values of the same type class (see Value.h).

#include <functional>
#include <memory>

#include "platform/docdb/Executor.h"
#include "platform/docdb/FieldPath.h"
#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/Source.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {

namespace internal {
class Client;
struct QueryPlan;
}  // namespace internal

enum class FilterOp { Equal, Less, LessEqual, Greater, GreaterEqual, In, ArrayContains };

using QueryCallback = std::function<void(const QuerySnapshot&, const Status&)>;

class Query {
 public:
  Query whereField(const FieldPath& field, FilterOp op, Value value) const;
  Query whereFieldIsEqualTo(const FieldPath& field, Value value) const {
    return whereField(field, FilterOp::Equal, std::move(value));
  }
  Query orderBy(const FieldPath& field, bool descending = false) const;
  Query limit(int64_t count) const;
  // Cursor values follow the orderings (a last extra value may give the
  // document id); startAt/endAt include the position, startAfter/endBefore not.
  Query startAt(Array values) const;
  Query startAfter(Array values) const;
  Query endAt(Array values) const;
  Query endBefore(Array values) const;

  void getDocuments(Source source, QueryCallback callback, Executor executor = {}) const;
  void getDocuments(QueryCallback callback) const { getDocuments(Source::Default, std::move(callback)); }
  // An initial snapshot, then one per change of the results or of their metadata.
  ListenerRegistration addSnapshotListener(QueryCallback callback, Executor executor = {}) const;

  const ResourcePath& collectionPath() const;
  const internal::QueryPlan& plan() const { return *plan_; }

 protected:
  Query(std::shared_ptr<internal::Client> client, ResourcePath collection);
  Query(std::shared_ptr<internal::Client> client, std::shared_ptr<const internal::QueryPlan> plan);
  Query cursor(Array values, bool start, bool inclusive) const;

  std::shared_ptr<internal::Client> client_;
  std::shared_ptr<const internal::QueryPlan> plan_;
};

}  // namespace platform::docdb
