#include "platform/docdb/internal/QueryPlan.h"

#include <algorithm>
#include <cmath>

#include "platform/docdb/DocdbError.h"

namespace platform::docdb::internal {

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
    if (isInequality(f.op)) {
      if (inequality && !(*inequality == f.field))
        throw DocdbError(ErrorCode::InvalidArgument, "inequality filters on two fields: " + inequality->toString() +
                                                         " and " + f.field.toString());
      inequality = &f.field;
    }
  }
  if (inequality && !orders.empty() && !(orders.front().field == *inequality))
    throw DocdbError(ErrorCode::InvalidArgument,
                     "the first ordering must be the inequality field " + inequality->toString());
  if (limit < 0) throw DocdbError(ErrorCode::InvalidArgument, "negative limit");
  size_t maxCursor = effectiveOrders().size();
  for (auto* c : {&start, &end})
    if (*c && (*c)->values.size() > maxCursor)
      throw DocdbError(ErrorCode::InvalidArgument, "more cursor values than orderings");
}

std::vector<OrderTerm> QueryPlan::effectiveOrders() const {
  std::vector<OrderTerm> out = orders;
  if (out.empty())
    for (auto& f : filters)
      if (isInequality(f.op)) {
        out.push_back({f.field, false});
        break;
      }
  bool hasId = false;
  for (auto& o : out) hasId = hasId || o.field.isDocumentId();
  if (!hasId) out.push_back({FieldPath::documentId(), out.empty() ? false : out.back().descending});
  return out;
}

// The document id as a value comparable with `like`: text ids for text, paths
// for references.
static Value idValue(const Document& doc, const Value& like) {
  if (like.type() == Value::Type::Reference) return Value::reference(doc.path);
  return Value(doc.path.lastSegment());
}

static bool hasNaN(const Value& v) { return v.ifDouble() && std::isnan(*v.ifDouble()); }

static bool sameClassEqual(const Value& a, const Value& b) {
  return typeOrder(a) == typeOrder(b) && compareValues(a, b) == 0;
}

static bool filterMatches(const FilterTerm& f, const Document& doc) {
  Value idHolder;
  const Value* v;
  if (f.field.isDocumentId()) {
    const Value& like = f.op == FilterOp::In ? f.value.arrayValue().front() : f.value;
    idHolder = idValue(doc, like);
    v = &idHolder;
  } else {
    v = lookupField(doc.fields(), f.field.names());
  }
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
  for (auto& o : orders)
    if (!o.field.isDocumentId() && !lookupField(doc.fields(), o.field.names())) return false;
  for (auto& f : filters)
    if (isInequality(f.op) && !lookupField(doc.fields(), f.field.names()) && !f.field.isDocumentId()) return false;
  return true;
}

static int compareDocs(const std::vector<OrderTerm>& orders, const Document& a, const Document& b) {
  for (auto& o : orders) {
    int c;
    if (o.field.isDocumentId()) {
      c = a.path.compare(b.path);
    } else {
      const Value* x = lookupField(a.fields(), o.field.names());
      const Value* y = lookupField(b.fields(), o.field.names());
      c = compareValues(x ? *x : Value(), y ? *y : Value());
    }
    if (o.descending) c = -c;
    if (c) return c;
  }
  return 0;
}

static int compareToCursor(const std::vector<OrderTerm>& orders, const Document& doc, const CursorBound& cursor) {
  for (size_t i = 0; i < cursor.values.size(); ++i) {
    const OrderTerm& o = orders[i];
    const Value& cv = cursor.values[i];
    int c;
    if (o.field.isDocumentId()) {
      c = compareValues(idValue(doc, cv), cv);
    } else {
      const Value* v = lookupField(doc.fields(), o.field.names());
      c = compareValues(v ? *v : Value(), cv);
    }
    if (o.descending) c = -c;
    if (c) return c;
  }
  return 0;
}

std::vector<Document> QueryPlan::run(std::vector<Document> candidates) const {
  std::vector<Document> out;
  out.reserve(candidates.size());
  for (auto& d : candidates)
    if (matches(d)) out.push_back(std::move(d));
  auto ord = effectiveOrders();
  auto less = [&](const Document& a, const Document& b) { return compareDocs(ord, a, b) < 0; };
  // Stores hand documents over mostly in id order already.
  if (!std::is_sorted(out.begin(), out.end(), less)) std::sort(out.begin(), out.end(), less);
  if (start || end) {
    std::vector<Document> kept;
    for (auto& d : out) {
      if (start) {
        int c = compareToCursor(ord, d, *start);
        if (c < 0 || (c == 0 && !start->inclusive)) continue;
      }
      if (end) {
        int c = compareToCursor(ord, d, *end);
        if (c > 0 || (c == 0 && !end->inclusive)) continue;
      }
      kept.push_back(std::move(d));
    }
    out = std::move(kept);
  }
  if (limit > 0 && out.size() > size_t(limit)) out.resize(size_t(limit));
  return out;
}

}  // namespace platform::docdb::internal
