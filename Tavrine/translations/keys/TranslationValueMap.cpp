/*
 * Holds one key's values as a vector sorted by id, filled from a shared packed block when entries
 * are first needed. Three members make up the state: packed_ (the block), entries_ and the flag
 * unpacked_. A map is plain (no block, flag true), packed and unread (block, flag false, entries_
 * empty) or cached (block and entries_, flag true). Const reads go through view() and may move it
 * from unread to cached; changes go through plain() and leave it plain. Cursor walks any of the
 * three without changing it.
 */
#include "Tavrine/translations/keys/TranslationValueMap.h"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "Tavrine/translations/keys/PackedTranslationValues.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

// Compares an entry with a bare id, so a search need not build an InternedText.
bool idBefore(const TranslationValueMap::value_type& entry, std::string_view id) {
  return std::string_view(entry.first) < id;
}

// Maps unpacked by const reads on several threads at once take one of these
// by their address: a mutex in each map would double the size of an empty one.
platform::Mutex& unpackMutexOf(const void* map) {
  // Maps whose hashes land on one slot share a mutex, as 6 and 70 do (70 % 64 = 6): one may wait
  // for the other, nothing more. Code run under this lock must not unpack another map, which could
  // need the same mutex.
  static std::array<platform::Mutex, 64> mutexes;
  return mutexes[std::hash<const void*>()(map) % mutexes.size()];
}

}  // namespace

TranslationValueMap::TranslationValueMap(std::initializer_list<value_type> entries) {
  entries_.reserve(entries.size());
  // The list may come in any order; of two entries with one id the first stands.
  for (const auto& entry : entries) emplace(entry.first, entry.second);
}

TranslationValueMap::TranslationValueMap(std::shared_ptr<const PackedTranslationValues> packed) {
  // A null or empty block leaves the map plain, so a false flag always comes with a block to
  // unpack.
  if (packed && packed->size() > 0) {
    packed_ = std::move(packed);
    unpacked_.store(false, std::memory_order_relaxed);
  }
}

// A copy of a packed map shares the block and unpacks on its own first read.
TranslationValueMap::TranslationValueMap(const TranslationValueMap& other) : packed_(other.packed_) {
  // With a block present the source's entries_ is not touched: another thread may be filling it
  // through a const read at this moment.
  if (packed_) {
    unpacked_.store(false, std::memory_order_relaxed);
  } else {
    entries_ = other.entries_;
  }
}

