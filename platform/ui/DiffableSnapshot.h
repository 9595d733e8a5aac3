// The state of a sectioned list: ordered unique section identifiers, each with its
// ordered unique item identifiers (an item lives in one section only). Value type,
// not thread-safe: build it on one thread, then hand a copy to a data source.
// Operations that name a missing section or item, or add a duplicate, throw
// std::invalid_argument, so a wrong snapshot never reaches the view.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"

namespace platform::ui {

class DiffableSnapshot {
 public:
  using Id = AnyHashable;

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfItems() const { return itemCount_; }
  int numberOfItems(const Id& section) const;
  const std::vector<Id>& sectionIdentifiers() const { return sections_; }
  std::vector<Id> itemIdentifiers() const;
  const std::vector<Id>& itemIdentifiers(const Id& section) const;
  std::optional<int> indexOfSection(const Id& section) const;
  std::optional<IndexPath> indexPathOf(const Id& item) const;
  std::optional<Id> sectionContaining(const Id& item) const;
  // The item at a position, or none when out of range.
  std::optional<Id> itemAt(IndexPath path) const;
  bool contains(const Id& item) const { return itemSection_.count(item) != 0; }

  void appendSections(const std::vector<Id>& sections);
  void insertSectionsBefore(const std::vector<Id>& sections, const Id& before);
  void insertSectionsAfter(const std::vector<Id>& sections, const Id& after);
  void deleteSections(const std::vector<Id>& sections);

  // Appends to the last section when none is named.
  void appendItems(const std::vector<Id>& items, const std::optional<Id>& section = std::nullopt);
  void insertItemsBefore(const std::vector<Id>& items, const Id& before);
  void insertItemsAfter(const std::vector<Id>& items, const Id& after);
  void deleteItems(const std::vector<Id>& items);
  void deleteAllItems();
  // Marks items whose content changed under the same identity; the view reconfigures them.
  void reloadItems(const std::vector<Id>& items);
  const std::vector<Id>& reloadedItems() const { return reloaded_; }
  void clearReloadedItems() { reloaded_.clear(); }

 private:
  int sectionPos(const Id& section) const;
  void insertSectionsAt(const std::vector<Id>& sections, int pos);
  void insertItemsAt(const std::vector<Id>& items, int sectionIndex, int pos);

  std::vector<Id> sections_;
  std::vector<std::vector<Id>> items_;
  std::unordered_map<Id, int> sectionPos_;          // section -> position
  std::unordered_map<Id, Id> itemSection_;          // item -> section
  std::vector<Id> reloaded_;
  int itemCount_ = 0;
};

}  // namespace platform::ui
