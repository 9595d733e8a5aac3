/*
 * Shows a project's Git integrations as a grid of cards, with a create card in a section below
 * them. The screen holds little state: the adapter fills the data source that setupViews shares
 * with it, and announces edits, deletions, runs and permission changes through observables that
 * configureBindings turns into method calls. Results travel back the same way, as payloads pushed
 * into the adapter's entityModificationSubject by the wizard or the delete dialog. Closures that
 * outlive a call hold the screen, the list and the adapter weakly. Dismissal detaches the data
 * source and replaces the adapter's subscription bag.
 */
#include "Tavrine/git/screens/IntegrationsViewController.h"

#include <algorithm>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/GitIntegrationCell.h"
#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/git/screens/ProgressWindow.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

// The tile layout and cardWidth both use these, so a change here keeps the computed width and the
// laid-out grid in step.
constexpr int kSpacing = 10;
constexpr int kSideInset = 15;

}  // namespace

IntegrationsViewController::IntegrationsViewController(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<IntegrationsAdapter> adapter,
    std::function<std::shared_ptr<CreateGitIntegrationViewController>()> wizardFactory,
    std::function<std::shared_ptr<GenericProgressViewController>()> progressFactory)
    : GenericCollectionVC(std::move(genericScheduler)),
      integrationsAdapter(std::move(adapter)),
      createGitIntegrationVCFactory(std::move(wizardFactory)),
      progressVCFactory(std::move(progressFactory)) {
  // The base class works on the same adapter instance through its own pointer, so both must refer
  // to one object.
  manageEntityAdapter = integrationsAdapter;
}

// Works out the column count first, then shares the remaining width out evenly. With
// scaledPoints(340) giving 340, a list 1000 wide has 970 available, fits (970 + 10) / 350 = 2
// columns, and each card is (970 - 10) / 2 = 480. A list 300 wide still yields one card of 340,
// wider than the list, because the minimum wins.
int IntegrationsViewController::cardWidth(int listWidth) {
  const int minimum = scaledPoints(340);
  const int available = std::max(minimum, listWidth - 2 * kSideInset);
  // One gap is added to the available width because n columns need only n - 1 gaps; without it, a
  // width that fits exactly would lose a column.
  const int columns = std::max(1, (available + kSpacing) / (minimum + kSpacing));
  return (available - (columns - 1) * kSpacing) / columns;
}

namespace {

// Binds either kind of item: an integration fills a GitIntegrationCell, with its record state
// looked up by id at that moment, and the create card has its own binding. The adapter serves as
// the card's delegate for both activation and editing, so card actions reach this screen only
// through the adapter's observables.
void bindIntegrationCard(const std::shared_ptr<IntegrationsAdapter>& me, ui::CollectionViewCell& cell,
                         const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<GitIntegrationCell, GitIntegrationViewModel>(
                         [&](GitIntegrationCell& card, const GitIntegrationViewModel& integration) {
                           card.configure(integration, me->recordState(integration.id),
                                          delegateOf<GitIntegrationActivationDelegate>(me),
                                          delegateOf<EntityInteractionDelegate2>(me));
                         }),
                     createNewBinding(me));
}

}  // namespace

