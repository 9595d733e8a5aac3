/*
 * Gives the filter panels their list, navigation bar and date picker, and carries out what their
 * adapters ask for. The relays bound in bindPanelRelays end up in showCellSelection, showDateText
 * and presentDatePicker, which act on the cells that exist at that moment. A derived panel
 * supplies setupNavigationBar, which runs again when the split view changes and so must bear
 * repeated calls. Dismissal ends the adapter's subscriptions through a bag that this class refers
 * to but does not own.
 */
#include "Tavrine/pickers/FilterPanelViewController.h"

#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace ui = platform::ui;

// The bag is kept by reference, so its owner must outlive this controller.
FilterPanelViewController::FilterPanelViewController(platform::rx::SchedulerPtr genericScheduler, std::string nibName,
                                                     DateSelectionFactory factory,
                                                     platform::rx::DisposeBag& adapterBindings)
    : BaseViewController(std::move(genericScheduler), std::move(nibName)),
      dateSelectionVCFactory(std::move(factory)),
      adapterBindings_(adapterBindings) {}

// No date stays no date instead of becoming second 0. A date of 1700000000 becomes a timestamp of
// 1700000000 seconds with a zero second part.
std::optional<platform::docdb::Timestamp> FilterPanelViewController::timestampOf(std::optional<Date> date) {
  if (!date) return std::nullopt;
  return platform::docdb::Timestamp(static_cast<int64_t>(*date), 0);
}

void FilterPanelViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  mainCollectionView = new ui::CollectionView(root);
  layout->addWidget(mainCollectionView, 1);
  setView(root);
}

// Safe to repeat: the title view is loaded once and then reused. Outside filter creation just the
// title is set.
void FilterPanelViewController::setupPanelNavigationBar(const std::string& title, bool hidesBottomBar) {
  if (!navBarView) navBarView = NavBarView::loadFromNib();
  navBarView->setTitle(title, false);
  auto& item = navigationItem();
  item.setTitleView(navBarView);
  if (workflow != ViewWorkflow::filterCreation) return;
  item.setHidesBackButton(true);
  if (presentationStyle == ViewControllerPresentation::viaNavigationStack) {
    // The check keeps a repeated call from adding a second Done button.
    if (!primaryActionBarButton) addPrimaryActionButton(true, PrimaryActionType::done, false, true);
    return;
  }
  if (presentationStyle == ViewControllerPresentation::asSplitViewDetail) item.setRightBarButtonItems({});
  if (hidesBottomBar && macStyleBottomBar) macStyleBottomBar->hide();
}

// The observer runs while the adapter's subscriptions still live; replacing the bag then disposes
// of them. In the opposite order, whatever the observer triggered through them would be lost.
void FilterPanelViewController::viewWillDismiss() {
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  adapterBindings_ = platform::rx::DisposeBag();
}

// Collapsing and expanding are handled alike: the bar is set up for the current presentation style
// and the cells are drawn again.
void FilterPanelViewController::didCollapseSplitView() {
  setupNavigationBar();
  mainCollectionView->reloadData();
}

void FilterPanelViewController::didExpandSplitView() { didCollapseSplitView(); }

// Does nothing if the item has no cell at present or its cell is not selectable. This is why
// initial selections are restored after a delay, once the rows have been drawn.
void FilterPanelViewController::showCellSelection(int section, int item, bool selected) {
  auto* cell = mainCollectionView->cellForItem({section, item});
  if (auto* selectable = dynamic_cast<SelectableCell*>(cell)) {
    if (selected)
      selectable->selectCell();
    else
      selectable->deselectCell();
    // A screen reader hears a chosen chip as checked, and its change as it happens.
    cell->setTick(selected);
  }
}

void FilterPanelViewController::chipsByKeyboard(std::function<void()> beforePress, std::function<void()> afterPress) {
  ui::CollectionView& list = *mainCollectionView;
  openCardsByKeyboard(list);
  // Copied after openCardsByKeyboard has set the handler and before it is replaced; the wrapper
  // would otherwise have no press to call. An empty handler would throw when called.
  auto press = list.didActivateItem;
  list.didActivateItem = [press, before = std::move(beforePress), after = std::move(afterPress)](ui::IndexPath path) {
    if (before) before();
    press(path);
    if (after) after();
  };
}

void FilterPanelViewController::showDateText(int section, int item, const std::string& text) {
  if (auto* dropdown = dynamic_cast<DropdownCCell*>(mainCollectionView->cellForItem({section, item})))
    dropdown->setDropdownText(QString::fromStdString(text));
}

// Without a factory, or when it returns null, no picker appears. The adapter, delegate and
// workflow are all set before presenting, and the workflow before applyWorkflowToAdapters passes
// it on.
void FilterPanelViewController::presentDatePicker(std::optional<platform::docdb::Timestamp> date,
                                                  std::weak_ptr<DateSelectionDelegate> delegate) {
  if (!dateSelectionVCFactory) return;
  auto picker = dateSelectionVCFactory();
  if (!picker) return;
  // Takes whole seconds only; without a date the picker starts with none.
  picker->dateSelectionAdapter->startDate = date ? std::optional<Date>(static_cast<Date>(date->seconds())) : std::nullopt;
  picker->dateSelectionAdapter->dateSelectionMode = SelectAnyDate{};
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  picker->delegate = std::move(delegate);
  picker->workflow = ViewWorkflow::createLinkedEntity;
  picker->applyWorkflowToAdapters();
  auto nav = std::make_shared<ui::NavigationController>(picker);
  nav->modalPresentationStyle = ui::PresentationStyle::formSheet;
  // The wide sheet is requested only when the list itself is at least 700 scaled points across; a
  // narrower one leaves the size to the presentation.
  if (mainCollectionView && mainCollectionView->width() >= scaledPoints(700))
    nav->preferredContentSize = QSize(scaledPoints(816), scaledPoints(480));
  // Held weakly, so presentedDatePicker gives null once the picker has been released.
  datePicker_ = picker;
  present(nav, true);
}

}  // namespace tavrine
