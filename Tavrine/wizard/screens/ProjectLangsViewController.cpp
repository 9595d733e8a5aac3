/*
 * Shows a project's languages as cards and turns the ticked ones into a wizard payload. setupViews
 * ties the list to the adapter's data source and hands clicks to the adapter; configureBindings
 * brings the adapter's selection, validity and alerts back to the screen and starts the adapter
 * last. The choice is held twice, by the list and by the adapter, and userChoseOnList settles
 * which one counts: from the first click on a card it is the list.
 */
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"

#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/ResultViews.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;

ProjectLangsViewController::ProjectLangsViewController(rx::SchedulerPtr genericScheduler,
                                                       std::shared_ptr<ProjectLangsAdapter> adapter)
    : WizardStepScreen(std::move(genericScheduler)), projectLangsAdapter(std::move(adapter)) {
  // Reads the member, because the parameter has been moved from and is null by now.
  manageEntityAdapter = projectLangsAdapter;
}

// Read from workflow at each call, but setupViews copies the answer into the list's selection
// mode, so workflow has to be set before the views are built.
bool ProjectLangsViewController::inWizard() const {
  return workflow == ViewWorkflow::exportTemplateCreation || workflow == ViewWorkflow::taskCreation ||
         workflow == ViewWorkflow::orderCreation;
}

namespace {

void bindProjectLangsCell(const std::shared_ptr<ProjectLangsAdapter>& me, ui::CollectionViewCell& cell,
                          const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<LanguageCCell, KnownLanguage>([&](LanguageCCell& card, const KnownLanguage& language) {
                       // The state is looked up by language id whenever a cell is bound, so a cell
                       // bound again shows the adapter's state of that moment.
                       card.configure(language, me->recordState(language.id));
                     }),
                     shown<FooterCCell>(), boundTo<HeaderCCell>(me), shown<EmptyResultCCell, EmptyResultViewModel>());
}

}  // namespace

void ProjectLangsViewController::setupViews() {
  ui::CollectionView* list = mainCollectionView;
  auto& adapter = *projectLangsAdapter;
  // The list keeps the callbacks below, so they hold the adapter weakly and do not prolong its
  // life.
  std::weak_ptr<ProjectLangsAdapter> weak = projectLangsAdapter;
  if (!adapter.dataSource) adapter.dataSource = std::make_shared<ui::DiffableDataSource>();
  registerCell<HeaderCCell>(*list, "HeaderCCell");
  registerCell<LanguageCCell>(*list, "LanguageCCell");
  registerCell<FooterCCell>(*list, "FooterCCell");
  registerCell<EmptyResultCCell>(*list, "EmptyResultCCell");
  list->setCellProvider(makeCellProvider(weak, bindProjectLangsCell));
  // The section number is cast straight to the enum, so the data source's sections must stand in
  // the enum's order.
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    return projectLangsLayout(static_cast<ProjectLangsSection>(section));
  });
  list->setDataSource(adapter.dataSource);
  list->allowsMultipleSelection = inWizard();
  // A wizard's languages are ticks: a click, Space or Return on a card ticks or unticks it alone, and the
  // arrows only move between the cards.
  list->togglesOnClick = inWizard();
  // With the adapter gone no card can be ticked, and by the assignment below none unticked either.
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->canSelectItem(p);
  };
  list->shouldDeselectItem = list->shouldSelectItem;
  // The list belongs to this screen, so its callbacks may touch the screen.
  list->didSelectItem = [this, weak](ui::IndexPath p) {
    // Raised before the adapter hears of the click, so a default it reports from then on already
    // counts as late.
    userChoseOnList = true;
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(p);
  };
  list->didDeselectItem = [this, weak](ui::IndexPath p) {
    userChoseOnList = true;
    if (auto a = weak.lock()) a->collectionViewDidDeselectItem(p);
  };
  rebuildTitleAndButtons();
  if (inWizard()) {
    // The button is made in loadView, which must have run by now. All and None go straight to the
    // adapter, not through this screen.
    allOrNoneButton->delegate = std::static_pointer_cast<AllOrNoneActionDelegate>(projectLangsAdapter);
    allOrNoneSelector->show();
  } else {
    allOrNoneSelector->hide();
  }
  twoChoiceRadioButtonSelector->hide();
}

