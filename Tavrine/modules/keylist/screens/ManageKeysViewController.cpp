#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"

#include <QApplication>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Tavrine/modules/keylist/screens/KeyCell.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/rows/ResultViews.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/ViewController.h"

namespace tavrine {

namespace ui = platform::ui;

namespace {

constexpr const char* kKeyCell = ManageKeysAdapter::keyCell;
constexpr const char* kEmptyResultCell = ManageKeysAdapter::emptyResultCell;

class EmptyRowAction : public EmptyResultActionDelegate {
 public:
  explicit EmptyRowAction(std::function<void()> act) : act_(std::move(act)) {}
  void didSelectEmptyResultAction(EmptyResultAction) override {
    if (act_) act_();
  }

 private:
  std::function<void()> act_;
};
// The empty row's item; key ids are never this.
const std::string kEmptyItem = "\x01no keys";

// Rows from which the item table is freed off the GUI thread.
constexpr std::size_t kRowsFreedElsewhere = 10000;

// The list's item table: a row per key, and the empty row when there is one. The view
// lets go of it on the GUI thread when the next one comes (a filter, a search); a table
// of 100,000 rows takes 10 ms and more to free, so a large one is freed on `release`.
std::shared_ptr<ui::DiffableSnapshot> rowsOf(const ManageKeysSnapshot& snapshot,
                                             const platform::rx::SchedulerPtr& release) {
  auto rows = snapshot.keys.size() < kRowsFreedElsewhere || !release
                  ? std::make_shared<ui::DiffableSnapshot>()
                  : std::shared_ptr<ui::DiffableSnapshot>(new ui::DiffableSnapshot, [release](ui::DiffableSnapshot* gone) {
                      release->schedule([gone] { delete gone; });
                    });
  rows->appendSections({ui::AnyHashable(0), ui::AnyHashable(1)});
  std::vector<ui::AnyHashable> items;
  items.reserve(snapshot.keys.size());
  for (const auto& key : snapshot.keys) items.emplace_back(key->id);
  rows->appendItems(items, ui::AnyHashable(0));
  if (snapshot.emptyResult) rows->appendItems({ui::AnyHashable(kEmptyItem)}, ui::AnyHashable(1));
  return rows;
}

}  // namespace

ManageKeysViewController::ManageKeysViewController(std::shared_ptr<ManageKeysAdapter> adapter,
                                                   platform::rx::SchedulerPtr mainScheduler, QWidget* parent)
    : QWidget(parent), manageKeysAdapter(std::move(adapter)), mainScheduler_(std::move(mainScheduler)) {}

ManageKeysViewController::~ManageKeysViewController() = default;

void ManageKeysViewController::onGeneric(std::function<void(ManageKeysAdapter&)> work) {
  std::weak_ptr<ManageKeysAdapter> weak = manageKeysAdapter;
  manageKeysAdapter->services.genericScheduler->schedule([weak, work = std::move(work)] {
    if (auto adapter = weak.lock()) work(*adapter);
  });
}

void ManageKeysViewController::viewDidLoad() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The field keeps a margin from the panel's edges.
  searchBarContainer = new QWidget(this);
  auto* searchLayout = new QHBoxLayout(searchBarContainer);
  searchLayout->setContentsMargins(scaledPoints(10), scaledPoints(8), scaledPoints(10), scaledPoints(8));
  searchBar = new ui::SearchBar(searchBarContainer);
  searchBar->setPlaceholder(platform::strings::localized("title_search"));
  searchBar->setDebounceMs(250);
  searchLayout->addWidget(searchBar, 1);
  if (manageKeysAdapter->workflow == ViewWorkflow::manageEntity) {
    addNewKeyButton = new QToolButton(searchBarContainer);
    addNewKeyButton->setObjectName("addNewKeyButton");
    addNewKeyButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), ui::symbolIcon("plus")));
    addNewKeyButton->setToolTip(QString::fromStdString(platform::strings::localized("title_create_key")));
    addNewKeyButton->setAccessibleName(addNewKeyButton->toolTip());
    addNewKeyButton->setAutoRaise(true);
    addNewKeyButton->setEnabled(false);  // until the permissions say the user may write keys
    connect(addNewKeyButton, &QToolButton::clicked, this, [this] { addNewEntity(); });
    searchLayout->addWidget(addNewKeyButton);
  }
  const auto toolButton = [this, searchLayout](const char* name, const char* symbol, const char* tipKey) {
    auto* button = new QToolButton(searchBarContainer);
    button->setObjectName(name);
    button->setIcon(ui::symbolIcon(symbol));
    button->setToolTip(QString::fromStdString(platform::strings::localized(tipKey)));
    button->setAccessibleName(button->toolTip());
    button->setAutoRaise(true);
    searchLayout->addWidget(button);
    return button;
  };
  filterButton = toolButton("filterButton", "line.3.horizontal.decrease.circle", "common_filter");
  connect(filterButton, &QToolButton::clicked, this, [this] {
    // A click does not change whether a filter is applied: the button shows only that.
    filterButton->setChecked(filterActive_);
    didRequestToSelectFilter();
  });
  sortButton = toolButton("sortButton", "arrow.up.arrow.down.circle", "title_sort");
  connect(sortButton, &QToolButton::clicked, this, [this] { didRequestToSort(); });
  scrollToActiveItemButton = toolButton("scrollToActiveItemButton", "scope", "scroll_to_active_key");
  connect(scrollToActiveItemButton, &QToolButton::clicked, this, [this] { didRequestToScrollToActiveItem(); });
  searchBarContainer->setVisible(manageKeysAdapter->workflow != ViewWorkflow::displayOnlyFilteredItems);
  layout->addWidget(searchBarContainer);
  // The notice of a task's list: a button that tells why only some keys are there.
  auto* notice = new QWidget(this);
  notice->setObjectName("whereAreMyKeysContainer");
  auto* noticeLayout = new QHBoxLayout(notice);
  noticeLayout->setContentsMargins(scaledPoints(10), 0, scaledPoints(10), scaledPoints(8));
  whereAreMyKeysButton =
      new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxInformation),
                      QString::fromStdString(platform::strings::localized("where_are_the_keys_title")), notice);
  whereAreMyKeysButton->setObjectName("whereAreMyKeysButton");
  whereAreMyKeysButton->setFlat(true);
  connect(whereAreMyKeysButton, &QPushButton::clicked, this, [this] { didClickOnWhereAreKeys(); });
  noticeLayout->addWidget(whereAreMyKeysButton);
  noticeLayout->addStretch(1);
  whereAreMyKeysContainer = notice;
  whereAreMyKeysContainer->hide();
  layout->addWidget(whereAreMyKeysContainer);
  mainView = new ui::CollectionView(this);
  // Named after what it lists: in its own window, the keys in a task's scope.
  const bool inScope = manageKeysAdapter->workflow == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  mainView->setAccessibleName(QString::fromStdString(
      platform::strings::localized(inScope ? "title_keys_in_scope" : "manage_translations_action")));
  layout->addWidget(mainView, 1);

  mainView->registerCell(kKeyCell, [] { return loadCellFromNib<KeyCell>(); });
  mainView->registerCell(kEmptyResultCell, [] { return loadCellFromNib<EmptyResultCCell>(); });
  // Each row is as tall as its key's content in the desktop's fonts, not the tablet layout's 240 points, which
  // left two thirds of every row empty. Most rows are a name and a line of phrase: that is the estimate, so
  // only rows with tags or a longer phrase move the rows below them once measured.
  const int keyRowHeight = KeyCell::rowHeight();
  mainView->setLayoutProvider([keyRowHeight](int section, const ui::AnyHashable&) {
    if (section == 0) return ui::SectionLayout::list(keyRowHeight, true);
    auto layout = ui::SectionLayout::list(scaledPoints(210), true);
    layout.contentInsets = {0, 15, 0, 15};
    return layout;
  });
  mainView->allowsSelection = manageKeysAdapter->workflow == ViewWorkflow::manageEntity;
  mainView->allowsMultipleSelection = false;
  QPointer<ManageKeysViewController> self(this);
  emptyResultAction_ = std::make_shared<EmptyRowAction>([self] {
    if (self) self->onGeneric([](ManageKeysAdapter& a) { a.didTapEmptyResultAction(); });
  });
  // Rows are drawn from the screen's copy of the adapter's table, made on the adapter's thread.
  mainView->setCellProvider(makeCellProvider(
      std::weak_ptr<ManageKeysAdapter>(manageKeysAdapter),
      [self](const std::shared_ptr<ManageKeysAdapter>&, ui::CollectionViewCell& cell, const ui::AnyHashable& item,
             const CellPlace& place) {
        if (!self) return;
        configureBoundCell(cell, item,
                           cellBinding<EmptyResultCCell>([&](EmptyResultCCell& notice) {
                             if (self->snapshot_.emptyResult)
                               notice.configure(*self->snapshot_.emptyResult, self->emptyResultAction_);
                           }),
                           cellBinding<KeyCell>([&](KeyCell& row) {
                             const auto payload = keyRowPayload(self->snapshot_, place.path.item);
                             row.uiState = payload.uiState;
                             row.configure(payload);
                             row.onDelete = [self](const TranslationKeyViewModel& key) {
                               if (self) self->onGeneric([key](ManageKeysAdapter& a) { a.didRequestToDeleteKey(key); });
                             };
                           }));
      },
      CellItem::drawn));
  // The Delete key on the selected row asks like the row's menu.
  mainView->deleteRequested = [self](const std::vector<ui::IndexPath>& paths) {
    if (!self) return;
    for (const auto& path : paths)
      if (path.section == 0) {
        self->requestDeletion(path.item);
        return;
      }
  };
  mainView->didSelectItem = [self](ui::IndexPath path) {
    if (self && path.section == 0) self->onGeneric([item = path.item](ManageKeysAdapter& a) { a.didSelectOneItemRelay.accept(item); });
  };
  // Return on the current row opens its key, as a click does, also when the row already shows selected.
  mainView->didActivateItem = mainView->didSelectItem;
  searchBar->debouncedTextDidChange = [self](const std::string& text) {
    if (self) self->onGeneric([text](ManageKeysAdapter& a) { a.apply(text); });
  };
  searchBar->cancelButtonClicked = [self] {
    if (self) self->onGeneric([](ManageKeysAdapter& a) { a.apply(""); });
  };

  auto& adapter = *manageKeysAdapter;
  // The item table of thousands of rows is made on the adapter's thread, with the keys
  // it has just sorted still in its cache; the GUI thread only applies it.
  adapter.snapshotRelay.asObservable()
      .map([release = adapter.services.computationScheduler](const ManageKeysSnapshot& s) {
        return std::make_pair(s, rowsOf(s, release));
      })
      .observeOn(mainScheduler_)
      .subscribe([self](const std::pair<ManageKeysSnapshot, std::shared_ptr<ui::DiffableSnapshot>>& s) {
        if (self) self->applySnapshot(s.first, s.second);
      })
      .disposed(disposeBag_);
  adapter.updateSingleCellRelay.asObservable().observeOn(mainScheduler_).subscribe([self](const UpdateSingleKeyPayload2& p) {
    if (!self) return;
    // The saved key replaces the row's in the snapshot, which later redraws and
    // the row's actions read; only a visible row is touched.
    const auto item = static_cast<std::size_t>(p.indexPath.item);
    if (p.indexPath.item >= 0 && item < self->snapshot_.keys.size() && self->snapshot_.keys[item]->id == p.key.id)
      self->snapshot_.keys[item] = std::make_shared<const TranslationKeyViewModel>(p.key);
    if (auto* cell = dynamic_cast<KeyCell*>(self->mainView->cellForItem({0, p.indexPath.item}))) {
      cell->configure(p);
      self->mainView->invalidateLayout();  // a tag or a longer phrase changes the row's height
    }
  }).disposed(disposeBag_);
  adapter.didIndicateToSelectEntity.asObservable().observeOn(mainScheduler_).subscribe([self](const TranslationKeyViewModel& key) {
    if (self && self->showKeyInEditor) self->showKeyInEditor(key);
  }).disposed(disposeBag_);
  adapter.didIndicateToCreateOrEditEntity.asObservable().observeOn(mainScheduler_).subscribe([self](const TranslationKeyViewModel& key) {
    if (self && self->showKeyInEditor) self->showKeyInEditor(key);
  }).disposed(disposeBag_);
  adapter.didIndicateToAddNewKey.asObservable().observeOn(mainScheduler_).subscribe([self](bool) {
    // From the empty row: search and filter stay as they are.
    if (self && self->presentCreateKey) self->presentCreateKey(std::nullopt);
  }).disposed(disposeBag_);
  adapter.userPermissionsRelay.asObservable().observeOn(mainScheduler_).subscribe([self](const PermissionAwareEntity& p) {
    if (!self || !self->addNewKeyButton) return;
    self->addNewKeyButton->setEnabled(std::find(p.permissions.begin(), p.permissions.end(), Permission::write) !=
                                      p.permissions.end());
  }).disposed(disposeBag_);
  adapter.currentlyAppliedFilterRelay.asObservable().observeOn(mainScheduler_).subscribe(
      [self](const std::optional<FilterPayload>& applied) {
        if (self) self->updateFilterButton(applied && applied->filter);
      }).disposed(disposeBag_);
  adapter.didIndicateToDeleteKey.asObservable().observeOn(mainScheduler_).subscribe([self](const EntityPayload& payload) {
    if (self) self->confirmKeyDeletion(payload);
  }).disposed(disposeBag_);
  adapter.infoAlert.asObservable().observeOn(mainScheduler_).subscribe([self](const InfoAlert& alert) {
    if (!self) return;
    if (auto* screen = ui::ViewController::owning(self)) showInfoAlert(*screen, alert);
  }).disposed(disposeBag_);
  adapter.errorAlerts.asObservable().observeOn(mainScheduler_).subscribe([self](const std::exception_ptr& error) {
    if (!self) return;
    if (auto* screen = ui::ViewController::owning(self)) showErrorAlert(*screen, error);
  }).disposed(disposeBag_);
  adapter.displayLoadingSpinner.asObservable().observeOn(mainScheduler_).subscribe([self](bool loading) {
    if (self) self->showLoading(loading);
  }).disposed(disposeBag_);
  adapter.showWhereAreMyKeysToolBar.asObservable().observeOn(mainScheduler_).subscribe([self](bool show) {
    if (self) self->whereAreMyKeysContainer->setVisible(show);
  }).disposed(disposeBag_);
  adapter.selectionSubject.asObservable().observeOn(mainScheduler_).subscribe([self](const CellSelection& selection) {
    if (!self) return;
    const ui::IndexPath path{selection.indexPath.section, selection.indexPath.item};
    if (selection.selected)
      self->mainView->selectItem(path, selection.shouldScrollToSelection, ui::CollectionView::ScrollPosition::top);
    else
      self->mainView->deselectItem(path);
  }).disposed(disposeBag_);

  onGeneric([](ManageKeysAdapter& a) {
    a.configureBindings();
    a.formReadySubject.onNext(true);
  });
  // The first screen of rows is made while the keys load; on arrival they are only configured.
  QTimer::singleShot(0, this, [self, keyRowHeight] {
    if (!self) return;
    const int rows = std::max(self->mainView->viewport()->height(), 1) / keyRowHeight + 2;
    self->mainView->prepareCells(kKeyCell, rows);
  });
}

