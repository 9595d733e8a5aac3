#pragma once
// What a query asks, and how documents are matched and ordered for it. The
// client runs it over its cache, the backend over its store.

#include <optional>
#include <vector>

#include "platform/docdb/Query.h"
#include "platform/docdb/internal/Document.h"

namespace platform::docdb::internal {

struct FilterSpec {
  FieldPath field;
  FilterOp op;
  Value value;
};

struct OrderSpec {
  FieldPath field;
  bool descending = false;
};

struct CursorSpec {
  Array values;
  bool inclusive = true;
};

struct QuerySpec {
  ResourcePath collection;
  std::vector<FilterSpec> filters;
  std::vector<OrderSpec> orders;
  int64_t limit = 0;  // 0: none
  std::optional<CursorSpec> start;
  std::optional<CursorSpec> end;

  // Throws DocdbError(InvalidArgument) when the query cannot run.
  void validate() const;
  // Explicit orders, the inequality field when there is none, then the id.
  std::vector<OrderSpec> effectiveOrders() const;
  // Whether a document (of any collection) is in the unlimited, uncursored result.
  bool matches(const Document& doc) const;
  // Filters, orders, applies cursors and the limit.
  std::vector<Document> run(std::vector<Document> candidates) const;
};

}  // namespace platform::docdb::internal
