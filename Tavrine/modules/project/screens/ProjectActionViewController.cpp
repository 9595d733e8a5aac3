/*
 * Shows a project's actions as a grid of cards and opens the screen behind a chosen one. The list
 * hands a selection to the adapter, whose subjects, bound in configureBindings, lead to
 * handleAction or openTranslations; menu commands call handleAction directly. Most destinations
 * come from the factory map and are pushed on the navigation stack, while the keys screen opens in
 * a side panel with a prompt in the center. List callbacks and observers hold the adapter or this
 * screen weakly, so they do not prolong its life.
 */
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

#include <QPointer>
#include <algorithm>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/modules/project/screens/ProjectActionCell.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/CollectionView.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;

namespace {

// Pairs each of the two cell classes registered in setupCollectionView with its way of being
// filled; a new kind of row needs an entry both here and there.
void bindProjectActionCell(const std::shared_ptr<ProjectActionAdapter>&, ui::CollectionViewCell& cell,
                           const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<ProjectActionCell, UserActionViewModel>([](ProjectActionCell& action, const auto& card) {
                       action.configure(card.actionTitle, card.actionBody, card.actionIcon);
                     }),
                     cellBinding<SeparatorCCell>([](SeparatorCCell& separator) {
                       separator.setSeparatorAlignment(SeparatorAlignment::verticalCenter);
                     }));
}

}  // namespace

ProjectActionViewController::ProjectActionViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<ProjectActionAdapter> adapter,
                                                         Factories made)
    : GenericCollectionVC(std::move(genericScheduler)),
      projectActionAdapter(std::move(adapter)),
      factories(std::move(made)) {}

// The column count is the width less the 30 of side insets, divided by 280 and at least 1: a width
// of 600 gives 570 / 280 = 2 columns, and 200 still gives 1. The 72 is a minimum height, which the
// layout provider in setupCollectionView raises for long descriptions.
ui::SectionLayout ProjectActionViewController::sectionLayout(ProjectActionGroup group, int width) {
  if (group == ProjectActionGroup::separator0 || group == ProjectActionGroup::separator1)
    return ui::SectionLayout::list(30);
  // Room for the title and a description of two or three lines.
  auto l = ui::SectionLayout::columns(std::max(1, (width - 30) / 280), 72, 10);
  // A group's last row is filled: the cards read on without a hole before the next group.
  l.fillsLastRow = true;
  // The list's room below its last card.
  const int bottom = group == ProjectActionGroup::taskActions ? scaledPoints(150) : 0;
  // The first group alone has a top inset; the later ones follow a separator section that already
  // sets them apart.
  l.contentInsets = {group == ProjectActionGroup::frequentActions ? 15 : 0, 15, bottom, 15};
  return l;
}

void ProjectActionViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  addCloseButton(true, true, false);
  if (macStyleBottomBar) macStyleBottomBar->hide();
  setupCollectionView();
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
}

void ProjectActionViewController::setupCollectionView() {
  ui::CollectionView* list = mainCollectionView;
  // The screen's title is the project's name: the grid says what it holds.
  list->setAccessibleName(QString::fromStdString(platform::strings::localized("title_available_actions")));
  list->registerCell(ProjectActionAdapter::reuseIdentifier(0), [] { return loadCellFromNib<ProjectActionCell>(); });
  list->registerCell(ProjectActionAdapter::reuseIdentifier(1), [] { return loadCellFromNib<SeparatorCCell>(); });
  std::weak_ptr<ProjectActionAdapter> weak = projectActionAdapter;
  list->setCellProvider(makeCellProvider(weak, bindProjectActionCell, CellItem::drawn));
  QPointer<ui::CollectionView> guard(list);
  // The section number is cast straight to ProjectActionGroup, so the data source must keep its
  // sections in the order of that enum. If the list is already gone, a width of 600 stands in.
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    const int width = guard ? guard->viewport()->width() : 600;
    auto layout = sectionLayout(static_cast<ProjectActionGroup>(section), width);
    if (!guard || layout.kind != ui::SectionLayout::Kind::columns) return layout;
    // Every card of the group as tall as its longest description needs at the column's width
    // (larger fonts, narrower columns): a description is shown whole, never cut.
    const auto& in = layout.contentInsets;
    const int n = layout.columnCount;
    // What remains after the insets and the gaps is shared by the columns: at a width of 600 with
    // 2 columns, (600 - 15 - 15 - 10) / 2 = 280.
    const int column = (width - in.left - in.right - layout.interItemSpacing * (n - 1)) / n;
    // The tallest card decides for the whole section. Separators have returned above, and items
    // that are not cards are skipped.
    for (int i = 0; i < guard->numberOfItems(section); ++i)
      if (auto item = guard->itemIdentifier({section, i}))
        if (const auto* card = item->as<UserActionViewModel>())
          layout.itemHeight = std::max(layout.itemHeight, ProjectActionCell::heightFor(card->actionBody, column));
    return layout;
  });
  list->shouldSelectItem = [](ui::IndexPath) { return true; };
  // Choosing a card opens its screen: arrows only move to it, over the separators.
  list->arrowsOnlyMove = true;
  list->keyboardSkips = [](ui::IndexPath path) {
    const auto group = static_cast<ProjectActionGroup>(path.section);
    return group == ProjectActionGroup::separator0 || group == ProjectActionGroup::separator1;
  };
  // The choice goes to the adapter, not to handleAction, which runs when actionRelay emits.
  list->didSelectItem = [weak](ui::IndexPath path) {
    if (auto adapter = weak.lock()) adapter->didSelectItem(path);
  };
  // The adapter and the list must share one data source, so one the adapter already has is kept.
  // viewWillDismiss clears it, after which a new setup creates another.
  if (!projectActionAdapter->dataSource()) projectActionAdapter->setDataSource(std::make_shared<ui::DiffableDataSource>());
  list->setDataSource(projectActionAdapter->dataSource());
}

