/*
 * Draws the sort screen, three option rows above an ascending or descending control, while the
 * choice itself lives in the adapter. Row taps and order changes go to the adapter through weak
 * references. The adapter answers through two relays: one hands a payload to the screen's
 * observer, the other puts the restored row and order back on the views. The views come from
 * loadView, setupViews fills and connects them, and configureBindings relies on both, so they have
 * to run in that order. The choice is saved once, as the screen goes away.
 */
#include "Tavrine/filters/screens/SortListViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

std::string localizedTitle(SortOption option) {
  switch (option) {
    case SortOption::alphabetically: return localized("title_alphabetically");
    case SortOption::creationDate: return localized("title_created_date");
    case SortOption::modifiedDate: return localized("title_modified_date");
  }
  // Reached only by a value outside the three named options, which then gets an empty title.
  return {};
}

// ---- option row

void SortOptionCell::buildLayout() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  titleLabel = new QLabel(this);
  checkmark = new QLabel(QStringLiteral("\u2713"), this);
  // Hidden until setSelected shows it, so a fresh row does not look chosen.
  checkmark->setVisible(false);
  layout->addWidget(titleLabel, 1);
  layout->addWidget(checkmark);
}

void SortOptionCell::configure(SortOption option) { titleLabel->setText(QString::fromStdString(localizedTitle(option))); }

void SortOptionCell::setSelected(bool selected) {
  BaseTableViewCell::setSelected(selected);
  checkmark->setVisible(selected);
}

// ---- screen

SortListViewController::SortListViewController(std::shared_ptr<SortListAdapter> adapter, rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "SortListViewController"), statusListAdapter(std::move(adapter)) {}

SortListViewController::~SortListViewController() = default;

// Where scaledPoints(n) gives n, this is 135 + 45 + 60 + 2 = 242. The contents laid out in
// loadView take 137 + 30 + 35 + 30 = 232 of it, and the stretch below the order row absorbs the
// other 10. A change to the sizes there has to be matched here.
int SortListViewController::preferredHeight() {
  return 3 * scaledPoints(45) + scaledPoints(45) + 2 * scaledPoints(30) + 2;
}

void SortListViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, scaledPoints(30));
  layout->setSpacing(0);
  mainCollectionView = new ui::CollectionView(root);
  mainCollectionView->setFixedHeight(3 * scaledPoints(45) + 2);
  layout->addWidget(mainCollectionView);
  layout->addSpacing(scaledPoints(30));
  auto* orderRow = new QHBoxLayout;
  orderRow->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  orderControl = new SegmentedControl(root);
  orderControl->insertSegment(QString::fromStdString(localized("order_ascending")), 0);
  orderControl->insertSegment(QString::fromStdString(localized("order_descending")), 1);
  orderControl->setFixedHeight(scaledPoints(45) - 10);
  orderRow->addWidget(orderControl, 1);
  layout->addLayout(orderRow);
  layout->addStretch(1);
  setView(root);
}

void SortListViewController::setupViews() {
  auto* view = mainCollectionView.data();
  view->registerCell("SortOptionCell", [] { return loadCellFromNib<SortOptionCell>(); });
  view->setLayoutProvider([](int, const ui::AnyHashable&) { return ui::SectionLayout::list(scaledPoints(45)); });
  std::weak_ptr<SortListAdapter> weakAdapter = statusListAdapter;
  // A row shows the option at its place in the adapter's list.
  view->setCellProvider(makeCellProvider(weakAdapter, [](const std::shared_ptr<SortListAdapter>& a,
                                                         ui::CollectionViewCell& cell, const ui::AnyHashable& item,
                                                         const CellPlace& place) {
    const int at = place.path.item;
    configureBoundCell(cell, item, cellBinding<SortOptionCell>([&](SortOptionCell& option) {
                         // The item is only a row number, so a row past the end of the adapter's
                         // list leaves its cell unconfigured instead of reading out of bounds.
                         if (at >= 0 && at < static_cast<int>(a->availableSortOptions.size()))
                           option.configure(a->availableSortOptions[static_cast<std::size_t>(at)]);
                       }));
  }));
  view->allowsSelection = true;
  view->allowsMultipleSelection = false;
  view->didSelectItem = [weakAdapter](ui::IndexPath path) {
    if (auto a = weakAdapter.lock()) a->didSelectSortOption(path.item);
  };
  // The rows are the fixed numbers 0, 1 and 2 in one section, and each title is looked up when its
  // cell is configured. A fourth option would need another item here and more height in loadView
  // and preferredHeight.
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  snapshot->appendSections({ui::AnyHashable(0)});
  snapshot->appendItems({ui::AnyHashable(0), ui::AnyHashable(1), ui::AnyHashable(2)}, ui::AnyHashable(0));
  view->applySnapshot(snapshot);
  // Set before the signal is connected, so showing the current order is not reported to the
  // adapter as a change. Segment 1 stands for descending, segment 0 for anything else.
  orderControl->setSelectedSegmentIndex(statusListAdapter->formSelectedOrder() == OrderOption::descending ? 1 : 0);
  QObject::connect(orderControl, &SegmentedControl::valueChanged, view, [weakAdapter, control = orderControl] {
    if (auto a = weakAdapter.lock(); a && control) a->didChangeOrder(control->selectedSegmentIndex());
  });

  const std::string title = localized("title_sort");
  setTitle(title);
  if (!navBarView) navBarView = NavBarView::loadFromNib();
  navBarView->setTitle(title, false);
  navigationItem().setTitleView(navBarView);
  addPrimaryActionButton(true, PrimaryActionType::done, false, true);
}

void SortListViewController::configureBindings() {
  const auto main = rx::MainScheduler::instance();
  auto self = [weak = weakSelf()] { return std::static_pointer_cast<SortListViewController>(weak.lock()); };
  auto& a = *statusListAdapter;
  a.sortSelectionRelay.asObservable().observeOn(main).subscribe([self](const EntityPayload& payload) {
    // The observer is read at each delivery, so it may be set or replaced after the bindings are
    // made.
    if (auto me = self(); me && me->sortSelectionObserver) me->sortSelectionObserver(payload);
  }).disposed(disposeBag);
  a.restoreSelectionRelay.asObservable().observeOn(main).subscribe([self](int row) {
    auto me = self();
    if (!me) return;
    me->mainCollectionView->selectItem({0, row});
    // The stored order may arrive after the control was first drawn.
    const QSignalBlocker quiet(me->orderControl);
    // With the control's signals blocked, this does not reach didChangeOrder as if the user had
    // switched the order.
    me->orderControl->setSelectedSegmentIndex(me->statusListAdapter->formSelectedOrder() == OrderOption::descending ? 1 : 0);
  }).disposed(disposeBag);
  // Comes after both subscriptions, so that whatever the adapter emits during this call already
  // has a listener.
  a.bindSortAndOrder();
}

void SortListViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // The flag is shared with viewWillDismiss: whichever runs first saves, and the other returns
  // early.
  if (saved_) return;
  saved_ = true;
  statusListAdapter->saveSelection();
}

void SortListViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  // Closed by any means: the choice is stored once.
  if (saved_) return;
  saved_ = true;
  statusListAdapter->saveSelection();
}

}  // namespace tavrine
