#pragma once
// The cell provider of list and form screens. The adapter names the reuse
// identifier of an index path and holds the item there (in its map, else the
// snapshot's item stands; see MappedItem.h); the screen's own binding fills the
// dequeued cell, `bind(adapter, cell, item)`, or `bind(adapter, cell, item, place)`
// when it reads the rows around the cell. The adapter never sees a cell. The
// provider holds the adapter weakly and gives no cell once it is gone. GUI thread.

#include <memory>
#include <type_traits>
#include <utility>

#include "Tavrine/ui_kit/forms/MappedItem.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

// Where a cell is drawn.
struct CellPlace {
  const platform::ui::CollectionView& view;
  platform::ui::IndexPath path;
};

template <typename Adapter, typename Bind>
platform::ui::CollectionView::CellProvider makeCellProvider(std::weak_ptr<Adapter> weak, Bind bind) {
  return [weak = std::move(weak), bind = std::move(bind)](
             platform::ui::CollectionView& view, platform::ui::IndexPath path,
             const platform::ui::AnyHashable& item) -> platform::ui::CollectionViewCell* {
    auto adapter = weak.lock();
    if (!adapter) return nullptr;
    auto* cell = view.dequeueReusableCell(detail::reuseIdentifier(*adapter, path, item), path);
    const auto shown = detail::shownItem(*adapter, path, item);
    if constexpr (std::is_invocable_v<const Bind&, const std::shared_ptr<Adapter>&, platform::ui::CollectionViewCell&,
                                      const platform::ui::AnyHashable&, const CellPlace&>) {
      bind(adapter, *cell, shown, CellPlace{view, path});
    } else {
      bind(adapter, *cell, shown);
    }
    return cell;
  };
}

}  // namespace tavrine
