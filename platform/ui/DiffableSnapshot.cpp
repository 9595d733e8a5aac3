/*
 * Keeps a sectioned list in two parallel vectors, where items_[i] holds the items of sections_[i],
 * and two hash maps that answer where an identifier lives without scanning every section. Public
 * inserts turn their anchor into an index and hand over to insertSectionsAt or insertItemsAt,
 * which refuse duplicates and update vectors and maps together. Sections have to exist before
 * items can go into them. A change to one of these containers has to be matched in the others and
 * in itemCount_, since lookups trust them to agree.
 */
#include "platform/ui/DiffableSnapshot.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace platform::ui {

namespace {
void requireUnique(const std::vector<AnyHashable>& ids, const char* what) {
  std::unordered_set<AnyHashable> seen;
  for (const auto& id : ids)
    if (!id.hasValue() || !seen.insert(id).second)
      throw std::invalid_argument(std::string("duplicate or empty ") + what + " identifier");
}
}  // namespace

// Throwing lookup for callers that need the section to exist; indexOfSection is the variant that
// returns nullopt instead.
int DiffableSnapshot::sectionPos(const Id& section) const {
  auto it = sectionPos_.find(section);
  if (it == sectionPos_.end()) throw std::invalid_argument("section not in snapshot");
  return it->second;
}

int DiffableSnapshot::numberOfItems(const Id& section) const {
  return static_cast<int>(items_[sectionPos(section)].size());
}

