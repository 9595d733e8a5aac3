/*
 * Connects the key list's filter and sort buttons to their sheets and carries the chosen filter
 * back to the list. The constructor installs two hooks on the list screen; each opens a sheet
 * through one shared anchor, and a sheet already open makes the hooks do nothing. Results return
 * as payloads through observers, and apply() passes them to the list's adapter on the adapter's
 * scheduler. The applied filter is not stored here but read from the adapter's relay. Callbacks
 * hold the presenter through a QPointer, because they can outlive it.
 */
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"

#include <QMenu>
#include <QWidget>

#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/SheetAnchor.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace ui = platform::ui;
using platform::strings::localized;


// The list becomes the QObject parent and so deletes the presenter. The factories and the store
// may be empty; the methods that use them test for that first.
KeyListFilterPresenter::KeyListFilterPresenter(ManageKeysViewController& list, EditorFactory makeEditor,
                                               SortListFactory makeSortList, FilterStore store)
    : QObject(&list),
      list_(&list),
      makeEditor_(std::move(makeEditor)),
      makeSortList_(std::move(makeSortList)),
      store_(std::move(store)) {
  QPointer<KeyListFilterPresenter> self(this);
  list.presentFilters = [self](QWidget* anchor) {
    if (self) self->presentFilters(anchor);
  };
  list.presentSortOptions = [self](QWidget* anchor) {
    if (self) self->presentSortOptions(anchor);
  };
}

KeyListFilterPresenter::~KeyListFilterPresenter() = default;

// Made on first use and then kept, so every sheet hangs on the same anchor. It dereferences list_,
// so callers check that pointer beforehand.
ui::ViewController& KeyListFilterPresenter::anchor() {
  if (!anchor_) anchor_ = std::make_shared<SheetAnchor>(*list_);
  return *anchor_;
}

// The editor is held weakly, and someone else may keep it alive after its sheet has closed. What
// the anchor presents is therefore checked first: no sheet means no editor. sortList() and
// filterList() follow the same rule.
std::shared_ptr<CreateFilterViewController> KeyListFilterPresenter::filterEditor() const {
  if (!anchor_ || !anchor_->presentedViewController()) return nullptr;
  return editor_.lock();
}

std::shared_ptr<SortListViewController> KeyListFilterPresenter::sortList() const {
  if (!anchor_ || !anchor_->presentedViewController()) return nullptr;
  return sortList_.lock();
}

std::shared_ptr<ManageFiltersViewController> KeyListFilterPresenter::filterList() const {
  if (!anchor_ || !anchor_->presentedViewController()) return nullptr;
  return filterList_.lock();
}

// An empty relay and a value without a filter both mean that nothing is applied; the second is why
// clearFilter() can send a payload with no entity.
std::optional<FilterViewModel> KeyListFilterPresenter::appliedFilter() const {
  if (!list_) return std::nullopt;
  const auto applied = list_->manageKeysAdapter->currentlyAppliedFilterRelay.value();
  if (!applied || !applied->filter) return std::nullopt;
  return applied->filter;
}

void KeyListFilterPresenter::presentFilters(QWidget* anchorWidget) {
  if (!list_ || filterEditor() || sortList() || filterList()) return;
  const auto applied = appliedFilter();
  if (!applied) {
    if (makeFilterList)
      presentFilterList();
    else
      presentFilterEditor(std::nullopt);
    return;
  }
  // A filter is applied: change it, or show every key again.
  auto* menu = new QMenu(list_);
  // The menu deletes itself when it closes. Its actions hold `applied` by value, so editing starts
  // from the filter as it was when the menu opened.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<KeyListFilterPresenter> self(this);
  menu->addAction(QString::fromStdString(localized("edit_filter")), [self, applied] {
    if (self) self->presentFilterEditor(applied);
  });
  if (makeFilterList)
    menu->addAction(QString::fromStdString(localized("manage_filters_action")), [self] {
      if (self) self->presentFilterList();
    });
  menu->addAction(QString::fromStdString(localized("clear_filter")), [self] {
    if (self) self->clearFilter();
  });
  // The menu opens at the lower left corner of the button, or of the whole list when there is no
  // button: a button 30 high puts it 30 below the button's top.
  QWidget* at = anchorWidget ? anchorWidget : list_.data();
  menu->popup(at->mapToGlobal(QPoint(0, at->height())));
}

