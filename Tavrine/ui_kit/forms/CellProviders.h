#pragma once
// The cell provider of list and form screens. The adapter names the reuse
// identifier of an index path and holds the item there (in its map, else the
// snapshot's item stands); the screen's own binding fills the dequeued cell,
// `bind(adapter, cell, item)`. The adapter never sees a cell. The provider holds
// the adapter weakly and gives no cell once it is gone. GUI thread.

#include <memory>
#include <utility>

#include "Tavrine/ui_kit/forms/MappedItem.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

template <typename Adapter, typename Bind>
platform::ui::CollectionView::CellProvider makeCellProvider(std::weak_ptr<Adapter> weak, Bind bind) {
  return [weak = std::move(weak), bind = std::move(bind)](
             platform::ui::CollectionView& view, platform::ui::IndexPath path,
             const platform::ui::AnyHashable& item) -> platform::ui::CollectionViewCell* {
    auto adapter = weak.lock();
    if (!adapter) return nullptr;
    auto* cell = view.dequeueReusableCell(adapter->reuseIdentifier(path), path);
    bind(adapter, *cell, detail::mappedItem(*adapter, path).value_or(item));
    return cell;
  };
}

}  // namespace tavrine