void IntegrationsViewController::setupViews() {
  GenericCollectionVC::setupViews();
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  ui::CollectionView* list = mainCollectionView;
  list->registerCell("GitIntegrationCell", [] { return loadCellFromNib<GitIntegrationCell>(); });
  list->registerCell("CreateNewCCell", [] { return loadCellFromNib<CreateNewCCell>(); });
  // The list keeps the provider, so a strong pointer here would let the list hold the adapter
  // alive.
  std::weak_ptr<IntegrationsAdapter> weak = integrationsAdapter;
  list->setCellProvider(makeCellProvider(weak, bindIntegrationCard));
  QPointer<ui::CollectionView> guard(list);
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    // The width is read on each layout request, so the column count follows the window's size; 800
    // stands in once the list is gone.
    const int width = guard ? guard->viewport()->width() : 800;
    ui::SectionLayout layout;
    if (section == static_cast<int>(IntegrationsSection::allGitIntegrations)) {
      layout = ui::SectionLayout::tiles(cardWidth(width), scaledPoints(245), kSpacing);
      layout.contentInsets = {15, kSideInset, 0, kSideInset};
    } else {
      // As wide as one integration card, under the first column.
      layout = ui::SectionLayout::list(scaledPoints(150), true);
      // The right inset takes up what the first column leaves free. For a list 1000 wide with
      // cards of 480 it is 1000 - 15 - 480 = 505, and the create card is 480 wide too. In a narrow
      // list the difference can turn negative, so it never drops below the side inset.
      layout.contentInsets = {15, kSideInset, scaledPoints(150), std::max(kSideInset, width - kSideInset - cardWidth(width))};
    }
    return layout;
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  // List and adapter share one data source: what the adapter applies to it is what the list shows.
  // viewWillDismiss drops the adapter's reference again.
  integrationsAdapter->dataSource = source;
  if (workflow == ViewWorkflow::manageEntity) list->allowsSelection = false;
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  // Nothing to choose: the arrows frame the cards and the create card, each heard as the focus;
  // Return or Space edits the framed integration, or opens the create card. Tab goes on from
  // the list into the cards' own controls.
  list->arrowsOnlyMove = true;
  const auto isCreateCard = [](ui::IndexPath path) {
    return path.section == static_cast<int>(IntegrationsSection::createNewIntegration);
  };
  // The item may have no cell at this moment, in which case the key does nothing. Editing goes
  // through the card's own request method, the same route as its delegate calls, and respects a
  // disabled edit button.
  list->didActivateItem = [guard, isCreateCard](ui::IndexPath path) {
    if (!guard) return;
    auto* cell = guard->cellForItem(path);
    if (!cell) return;
    if (isCreateCard(path)) {
      cell->pressByKeyboard();
    } else if (auto* card = dynamic_cast<GitIntegrationCell*>(cell); card && card->editButton->isEnabled()) {
      card->didRequestToEditEntity();
    }
  };
  // The create card is a row of the list, reached by the arrows: not a Tab stop of its own as well.
  list->willDisplayCell = [](ui::CollectionViewCell* cell, ui::IndexPath) {
    if (auto* create = dynamic_cast<CreateNewCCell*>(cell); create && create->createNewButtonContainer)
      create->createNewButtonContainer->setFocusPolicy(Qt::NoFocus);
  };

  setTitle(localized("title_git_integrations"));
  auto* titleView = NavBarView::loadFromNib();
  titleView->setTitle(localized("title_git_integrations"), true);
  navigationItem().setTitleView(titleView);
  if (workflow == ViewWorkflow::manageEntity) {
    addSearchController();
    // Manual resync is offered in debug builds only.
    if (BuildConfig::current().isDebug()) addSyncButton();
    addAddNewButton(false, false);
  }
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
}

void IntegrationsViewController::viewWillAppear(bool animated) {
  GenericCollectionVC::viewWillAppear(animated);
  configureToolbar();
}

// Runs on each appearance and again after the wizard or progress sheet is dismissed, so it clears
// the toolbar first; otherwise the items would pile up. Outside the manage workflow the toolbar is
// left untouched.
void IntegrationsViewController::configureToolbar() {
  auto* toolbar = sceneToolbarController();
  if (!toolbar || workflow != ViewWorkflow::manageEntity) return;
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
  toolbar->insertItem(MacToolbarItem::search, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::search, true, *this);
}

void IntegrationsViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  auto weak = std::weak_ptr<IntegrationsViewController>(
      std::static_pointer_cast<IntegrationsViewController>(weakSelf().lock()));
  using Self = IntegrationsViewController;
  auto main = rx::MainScheduler::instance();
  // Delivers each value on the main scheduler, since the handlers touch widgets, and skips it when
  // the screen is already gone. Handlers receive the screen as an argument instead of capturing
  // it, which avoids a cycle through the screen's own disposeBag.
  auto on = [this, weak, main](const auto& observable, auto handler) {
    observable.observeOn(main)
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(disposeBag);
  };
  IntegrationsAdapter& a = *integrationsAdapter;
  on(a.selectionSubject.asObservable(), [](Self& s, const CellSelection& c) { s.applyCellSelection(c); });
  on(a.infoAlert.asObservable(), [](Self& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  on(a.didIndicateToCreateOrEditEntity.asObservable(),
     [](Self& s, const EntityInView<GitIntegrationViewModel>& e) { s.openIntegrationEditor(e.entity); });
  on(a.userPermissionsRelay.asObservable(),
     [](Self& s, const PermissionAwareEntity& p) { s.updateAddNewAvailability(p.permissions); });
  on(a.didIndicateToDeleteEntity.asObservable(), [](Self& s, const EntityInView<GitIntegrationViewModel>& e) {
    if (e.entity) s.confirmDeletion(*e.entity);
  });
  on(connectedViewDismissedSubject.asObservable(), [](Self& s, const ScreenRef&) { s.configureToolbar(); });
  on(a.initiateOnDemandGithubIntegration.asObservable(), [](Self& s, const GitRunRequest& r) { s.showRunProgress(r); });
  // Bound last, so that whatever the adapter emits while binding already finds its subscribers.
  a.bind();
}

void IntegrationsViewController::didRequestToAddNewEntity(QObject*) { openIntegrationEditor(std::nullopt); }

void IntegrationsViewController::didSelectSync(QObject*) { integrationsAdapter->didTapResync(); }

// Adding needs the write permission. The toolbar item and the navigation bar button are two
// entries to the same action and must change together; either may be absent.
void IntegrationsViewController::updateAddNewAvailability(const std::vector<Permission>& permissions) {
  const bool mayWrite = std::find(permissions.begin(), permissions.end(), Permission::write) != permissions.end();
  if (auto* toolbar = sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::addNew, mayWrite, *this);
  if (addNewBarButton) addNewBarButton->setEnabled(mayWrite);
}

void IntegrationsViewController::applyCellSelection(const CellSelection& selection) {
  ui::CollectionView* list = mainCollectionView;
  if (!list) return;
  if (selection.selected) {
    list->selectItem(selection.indexPath);
  } else {
    list->deselectItem(selection.indexPath);
  }
  // The cast gives null for the create card and for an item without a cell, so only a present
  // integration card changes its look.
  if (auto* card = dynamic_cast<GitIntegrationCell*>(list->cellForItem(selection.indexPath))) {
    if (selection.selected) {
      card->markSelected();
    } else {
      card->markDeselected();
    }
  }
}

// Without a value the wizard starts a new integration; with one it opens on that integration's
// data. The workflow is createEntity in both cases. It has to be set before
// applyWorkflowToAdapters, and the observers are in place before the wizard is pushed, so no
// result or dismissal goes unheard.
void IntegrationsViewController::openIntegrationEditor(const std::optional<GitIntegrationViewModel>& integration) {
  if (!createGitIntegrationVCFactory) return;
  auto wizard = createGitIntegrationVCFactory();
  if (!wizard) return;
  wizard->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  wizard->workflow = ViewWorkflow::createEntity;
  wizard->applyWorkflowToAdapters();
  std::weak_ptr<IntegrationsAdapter> adapter = integrationsAdapter;
  wizard->entityModificationObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  auto weak = std::weak_ptr<IntegrationsViewController>(
      std::static_pointer_cast<IntegrationsViewController>(weakSelf().lock()));
  wizard->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  wizard->adapter->configureWithIntegration(integration);
  if (auto* nav = navigationController()) nav->pushViewController(wizard, true);
}

void IntegrationsViewController::confirmDeletion(const GitIntegrationViewModel& integration) {
  std::weak_ptr<IntegrationsAdapter> adapter = integrationsAdapter;
  showDeleteConfirmation(*this, localizedFormat("confirm_delete_entity_description", {localized("title_git_integration")}),
                         [adapter, integration](const ui::AlertAction&) {
                           auto a = adapter.lock();
                           if (!a) return;
                           EntityPayload payload;
                           payload.data = {ui::AnyHashable(integration)};
                           payload.entityType = EntityType::gitIntegration;
                           payload.transactionMode = TransactionMode::delete_;
                           a->entityModificationSubject.onNext(payload);
                         });
}

void IntegrationsViewController::showRunProgress(const GitRunRequest& request) {
  std::optional<UserActivity> activity;
  // Building the activity encodes three models and may throw. The failure then counts as no
  // activity, and the run falls back to the sheet without asking the router.
  try {
    activity = trackProgressActivity(request.integration, request.project, request.user);
  } catch (...) {
    activity.reset();
  }
  // A run that cannot be carried to a window of its own runs here.
  if (!activity || !SceneRouter::requestSceneSessionActivation(activity)) presentProgressInWindow(request);
}

// Shows the run as a page sheet over this screen. The progress adapter gets its integration,
// project and user before the sheet is presented, and the dismissal is reported so that the
// toolbar is rebuilt.
void IntegrationsViewController::presentProgressInWindow(const GitRunRequest& request) {
  if (!progressVCFactory) return;
  auto progress = progressVCFactory();
  if (!progress) return;
  progress->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto weak = std::weak_ptr<IntegrationsViewController>(
      std::static_pointer_cast<IntegrationsViewController>(weakSelf().lock()));
  progress->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  progress->genericProgressAdapter->configure(request.integration, request.project, request.user);
  auto nav = std::make_shared<ui::NavigationController>(progress);
  nav->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = QSize(scaledPoints(600), scaledPoints(300));
  present(nav, true);
}

// The adapter is shared and may outlive this screen, so it must stop feeding a list that is going
// away. Assigning a fresh bag releases the subscriptions held in the old one.
void IntegrationsViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  integrationsAdapter->dataSource = nullptr;
  integrationsAdapter->tableDataSource = nullptr;
  integrationsAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
