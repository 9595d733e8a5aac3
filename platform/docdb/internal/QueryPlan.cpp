/*
 * Matches, orders and cuts documents for a query, reading single fields from a document's stored
 * bytes while it is not decoded. validate checks what the rest relies on: lists for `in` are not
 * empty, and a cursor has no more values than effectiveOrders has terms. matches tests a whole
 * document, while mayMatchEncoded and mayMatchVersion turn one down early from its bytes or its
 * version alone. run filters, sorts by effectiveOrders, then applies the cursors and the limit.
 * compare and withinCursors apply the same ordering to documents outside a run, so their rules
 * must stay in step with those of Ordered.
 */
#include "platform/docdb/internal/QueryPlan.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb::internal {

static const char* const kCommitVersionFieldName = "__version__";

FieldPath commitVersionField() { return FieldPath(std::vector<std::string>{kCommitVersionFieldName}); }

// Only the one-name path counts: a field of that name nested in a map is an ordinary field.
bool isCommitVersionField(const FieldPath& field) {
  return field.names().size() == 1 && field.names()[0] == kCommitVersionFieldName;
}

static bool isInequality(FilterOp op) {
  return op == FilterOp::Less || op == FilterOp::LessEqual || op == FilterOp::Greater ||
         op == FilterOp::GreaterEqual;
}

void QueryPlan::validate() const {
  const FieldPath* inequality = nullptr;
  for (auto& f : filters) {
    if (f.value.isSentinel()) throw DocdbError(ErrorCode::InvalidArgument, "a sentinel cannot be a filter value");
    if (f.op == FilterOp::In) {
      auto a = f.value.ifArray();
      if (!a || a->empty() || a->size() > 10)
        throw DocdbError(ErrorCode::InvalidArgument, "\"in\" needs a list of 1 to 10 values on " + f.field.toString());
    }
    if (f.op == FilterOp::ArrayContains && f.value.ifArray())
      throw DocdbError(ErrorCode::InvalidArgument, "array-contains takes one value, not a list");
    if (isCommitVersionField(f.field)) {
      // Not a field: no ordering follows it, and it is compared as a number.
      if (!isInequality(f.op) && f.op != FilterOp::Equal)
        throw DocdbError(ErrorCode::InvalidArgument, "the commit version takes ==, <, <=, > or >=");
      if (!f.value.ifInteger()) throw DocdbError(ErrorCode::InvalidArgument, "the commit version is an integer");
      // Skips the inequality bookkeeping below, so a range on the commit version can stand beside
      // an inequality on a real field.
      continue;
    }
    if (isInequality(f.op)) {
      if (inequality && !(*inequality == f.field))
        throw DocdbError(ErrorCode::InvalidArgument, "inequality filters on two fields: " + inequality->toString() +
                                                         " and " + f.field.toString());
      inequality = &f.field;
    }
  }
  // Only explicit orders can break this, as effectiveOrders puts the inequality field first by
  // itself. A filter a > 5 ordered by b is refused; ordered by a, then b, it passes.
  if (inequality && !orders.empty() && !(orders.front().field == *inequality))
    throw DocdbError(ErrorCode::InvalidArgument,
                     "the first ordering must be the inequality field " + inequality->toString());
  if (limit < 0) throw DocdbError(ErrorCode::InvalidArgument, "negative limit");
  // Counts the id term that effectiveOrders adds: ordering by a alone allows two cursor values,
  // one for a and one for the id. A third would index past the orderings when cursors are
  // compared.
  size_t maxCursor = effectiveOrders().size();
  for (auto* c : {&start, &end})
    if (*c && (*c)->values.size() > maxCursor)
      throw DocdbError(ErrorCode::InvalidArgument, "more cursor values than orderings");
}

std::vector<OrderTerm> QueryPlan::effectiveOrders() const {
  std::vector<OrderTerm> out = orders;
  if (out.empty())
    for (auto& f : filters)
      if (isInequality(f.op) && !isCommitVersionField(f.field)) {
        out.push_back({f.field, false});
        // The first one is enough, since validate refuses inequalities on two different fields.
        break;
      }
  bool hasId = false;
  for (auto& o : out) hasId = hasId || o.field.isDocumentId();
  // The id breaks ties, in the direction of the last ordering: a descending becomes a descending,
  // id descending. Without it, documents with equal values would have no fixed order, and a cursor
  // could not tell them apart.
  if (!hasId) out.push_back({FieldPath::documentId(), out.empty() ? false : out.back().descending});
  return out;
}