void ProjectActionViewController::viewWillAppear(bool animated) {
  GenericCollectionVC::viewWillAppear(animated);
  // Back from an action: its card can be chosen again.
  if (mainCollectionView) mainCollectionView->deselectAll();
  configureToolbar();
}

// Runs when this screen appears and again when the keys screen reports its dismissal. The scene's
// toolbar is shared, so it is emptied first: items of another screen would otherwise stay, and a
// second run would add another back button.
void ProjectActionViewController::configureToolbar() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
}

void ProjectActionViewController::configureBindings() {
  auto weak = std::weak_ptr<ProjectActionViewController>(
      std::static_pointer_cast<ProjectActionViewController>(weakSelf().lock()));
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *projectActionAdapter;
  on(connectedViewDismissedSubject, [](ProjectActionViewController& self, const ScreenRef&) { self.configureToolbar(); });
  on(adapter.errorAlerts, [](ProjectActionViewController& self, const std::exception_ptr& e) { showErrorAlert(self, e); });
  on(adapter.loadingIndicator, [](ProjectActionViewController& self, LoadingMessage m) { self.showLoadingMessage(m); });
  // Names also arrive here from the settings screen, through projectNameChangedObserver in
  // handleAction. An empty name leaves the current title standing.
  on(adapter.projectNameSubject, [](ProjectActionViewController& self, const std::string& name) {
    if (name.empty()) return;
    self.setTitle(name);
    // The screens above say "< Project": a project's whole name is no back label.
    self.navigationItem().setBackButtonTitle(platform::strings::localized("common_project"));
  });
  on(adapter.autoDismissViewRelay, [](ProjectActionViewController& self, rx::Unit) { self.closeView(&self); });
  on(adapter.pendingDestinationRelay, [](ProjectActionViewController& self, const ProjectActionDestination& d) {
    self.openTranslations(d.openTranslationsForTask);
  });
  on(adapter.actionRelay,
     [](ProjectActionViewController& self, const ActionWithDescription& action) { self.handleAction(action); });
  // Called after the subscriptions above, so that anything the adapter emits while binding already
  // finds its handlers.
  adapter.configureBindings();
}