// Without a filter the editor creates one; with a filter it updates that one. The filter and the
// observer are set before the sheet is presented, so the editor starts complete.
void KeyListFilterPresenter::presentFilterEditor(const std::optional<FilterViewModel>& toEdit) {
  if (!list_ || !makeEditor_ || filterEditor() || filterList()) return;
  if (willChangeContext) willChangeContext();
  auto editor = makeEditor_();
  editor->viewPurpose = toEdit ? ViewPurpose::update : ViewPurpose::create;
  editor->workflow = ViewWorkflow::manageEntity;
  editor->presentationStyle = ViewControllerPresentation::viaPageSheet;
  editor->createFilterAdapter->registerFilterToEdit(toEdit, false);
  QPointer<KeyListFilterPresenter> self(this);
  editor->entityModificationObserver = [self](const EntityPayload& payload) {
    if (self) self->didFinishEditing(payload);
  };
  auto nav = std::make_shared<ui::NavigationController>(editor);
  nav->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = QSize(scaledPoints(1180), scaledPoints(820));
  // Only a weak reference is kept here; the navigation controller holds the editor while the sheet
  // is up.
  editor_ = editor;
  anchor().present(nav, true);
  nav->setTitle(editor->title());
}

void KeyListFilterPresenter::presentFilterList() {
  if (!list_ || !makeFilterList || filterEditor() || filterList()) return;
  if (willChangeContext) willChangeContext();
  auto filters = makeFilterList();
  // A factory may return null, and then no sheet opens, though willChangeContext has already run.
  if (!filters) return;
  filters->workflow = ViewWorkflow::filterSelection;
  filters->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // Takes no arguments, so the workflow has to be set on the controller before this call.
  filters->applyWorkflowToAdapters();
  // The applied filter shows picked; a one-time one on its card.
  if (const auto& applied = list_->manageKeysAdapter->currentlyAppliedFilterRelay.value(); applied && applied->filter) {
    if (applied->isEphemeral)
      filters->manageFiltersAdapter->displayActiveInMemoryFilter(applied->filter);
    else
      filters->manageFiltersAdapter->previouslySelectedEntityIds = {applied->filter->id};
  }
  QPointer<KeyListFilterPresenter> self(this);
  filters->filterSelectionObserver = [self](const EntityPayload& payload) {
    // A payload without a filter is ignored, so a selection in the list cannot clear the applied
    // filter by accident.
    if (self && payload.first<FilterViewModel>()) self->apply(payload);
  };
  auto nav = std::make_shared<ui::NavigationController>(filters);
  nav->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = QSize(scaledPoints(1180), scaledPoints(820));
  filterList_ = filters;
  anchor().present(nav, true);
  nav->setTitle(filters->title());
}

// The result is applied first and stored afterwards, so the list does not wait for the store. A
// one-time filter is applied but never handed to the store.
void KeyListFilterPresenter::didFinishEditing(const EntityPayload& payload) {
  const auto* filter = payload.first<FilterViewModel>();
  if (!filter) return;
  const bool deleted = payload.transactionMode == TransactionMode::delete_;
  if (deleted) {
    // The deleted filter was the one applied: the list shows every key again.
    clearFilter();
  } else {
    apply(payload);
  }
  if (!store_ || payload.isEphemeralEntity) return;
  QPointer<KeyListFilterPresenter> self(this);
  store_(*filter, [self](std::exception_ptr error) {
    if (!error) return;
    // The store may answer on another thread, while the alert needs the GUI thread. The presenter
    // and the list are checked only there, since either may be gone by then.
    platform::rx::MainScheduler::instance()->schedule([self, error] {
      // The filter stays applied; the user learns it was not kept.
      if (self && self->list_)
        if (auto* screen = ui::ViewController::owning(self->list_)) showErrorAlert(*screen, error);
    });
  });
}

// Returns possibly before the filter has taken effect, because the adapter receives it on its own
// scheduler. The weak pointer keeps queued work from prolonging the adapter's life; if the adapter
// is gone, the payload is dropped.
void KeyListFilterPresenter::apply(const EntityPayload& payload) {
  if (!list_) return;
  if (willChangeContext) willChangeContext();
  std::weak_ptr<ManageKeysAdapter> weak = list_->manageKeysAdapter;
  list_->manageKeysAdapter->services.genericScheduler->schedule([weak, payload] {
    if (auto a = weak.lock()) a->selectedFilterSubject.onNext(payload);
  });
}

// A payload that names the filter type but carries no filter stands for "show every key".
void KeyListFilterPresenter::clearFilter() {
  EntityPayload none;
  none.entityType = EntityType::filter;
  apply(none);
}

void KeyListFilterPresenter::presentSortOptions(QWidget* anchorWidget) {
  if (!list_ || !makeSortList_ || filterEditor() || sortList() || filterList()) return;
  if (willChangeContext) willChangeContext();
  auto sort = makeSortList_();
  auto nav = std::make_shared<ui::NavigationController>(sort);
  // With a button the options open as a popover pointing at its whole rectangle; without one there
  // is nothing to point at, so a form sheet is used.
  nav->modalPresentationStyle = anchorWidget ? ui::PresentationStyle::popover : ui::PresentationStyle::formSheet;
  nav->popoverSourceView = anchorWidget;
  if (anchorWidget) nav->popoverSourceRect = anchorWidget->rect();
  nav->preferredContentSize = QSize(scaledPoints(300), SortListViewController::preferredHeight());
  sortList_ = sort;
  anchor().present(nav, true);
}

}  // namespace tavrine