void ManageKeysViewController::applySnapshot(const ManageKeysSnapshot& snapshot,
                                             std::shared_ptr<ui::DiffableSnapshot> built) {
  snapshot_ = snapshot;
  showFirstRowsLoading(snapshot.firstRowsOnly && loadingSpinner);
  // The rows on screen are drawn again (their key may have changed); the others are
  // configured when they scroll into view.
  std::vector<ui::AnyHashable> shown;
  for (const auto& path : mainView->indexPathsForVisibleItems())
    if (path.section == 0)
      if (auto id = mainView->itemIdentifier(path); id && built->contains(*id)) shown.push_back(std::move(*id));
  built->reloadItems(shown);
  mainView->applySnapshot(built);
  for (int row : snapshot.rowsToSelect)
    mainView->selectItem({0, row}, snapshot.scrollToSelection, ui::CollectionView::ScrollPosition::top);
}

void ManageKeysViewController::addNewEntity() {
  searchBar->setText("");
  onGeneric([](ManageKeysAdapter& a) {
    a.apply("");
    a.selectedFilterSubject.onNext(EntityPayload{});  // no filter in the payload: the filter is cleared
  });
  if (presentCreateKey) presentCreateKey(std::nullopt);
}

// The spinner shows over the empty list from the open until the first keys are in
// it: a project of many keys takes a moment, and a blank pane looks broken.
void ManageKeysViewController::showLoading(bool loading) {
  if (!loading) {
    if (loadingSpinner) loadingSpinner->deleteLater();
    loadingSpinner.clear();
    showFirstRowsLoading(false);
    return;
  }
  if (loadingSpinner) return;
  loadingSpinner = TavrineSpinner::loadFromNib();
  placeSpinner(loadingSpinner, this);
}

