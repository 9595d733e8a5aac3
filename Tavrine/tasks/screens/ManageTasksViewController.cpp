/*
 * Shows a project's tasks in a collection view and turns what the adapter reports into screens.
 * The adapter is the hub: the list asks it for rows and selection, it emits events on its
 * subjects, and configureBindings sends those to the review, the wizard or an alert. The review
 * and wizard opened here never store anything through this class; their payloads go back into the
 * adapter's entityModificationSubject. Callbacks given to the list and to other screens hold weak
 * pointers, so a late call finds nothing rather than a dead object. Set the workflow before the
 * views and bindings are set up, because both read it.
 */
#include "Tavrine/tasks/screens/ManageTasksViewController.h"

#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/tasks/screens/TaskCell.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/ui/CollectionView.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// Picks the layout by section number, cast straight to ManageTasksSection, so the enumerator
// values must match the order of the sections in the data source. Current and completed tasks
// share the card layout; only the create card depends on the list's width.
ui::SectionLayout taskListLayout(int section, int width) {
  switch (static_cast<ManageTasksSection>(section)) {
    case ManageTasksSection::currentTasks:
    case ManageTasksSection::completedTasks: return settingsCardLayout(327, 300, 15);
    case ManageTasksSection::createNewTask: return settingsCreateCardLayout(327, 10, width);
    case ManageTasksSection::completedTasksTitle: return settingsRowLayout(35, false, 35);
  }
  // Reached when the number matches no case, so a section outside the enum still gets a plain row
  // layout.
  return settingsRowLayout(35, false, 15);
}

}  // namespace

ManageTasksViewController::ManageTasksViewController(
    rx::SchedulerPtr genericScheduler, std::function<std::shared_ptr<CreateTaskViewController>()> createFactory,
    std::function<std::shared_ptr<ReviewTaskViewController>()> reviewFactory, KeysForTask keysFactory,
    std::shared_ptr<ManageTasksAdapter> adapter)
    : ManageListScreen(std::move(genericScheduler)),
      manageTasksAdapter(std::move(adapter)),
      createTaskVCFactory(std::move(createFactory)),
      reviewTaskVCFactory(std::move(reviewFactory)),
      manageKeysVCFactory(std::move(keysFactory)) {
  // The base class works through its own adapter member. It points to the same object as
  // manageTasksAdapter, so base and subclass act on one state.
  manageEntityAdapter = manageTasksAdapter;
}

namespace {

// Offers the cell and its item to three bindings: task card, create card and title. The task
// binding reads the adapter's record state each time a card is bound, so a card shows the state of
// that moment. Its lambda captures by reference and must not be kept beyond this call.
void bindTaskListCell(const std::shared_ptr<ManageTasksAdapter>& me, ui::CollectionViewCell& cell,
                      const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<TaskCell, TaskViewModel>([&](TaskCell& card, const TaskViewModel& t) {
                       card.configure(t, me->recordState(t.id), delegateOf<EntityInteractionDelegate2>(me));
                     }),
                     createNewBinding(me), shown<HeaderCCell>());
}

}  // namespace

void ManageTasksViewController::setupViews() {
  ManageListScreen::setupViews();
  manageTasksAdapter->setWorkflow(workflow);
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
  setTitle(localized("manage_tasks_action"));
  ui::CollectionView* list = mainCollectionView;
  registerSettingsCell<TaskCell>(*list, "TaskCell");
  registerSettingsCell<CreateNewCCell>(*list, "CreateNewCCell");
  registerSettingsCell<HeaderCCell>(*list, "HeaderCCell");
  // The list keeps the closures below, so they hold the adapter weakly and do not prolong its
  // life. Once it is gone, shouldSelectItem answers false and the two selection handlers do
  // nothing.
  std::weak_ptr<ManageTasksAdapter> weak = manageTasksAdapter;
  list->setCellProvider(makeCellProvider(weak, bindTaskListCell));
  // The layout closure is stored in the very list it measures. The QPointer turns null when the
  // widget is destroyed, and the width then falls back to 600.
  QPointer<ui::CollectionView> guard(list);
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    return taskListLayout(section, guard ? guard->viewport()->width() : 600);
  });
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->collectionViewShouldSelectItem(p);
  };
  list->didSelectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(p);
  };
  list->didDeselectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidDeselectItem(p);
  };
  // Several tasks can be selected at once only when the screen serves to choose tasks or to build
  // a filter; in the other workflows selection stays single.
  list->allowsMultipleSelection =
      workflow == ViewWorkflow::selectEntity || workflow == ViewWorkflow::filterCreation;
  // List and adapter share this one source, which is how the adapter reaches the rows on screen.
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  manageTasksAdapter->dataSource = source;
}