std::vector<AnyHashable> DiffableSnapshot::itemIdentifiers() const {
  std::vector<Id> all;
  all.reserve(itemCount_);
  for (const auto& s : items_) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// The reference points into items_, so a later insertion or deletion can invalidate it.
const std::vector<AnyHashable>& DiffableSnapshot::itemIdentifiers(const Id& section) const {
  return items_[sectionPos(section)];
}

std::optional<int> DiffableSnapshot::indexOfSection(const Id& section) const {
  auto it = sectionPos_.find(section);
  if (it == sectionPos_.end()) return std::nullopt;
  return it->second;
}

std::optional<AnyHashable> DiffableSnapshot::sectionContaining(const Id& item) const {
  auto it = itemSection_.find(item);
  if (it == itemSection_.end()) return std::nullopt;
  return it->second;
}

// The map gives only the item's section, so its place is found by a linear scan of that section.
// With A holding 1, 2 and B holding 3, 4, 5, item 4 gives section 1, item 1. Storing no positions
// spares inserts from renumbering the items behind them.
std::optional<IndexPath> DiffableSnapshot::indexPathOf(const Id& item) const {
  auto section = sectionContaining(item);
  if (!section) return std::nullopt;
  int s = sectionPos_.at(*section);
  const auto& list = items_[s];
  auto pos = std::find(list.begin(), list.end(), item);
  return IndexPath{s, static_cast<int>(pos - list.begin())};
}

std::optional<AnyHashable> DiffableSnapshot::itemAt(IndexPath path) const {
  if (path.section < 0 || path.section >= numberOfSections()) return std::nullopt;
  const auto& list = items_[path.section];
  if (path.item < 0 || path.item >= static_cast<int>(list.size())) return std::nullopt;
  return list[path.item];
}

// All checks run before the first change, so a refused call leaves the snapshot as it was.
void DiffableSnapshot::insertSectionsAt(const std::vector<Id>& sections, int pos) {
  requireUnique(sections, "section");
  for (const auto& s : sections)
    if (sectionPos_.count(s)) throw std::invalid_argument("section already in snapshot");
  sections_.insert(sections_.begin() + pos, sections.begin(), sections.end());
  // One empty list per new section keeps items_ aligned with sections_.
  items_.insert(items_.begin() + pos, sections.size(), {});
  // Sections behind the insertion point have moved: inserting X at 1 into A, B shifts B from 1 to
  // 2, so positions are numbered afresh.
  sectionPos_.clear();
  for (int i = 0; i < numberOfSections(); ++i) sectionPos_[sections_[i]] = i;
}

void DiffableSnapshot::appendSections(const std::vector<Id>& sections) {
  insertSectionsAt(sections, numberOfSections());
}

void DiffableSnapshot::insertSectionsBefore(const std::vector<Id>& sections, const Id& before) {
  insertSectionsAt(sections, sectionPos(before));
}

void DiffableSnapshot::insertSectionsAfter(const std::vector<Id>& sections, const Id& after) {
  insertSectionsAt(sections, sectionPos(after) + 1);
}

void DiffableSnapshot::deleteSections(const std::vector<Id>& sections) {
  for (const auto& s : sections) {
    int pos = sectionPos(s);
    for (const auto& item : items_[pos]) itemSection_.erase(item);
    itemCount_ -= static_cast<int>(items_[pos].size());
    sections_.erase(sections_.begin() + pos);
    items_.erase(items_.begin() + pos);
    // Renumbered inside the loop because the next pass looks up its position in this map.
    sectionPos_.clear();
    for (int i = 0; i < numberOfSections(); ++i) sectionPos_[sections_[i]] = i;
  }
}

void DiffableSnapshot::insertItemsAt(const std::vector<Id>& items, int sectionIndex, int pos) {
  // One hashing pass for a list of thousands: each item is entered as it is checked, and
  // a refused item takes the entries of this call out again.
  itemSection_.reserve(itemSection_.size() + items.size());
  for (std::size_t entered = 0; entered < items.size(); ++entered) {
    const auto& item = items[entered];
    const bool empty = !item.hasValue();
    if (!empty && itemSection_.emplace(item, sections_[sectionIndex]).second) continue;
    // Tells the two refusals apart: if the item's first occurrence in this call is before the
    // current index, the call repeats itself; otherwise the snapshot already had it. For a, b, a
    // with both new, the third entry finds a at 0, not 2, so it is a duplicate.
    const bool present = !empty && std::find(items.begin(), items.begin() + entered, item) == items.begin() + entered;
    // Stops short of the refused item, whose entry, if it was there before the call, must survive.
    for (std::size_t k = 0; k < entered; ++k) itemSection_.erase(items[k]);
    throw std::invalid_argument(present ? "item already in snapshot" : "duplicate or empty item identifier");
  }
  auto& list = items_[sectionIndex];
  list.insert(list.begin() + pos, items.begin(), items.end());
  itemCount_ += static_cast<int>(items.size());
}

void DiffableSnapshot::appendItems(const std::vector<Id>& items, const std::optional<Id>& section) {
  // Checked first, since the default index below would be -1 without sections.
  if (sections_.empty()) throw std::invalid_argument("no section to append items to");
  int s = section ? sectionPos(*section) : numberOfSections() - 1;
  insertItemsAt(items, s, static_cast<int>(items_[s].size()));
}

void DiffableSnapshot::insertItemsBefore(const std::vector<Id>& items, const Id& before) {
  auto path = indexPathOf(before);
  if (!path) throw std::invalid_argument("item not in snapshot");
  insertItemsAt(items, path->section, path->item);
}

void DiffableSnapshot::insertItemsAfter(const std::vector<Id>& items, const Id& after) {
  auto path = indexPathOf(after);
  if (!path) throw std::invalid_argument("item not in snapshot");
  insertItemsAt(items, path->section, path->item + 1);
}

void DiffableSnapshot::deleteItems(const std::vector<Id>& items) {
  std::unordered_set<Id> gone;
  for (const auto& item : items) {
    auto it = itemSection_.find(item);
    if (it == itemSection_.end()) throw std::invalid_argument("item not in snapshot");
    // A repeated item throws on its second lookup, so gone.size() matches the number of items
    // removed from the lists.
    gone.insert(item);
    itemSection_.erase(it);
  }
  for (auto& list : items_)
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Id& i) { return gone.count(i) != 0; }),
               list.end());
  itemCount_ -= static_cast<int>(gone.size());
}

// Drops the sections and reload marks too, so appendItems throws until a section is added again.
void DiffableSnapshot::deleteAllItems() {
  sections_.clear();
  items_.clear();
  sectionPos_.clear();
  itemSection_.clear();
  reloaded_.clear();
  itemCount_ = 0;
}

void DiffableSnapshot::reloadItems(const std::vector<Id>& items) {
  for (const auto& item : items) {
    if (!contains(item)) throw std::invalid_argument("item not in snapshot");
    // Marks accumulate across calls, repeats included, until clearReloadedItems or deleteAllItems
    // empties them.
    reloaded_.push_back(item);
  }
}

}  // namespace platform::ui
