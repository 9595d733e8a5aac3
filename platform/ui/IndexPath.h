// Position of an item in a sectioned list. Value type; ordered by section, then item.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>

namespace platform::ui {

struct IndexPath {
  int section = 0;
  int item = 0;

  auto operator<=>(const IndexPath&) const = default;
  bool operator==(const IndexPath&) const = default;
  // Table views call the item a row.
  int row() const { return item; }
};

}  // namespace platform::ui

template <>
struct std::hash<platform::ui::IndexPath> {
  std::size_t operator()(const platform::ui::IndexPath& p) const noexcept {
    return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^ static_cast<unsigned>(p.item));
  }
};
