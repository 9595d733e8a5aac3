/*
 * Keeps translation values in one sequence sorted by id, each id at most once, and finds them by
 * binary search. The search also yields the place where a missing id belongs, so inserting there
 * keeps the order. emplace and insert_or_assign share put and differ only in what happens to an id
 * already present. Code that changes entries_ directly has to keep order and uniqueness, or
 * look-ups miss entries.
 */
#include "Tavrine/modules/translations/keys/TranslationValueMap.h"

#include <algorithm>
#include <stdexcept>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace {

// Compares as string_view, so a search by plain text builds no InternedText.
bool idBefore(const TranslationValueMap::value_type& entry, std::string_view id) {
  return std::string_view(entry.first) < id;
}

}  // namespace

// Goes through emplace, so the list may come in any order; when an id repeats, its first entry
// stays.
TranslationValueMap::TranslationValueMap(std::initializer_list<value_type> entries) {
  entries_.reserve(entries.size());
  for (const auto& entry : entries) emplace(entry.first, entry.second);
}

TranslationValueMap::iterator TranslationValueMap::lower_bound(std::string_view id) {
  return std::lower_bound(entries_.begin(), entries_.end(), id, idBefore);
}

TranslationValueMap::const_iterator TranslationValueMap::lower_bound(std::string_view id) const {
  return std::lower_bound(entries_.begin(), entries_.end(), id, idBefore);
}

// lower_bound may stop at a neighbour: with "a" and "c" stored, "b" lands on "c", and the equality
// test turns that into end().
TranslationValueMap::iterator TranslationValueMap::find(std::string_view id) {
  auto at = lower_bound(id);
  return at != entries_.end() && at->first == id ? at : entries_.end();
}

TranslationValueMap::const_iterator TranslationValueMap::find(std::string_view id) const {
  auto at = lower_bound(id);
  return at != entries_.end() && at->first == id ? at : entries_.end();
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

// Adds a default value for a missing id, where at throws. The InternedText is built only in that
// case.
TranslationValueViewModel& TranslationValueMap::operator[](std::string_view id) {
  auto at = lower_bound(id);
  if (at == entries_.end() || at->first != id) at = entries_.emplace(at, InternedText(id), TranslationValueViewModel{});
  return at->second;
}

// The flag returned is true only for an insertion. With assign false and the id present, value is
// never forwarded, so an rvalue passed to emplace keeps its contents.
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

// The hint counts only if the id fits strictly between its neighbours; a wrong hint or a present
// id falls back to put, which keeps the old value. The cbegin and cend tests come first because
// there is no entry to read beyond them.
TranslationValueMap::iterator TranslationValueMap::emplace_hint(const_iterator hint, InternedText id,
                                                                TranslationValueViewModel&& value) {
  const bool fits = (hint == entries_.cbegin() || std::prev(hint)->first < id) &&
                    (hint == entries_.cend() || id < hint->first);
  if (fits) return entries_.emplace(hint, std::move(id), std::move(value));
  return put(std::move(id), std::move(value), false).first;
}

void TranslationValueMap::appendSorted(InternedText id, TranslationValueViewModel&& value) {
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

// Sorted order makes the result independent of the order of insertion.
void hashCombine(std::size_t& seed, const TranslationValueMap& values) {
  hashMix(seed, values.size());
  for (const auto& [id, value] : values) {
    hashCombine(seed, id);
    hashCombine(seed, value);
  }
}

}  // namespace tavrine
