#pragma once
// The item a cell provider shows at an index path: the one the adapter's map holds
// there, if it has a map and an item there. Qt-free, so that adapters' tests read it as the providers do.

#include <optional>
#include <string>

#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

namespace detail {
template <typename Adapter>
std::optional<platform::ui::AnyHashable> mappedItem(const Adapter& adapter, platform::ui::IndexPath path) {
  if constexpr (requires { adapter.mappedItem(path); }) {
    return adapter.mappedItem(path);
  } else if constexpr (requires { adapter.indexPathToDataMapper.find(path); }) {
    auto it = adapter.indexPathToDataMapper.find(path);
    if (it == adapter.indexPathToDataMapper.end()) return std::nullopt;
    return it->second;
  } else {
    return std::nullopt;  // an adapter with no map: the snapshot holds the rows
  }
}

// The reuse identifier there: an adapter that tells it by the drawn item as well
// (a row of an older snapshot than its map) is asked so.
template <typename Adapter>
std::string reuseIdentifier(const Adapter& adapter, platform::ui::IndexPath path, const platform::ui::AnyHashable& drawn) {
  if constexpr (requires { adapter.reuseIdentifier(path, drawn); }) {
    return adapter.reuseIdentifier(path, drawn);
  } else {
    return adapter.reuseIdentifier(path);
  }
}

// The item the cell there shows: an adapter that chooses it between its map and
// the drawn item (`cellItem`) chooses; else its map's, else the drawn one.
template <typename Adapter>
platform::ui::AnyHashable shownItem(const Adapter& adapter, platform::ui::IndexPath path,
                                    const platform::ui::AnyHashable& drawn) {
  if constexpr (requires { adapter.cellItem(path, drawn); }) {
    return adapter.cellItem(path, drawn);
  } else {
    return mappedItem(adapter, path).value_or(drawn);
  }
}
}  // namespace detail

}  // namespace tavrine
