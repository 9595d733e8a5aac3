#pragma once
// The cell provider of list and form screens. The adapter names the reuse
// identifier of an index path and holds the item there (in its map, else the
// snapshot's item stands; see MappedItem.h); the screen's own binding fills the
// dequeued cell, `bind(adapter, cell, item)`, or `bind(adapter, cell, item, place)`
// when it reads the rows around the cell. The adapter never sees a cell. The
// provider holds the adapter weakly and gives no cell once it is gone. GUI thread.

#include <memory>
#include <string>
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

// The item a cell is given: the adapter's (see MappedItem.h), or the snapshot's as
// drawn, for an adapter whose map is written on another thread than the GUI's.
enum class CellItem { adapters, drawn };

template <typename Adapter, typename Bind>
platform::ui::CollectionView::CellProvider makeCellProvider(std::weak_ptr<Adapter> weak, Bind bind,
                                                            CellItem given = CellItem::adapters) {
  return [weak = std::move(weak), bind = std::move(bind), given](
             platform::ui::CollectionView& view, platform::ui::IndexPath path,
             const platform::ui::AnyHashable& item) -> platform::ui::CollectionViewCell* {
    auto adapter = weak.lock();
    if (!adapter) return nullptr;
    auto* cell = view.dequeueReusableCell(detail::reuseIdentifier(*adapter, path, item), path);
    const auto shown = given == CellItem::drawn ? item : detail::shownItem(*adapter, path, item);
    if constexpr (std::is_invocable_v<const Bind&, const std::shared_ptr<Adapter>&, platform::ui::CollectionViewCell&,
                                      const platform::ui::AnyHashable&, const CellPlace&>) {
      bind(adapter, *cell, shown, CellPlace{view, path});
    } else {
      bind(adapter, *cell, shown);
    }
    return cell;
  };
}

// A list of one kind of cell whose rows need no adapter (a menu of actions): every
// row is that cell, bound with its item, `bind(cell, item)` or `bind(cell, item, place)`.
template <typename Bind>
platform::ui::CollectionView::CellProvider makeCellProvider(std::string reuseIdentifier, Bind bind) {
  return [reuseIdentifier = std::move(reuseIdentifier), bind = std::move(bind)](
             platform::ui::CollectionView& view, platform::ui::IndexPath path,
             const platform::ui::AnyHashable& item) -> platform::ui::CollectionViewCell* {
    auto* cell = view.dequeueReusableCell(reuseIdentifier, path);
    if constexpr (std::is_invocable_v<const Bind&, platform::ui::CollectionViewCell&, const platform::ui::AnyHashable&,
                                      const CellPlace&>) {
      bind(*cell, item, CellPlace{view, path});
    } else {
      bind(*cell, item);
    }
    return cell;
  };
}

}  // namespace tavrine
