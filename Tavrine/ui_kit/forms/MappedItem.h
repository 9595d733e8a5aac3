#pragma once
// The item a cell provider shows at an index path: the one the adapter's map holds
// there, if any. Qt-free, so that adapters' tests read it as the providers do.

#include <optional>

#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

namespace detail {
template <typename Adapter>
std::optional<platform::ui::AnyHashable> mappedItem(const Adapter& adapter, platform::ui::IndexPath path) {
  if constexpr (requires { adapter.mappedItem(path); }) {
    return adapter.mappedItem(path);
  } else {
    auto it = adapter.indexPathToDataMapper.find(path);
    if (it == adapter.indexPathToDataMapper.end()) return std::nullopt;
    return it->second;
  }
}
}  // namespace detail

}  // namespace tavrine
