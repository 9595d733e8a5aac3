/*
 * Answers filters on one field from sorted in-memory entries, one index per collection prefix and
 * field, each tied to a generation of its collection. A scan fills a Builder, store() sorts it
 * into a slot, and candidates() cuts ranges out of that slot by binary search. apply() carries an
 * index across a known set of writes. All three rely on one order, by compareValues with ties by
 * id. Bytes kept with entries are counted per index and in total, and both counts must move
 * together.
 */
#include "platform/docdb/internal/CacheIndex.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <unordered_set>

#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb::internal {

// The first filter that fits wins, in plan order; the query's own test of each candidate covers
// the others. The result points into plan.filters, so it lives no longer than the plan.
const FilterTerm* CacheIndex::indexableFilter(const QueryPlan& plan) {
  for (auto& f : plan.filters) {
    if (f.field.isDocumentId() || isCommitVersionField(f.field)) continue;
    switch (f.op) {
      case FilterOp::Equal:
      case FilterOp::In:
      case FilterOp::Less:
      case FilterOp::LessEqual:
      case FilterOp::Greater:
      case FilterOp::GreaterEqual: return &f;
      default: break;
    }
  }
  return nullptr;
}

void CacheIndex::Builder::add(std::string_view id, std::string_view fields, int64_t blob, int64_t blobWrite) {
  Value v;
  // Zero means the field is absent: the document then goes into neither list.
  int found = findEncodedField(fields, field_.names(), &v);
  // Without the field no such filter matches; unreadable bytes are left to decoding.
  if (found > 0)
    entries_.push_back(Entry{std::move(v), std::string(id), blob, blobWrite, true, nullptr});
  else if (found < 0)
    unknown_.push_back(Entry{Value(), std::string(id), blob, blobWrite, false, nullptr});
}

// The prefix, field and generation of both builders are not compared, so they must already agree.
void CacheIndex::Builder::take(Builder&& other) {
  std::move(other.entries_.begin(), other.entries_.end(), std::back_inserter(entries_));
  std::move(other.unknown_.begin(), other.unknown_.end(), std::back_inserter(unknown_));
  other.entries_.clear();
  other.unknown_.clear();
}

namespace {
using Entry = CacheIndex::Entry;
bool entryBelow(const Entry& e, const Value& v) { return compareValues(e.value, v) < 0; }
bool valueBelow(const Value& v, const Entry& e) { return compareValues(v, e.value) < 0; }
}  // namespace

// Appends to hits without clearing it. The pointers lead into the index's own vectors, which
// apply() also erases from and grows.
bool CacheIndex::candidates(const std::string& prefix, const FilterTerm& filter, uint64_t generation,
                            std::vector<Entry*>* hits) {
  auto it = std::find_if(indexes_.begin(), indexes_.end(),
                         [&](const Index& x) { return x.prefix == prefix && x.field == filter.field; });
  if (it == indexes_.end()) return false;
  // Any difference counts, older or newer. The slot stays, with lastUse not raised, until store()
  // refills or evicts it.
  if (it->generation != generation) {
    dropBytes(*it);  // of no use any more
    return false;
  }
  it->lastUse = ++uses_;
  auto& e = it->entries;
  // With values 1, 3, 3, 5, lower(3) is position 1 and upper(3) position 3: Equal takes positions
  // 1 and 2, Less only 0, Greater only 3.
  auto lower = [&](const Value& v) { return std::lower_bound(e.begin(), e.end(), v, entryBelow); };
  auto upper = [&](const Value& v) { return std::upper_bound(e.begin(), e.end(), v, valueBelow); };
  // The ranges hold every value the filter may match and may hold more: the
  // query tests each candidate as before.
  auto take = [&](auto from, auto to) {
    for (; from != to; ++from) hits->push_back(&*from);
  };
  switch (filter.op) {
    case FilterOp::Equal: take(lower(filter.value), upper(filter.value)); break;
    case FilterOp::In: {
      // In value order, each value once, so the ranges follow each other as the index does.
      std::vector<const Value*> values;
      for (auto& v : filter.value.arrayValue()) values.push_back(&v);
      // For [5, 3, 3] this gives 3, 3, 5, and the second 3 is skipped below; otherwise its entries
      // would be handed out twice.
      std::sort(values.begin(), values.end(), [](const Value* a, const Value* b) { return compareValues(*a, *b) < 0; });
      for (size_t i = 0; i < values.size(); ++i)
        if (i == 0 || compareValues(*values[i - 1], *values[i]) != 0) take(lower(*values[i]), upper(*values[i]));
      break;
    }
    case FilterOp::Less: take(e.begin(), lower(filter.value)); break;
    case FilterOp::LessEqual: take(e.begin(), upper(filter.value)); break;
    case FilterOp::Greater: take(upper(filter.value), e.end()); break;
    case FilterOp::GreaterEqual: take(lower(filter.value), e.end()); break;
    default: return false;
  }
  // Unreadable entries have no value to search by, so they join the hits whatever the operator.
  take(it->unknown.begin(), it->unknown.end());
  return true;
}

// bytes must not be null. An entry that already has bytes keeps them, and the total may reach
// kMaxBytes exactly.
void CacheIndex::keepBytes(Entry& entry, std::shared_ptr<const std::string> bytes) {
  if (entry.bytes || bytes_ + bytes->size() > kMaxBytes) return;
  // The entry is one of an index's: find which, for its count.
  for (auto& index : indexes_) {
    // Membership is told by address, which works because a vector's entries are contiguous; a copy
    // of an entry would match no index and keep nothing.
    auto within = [&](const std::vector<Entry>& v) { return !v.empty() && &entry >= &v.front() && &entry <= &v.back(); };
    if (!within(index.entries) && !within(index.unknown)) continue;
    index.bytes += bytes->size();
    bytes_ += bytes->size();
    entry.bytes = std::move(bytes);
    return;
  }
}