// The first rows are not to be covered: a thin busy bar above them says the rest still loads.
void ManageKeysViewController::showFirstRowsLoading(bool shown) {
  if (loadingSpinner) loadingSpinner->setVisible(!shown);
  if (!shown) {
    if (loadingBar) loadingBar->deleteLater();
    loadingBar.clear();
    return;
  }
  if (loadingBar) return;
  loadingBar = new QProgressBar(this);
  loadingBar->setObjectName("firstRowsLoadingBar");
  loadingBar->setRange(0, 0);
  loadingBar->setTextVisible(false);
  loadingBar->setMaximumHeight(scaledPoints(6));
  loadingBar->setAccessibleName(QString::fromStdString(platform::strings::localized("common_loading")));
  auto* box = static_cast<QVBoxLayout*>(layout());
  box->insertWidget(box->indexOf(mainView), loadingBar);
  loadingBar->show();
}

void ManageKeysViewController::requestDeletion(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= snapshot_.keys.size()) return;
  const auto payload = keyRowPayload(snapshot_, row);
  // The same rule as the row's menu: deletion while the user may interact.
  if (payload.uiState.userInteractionStatus != UserInteractionStatus::interactionEnabled) return;
  onGeneric([key = payload.key](ManageKeysAdapter& a) { a.didRequestToDeleteKey(key); });
}

