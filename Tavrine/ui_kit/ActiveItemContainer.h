#pragma once
// The ids of the active (selected) items of a list. With single selection an addition
// replaces what was there, so at most one id is active. Not thread-safe: its list
// adapter uses it on its generic scheduler.

#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace tavrine {

class ActiveItemContainer {
 public:
  ActiveItemContainer(std::set<std::string> ids = {}, bool allowsMultiSelection = true)
      : backingDataStore(std::move(ids)), allowsMultiSelection(allowsMultiSelection) {}

  void add(const std::string& id);
  void remove(const std::string& id) { backingDataStore.erase(id); }
  bool contains(const std::string& id) const { return backingDataStore.count(id) != 0; }
  void removeAll() { backingDataStore.clear(); }
  std::string description() const;
  bool operator==(const ActiveItemContainer&) const = default;
  std::size_t hash() const;

  std::set<std::string> backingDataStore;
  bool allowsMultiSelection = true;
};

}  // namespace tavrine
