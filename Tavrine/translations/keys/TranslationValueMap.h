#pragma once
// The values of one key by value id, sorted by id: a map's interface over one
// block of entries. A project holds hundreds of thousands of values, a key a
// few dozen, so one allocation per key beats a tree node per value.
//
// Unlike a tree map, inserting or erasing moves the entries after it:
// references and iterators into it do not survive a change of its size.
//
// A loaded key's values start packed (PackedTranslationValues.h), a few dozen
// bytes each: a project's list holds them all and reads few. The entries are
// unpacked on first use: by a const read into a cache that copies do not share
// (safe from several threads at once, as any const read), by any change for
// good, the packed block dropped.

#include <cstddef>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Tavrine/translations/keys/TranslationValueViewModel.h"

namespace tavrine {

class PackedTranslationValues;

class TranslationValueMap {
 public:
  using key_type = InternedText;
  using mapped_type = TranslationValueViewModel;
  using value_type = std::pair<InternedText, TranslationValueViewModel>;
  using Entries = std::vector<value_type>;
  using iterator = Entries::iterator;
  using const_iterator = Entries::const_iterator;
  using size_type = std::size_t;

  TranslationValueMap() = default;
  TranslationValueMap(std::initializer_list<value_type> entries);
  template <class It>
  TranslationValueMap(It first, It last) {
    for (; first != last; ++first) emplace(first->first, first->second);
  }
  // Over the packed values of one key; a null block is an empty map.
  explicit TranslationValueMap(std::shared_ptr<const PackedTranslationValues> packed);
  TranslationValueMap(const TranslationValueMap& other);
  TranslationValueMap(TranslationValueMap&& other) noexcept;
  TranslationValueMap& operator=(const TranslationValueMap& other);
  TranslationValueMap& operator=(TranslationValueMap&& other) noexcept;
  ~TranslationValueMap() = default;

  iterator begin() { return plain().begin(); }
  iterator end() { return plain().end(); }
  const_iterator begin() const { return view().begin(); }
  const_iterator end() const { return view().end(); }
  const_iterator cbegin() const { return view().begin(); }
  const_iterator cend() const { return view().end(); }
  size_type size() const { return packed_ ? packedSize() : entries_.size(); }
  bool empty() const { return size() == 0; }
  void clear() {
    packed_.reset();
    entries_.clear();
    unpacked_.store(true, std::memory_order_relaxed);
  }
  void reserve(size_type n) { plain().reserve(n); }

  iterator lower_bound(std::string_view id);
  const_iterator lower_bound(std::string_view id) const;
  iterator find(std::string_view id);
  const_iterator find(std::string_view id) const;
  bool contains(std::string_view id) const { return find(id) != end(); }
  size_type count(std::string_view id) const { return contains(id) ? 1 : 0; }
  // Throws std::out_of_range for an id it does not hold, as a map does.
  TranslationValueViewModel& at(std::string_view id);
  const TranslationValueViewModel& at(std::string_view id) const;
  TranslationValueViewModel& operator[](std::string_view id);

  // As a map's: the existing entry stands, and the flag says whether one was
  // added. The value is taken by reference, as a map's emplace takes it, so
  // `emplace(v.id(), std::move(v))` reads the id before the value moves.
  std::pair<iterator, bool> emplace(InternedText id, const TranslationValueViewModel& value);
  std::pair<iterator, bool> emplace(InternedText id, TranslationValueViewModel&& value);
  std::pair<iterator, bool> insert(value_type entry) { return emplace(std::move(entry.first), std::move(entry.second)); }
  std::pair<iterator, bool> insert_or_assign(InternedText id, const TranslationValueViewModel& value);
  std::pair<iterator, bool> insert_or_assign(InternedText id, TranslationValueViewModel&& value);
  // `hint` is where the id belongs or a wrong guess; either way the order holds.
  iterator emplace_hint(const_iterator hint, InternedText id, TranslationValueViewModel&& value);
  // Appends without a search: for ids that come in ascending order, as stored
  // documents hold them. An id out of order falls back to a sorted insert.
  void appendSorted(InternedText id, TranslationValueViewModel&& value);
  // Whether `id` sorts after every id held, so that appending it keeps the order.
  bool sortsLast(std::string_view id) const {
    const auto& entries = view();
    return entries.empty() || entries.back().first < id;
  }
  // Appends an id that sorts last, without a search.
  void appendLast(InternedText id, TranslationValueViewModel&& value) {
    plain().emplace_back(std::move(id), std::move(value));
  }
  // The same, the value built in its place from what `make` returns instead
  // of moved there: a load appends hundreds of thousands.
  template <class Make>
  void appendLastMade(InternedText id, Make&& make) {
    plain().emplace_back(std::move(id), Made<Make>{make});
  }

  // Calls `visit(const value_type&)` for each entry in order without
  // unpacking the map for good: for reads over every key of a project.
  template <class Visit>
  void forEach(Visit&& visit) const {
    Cursor cursor(*this);
    while (const value_type* entry = cursor.next()) visit(*entry);
  }
  // Whether the values are still packed and unread (for tests and benches).
  bool isPacked() const { return packed_ && !unpacked_.load(std::memory_order_acquire); }

  iterator erase(const_iterator at) {
    plain();
    return entries_.erase(at);
  }
  size_type erase(std::string_view id);

  friend bool operator==(const TranslationValueMap& a, const TranslationValueMap& b);

  // The entries one after another: those unpacked, or each decoded in turn
  // into one entry of its own, valid until the next call.
  class Cursor {
   public:
    explicit Cursor(const TranslationValueMap& map);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();
    const value_type* next();

   private:
    const Entries* entries_ = nullptr;
    std::size_t at_ = 0;
    struct Decoding;
    std::unique_ptr<Decoding> decoding_;
  };

 private:
  template <class Value>
  std::pair<iterator, bool> put(InternedText&& id, Value&& value, bool assign);
  template <class Make>
  struct Made {
    Make& make;
    operator TranslationValueViewModel() { return make(); }  // NOLINT: initializes the entry's value
  };

  // The entries, unpacked once; the packed block kept for copies.
  const Entries& view() const {
    return unpacked_.load(std::memory_order_acquire) ? entries_ : unpackShared();
  }
  // The entries to change: unpacked, the packed block let go.
  Entries& plain() {
    if (packed_) dropPacked();
    return entries_;
  }
  const Entries& unpackShared() const;
  void dropPacked();
  size_type packedSize() const;

  mutable Entries entries_;
  std::shared_ptr<const PackedTranslationValues> packed_;
  // Whether entries_ holds the values; false only while packed_ is unread.
  mutable std::atomic<bool> unpacked_{true};
};

void hashCombine(std::size_t& seed, const TranslationValueMap& values);

// As std::erase_if of a map: the entries `remove` holds for go; their count.
template <class Predicate>
std::size_t erase_if(TranslationValueMap& values, Predicate remove) {
  std::size_t removed = 0;
  for (auto it = values.begin(); it != values.end();) {
    if (remove(*it)) {
      it = values.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace tavrine