void ManageKeysViewController::didRequestToSelectFilter(QObject* sender) {
  if (willChangeContext) willChangeContext();
  auto* anchor = qobject_cast<QWidget*>(sender);
  if (presentFilters) presentFilters(anchor ? anchor : filterButton.data());
}

void ManageKeysViewController::didRequestToSort(QObject* sender) {
  if (willChangeContext) willChangeContext();
  auto* anchor = qobject_cast<QWidget*>(sender);
  if (presentSortOptions) presentSortOptions(anchor ? anchor : sortButton.data());
}

void ManageKeysViewController::didRequestToScrollToActiveItem(QObject*) {
  if (auto* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  manageKeysAdapter->didSelectScopeToActiveKey();
}

void ManageKeysViewController::didClickOnWhereAreKeys(QObject*) { showWhereAreMyKeysInfo(); }

void ManageKeysViewController::showWhereAreMyKeysInfo() {
  // Only a task's list holds just some keys; without a task there is nothing to explain.
  if (!manageKeysAdapter->formAssociatedTask) return;
  manageKeysAdapter->infoAlert.accept(InfoAlert{platform::strings::localized("where_are_the_keys_title"),
                                                platform::strings::localized("where_are_the_key_description"),
                                                std::nullopt});
}

void ManageKeysViewController::updateFilterButton(bool active) {
  filterActive_ = active;
  if (!filterButton) return;
  filterButton->setIcon(ui::symbolIcon(active ? "line.3.horizontal.decrease.circle.fill" : "line.3.horizontal.decrease.circle"));
  filterButton->setCheckable(true);
  filterButton->setChecked(active);
}

void ManageKeysViewController::confirmKeyDeletion(const EntityPayload& payload) {
  const auto* key = payload.first<TranslationKeyViewModel>();
  auto* screen = ui::ViewController::owning(this);
  if (!key || !screen) return;
  const std::string message = platform::strings::localizedFormat("confirm_delete_entity_description",
                                                                 {platform::strings::localized("common_key")});
  QPointer<ManageKeysViewController> self(this);
  showDeleteConfirmation(*screen, message, [self, key = *key](const platform::ui::AlertAction&) {
    if (self) self->onGeneric([key](ManageKeysAdapter& a) { a.deleteKey(key); });
  });
}

void ManageKeysViewController::viewWillDismiss() {
  disposeBag_ = platform::rx::DisposeBag();
  onGeneric([](ManageKeysAdapter& a) { a.disposeBag = platform::rx::DisposeBag(); });
}

}  // namespace tavrine