// `page` may be partly filled when this returns false, as the start is stored before the end is
// checked.
bool QueryPlan::pagesById(IdPage* page) const {
  if (limit <= 0) return false;
  const auto ordered = effectiveOrders();
  // A single id term also rules out an inequality on a field, which would have added its own
  // ordering. Equality filters on fields still pass, so documents read for the page must be
  // matched too.
  if (ordered.size() != 1 || !ordered[0].field.isDocumentId() || ordered[0].descending) return false;
  for (const auto& f : filters)
    if (f.field.isDocumentId()) return false;
  *page = IdPage();
  for (auto [bound, id, inclusive] : {std::tuple{&start, &page->from, &page->fromInclusive},
                                      std::tuple{&end, &page->to, &page->toInclusive}}) {
    if (!*bound) continue;
    if ((*bound)->values.size() != 1 || (*bound)->values[0].type() != Value::Type::String) return false;
    *id = (*bound)->values[0].stringValue();
    *inclusive = (*bound)->inclusive;
  }
  return true;
}

// The document id as a value comparable with `like`: text ids for text, paths
// for references.
static Value idValue(const Document& doc, const Value& like) {
  if (like.type() == Value::Type::Reference) return Value::reference(doc.path);
  return Value(doc.path.lastSegment());
}

static bool hasNaN(const Value& v) { return v.ifDouble() && std::isnan(*v.ifDouble()); }

// Values of different type order are never equal, whatever compareValues says of them.
static bool sameClassEqual(const Value& a, const Value& b) {
  return typeOrder(a) == typeOrder(b) && compareValues(a, b) == 0;
}

static bool valueMatches(const FilterTerm& f, const Value* v);

// A field of a document, read from its stored bytes while it is not decoded
// (`scratch` holds it then), so matching and ordering decode no document.
static const Value* fieldOf(const DocumentData& data, const FieldPath& field, Value& scratch) {
  // A positive result means the value is in `scratch`, 0 that the field is missing; a negative one
  // falls through to the decoded map. The pointer returned may point into `scratch`, so it lasts
  // only as long as that does and until its next use.
  if (const std::string_view* bytes = data.undecodedBytes()) {
    int found = findEncodedField(*bytes, field.names(), &scratch);
    if (found > 0) return &scratch;
    if (found == 0) return nullptr;
  }
  return lookupField(data.map(), field.names());
}

static const Value* fieldOf(const Document& doc, const FieldPath& field, Value& scratch) {
  return fieldOf(*doc.data, field, scratch);
}

static bool filterMatches(const FilterTerm& f, const Document& doc) {
  if (f.field.isDocumentId()) {
    // The id takes the kind of the list's first value. front() relies on validate having refused
    // an empty list.
    const Value& like = f.op == FilterOp::In ? f.value.arrayValue().front() : f.value;
    Value id = idValue(doc, like);
    return valueMatches(f, &id);
  }
  if (isCommitVersionField(f.field)) {
    Value version(doc.version);
    return valueMatches(f, &version);
  }
  Value scratch;
  return valueMatches(f, fieldOf(doc, f.field, scratch));
}

static bool valueMatches(const FilterTerm& f, const Value* v) {
  // A missing field passes no filter, whatever the operator.
  if (!v) return false;
  switch (f.op) {
    case FilterOp::Equal: return sameClassEqual(*v, f.value);
    case FilterOp::In:
      for (auto& e : f.value.arrayValue())
        if (sameClassEqual(*v, e)) return true;
      return false;
    case FilterOp::ArrayContains: {
      auto a = v->ifArray();
      if (!a) return false;
      for (auto& e : *a)
        if (sameClassEqual(e, f.value)) return true;
      return false;
    }
    default: break;
  }
  // Only the four inequalities get here. They hold within one type order alone: the text "7" does
  // not pass > 5. NaN passes none of them.
  if (typeOrder(*v) != typeOrder(f.value) || hasNaN(*v) || hasNaN(f.value)) return false;
  int c = compareValues(*v, f.value);
  switch (f.op) {
    case FilterOp::Less: return c < 0;
    case FilterOp::LessEqual: return c <= 0;
    case FilterOp::Greater: return c > 0;
    case FilterOp::GreaterEqual: return c >= 0;
    default: return false;
  }
}

bool QueryPlan::matches(const Document& doc) const {
  if (!doc.path.isChildOf(collection)) return false;
  for (auto& f : filters)
    if (!filterMatches(f, doc)) return false;
  // An inequality filter that matched found its field, so only orderings are left.
  Value scratch;
  // A document without a field it is to be ordered by is left out of the result.
  for (auto& o : orders)
    if (!o.field.isDocumentId() && !fieldOf(doc, o.field, scratch)) return false;
  return true;
}

bool QueryPlan::looksAtFields() const {
  // A filter on the commit version counts as a field here.
  for (auto& f : filters)
    if (!f.field.isDocumentId()) return true;
  for (auto& o : orders)
    if (!o.field.isDocumentId()) return true;
  return false;
}