// Only the index's references go: a query still sharing the bytes keeps them alive.
void CacheIndex::dropBytes(Index& index) {
  if (!index.bytes) return;
  for (auto* v : {&index.entries, &index.unknown})
    for (auto& e : *v) e.bytes.reset();
  bytes_ -= index.bytes;
  index.bytes = 0;
}

void CacheIndex::store(Builder&& built) {
  // By value, ties by id: for most queries that is the order of their
  // results. Positions are sorted, then each entry moved once (entries are
  // large); values of one type that fit in a number are sorted as numbers.
  auto& entries = built.entries_;
  std::vector<uint32_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
  auto byId = [&](uint32_t a, uint32_t b) { return entries[a].id < entries[b].id; };
  // Scans add documents in key order, except those in kept records, added after the others.
  if (!std::is_sorted(order.begin(), order.end(), byId)) std::sort(order.begin(), order.end(), byId);
  auto allOf = [&](Value::Type t) {
    return std::all_of(entries.begin(), entries.end(), [t](const Entry& e) { return e.value.type() == t; });
  };
  if (!entries.empty() && (allOf(Value::Type::Integer) || allOf(Value::Type::Timestamp))) {
    bool integers = entries.front().value.type() == Value::Type::Integer;
    // (value, its nanoseconds, rank in id order)
    std::vector<std::tuple<int64_t, int32_t, uint32_t>> keys;
    keys.reserve(order.size());
    for (uint32_t r = 0; r < order.size(); ++r) {
      const Value& v = entries[order[r]].value;
      if (integers)
        keys.emplace_back(v.integerValue(), 0, r);
      else
        keys.emplace_back(v.timestampValue().seconds(), v.timestampValue().nanoseconds(), r);
    }
    // The rank makes each key unique and settles ties by id. Ids a, b, c with values 7, 3, 7 give
    // (7,0,0), (3,0,1), (7,0,2), sorted to b, a, c.
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> byValue(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) byValue[k] = order[std::get<2>(keys[k])];
    order = std::move(byValue);
  } else {
    // Must be stable: order is already by id, and equal values have to stay that way.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return compareValues(entries[a].value, entries[b].value) < 0; });
  }
  std::vector<Entry> sorted;
  sorted.reserve(entries.size());
  for (uint32_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
  // Has to run before prefix_ and field_ are moved out of built below.
  auto it = std::find_if(indexes_.begin(), indexes_.end(),
                         [&](const Index& x) { return x.prefix == built.prefix_ && x.field == built.field_; });
  if (it == indexes_.end()) {
    if (indexes_.size() >= kMaxIndexes)
      it = std::min_element(indexes_.begin(), indexes_.end(),
                            [](const Index& a, const Index& b) { return a.lastUse < b.lastUse; });
    else
      it = indexes_.emplace(indexes_.end());
  }
  // Before the entries are replaced, or bytes_ would go on counting bytes that are gone. A new
  // slot has none.
  dropBytes(*it);
  it->prefix = std::move(built.prefix_);
  it->field = std::move(built.field_);
  it->generation = built.generation_;
  it->lastUse = ++uses_;
  it->entries = std::move(built.entries_);
  it->unknown = std::move(built.unknown_);
}

// An index at another generation is passed over and keeps its old one, so candidates() will refuse
// it. Each document should come once in changes: an id listed twice with fields would get two
// entries.
void CacheIndex::apply(const std::string& prefix, uint64_t from, uint64_t to, const std::vector<Change>& changes) {
  for (auto& index : indexes_) {
    if (index.prefix != prefix || index.generation != from) continue;
    index.generation = to;
    if (changes.empty()) continue;
    std::unordered_set<std::string_view> ids;
    for (auto& c : changes) ids.insert(c.id);
    auto drop = [&](std::vector<Entry>& v) {
      // Every changed id loses its old entry, even one about to be added again, since its value or
      // bytes may be outdated. Erasing keeps the rest in order, as the merge needs.
      std::erase_if(v, [&](const Entry& e) {
        if (!ids.count(e.id)) return false;
        if (e.bytes) {
          index.bytes -= e.bytes->size();
          bytes_ -= e.bytes->size();
        }
        return true;
      });
    };
    drop(index.entries);
    drop(index.unknown);
    Builder added(prefix, index.field, to);
    for (auto& c : changes)
      if (c.fields) added.add(c.id, *c.fields, 0, 0);
    // Merged into the order store() gives: by value, ties by id.
    auto below = [](const Entry& a, const Entry& b) {
      int c = compareValues(a.value, b.value);
      return c < 0 || (c == 0 && a.id < b.id);
    };
    std::sort(added.entries_.begin(), added.entries_.end(), below);
    // An offset, not an iterator, because the append may reallocate the vector.
    const auto kept = std::ptrdiff_t(index.entries.size());
    std::move(added.entries_.begin(), added.entries_.end(), std::back_inserter(index.entries));
    std::inplace_merge(index.entries.begin(), index.entries.begin() + kept, index.entries.end(), below);
    std::move(added.unknown_.begin(), added.unknown_.end(), std::back_inserter(index.unknown));
  }
}

}  // namespace platform::docdb::internal