// The workflow is set and passed to the screen's adapters before the push, so the screen appears
// with it in force. With `manage` false the screen keeps the workflow its factory gave it.
void ProjectActionViewController::push(std::shared_ptr<BaseViewController> screen, bool manage) {
  if (!screen) return;
  if (manage) {
    screen->workflow = ViewWorkflow::manageEntity;
    screen->applyWorkflowToAdapters();
  }
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

namespace {

// Translates a menu command into the action of its card; an unknown command gives nullopt, which
// canPerformMenuCommand reports as unavailable.
std::optional<ActionWithDescription> menuAction(const QString& command) {
  if (command == QLatin1String("import")) return ActionWithDescription{ProjectSettingAction::manageImports};
  if (command == QLatin1String("export")) return ActionWithDescription{ProjectSettingAction::manageExports};
  return std::nullopt;
}

}  // namespace

// The menu bar asks what the cards ask: a command whose card the menu does not offer is off.
bool ProjectActionViewController::canPerformMenuCommand(const QString& command) const {
  const auto action = menuAction(command);
  return action && factories.screens.count(*action) != 0 && projectActionAdapter->offers(*action);
}

bool ProjectActionViewController::performMenuCommand(const QString& command) {
  if (!canPerformMenuCommand(command)) return false;
  // The dereference relies on the check above, which fails for a command without an action.
  handleAction(*menuAction(command));
  return true;
}

// Handles the special cases first: two frequent actions both open the keys screen without a task,
// and the project settings need extra wiring. The rest are looked up in the factory map.
void ProjectActionViewController::handleAction(const ActionWithDescription& action) {
  // Whichever way it came (a card, the menu bar, a shortcut), an action the menu does not offer opens nothing.
  if (!projectActionAdapter->offers(action)) return;
  if (const auto* frequent = std::get_if<FrequentAction>(&action)) {
    if (*frequent == FrequentAction::manageTranslations || *frequent == FrequentAction::manageLocalizableContent) {
      openTranslations(std::nullopt);
      return;
    }
  }
  if (const auto* setting = std::get_if<ProjectSettingAction>(&action)) {
    if (*setting == ProjectSettingAction::manageProjectViewModel) {
      if (!factories.projectSettings) return;
      auto screen = factories.projectSettings();
      if (!screen) return;
      std::weak_ptr<ProjectActionAdapter> weak = projectActionAdapter;
      // Changes made in the settings screen flow back into the adapter's subjects, so a new name
      // reaches this screen's title too. The weak pointer lets a change that comes after the
      // adapter is gone be dropped.
      screen->entityModificationObserver = [weak](const EntityPayload& payload) {
        if (auto a = weak.lock()) a->entityModificationSubject.onNext(payload);
      };
      screen->projectNameChangedObserver = [weak](const std::string& name) {
        if (auto a = weak.lock()) a->projectNameSubject.onNext(name);
      };
      // This branch does not use push(), whose `manage` path would set manageEntity instead of
      // createEntity. Workflow, project and observers are all in place before the screen is
      // pushed.
      screen->workflow = ViewWorkflow::createEntity;
      screen->applyWorkflowToAdapters();
      screen->setProjectToEdit(projectActionAdapter->currentProject());
      if (auto* nav = navigationController()) nav->pushViewController(screen, true);
      return;
    }
  }
  auto it = factories.screens.find(action);
  if (it == factories.screens.end() || !it->second) return;
  // The playground is pushed with its own workflow; the other screens from the map are switched to
  // manageEntity.
  const bool playground = action == ActionWithDescription(ProjectSettingAction::playground);
  push(it->second(), !playground);
}

// Opens the keys screen as the master of a split view and a prompt as its detail. Without a task
// it is opened for all keys and the prompt asks for a key to be selected; with one, the prompt is
// completeTask. If the factory is unset or returns null, the panels stay as they are.
void ProjectActionViewController::openTranslations(const std::optional<TaskViewModel>& task) {
  if (!factories.keys) return;
  auto keys = factories.keys(task);
  if (!keys) return;
  auto weak = std::weak_ptr<ProjectActionViewController>(
      std::static_pointer_cast<ProjectActionViewController>(weakSelf().lock()));
  // Feeds the subject that configureBindings listens to, which puts this screen's toolbar back
  // once the keys screen closes.
  keys->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  keys->presentationStyle = ViewControllerPresentation::asSplitViewMaster;
  keys->splitViewOpener = weakSelf();
  keys->workflow = ViewWorkflow::manageEntity;
  keys->applyWorkflowToAdapters();
  PanelHosting& host = hostingLayout();
  host.show(keys, Panel::navigation(), true);
  auto prompt = std::make_shared<CallToActionViewController>();
  prompt->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  prompt->actionType = task ? CallToAction::completeTask : CallToAction::translationKeySelectionRequired;
  // An existing center stack gets the prompt on top and keeps its screens; without one, the host
  // is asked to show the prompt in that panel.
  if (auto* center = host.navigationController(Panel::center()))
    center->pushViewController(prompt, true);
  else
    host.show(prompt, Panel::center(), true);
}

// Replacing the adapter's bag disposes the subscriptions it held, so the adapter stops reacting
// even if something else still owns it.
void ProjectActionViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  projectActionAdapter->setDataSource(nullptr);
  projectActionAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
