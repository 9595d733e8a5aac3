#pragma once
// What a query asks, and how documents are matched and ordered for it. The
// client runs it over its cache, the backend over its store.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/docdb/Query.h"
#include "platform/docdb/internal/Document.h"

namespace platform::docdb::internal {

struct FilterTerm {
  FieldPath field;
  FilterOp op;
  Value value;
};

struct OrderTerm {
  FieldPath field;
  bool descending = false;
};

// The sequence number of the backend's commit that wrote a document, as a
// query field: set by the backend alone, and filtered on only by the
// client's read of what arrived while it was away (callers' queries may not).
FieldPath commitVersionField();
bool isCommitVersionField(const FieldPath& field);

// Whether a field's value (null: the field is missing) passes a filter.
bool filterMatchesValue(const FilterTerm& filter, const Value* value);

struct CursorBound {
  Array values;
  bool inclusive = true;
};

// Where a page by document id begins and ends: `from` the first id (none:
// the collection's first), `to` the last (none: its last), each in the page
// or not.
struct IdPage {
  std::optional<std::string> from;
  bool fromInclusive = true;
  std::optional<std::string> to;
  bool toInclusive = true;
};

struct QueryPlan {
  ResourcePath collection;
  std::vector<FilterTerm> filters;
  std::vector<OrderTerm> orders;
  int64_t limit = 0;  // 0: none
  std::optional<CursorBound> start;
  std::optional<CursorBound> end;

  // Throws DocdbError(InvalidArgument) when the query cannot run.
  void validate() const;
  // Explicit orders, the inequality field when there is none, then the id.
  std::vector<OrderTerm> effectiveOrders() const;
  // Whether a document (of any collection) is in the unlimited, uncursored result.
  bool matches(const Document& doc) const;
  // Whether a document whose fields are these encoded bytes may match: false
  // only when a filter or ordering on a field surely fails. Decodes just the
  // filtered values; the document id is not looked at, nor filter `passed`.
  // `sure` (optional) says whether a true is certain: every filter and
  // ordering was decided on the bytes and none is on the id.
  bool mayMatchEncoded(std::string_view fields, const FilterTerm* passed = nullptr, bool* sure = nullptr) const;
  // Whether a document of this commit version may match: false only when a
  // filter on the commit version fails.
  bool mayMatchVersion(int64_t version) const;
  // Whether any filter or ordering looks at a field other than the id.
  bool looksAtFields() const;
  // The ids a filter on the document id (== or in, of texts) names, so the
  // documents can be looked up rather than scanned; false without one.
  bool idLookups(std::vector<std::string>* ids) const;
  // A page of the collection read by document id: ordered by the id alone,
  // ascending, with a limit, no filter on the id and no cursor but a start or
  // an end at an id of text. Such a page can be read from its first id on,
  // up to its last.
  bool pagesById(IdPage* page) const;
  // What a caller already knows of each candidate, by position.
  struct Known {
    std::vector<char> matched;           // non-zero: matches, not tested again
    std::vector<const Value*> firstKey;  // non-null: its value of the first ordering
    void resize(size_t n) {
      matched.resize(n);
      firstKey.resize(n);
    }
    void forget(size_t i) {
      matched[i] = 0;
      firstKey[i] = nullptr;
    }
  };
  // How two documents of the result compare in `orders` (effectiveOrders()),
  // as run orders them; equal only for the same id.
  static int compare(const std::vector<OrderTerm>& orders, const ResourcePath& aPath, const DocumentData& a,
                     const ResourcePath& bPath, const DocumentData& b);
  // Whether a matching document lies within the start and end cursors.
  bool withinCursors(const std::vector<OrderTerm>& orders, const ResourcePath& path, const DocumentData& data) const;
  // Filters, orders, applies cursors and the limit.
  std::vector<Document> run(std::vector<Document> candidates, const Known* known = nullptr) const;
};

}  // namespace platform::docdb::internal
