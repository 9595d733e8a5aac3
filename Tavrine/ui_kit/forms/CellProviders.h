#pragma once
// The cell providers of list and form screens: the adapter names the reuse identifier
// of an index path and configures the dequeued cell with the item its map holds there,
// or with the snapshot's item when the map has none. The provider holds the adapter
// weakly and gives no cell once it is gone. GUI thread.

#include <memory>

#include "Tavrine/ui_kit/forms/MappedItem.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

// For table screens: the adapter's configureTableCell fills the cell.
template <typename Adapter>
platform::ui::CollectionView::CellProvider makeTableCellProvider(std::weak_ptr<Adapter> weak) {
  return [weak](platform::ui::CollectionView& view, platform::ui::IndexPath path,
                const platform::ui::AnyHashable& item) -> platform::ui::CollectionViewCell* {
    auto adapter = weak.lock();
    if (!adapter) return nullptr;
    auto* cell = view.dequeueReusableCell(adapter->reuseIdentifier(path), path);
    adapter->configureTableCell(*cell, detail::mappedItem(*adapter, path).value_or(item));
    return cell;
  };
}

// For collection screens: the adapter's configureCell fills the cell.
template <typename Adapter>
platform::ui::CollectionView::CellProvider makeCollectionCellProvider(std::weak_ptr<Adapter> weak) {
  return [weak](platform::ui::CollectionView& view, platform::ui::IndexPath path,
                const platform::ui::AnyHashable& item) -> platform::ui::CollectionViewCell* {
    auto adapter = weak.lock();
    if (!adapter) return nullptr;
    auto* cell = view.dequeueReusableCell(adapter->reuseIdentifier(path), path);
    adapter->configureCell(*cell, detail::mappedItem(*adapter, path).value_or(item));
    return cell;
  };
}

}  // namespace tavrine
