#pragma once
// The kinds of form cell and how a screen binds them. `CellKind` is the
// registry: for each shared cell, the item it shows and the delegate it reports
// to. A screen's binding function, which its cell provider calls
// (CellProviders.h), runs a table of bindings:
//
//   configureBoundCell(cell, item, boundTo<EntityNameCCell>(me), shown<FooterCCell>(),
//                      cellBinding<PlatformCell, StatefulPlatform>([&](auto& c, auto& m) { ... }));
//
// The first binding whose cell type the cell has decides: of the bindings of
// that same cell type, the first whose item the cell is given configures it; a
// cell of a bound type given any other item is left as it is. A cell no binding
// fits is a gap in the screen's table: debug builds say so on the log. GUI thread.

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/rows/SwitchRows.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

template <class Cell>
struct CellKind;

template <class M, class D>
struct CellKindOf {
  using Model = M;
  using Delegate = D;
};

template <> struct CellKind<EntityIdCCell> : CellKindOf<EntityIdViewModel, CopyToClipboardDelegate> {};
template <> struct CellKind<EntityNameCCell> : CellKindOf<EntityNameViewModel, EntityNameDelegate> {};
template <> struct CellKind<SemanticNameCCell> : CellKindOf<SemanticNameViewModel, SemanticNameDelegate> {};
template <> struct CellKind<HeaderCCell> : CellKindOf<HeaderWithTitleViewModel, HeaderInfoDelegate> {};
template <> struct CellKind<FooterCCell> : CellKindOf<FooterViewModel, FooterInteractionDelegate> {};
template <> struct CellKind<EntitySaveCCell> : CellKindOf<EntitySaveViewModel, EntityTransactionDelegate> {};
template <> struct CellKind<EntityDeleteCCell> : CellKindOf<EntityDeleteViewModel, EntityTransactionDelegate> {};
template <> struct CellKind<FreeFormCCell> : CellKindOf<TextEntryViewModel, FormTextEntryDelegate> {};
template <> struct CellKind<EditableTextAreaCell> : CellKindOf<TextEntryViewModel, TextAreaDelegate> {};
template <> struct CellKind<DropdownCCell> : CellKindOf<DropdownViewModel, DropdownMenuDelegate> {};
template <> struct CellKind<SwitchCell> : CellKindOf<SwitchViewModel, SwitchDelegate> {};
template <> struct CellKind<EntityIconCCell2> : CellKindOf<EntityIconViewModel2, EntityImageReceivingDelegate> {};
template <> struct CellKind<DragAndDropCell> : CellKindOf<DragAndDropViewModel, ImageFileReceivingDelegate> {};
template <>
struct CellKind<OptionWCheckmarkCell> : CellKindOf<SelectableOptionViewModel, IdentifiableOptionWithNameDelegate> {};

// A binding: a cell of type `C` given an item of type `M` is handed to `bind`
// (with `M` void, every item is, and `bind` gets the cell alone).
template <class C, class M, class Bind>
struct CellBinding {
  using Cell = C;
  using Model = M;
  Bind bind;
};

template <class Cell, class Model = void, class Bind>
CellBinding<Cell, Model, Bind> cellBinding(Bind bind) {
  return {std::move(bind)};
}

// The owner, as the delegate the cell reports to (none when it is not one).
template <class Delegate, class Owner>
std::weak_ptr<Delegate> delegateOf(const std::shared_ptr<Owner>& owner) {
  if constexpr (std::is_convertible_v<Owner*, Delegate*>) {
    return std::weak_ptr<Delegate>(owner);
  } else {
    return std::dynamic_pointer_cast<Delegate>(owner);
  }
}

// The cell shows its item and reports to `owner`; the binding lives only in the call it is made for.
template <class Cell, class Model = typename CellKind<Cell>::Model,
          class Delegate = typename CellKind<Cell>::Delegate, class Owner>
auto boundTo(const std::shared_ptr<Owner>& owner) {
  return cellBinding<Cell, Model>(
      [&owner](Cell& cell, const Model& model) { cell.configure(model, delegateOf<Delegate>(owner)); });
}

// The cell shows its item and reports to nobody.
template <class Cell, class Model = typename CellKind<Cell>::Model>
auto shown() {
  return cellBinding<Cell, Model>([](Cell& cell, const Model& model) { cell.configure(model); });
}

// The create-new card: it shows its item and reports to `owner`.
template <class Owner>
auto createNewBinding(const std::shared_ptr<Owner>& owner) {
  return cellBinding<CreateNewCCell, CreateNewViewModel>(
      [&owner](CreateNewCCell& cell, const CreateNewViewModel& model) {
        cell.configure(model);
        cell.delegate = delegateOf<CreateNewEntityDelegate>(owner);
      });
}

// A cell that shows what it was built with (a list's column titles): bound to
// nothing, and so no gap in the table.
template <class Cell>
auto asBuilt() {
  return cellBinding<Cell>([](Cell&) {});
}

// A separator placed as its item says.
inline auto separatorBinding() {
  return cellBinding<SeparatorCCell, SeparatorAlignment>(
      [](SeparatorCCell& cell, SeparatorAlignment alignment) { cell.setSeparatorAlignment(alignment); });
}

namespace detail {
// Says that no binding of its screen's table fits `cell`, which stays as dequeued.
void reportUnboundCell(const platform::ui::CollectionViewCell& cell);
}  // namespace detail

// Configures `cell` by the first of `bindings` that fits it; false when none binds its type.
template <class... Bindings>
bool configureBoundCell(platform::ui::CollectionViewCell& cell, const platform::ui::AnyHashable& item,
                        const Bindings&... bindings) {
  const std::type_info* decided = nullptr;
  bool configured = false;
  auto attempt = [&](const auto& binding) {
    using Binding = std::decay_t<decltype(binding)>;
    using Cell = typename Binding::Cell;
    using Model = typename Binding::Model;
    if (configured || (decided && *decided != typeid(Cell))) return;
    auto* typed = dynamic_cast<Cell*>(&cell);
    if (!typed) return;
    decided = &typeid(Cell);
    if constexpr (std::is_void_v<Model>) {
      binding.bind(*typed);
      configured = true;
    } else if (const auto* model = item.as<Model>()) {
      binding.bind(*typed, *model);
      configured = true;
    }
  };
  (attempt(bindings), ...);
#ifndef NDEBUG
  if (!decided) detail::reportUnboundCell(cell);
#endif
  return decided != nullptr;
}

}  // namespace tavrine