bool filterMatchesValue(const FilterTerm& filter, const Value* value) { return valueMatches(filter, value); }

bool QueryPlan::mayMatchVersion(int64_t version) const {
  for (auto& f : filters)
    if (isCommitVersionField(f.field)) {
      // With a filter > 40, version 40 compares as 0 and is turned down, while 41 goes on to the
      // next filter.
      Value v(version);
      if (!valueMatches(f, &v)) return false;
    }
  return true;
}

bool QueryPlan::mayMatchEncoded(std::string_view fields, const FilterTerm* passed, bool* sure) const {
  Value v;
  bool decided = true;
  for (auto& f : filters) {
    // Compared by address: `passed` must point into this plan's own filters, as an equal copy
    // would be tested again.
    if (&f == passed) continue;
    if (f.field.isDocumentId() || isCommitVersionField(f.field)) {
      // The encoded fields hold neither the id nor the version, so a true can no longer be
      // certain; later filters may still give a sure false.
      decided = false;
      continue;
    }
    int found = findEncodedField(fields, f.field.names(), &v);
    if (found < 0) {
      if (sure) *sure = false;
      return true;  // decoding decides, and reports it
    }
    if (!valueMatches(f, found ? &v : nullptr)) return false;
  }
  for (auto& o : orders) {
    if (o.field.isDocumentId()) continue;
    int found = findEncodedField(fields, o.field.names(), &v);
    if (found == 0) return false;
    // Goes on rather than returning, since a later ordering may still be surely missing.
    if (found < 0) decided = false;
  }
  if (sure) *sure = decided;
  return true;
}

// The first usable id filter decides; further filters are not applied to the ids, so the documents
// looked up still have to be matched. Repeated ids in an `in` list stay repeated.
bool QueryPlan::idLookups(std::vector<std::string>* ids) const {
  for (auto& f : filters) {
    if (!f.field.isDocumentId()) continue;
    if (f.op == FilterOp::Equal && f.value.ifString()) {
      ids->assign(1, *f.value.ifString());
      return true;
    }
    if (f.op == FilterOp::In) {
      // Collected apart, so `ids` is untouched when a value that is no text makes this return
      // false.
      std::vector<std::string> named;
      for (auto& e : f.value.arrayValue()) {
        if (!e.ifString()) return false;
        named.push_back(*e.ifString());
      }
      *ids = std::move(named);
      return true;
    }
  }
  return false;
}

namespace {
// Matching documents are all in the query's collection: their ids order them.
int byId(const Document& a, const Document& b) {
  int c = a.path.lastSegment().compare(b.path.lastSegment());
  return c < 0 ? -1 : c > 0;
}

// The documents a query returns with the values they are ordered by, each
// read once.
struct Ordered {
  const std::vector<OrderTerm>& orders;
  std::vector<Document>& docs;
  // The value of ordering k for document i is at i * orders.size() + k: with two orderings,
  // document 3 has its second value at 7. Places of id orderings and missing fields keep a default
  // Value.
  std::vector<Value> keys;  // docs.size() rows of orders.size()
  std::vector<char> isId;   // of each ordering
  bool inIdOrder;           // then positions compare as ids do

  Ordered(const std::vector<OrderTerm>& o, std::vector<Document>& d, const std::vector<const Value*>* firstKeys)
      : orders(o),
        docs(d),
        keys(o.size() * d.size()),
        inIdOrder(std::is_sorted(d.begin(), d.end(), [](const Document& a, const Document& b) { return byId(a, b) < 0; })) {
    for (auto& term : orders) isId.push_back(term.field.isDocumentId());
    for (size_t i = 0; i < docs.size(); ++i)
      for (size_t k = 0; k < orders.size(); ++k) {
        if (isId[k]) continue;
        // A null first key means the caller does not know it, so it is read from the document
        // below.
        if (k == 0 && firstKeys && (*firstKeys)[i]) {
          keys[i * orders.size()] = *(*firstKeys)[i];
          continue;
        }
        Value scratch;
        const Value* v = fieldOf(docs[i], orders[k].field, scratch);
        // A value read into `scratch` can be moved out; one inside the document is copied, as the
        // document is still to be returned.
        if (v) keys[i * orders.size() + k] = v == &scratch ? std::move(scratch) : *v;
      }
  }
  int compare(size_t a, size_t b) const {
    for (size_t k = 0; k < orders.size(); ++k) {
      int c = !isId[k]    ? compareValues(keys[a * orders.size() + k], keys[b * orders.size() + k])
              : inIdOrder ? (a < b ? -1 : a > b ? 1 : 0)
                          : byId(docs[a], docs[b]);
      if (orders[k].descending) c = -c;
      if (c) return c;
    }
    return 0;
  }
  int compareToCursor(size_t i, const CursorBound& cursor) const {
    // Only the orderings the cursor has values for are compared. Ordered by a, then id, a cursor
    // of just 5 gives 0 for each document whose a is 5, so an exclusive start there skips them
    // all.
    for (size_t k = 0; k < cursor.values.size(); ++k) {
      const Value& cv = cursor.values[k];
      int c = isId[k] ? compareValues(idValue(docs[i], cv), cv) : compareValues(keys[i * orders.size() + k], cv);
      if (orders[k].descending) c = -c;
      if (c) return c;
    }
    return 0;
  }
};
}  // namespace