TranslationValueMap::TranslationValueMap(TranslationValueMap&& other) noexcept
    : entries_(std::move(other.entries_)), packed_(std::move(other.packed_)) {
  unpacked_.store(other.unpacked_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // The source ends plain and empty. Were its flag left false with the block gone, its next read
  // would unpack through a null pointer.
  other.entries_.clear();
  other.unpacked_.store(true, std::memory_order_relaxed);
}

TranslationValueMap& TranslationValueMap::operator=(const TranslationValueMap& other) {
  // The copy is complete before this map changes, so a copy that throws leaves the old values in
  // place.
  if (this != &other) *this = TranslationValueMap(other);
  return *this;
}

TranslationValueMap& TranslationValueMap::operator=(TranslationValueMap&& other) noexcept {
  // Without this check a self-move would run on to the clear below and lose the entries.
  if (this == &other) return *this;
  entries_ = std::move(other.entries_);
  packed_ = std::move(other.packed_);
  unpacked_.store(other.unpacked_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  other.entries_.clear();
  other.unpacked_.store(true, std::memory_order_relaxed);
  return *this;
}

// Slow path of view(). Several threads may see the flag false and come here; the second look under
// the lock lets just the first one unpack.
const TranslationValueMap::Entries& TranslationValueMap::unpackShared() const {
  platform::MutexLock lock(unpackMutexOf(this));
  if (!unpacked_.load(std::memory_order_relaxed)) {
    packed_->unpack(entries_);
    // Set after the entries are filled, and with release: a reader that sees true through its
    // acquire load also sees the whole vector.
    unpacked_.store(true, std::memory_order_release);
  }
  return entries_;
}

// Takes no lock, since a change needs the map to itself, as with a standard container. A cached
// map keeps its entries and only lets go of its share of the block; copies keep theirs.
void TranslationValueMap::dropPacked() {
  if (!unpacked_.load(std::memory_order_relaxed)) {
    packed_->unpack(entries_);
    unpacked_.store(true, std::memory_order_relaxed);
  }
  packed_.reset();
}

// Still right once the entries are cached, because any change drops the block first.
TranslationValueMap::size_type TranslationValueMap::packedSize() const { return packed_->size(); }

// One entry is reused for the whole walk, which is why a pointer from next() lasts only until the
// following call.
struct TranslationValueMap::Cursor::Decoding {
  explicit Decoding(const PackedTranslationValues& packed) : reader(packed) {}
  PackedTranslationValues::Reader reader;
  value_type entry;
};

// The source is chosen once, so another thread's unpacking during the walk does not disturb it.
// The map must outlive the cursor and not be changed meanwhile.
TranslationValueMap::Cursor::Cursor(const TranslationValueMap& map) {
  if (map.packed_ && !map.unpacked_.load(std::memory_order_acquire)) {
    decoding_ = std::make_unique<Decoding>(*map.packed_);
  } else {
    entries_ = &map.entries_;
  }
}

// Defined here, where Decoding is complete, as unique_ptr needs to delete it.
TranslationValueMap::Cursor::~Cursor() = default;

const TranslationValueMap::value_type* TranslationValueMap::Cursor::next() {
  if (decoding_) return decoding_->reader.next(decoding_->entry) ? &decoding_->entry : nullptr;
  return at_ < entries_->size() ? &(*entries_)[at_++] : nullptr;
}

bool operator==(const TranslationValueMap& a, const TranslationValueMap& b) {
  // Two maps on the same block are equal without decoding. The null test matters: two plain maps
  // both have a null block and may still differ.
  if (a.packed_ && a.packed_ == b.packed_) return true;
  if (a.size() != b.size()) return false;
  TranslationValueMap::Cursor left(a), right(b);
  while (const auto* x = left.next()) {
    const auto* y = right.next();
    if (!y || !(*x == *y)) return false;
  }
  return true;
}

// Asking through a non-const map counts as a change and drops the block, even if nothing is then
// modified. With ids a and c, b gives the position of c, where b would be inserted.
TranslationValueMap::iterator TranslationValueMap::lower_bound(std::string_view id) {
  auto& entries = plain();
  return std::lower_bound(entries.begin(), entries.end(), id, idBefore);
}

TranslationValueMap::const_iterator TranslationValueMap::lower_bound(std::string_view id) const {
  const auto& entries = view();
  return std::lower_bound(entries.begin(), entries.end(), id, idBefore);
}

TranslationValueMap::iterator TranslationValueMap::find(std::string_view id) {
  auto at = lower_bound(id);
  // entries_ can be used directly, since lower_bound has already unpacked it.
  return at != entries_.end() && at->first == id ? at : entries_.end();
}

TranslationValueMap::const_iterator TranslationValueMap::find(std::string_view id) const {
  auto at = lower_bound(id);
  const auto& entries = view();
  return at != entries.end() && at->first == id ? at : entries.end();
}

TranslationValueViewModel& TranslationValueMap::at(std::string_view id) {
  auto it = find(id);
  if (it == entries_.end()) throw std::out_of_range("no translation value " + std::string(id));
  return it->second;
}

const TranslationValueViewModel& TranslationValueMap::at(std::string_view id) const {
  auto it = find(id);
  if (it == entries_.end()) throw std::out_of_range("no translation value " + std::string(id));
  return it->second;
}

TranslationValueViewModel& TranslationValueMap::operator[](std::string_view id) {
  auto at = lower_bound(id);
  // A missing id gets a default value whose locale, form and variant are not filled from the id.
  // The iterator is taken anew because the insert may move the entries.
  if (at == entries_.end() || at->first != id) at = entries_.emplace(at, InternedText(id), TranslationValueViewModel{});
  return at->second;
}

// One search serves both lookup and insert. The id is moved from only when an entry is added, and
// the value only when it is stored, so a refused emplace leaves the caller's value intact.
template <class Value>
std::pair<TranslationValueMap::iterator, bool> TranslationValueMap::put(InternedText&& id, Value&& value, bool assign) {
  auto at = lower_bound(id);
  if (at != entries_.end() && at->first == id) {
    if (assign) at->second = std::forward<Value>(value);
    return {at, false};
  }
  return {entries_.emplace(at, std::move(id), std::forward<Value>(value)), true};
}

std::pair<TranslationValueMap::iterator, bool> TranslationValueMap::emplace(InternedText id,
                                                                              const TranslationValueViewModel& value) {
  return put(std::move(id), value, false);
}

std::pair<TranslationValueMap::iterator, bool> TranslationValueMap::emplace(InternedText id,
                                                                              TranslationValueViewModel&& value) {
  return put(std::move(id), std::move(value), false);
}

std::pair<TranslationValueMap::iterator, bool> TranslationValueMap::insert_or_assign(
    InternedText id, const TranslationValueViewModel& value) {
  return put(std::move(id), value, true);
}

std::pair<TranslationValueMap::iterator, bool> TranslationValueMap::insert_or_assign(InternedText id,
                                                                                       TranslationValueViewModel&& value) {
  return put(std::move(id), std::move(value), true);
}

TranslationValueMap::iterator TranslationValueMap::emplace_hint(const_iterator hint, InternedText id,
                                                                TranslationValueViewModel&& value) {
  plain();
  // The end tests come first so that nothing before the first or past the last entry is read. With
  // ids a and c, b fits at c but not at a; an id already held fits nowhere and goes to put, which
  // returns the existing entry.
  const bool fits = (hint == entries_.cbegin() || std::prev(hint)->first < id) &&
                    (hint == entries_.cend() || id < hint->first);
  if (fits) return entries_.emplace(hint, std::move(id), std::move(value));
  return put(std::move(id), std::move(value), false).first;
}

void TranslationValueMap::appendSorted(InternedText id, TranslationValueViewModel&& value) {
  // An id equal to the last one does not sort last, so a repeat goes to put and the first value
  // stands.
  if (sortsLast(id)) {
    appendLast(std::move(id), std::move(value));
  } else {
    put(std::move(id), std::move(value), false);
  }
}

TranslationValueMap::size_type TranslationValueMap::erase(std::string_view id) {
  auto it = find(id);
  if (it == entries_.end()) return 0;
  entries_.erase(it);
  return 1;
}

// Hashes the entries in order rather than the block, so equal maps hash alike whether packed or
// not.
void hashCombine(std::size_t& seed, const TranslationValueMap& values) {
  hashMix(seed, values.size());
  values.forEach([&](const TranslationValueMap::value_type& entry) {
    hashCombine(seed, entry.first);
    hashCombine(seed, entry.second);
  });
}

}  // namespace tavrine
