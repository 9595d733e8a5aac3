/*
 * Turns a typed adapter into a table of callbacks, so that one list screen and one form screen can
 * serve records of different types. Records cross that border as AnyHashable and are turned back
 * into their own type inside the hooks. The hooks capture the adapter weakly: once it is gone,
 * actions do nothing, questions answer false and getters return empty values. Subscriptions go
 * into the bag passed in by the caller, which decides how long they last.
 */
#pragma once
// The hooks of the settings screens built from a typed list adapter or form adapter:
// their cells, card layouts, data sources, requests and bindings. Included by the
// builders of each settings screen. GUI thread only.

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/settings/SettingsRows.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

template <typename Cell>
void registerSettingsCell(platform::ui::CollectionView& view, const char* id) {
  view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
}

// A form row across the screen, `top` points below the previous section.
inline platform::ui::SectionLayout settingsRowLayout(int height, bool estimated, int top) {
  // The side insets are 15 and the bottom one is 0, so the space between two sections comes from
  // the lower section's `top` alone.
  auto l = platform::ui::SectionLayout::list(height, estimated);
  l.contentInsets = {top, 15, 0, 15};
  return l;
}
// Cards of the given size, as many to a line as fit.
inline platform::ui::SectionLayout settingsCardLayout(int width, int height, int top) {
  auto l = platform::ui::SectionLayout::tiles(width, height, 10);
  l.contentInsets = {top, 15, 0, 15};
  return l;
}
// The create-new card under cards `cardWidth` wide, in a list `width` wide: as wide as
// one card and at its left edge, as tall as its title and sentence at that width.
inline platform::ui::SectionLayout settingsCreateCardLayout(int cardWidth, int top, int width) {
  auto l = settingsRowLayout(84, true, top);
  // In a list 1000 wide with cards of 240, the right inset is 1000 - 15 - 240 = 745, which leaves
  // exactly 240 for the card. In a list 250 wide the sum is -5, so the maximum keeps the usual 15
  // and the card shrinks to 220.
  l.contentInsets.right = std::max(l.contentInsets.right, width - l.contentInsets.left - cardWidth);
  return l;
}

// Binds a settings list's cells: a record's card, filled by `configure(card, record,
// delegate)`, and the create-new card.
template <class Card, class Record, class Adapter, class Configure>
void bindSettingsCard(const std::shared_ptr<Adapter>& me, platform::ui::CollectionViewCell& cell,
                      const platform::ui::AnyHashable& item, Configure configure) {
  // The lambda refers to `configure` and `me` on this call's stack, so the binding can't be stored
  // for later.
  configureBoundCell(cell, item, cellBinding<Card, Record>([&](Card& card, const Record& record) {
                       configure(card, record, delegateOf<EntityInteractionDelegate2>(me));
                     }),
                     createNewBinding(me));
}

