/*
 * Holds the container's operations that do more than one step on the set. Changes and single reads
 * run inside one locked call, while description and hash work on a copy from ids(), so no lock is
 * held while they build their result.
 */
#include "Tavrine/ui_kit/ActiveItemContainer.h"

#include <functional>

namespace tavrine {

void ActiveItemContainer::add(const std::string& id) {
  locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
    // Clearing and inserting share one lock, so a reader cannot see the set empty in between.
    if (!allowsMultiSelection) backingDataStore_.clear();
    backingDataStore_.insert(id);
  });
}

std::optional<std::string> ActiveItemContainer::first() const {
  return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) -> std::optional<std::string> {
    if (backingDataStore_.empty()) return std::nullopt;
    return *backingDataStore_.begin();
  });
}

std::string ActiveItemContainer::description() const {
  const auto store = ids();
  if (!allowsMultiSelection) return store.empty() ? "no selected item" : "selected item: " + *store.begin();
  if (store.empty()) return "no selected items";
  std::string list = "[";
  bool first = true;
  for (const auto& id : store) {  // a std::set iterates in ascending order
    list += (first ? "\"" : ", \"") + id + "\"";
    first = false;
  }
  return "selected items: " + list + "]";
}

std::size_t ActiveItemContainer::hash() const {
  std::size_t h = std::hash<bool>()(allowsMultiSelection);
  // The set's ascending order makes equal containers hash alike, whatever order their ids were
  // added in.
  for (const auto& id : ids()) h = h * 31 + std::hash<std::string>()(id);
  return h;
}

}  // namespace tavrine