void ProjectLangsViewController::configureBindings() {
  auto weak = std::weak_ptr<ProjectLangsViewController>(
      std::static_pointer_cast<ProjectLangsViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto on = bindOnMain(weak, disposeBag);
  using Self = ProjectLangsViewController;
  auto& adapter = *projectLangsAdapter;
  // Example: German {1,0} and French {1,1} come chosen by default, but the user has already ticked
  // French alone. The report for {1,0} finds its card unticked and deselects it in the adapter;
  // the one for {1,1} finds it ticked and changes nothing.
  on(adapter.selectionSubject, [](Self& self, const CellSelection& s) {
    // The rows chosen by default arrive after the cards show. Once the user has clicked a
    // card, what the list shows is their choice: a late default neither ticks a card
    // again nor stays chosen in the adapter behind an unticked card.
    if (s.selectionStyle == SelectionStyle::programmatic && self.userChoseOnList) {
      if (s.selected && self.mainCollectionView && !self.mainCollectionView->isSelected(s.indexPath))
        self.projectLangsAdapter->collectionViewDidDeselectItem(s.indexPath);
      return;
    }
    self.reflectSelection(s.indexPath, s.selected);
  });
  on(adapter.autoApplyFilter, [](Self& self, bool) { self.didSelectDone(); });
  adapter.validFormRelay.asObservable()
      .distinctUntilChanged()
      .observeOn(main)
      .subscribe([weak](const ValidForm& valid) {
        // Both must hold: a valid form still leaves Next disabled for a user who may not edit.
        if (auto self = weak.lock()) self->setForwardEnabled(valid.isFormValid && valid.canUserEditEntity);
      })
      .disposed(disposeBag);
  on(adapter.infoAlert, [](Self& self, const InfoAlert& alert) { showInfoAlert(self, alert); });
  on(adapter.shouldHideMainViewControlArea,
     [](Self& self, bool hide) { self.allOrNoneSelector->setVisible(!hide && self.inWizard()); });
  // Last, so that whatever the adapter emits while it binds already finds its subscribers.
  adapter.bind();
}

void ProjectLangsViewController::didSelectDone() {
  std::vector<ui::AnyHashable> data;
  ui::CollectionView* list = mainCollectionView;
  if (userChoseOnList && list) {
    // A click reaches the adapter on its scheduler, so Next right after it could
    // still read the choice before the click: the cards ticked on the list are it.
    const int section = static_cast<int>(ProjectLangsSection::projectLanguages);
    // Walking by index gives card order, whatever the order of the clicks.
    for (int i = 0; i < list->numberOfItems(section); ++i) {
      const ui::IndexPath path{section, i};
      if (!list->isSelected(path)) continue;
      if (auto item = list->itemIdentifier(path); item && item->as<KnownLanguage>()) data.push_back(*item);
    }
  } else {
    // No card clicked yet: the adapter's choice counts, even if the list does not show it yet.
    for (const auto& l : projectLangsAdapter->chosenLanguages()) data.emplace_back(l);
  }
  send(stepPayload(NavigationIntent::goForward, std::move(data), EntityType::language));
}

void ProjectLangsViewController::didSelectBack() {
  send(stepPayload(NavigationIntent::goBack, {}, EntityType::language));
}

// Replacing the bag ends the adapter's own subscriptions. Its data source goes too; setupViews
// makes a new one when it finds none.
void ProjectLangsViewController::viewWillDismiss() {
  WizardStepScreen::viewWillDismiss();
  projectLangsAdapter->tableDataSource = nullptr;
  projectLangsAdapter->dataSource = nullptr;
  projectLangsAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