// The list screen's hooks for a settings list adapter whose records are ViewModel;
// the screen's `bind(adapter, cell, item)` fills the cards it registers.
template <typename Adapter, typename ViewModel, typename Bind>
SettingsListHooks settingsListHooks(
    const std::shared_ptr<Adapter>& adapter, std::string titleKey, std::string entityNameKey,
    std::function<void(platform::ui::CollectionView&)> registerCards, Bind bind, int cardWidth, int cardHeight,
    std::function<std::shared_ptr<SettingsFormViewController>(const std::optional<ViewModel>&)> makeEditor) {
  using platform::ui::AnyHashable;
  // The adapter must not be null, because its entity type is read below while the hooks are being
  // built.
  std::weak_ptr<Adapter> weak = adapter;
  SettingsListHooks h;
  h.titleKey = std::move(titleKey);
  h.entityNameKey = std::move(entityNameKey);
  // Adds the create-new cell after the screen's own cards, so the individual screens needn't
  // register it.
  h.collection.registerCells = [registerCards](platform::ui::CollectionView& view) {
    registerCards(view);
    registerSettingsCell<CreateNewCCell>(view, "CreateNewCCell");
  };
  h.collection.cellProvider = makeCellProvider(weak, std::move(bind));
  h.collection.layout = [cardWidth, cardHeight](int section, int width) {
    // Section 0 holds the records; any other section gets the create-new layout, which needs the
    // list's width to line up with one card.
    return section == 0 ? settingsCardLayout(cardWidth, cardHeight, 15) : settingsCreateCardLayout(cardWidth, 10, width);
  };
  h.collection.setDataSource = [weak](std::shared_ptr<platform::ui::DiffableDataSource> source) {
    if (auto a = weak.lock()) a->dataSource = std::move(source);
  };
  h.connect = [weak](std::function<void(std::optional<AnyHashable>)> edit, std::function<void(AnyHashable)> remove,
                     platform::rx::DisposeBag& bag) {
    auto a = weak.lock();
    if (!a) return;
    a->didIndicateToCreateOrEditEntity.asObservable()
        .subscribe([edit](const EntityInView<ViewModel>& e) {
          // An event without an entity asks for a new record and is passed on as nullopt. The
          // deletion below ignores such an event, since there is nothing to delete.
          edit(e.entity ? std::optional<AnyHashable>(AnyHashable(*e.entity)) : std::nullopt);
        })
        .disposed(bag);
    a->didIndicateToDeleteEntity.asObservable()
        .subscribe([remove](const EntityInView<ViewModel>& e) {
          if (e.entity) remove(AnyHashable(*e.entity));
        })
        .disposed(bag);
  };
  h.makeEditor = [makeEditor](const std::optional<AnyHashable>& entity) -> std::shared_ptr<SettingsFormViewController> {
    std::optional<ViewModel> shown;
    if (entity)
      if (const auto* vm = entity->as<ViewModel>()) shown = *vm;
    return makeEditor(shown);
  };
  h.store = [weak](const EntityPayload& payload) {
    if (auto a = weak.lock()) a->entityModificationSubject.onNext(payload);
  };
  // Read now and captured by value, so a deletion payload can still be built after the adapter has
  // gone.
  const EntityType type = adapter->entityType();
  h.deletionPayload = [type](const AnyHashable& entity) {
    return entityPayload(entity, type, TransactionMode::delete_);
  };
  h.bind = [weak] {
    if (auto a = weak.lock()) a->bind();
  };
  h.editsInInspector = [weak](bool inInspector) {
    if (auto a = weak.lock()) a->editorInInspector = inInspector;
  };
  // Selection mode: the adapter keeps the chosen ids; the screen shows them.
  h.preselect = [weak](const std::set<std::string>& alreadyChosen) {
    auto a = weak.lock();
    if (!a) return;
    // The ids are stored before the filter is changed, so whatever reacts to the new filter value
    // already finds the preselected records.
    a->previouslySelectedEntityIds = alreadyChosen;
    a->filteringMethodRelay.accept(FilteringMethod::none);
  };
  h.canSelect = [weak](platform::ui::IndexPath path) {
    auto a = weak.lock();
    return a && a->collectionViewShouldSelectItem(path);
  };
  h.didSelect = [weak](platform::ui::IndexPath path) {
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(path);
  };
  h.didDeselect = [weak](platform::ui::IndexPath path) {
    if (auto a = weak.lock()) a->collectionViewDidDeselectItem(path);
  };
  h.connectSelection = [weak](std::function<void(const CellSelection&)> show, platform::rx::DisposeBag& bag) {
    if (auto a = weak.lock()) a->selectionSubject.asObservable().subscribe(std::move(show)).disposed(bag);
  };
  h.connectPermissions = [weak](std::function<void(bool)> show, platform::rx::DisposeBag& bag) {
    auto a = weak.lock();
    if (!a) return;
    a->userPermissionsRelay.asObservable()
        .subscribe([show = std::move(show)](const PermissionAwareEntity& permissions) {
          // Reduces the permissions to one yes or no for adding records, judged by the adapter
          // type's own static rule.
          show(Adapter::allowsAddingNew(permissions, ViewWorkflow::manageEntity));
        })
        .disposed(bag);
  };
  h.selectionPayload = [weak] {
    auto a = weak.lock();
    // With the adapter gone, the caller gets a default payload and not an error.
    return a ? a->selectionPayload() : EntityPayload{};
  };
  h.setFilteringMethod = [weak](FilteringMethod method) {
    if (auto a = weak.lock()) a->filteringMethodRelay.accept(method);
  };
  h.connectFilteringMethod = [weak](std::function<void(FilteringMethod)> show, platform::rx::DisposeBag& bag) {
    if (auto a = weak.lock()) a->filteringMethodRelay.asObservable().subscribe(std::move(show)).disposed(bag);
  };
  h.filteringMethodDelegate = [weak]() -> std::weak_ptr<FilteringMethodDelegate> {
    auto a = weak.lock();
    if (!a) return {};
    return std::static_pointer_cast<FilteringMethodDelegate>(a);
  };
  h.connectAutoApply = [weak](std::function<void()> changed, platform::rx::DisposeBag& bag) {
    auto a = weak.lock();
    if (!a) return;
    // The bool is dropped: the screen learns that the setting was emitted, not its value.
    a->autoApplyFilter.asObservable().subscribe([changed = std::move(changed)](bool) { changed(); }).disposed(bag);
  };
  return h;
}

