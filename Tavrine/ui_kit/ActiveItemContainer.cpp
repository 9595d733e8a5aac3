#include "Tavrine/ui_kit/ActiveItemContainer.h"

#include <functional>

namespace tavrine {

void ActiveItemContainer::add(const std::string& id) {
  if (!allowsMultiSelection) backingDataStore.clear();
  backingDataStore.insert(id);
}

std::string ActiveItemContainer::description() const {
  if (!allowsMultiSelection)
    return backingDataStore.empty() ? "no selected item" : "selected item: " + *backingDataStore.begin();
  if (backingDataStore.empty()) return "no selected items";
  std::string list = "[";
  bool first = true;
  for (const auto& id : backingDataStore) {  // a std::set iterates in ascending order
    list += (first ? "\"" : ", \"") + id + "\"";
    first = false;
  }
  return "selected items: " + list + "]";
}

std::size_t ActiveItemContainer::hash() const {
  std::size_t h = std::hash<bool>()(allowsMultiSelection);
  for (const auto& id : backingDataStore) h = h * 31 + std::hash<std::string>()(id);
  return h;
}

}  // namespace tavrine
