/*
 * Shows what can be done with the organisation as a grid of tiles and opens the screen behind
 * each. Choosing a tile calls orgActionAdapter, and the actions it publishes on actionRelay are
 * mapped by open to a screen, which push puts on the navigation stack. Tiles travel the other way,
 * through the callback that configureCollectionView gives the adapter, and become a snapshot for
 * the list. That callback has to be in place before configureBindings starts the adapter. When a
 * pushed screen goes, connectedViewDismissedSubject has this one set up its bars again.
 */
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Tavrine/modules/organizations/adapters/OrgActionsAdapter.h"
#include "Tavrine/modules/organizations/screens/UpdateOrgViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace {
// Registration and the cell provider must use the same identifier, or the list can't make a tile.
constexpr const char* kTileCell = "ActionCell";
}

// The equal stretches above and below keep the icon and title together in the middle of the tile,
// however many lines the title wraps to.
void OrgActionTileCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 10, 6, 10);
  column->setSpacing(6);
  // A hidden child that is never added to the column, so it takes no room in the tile.
  rippleContainer = new QWidget(this);
  rippleContainer->hide();
  actionIcon = new QLabel(this);
  // Matches the 32 asked of assetImage when the tile is filled; change the two together.
  actionIcon->setFixedSize(32, 32);
  actionTitle = new QLabel(this);
  actionTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  actionTitle->setWordWrap(true);
  column->addStretch(1);
  column->addWidget(actionIcon, 0, Qt::AlignHCenter);
  column->addWidget(actionTitle);
  column->addStretch(1);
  // Clicks on the icon or the title pass through to the cell, so the whole tile reacts as one.
  for (QLabel* l : {actionIcon.data(), actionTitle.data()}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

OrgActionsViewController::OrgActionsViewController(platform::rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<OrgActionsAdapter> adapter,
                                                   ScreenFactory manageApiKeysVCFactory,
                                                   ScreenFactory manageBillingAddressVCFactory,
                                                   UpdateOrgFactory updateOrgVCFactory,
                                                   ScreenFactory manageMembersVCFactory)
    : GenericCollectionVC(std::move(genericScheduler)),
      orgActionAdapter(std::move(adapter)),
      manageApiKeysVCFactory(std::move(manageApiKeysVCFactory)),
      manageBillingAddressVCFactory(std::move(manageBillingAddressVCFactory)),
      updateOrgVCFactory(std::move(updateOrgVCFactory)),
      manageMembersVCFactory(std::move(manageMembersVCFactory)) {}

OrgActionsViewController::~OrgActionsViewController() = default;

int OrgActionsViewController::tileSize() { return scaledPoints(125); }

void OrgActionsViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  addCloseButton(true, true, true);
  // The bottom bar and the two selectors are checked first because this screen can be without
  // them; where they exist they are hidden, as the grid has no use for them.
  if (macStyleBottomBar) macStyleBottomBar->hide();
  addSyncButton();
  configureCollectionView();
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
}

void OrgActionsViewController::configureCollectionView() {
  auto* list = mainCollectionView.data();
  list->setObjectName(QStringLiteral("orgActions"));
  // The screen's title is the organisation's name: the tiles say what they hold.
  list->setAccessibleName(QString::fromStdString(platform::strings::localized("title_available_actions")));
  list->registerCell(kTileCell, [] { return loadCellFromNib<OrgActionTileCell>(); });
  list->setCellProvider(makeCellProvider(kTileCell, [](platform::ui::CollectionViewCell& cell,
                                                       const platform::ui::AnyHashable& item) {
    // Bound as ActionCell, the base of the registered tile class, because the icon and title it
    // fills are reached through that type.
    configureBoundCell(cell, item, cellBinding<ActionCell, UserActionViewModel>([](ActionCell& c, const auto& tile) {
                         c.actionTitle->setText(QString::fromStdString(tile.actionTitle));
                         // Cells are reused, so the old picture goes first. A tile with no icon,
                         // or with a name that has no asset, then shows none instead of the one
                         // left by the previous tile.
                         c.actionIcon->clear();
                         if (tile.actionIcon && hasAssetImage(*tile.actionIcon))
                           c.actionIcon->setPixmap(assetImage(*tile.actionIcon, 32));
                       }));
  }));
  // As many tiles to a row as the width holds; they share the row, so a tile
  // is never narrower than it is high. Worked out again on every resize.
  QPointer<platform::ui::CollectionView> weakList = list;
  list->setLayoutProvider([weakList](int, const platform::ui::AnyHashable&) {
    const int size = tileSize();
    // The QPointer turns null once the list is destroyed; the width then falls back to that of one
    // tile, so the calculation still has a usable number.
    const double width = weakList ? weakList->viewport()->width() : size;
    auto layout = platform::ui::SectionLayout::columns(
        OrgActionsAdapter::tilesPerRow(width, size), size, static_cast<int>(OrgActionsAdapter::tileSpacing));
    // Leaves empty space below the last row, so that it can be scrolled clear of the window's
    // lower edge.
    layout.contentInsets.bottom = scaledPoints(150);
    return layout;
  });
  list->allowsSelection = true;
  // Choosing a tile opens its screen: arrows only move to it.
  list->arrowsOnlyMove = true;
  std::weak_ptr<OrgActionsAdapter> adapter = orgActionAdapter;
  list->didSelectItem = [adapter, weakList](platform::ui::IndexPath path) {
    if (auto a = adapter.lock()) a->didSelectItem(path.section, path.item);
    // Deselected at once, so the tile doesn't look chosen on return and choosing it again counts
    // as a new selection.
    if (weakList) weakList->deselectItem(path);
  };
  auto source = std::make_shared<platform::ui::DiffableDataSource>();
  list->setDataSource(source);
  std::weak_ptr<platform::ui::DiffableDataSource> weakSource = source;
  // The adapter's callback holds the data source weakly: once the source is gone, late tiles are
  // dropped. Each call builds a whole new snapshot with the single section 0 and the tiles in the
  // order given; an empty vector leaves the section without items.
  orgActionAdapter->setDataSource([weakSource](const std::vector<UserActionViewModel>& tiles, bool animated) {
    auto target = weakSource.lock();
    if (!target) return;
    platform::ui::DiffableSnapshot snapshot;
    snapshot.appendSections({platform::ui::AnyHashable(0)});
    std::vector<platform::ui::AnyHashable> items;
    for (const auto& tile : tiles) items.emplace_back(tile);
    snapshot.appendItems(items);
    target->apply(std::move(snapshot), animated);
  });
}