int QueryPlan::compare(const std::vector<OrderTerm>& orders, const ResourcePath& aPath, const DocumentData& a,
                       const ResourcePath& bPath, const DocumentData& b) {
  // Stands for a missing field, as the default keys of Ordered do, so both give the same order.
  static const Value missing;
  for (auto& o : orders) {
    int c;
    if (o.field.isDocumentId()) {
      c = aPath.lastSegment().compare(bPath.lastSegment());
      c = c < 0 ? -1 : c > 0;
    } else {
      Value sa, sb;
      const Value* va = fieldOf(a, o.field, sa);
      const Value* vb = fieldOf(b, o.field, sb);
      c = compareValues(va ? *va : missing, vb ? *vb : missing);
    }
    if (o.descending) c = -c;
    if (c) return c;
  }
  return 0;
}

bool QueryPlan::withinCursors(const std::vector<OrderTerm>& orders, const ResourcePath& path,
                              const DocumentData& data) const {
  static const Value missing;
  // The sign is the document's place against the cursor in result order: negative before it,
  // positive after it, with descending terms turned round.
  auto toCursor = [&](const CursorBound& cursor) {
    for (size_t k = 0; k < cursor.values.size(); ++k) {
      const Value& cv = cursor.values[k];
      int c;
      if (orders[k].field.isDocumentId()) {
        c = compareValues(cv.type() == Value::Type::Reference ? Value::reference(path) : Value(path.lastSegment()), cv);
      } else {
        Value scratch;
        const Value* v = fieldOf(data, orders[k].field, scratch);
        c = compareValues(v ? *v : missing, cv);
      }
      if (orders[k].descending) c = -c;
      if (c) return c;
    }
    return 0;
  };
  if (start) {
    int c = toCursor(*start);
    if (c < 0 || (c == 0 && !start->inclusive)) return false;
  }
  if (end) {
    int c = toCursor(*end);
    if (c > 0 || (c == 0 && !end->inclusive)) return false;
  }
  return true;
}

std::vector<Document> QueryPlan::run(std::vector<Document> candidates, const Known* known) const {
  std::vector<Document> out;
  std::vector<const Value*> firstKeys;
  out.reserve(candidates.size());
  // What the caller knows is taken by position, so it is ignored unless both lists are as long as
  // the candidates.
  bool knows = known && known->matched.size() == candidates.size() && known->firstKey.size() == candidates.size();
  for (size_t i = 0; i < candidates.size(); ++i)
    if ((knows && known->matched[i]) || matches(candidates[i])) {
      out.push_back(std::move(candidates[i]));
      // Pushed together with the document, so positions in both lists agree after filtering. The
      // key is read only after its candidate has been moved, so it must point to something that
      // outlives the move.
      if (knows) firstKeys.push_back(known->firstKey[i]);
    }
  auto ord = effectiveOrders();
  Ordered rows(ord, out, knows ? &firstKeys : nullptr);
  // Positions are sorted rather than documents, because the rows of keys in Ordered go by position
  // in `out`.
  std::vector<size_t> order(out.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto less = [&](size_t a, size_t b) { return rows.compare(a, b) < 0; };
  // Stores hand documents over mostly in id order already.
  if (!std::is_sorted(order.begin(), order.end(), less)) std::sort(order.begin(), order.end(), less);
  std::vector<Document> sorted;
  sorted.reserve(out.size());
  for (size_t i : order) {
    if (start) {
      int c = rows.compareToCursor(i, *start);
      if (c < 0 || (c == 0 && !start->inclusive)) continue;
    }
    if (end) {
      int c = rows.compareToCursor(i, *end);
      if (c > 0 || (c == 0 && !end->inclusive)) continue;
    }
    // Moved only after the sort and this document's cursor checks, which still read its id from
    // `out`. The limit counts just what passed the cursors.
    sorted.push_back(std::move(out[i]));
    if (limit > 0 && sorted.size() == size_t(limit)) break;
  }
  return sorted;
}

}  // namespace platform::docdb::internal