void ManageTasksViewController::configureBindings() {
  ManageListScreen::configureBindings();
  auto& a = *manageTasksAdapter;
  auto on = bindOnMainThread<ManageTasksViewController>();
  on(a.selectionSubject, [](ManageTasksViewController& s, const CellSelection& sel) { s.showSelection(sel); });
  // An event without an entity means a new task and opens the wizard; one with an entity opens
  // that task's review.
  on(a.didIndicateToCreateOrEditEntity, [](ManageTasksViewController& s, const EntityInView<TaskViewModel>& e) {
    if (e.entity)
      s.showTaskInInspector(*e.entity);
    else
      s.showTaskEditor(std::nullopt);
  });
  on(a.didIndicateToDeleteEntity, [](ManageTasksViewController& s, const EntityInView<TaskViewModel>& e) {
    if (!e.entity) return;
    // The confirmation may be answered long after this handler returns, so it keeps its own copy
    // of the task and a strong reference to the adapter. Nothing is sent until the user confirms.
    auto adapter = s.manageTasksAdapter;
    const TaskViewModel task = *e.entity;
    showDeleteConfirmation(s, platform::strings::localizedFormat("confirm_delete_entity_description", {localized("common_task")}), [adapter, task](const ui::AlertAction&) {
      adapter->entityModificationSubject.onNext(entityPayload(ui::AnyHashable(task), EntityType::task,
                                                              TransactionMode::delete_));
    });
  });
  on(a.userPermissionsRelay, [](ManageTasksViewController& s, const PermissionAwareEntity& p) {
    if (!grants(p, Permission::write)) return;
    // The grant is remembered because configureBars builds the toolbar from it again later. The
    // button and toolbar item that already exist are enabled directly.
    s.mayAddTasks_ = true;
    if (s.addNewBarButton) s.addNewBarButton->setEnabled(true);
    if (auto* toolbar = s.sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::addNew, true, s);
  });
  on(connectedViewDismissedSubject, [](ManageTasksViewController& s, const ScreenRef&) { s.configureBars(); });
  on(a.errorAlerts, [](ManageTasksViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  on(a.infoAlert, [](ManageTasksViewController& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  on(a.loadingMessageRelay, [](ManageTasksViewController& s, const LoadingMessage& m) { s.showLoadingMessage(m); });
  if (workflow == ViewWorkflow::manageEntity) {
    addCloseButton(true, true, false);
    addAddNewButton(false, false);
  }
  // Comes last so that the subscriptions above are in place when the adapter starts; a plain
  // subject does not repeat a value emitted before anyone subscribed.
  a.bind();
}

void ManageTasksViewController::configureBars() {
  ManageListScreen::configureBars();
  if (workflow == ViewWorkflow::manageEntity) configureListToolbar(mayAddTasks_, true);
}

void ManageTasksViewController::didRequestToAddNewEntity(QObject*) { showTaskEditor(std::nullopt); }

void ManageTasksViewController::didSelectSync(QObject*) { manageTasksAdapter->didTapResync(); }

// Reuses the inspector while it is alive: only the task changes, and the observers wired at its
// creation stay. inspectorVC is weak, so after the review is destroyed the next card builds a new
// one.
void ManageTasksViewController::showTaskInInspector(const TaskViewModel& task) {
  if (auto review = inspectorVC.lock()) {
    review->showEntity(task, true);
    return;
  }
  if (!reviewTaskVCFactory) return;
  auto review = reviewTaskVCFactory();
  if (!review) return;
  std::weak_ptr<ManageTasksAdapter> adapter = manageTasksAdapter;
  review->entityModificationObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  reportDismissal(*review);
  auto weak = std::weak_ptr<ManageTasksViewController>(
      std::static_pointer_cast<ManageTasksViewController>(weakSelf().lock()));
  // Must be set before the review binds: its configureBindings subscribes to the start event only
  // if this observer exists, so setting it later would leave the start button without effect here.
  review->initiateTaskObserver = [weak](const TaskViewModel& t) {
    if (auto self = weak.lock()) self->initiateTask(t);
  };
  review->reviewTaskAdapter->configure(task, false);
  if (workflow == ViewWorkflow::manageEntity) review->inspectorCompanion = this;
  review->workflow = ViewWorkflow::createEntity;
  review->applyWorkflowToAdapters();
  inspectorVC = review;
  showBesideList(review, 366);
}

// Opens the wizard in place of the inspector, which is hidden first. With nullopt the purpose is
// create, with a task it is update; both calls in this file pass nullopt.
void ManageTasksViewController::showTaskEditor(const std::optional<TaskViewModel>& task) {
  PanelHosting& host = hostingLayout();
  if (host.isPanelVisible(Panel::inspector())) host.hidePanel(Panel::inspector(), false);
  if (!createTaskVCFactory) return;
  auto wizard = createTaskVCFactory();
  if (!wizard) return;
  wizard->createTaskAdapter->configure(task);
  wizard->viewPurpose = task ? ViewPurpose::update : ViewPurpose::create;
  std::weak_ptr<ManageTasksAdapter> adapter = manageTasksAdapter;
  wizard->taskTransactionObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  reportDismissal(*wizard);
  wizard->workflow = ViewWorkflow::createEntity;
  wizard->applyWorkflowToAdapters();
  pushOverList(wizard);
}

void ManageTasksViewController::initiateTask(const TaskViewModel& task) {
  auto weak = std::weak_ptr<ManageTasksViewController>(
      std::static_pointer_cast<ManageTasksViewController>(weakSelf().lock()));
  // The key list opens only in the completion of hiding the inspector, so the panels do not change
  // under each other. By then this screen may be gone, hence the weak pointer and the copied task.
  hostingLayout().hidePanel(Panel::inspector(), true, [weak, task] {
    auto self = weak.lock();
    if (!self || !self->manageKeysVCFactory) return;
    auto keys = self->manageKeysVCFactory(task);
    if (!keys) return;
    self->reportDismissal(*keys);
    keys->workflow = ViewWorkflow::manageEntity;
    keys->applyWorkflowToAdapters();
    // Outside the panel layout the key list simply covers the task list, and no call-to-action
    // prompt is made.
    if (!self->sitsInPanels()) {
      self->pushOverList(keys);
      return;
    }
    // In panels the key list becomes the master in the navigation panel, and the prompt to
    // complete the task fills the center as its detail.
    keys->presentationStyle = ViewControllerPresentation::asSplitViewMaster;
    keys->splitViewOpener = self;
    PanelHosting& host = self->hostingLayout();
    host.show(keys, Panel::navigation(), true);
    auto prompt = std::make_shared<CallToActionViewController>();
    prompt->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
    prompt->actionType = CallToAction::completeTask;
    // A center panel that already has a navigation controller gets the prompt on top of its stack;
    // otherwise the prompt is shown as the panel's content.
    if (auto* center = host.navigationController(Panel::center()))
      center->pushViewController(prompt, true);
    else
      host.show(prompt, Panel::center(), true);
  });
}

void ManageTasksViewController::viewWillDismiss() {
  ManageListScreen::viewWillDismiss();
  releaseListAdapter(*manageTasksAdapter);
}

}  // namespace tavrine