// The form screen's hooks for a settings form adapter; the screen's
// `bind(form, cell, item)` fills the cells it registers.
template <typename Form, typename Bind>
SettingsFormHooks settingsFormHooks(const std::shared_ptr<Form>& form, std::string newTitleKey,
                                    std::string editTitleKey, std::string entityNameKey,
                                    std::function<void(platform::ui::CollectionView&)> registerCells, Bind bind,
                                    std::function<platform::ui::SectionLayout(int section, int width)> layout) {
  // Everything below goes through this weak pointer, so keeping the hooks doesn't keep the form
  // alive.
  std::weak_ptr<Form> weak = form;
  SettingsFormHooks h;
  h.newTitleKey = std::move(newTitleKey);
  h.editTitleKey = std::move(editTitleKey);
  h.entityNameKey = std::move(entityNameKey);
  h.collection.registerCells = std::move(registerCells);
  h.collection.cellProvider = makeCellProvider(weak, std::move(bind));
  h.collection.layout = std::move(layout);
  h.collection.setDataSource = [weak](std::shared_ptr<platform::ui::DiffableDataSource> source) {
    if (auto f = weak.lock()) f->setDataSource(std::move(source));
  };
  h.isEditing = [weak] {
    auto f = weak.lock();
    // True only for a form that updates an existing record; a new record, or a form that has gone,
    // gives false.
    return f && f->transactionMode() == TransactionMode::update;
  };
  h.mayEdit = [weak] {
    auto f = weak.lock();
    return f && f->canUserEditEntity();
  };
  h.bindExtras = [weak](SettingsFormViewController& screen, platform::rx::DisposeBag& bag) {
    if (auto f = weak.lock()) bindSettingsFormOutputs(screen, *f, bag);
  };
  h.bindForm = [weak] {
    if (auto f = weak.lock()) f->bindForm();
  };
  h.save = [weak] {
    if (auto f = weak.lock())
      if (f->validFormRelay().value().isSavable()) f->saveEntity();
  };
  h.tearDown = [weak] {
    // Replacing the bag releases the old one together with the subscriptions it holds, while the
    // form object itself stays.
    if (auto f = weak.lock()) f->disposeBag = platform::rx::DisposeBag();
  };
  return h;
}

// Adds a form's own bindings after the shared ones.
inline void addFormBindings(SettingsFormHooks& hooks,
                            std::function<void(SettingsFormViewController&, platform::rx::DisposeBag&)> more) {
  // The old hook is copied before it is replaced; reading it through `hooks` later would make the
  // new function call itself. Calls can be stacked: after adding A and then B, the order is
  // shared, A, B. `more` must not be empty, as it is called without a check.
  auto shared = hooks.bindExtras;
  hooks.bindExtras = [shared, more](SettingsFormViewController& screen, platform::rx::DisposeBag& bag) {
    if (shared) shared(screen, bag);
    more(screen, bag);
  };
}

}  // namespace tavrine