void OrgActionsViewController::configureBindings() {
  auto weak = std::weak_ptr<OrgActionsViewController>(
      std::static_pointer_cast<OrgActionsViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  // A screen pushed from here may have changed the toolbar and the navigation bars, so they are
  // set up afresh each time one is dismissed.
  connectedViewDismissedSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const ScreenRef&) {
        if (auto self = weak.lock()) self->configureBars();
      })
      .disposed(disposeBag);
  orgActionAdapter->orgNameSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& name) {
        if (auto self = weak.lock()) self->applyTitle(name);
      })
      .disposed(disposeBag);
  orgActionAdapter->actionRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](OrgSettingAction action) {
        if (auto self = weak.lock()) self->open(static_cast<int>(action));
      })
      .disposed(disposeBag);
  // Started after the subscriptions, so that a name or action sent out at once is not missed.
  orgActionAdapter->configureBindings();
}

// An empty name is ignored and the last title stays. The back button gets a fixed word instead of
// the name, so its text doesn't change with a rename.
void OrgActionsViewController::applyTitle(const std::string& name) {
  if (name.empty()) return;
  setTitle(name);
  navigationItem().setBackButtonTitle(platform::strings::localized("common_organization"));
  updateWindowTitle();
}

// Does nothing without a screen or a navigation stack. The workflow is set before
// applyWorkflowToAdapters, which hands it on, and both come before the push, because a screen may
// read its workflow while setting up its views. The dismissal observer is assigned outright, so
// one set by a factory is replaced.
void OrgActionsViewController::push(const std::shared_ptr<BaseViewController>& screen, ViewWorkflow workflow) {
  auto* nav = navigationController();
  if (!screen || !nav) return;
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  screen->workflow = workflow;
  screen->applyWorkflowToAdapters();
  auto weak = std::weak_ptr<OrgActionsViewController>(
      std::static_pointer_cast<OrgActionsViewController>(weakSelf().lock()));
  screen->viewWillDismissObserver = [weak](ScreenRef gone) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(gone);
  };
  nav->pushViewController(screen, true);
}

// The action arrives as an int because the header declares open without the adapter's enum. A
// number that names no action matches no case and opens nothing.
void OrgActionsViewController::open(int raw) {
  switch (static_cast<OrgSettingAction>(raw)) {
    case OrgSettingAction::manageApiKeys:
      if (manageApiKeysVCFactory) push(manageApiKeysVCFactory(), ViewWorkflow::manageEntity);
      break;
    case OrgSettingAction::orgSettings: {
      if (!updateOrgVCFactory) break;
      auto form = updateOrgVCFactory();
      // The form's observer holds the adapter strongly, so the subject it sends to lives as long
      // as the form does. A new name goes from there through orgNameSubject to applyTitle, which
      // skips an empty one.
      auto adapter = orgActionAdapter;
      // A renamed organisation retitles this screen at once.
      form->orgNameChangedObserver = [adapter](const std::string& name) { adapter->orgNameSubject.onNext(name); };
      push(form, ViewWorkflow::createEntity);
      break;
    }
    case OrgSettingAction::manageOrgAddress:
      if (manageBillingAddressVCFactory) push(manageBillingAddressVCFactory(), ViewWorkflow::manageEntity);
      break;
    case OrgSettingAction::manageMembers:
      // Everybody of the organisation; members are added from a project.
      if (manageMembersVCFactory) push(manageMembersVCFactory(), ViewWorkflow::viewEntity);
      break;
  }
}

// Runs again after each dismissed screen, so the toolbar is emptied before Back is inserted;
// otherwise a second Back would join the first. Both parts are skipped when their controller is
// absent.
void OrgActionsViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = sceneToolbarController()) {
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  }
}

void OrgActionsViewController::didSelectSync(QObject*) { orgActionAdapter->syncOrganization(); }

void OrgActionsViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  // Takes back the callback given in configureCollectionView, so the adapter stops sending tiles
  // to a list that is going away.
  orgActionAdapter->setDataSource(nullptr);
}

}  // namespace tavrine
