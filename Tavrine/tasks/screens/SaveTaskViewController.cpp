/*
 * Shows a collection view with one cell per adapter section and turns what the adapter reports
 * into the screen's next move. The list is made in loadView and filled in setupViews, so it has to
 * exist before setupViews runs; configureBindings then subscribes to the adapter's streams. A save
 * travels from the adapter to taskNameObserver and on through didSelectDone to
 * taskNameNavigationObserver, while a cancel takes just the second half of that path. An observer
 * the host leaves unset is skipped.
 */
#include "Tavrine/tasks/screens/SaveTaskViewController.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/ui/CollectionView.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;

void bindSaveTaskCell(const std::shared_ptr<SaveTaskAdapter>& adapter, ui::CollectionViewCell& cell,
                      const ui::AnyHashable& item) {
  // The delete cell serves as the cancel button here: paired with a WizardCancelViewModel it goes
  // through configureForCancel. The lambda captures by reference, so it has to be run before this
  // call returns.
  configureBoundCell(cell, item, boundTo<EntityNameCCell>(adapter), shown<FooterCCell>(), boundTo<EntitySaveCCell>(adapter),
                     cellBinding<EntityDeleteCCell, WizardCancelViewModel>(
                         [&](EntityDeleteCCell& cancel, const WizardCancelViewModel& m) {
                           cancel.configureForCancel(m, delegateOf<WizardInteractionDelegate>(adapter));
                         }));
}

SaveTaskViewController::SaveTaskViewController(rx::SchedulerPtr genericScheduler, std::shared_ptr<SaveTaskAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "SaveTaskViewController"), saveTaskAdapter(std::move(adapter)) {
  // Both pointers share one adapter: this one serves code that knows just the base class,
  // saveTaskAdapter the typed calls below.
  nonSpecializedAdapter = saveTaskAdapter;
}

void SaveTaskViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  mainCollectionView = new ui::CollectionView(root);
  layout->addWidget(mainCollectionView, 1);
  setView(root);
}

void SaveTaskViewController::setupViews() {
  ui::CollectionView* list = mainCollectionView;
  registerSettingsCell<EntityNameCCell>(*list, "EntityNameCCell");
  registerSettingsCell<EntitySaveCCell>(*list, "EntitySaveCCell");
  registerSettingsCell<EntityDeleteCCell>(*list, "EntityDeleteCCell");
  registerSettingsCell<FooterCCell>(*list, "FooterCCell");
  // The provider is stored in the list, so it holds the adapter weakly and does not prolong its
  // life.
  std::weak_ptr<SaveTaskAdapter> weak = saveTaskAdapter;
  list->setCellProvider(makeCellProvider(weak, [](const std::shared_ptr<SaveTaskAdapter>& a, ui::CollectionViewCell& cell,
                                                  const ui::AnyHashable&, const CellPlace& place) {
    // The item the list passes is ignored and the row is asked of the adapter by its path. That is
    // why a plain reloadData shows changed rows although the snapshot is applied once.
    bindSaveTaskCell(a, cell, a->viewModel(place.path));
  }));
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    // The section number is cast straight to the enum, so the adapter's section order and
    // SaveTaskSection must stay in step.
    auto l = rowLayout(static_cast<SaveTaskSection>(section));
    return l;
  });
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  ui::DiffableSnapshot snapshot;
  // One row per section: section s holds the row at {s, 0}, which is the path the save button is
  // looked up by later.
  for (int s = 0; s < SaveTaskAdapter::numberOfSections(); ++s) {
    snapshot.appendSections({ui::AnyHashable(s)});
    snapshot.appendItems({saveTaskAdapter->viewModel({s, 0})}, ui::AnyHashable(s));
  }
  source->apply(std::move(snapshot), false);
  setTitle(platform::strings::localized("provide_name"));
  if (workflow == ViewWorkflow::taskCreation) addCloseButton(true, true, false);
}

void SaveTaskViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The closures are kept in this controller's dispose bag; a strong pointer in them would keep
  // the controller alive through its own subscriptions.
  auto weak = std::weak_ptr<SaveTaskViewController>(std::static_pointer_cast<SaveTaskViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto& a = *saveTaskAdapter;
  a.validFormSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](bool valid) {
        auto self = weak.lock();
        if (!self || !self->mainCollectionView) return;
        // With no save cell at that path the cast gives null and the value is dropped.
        if (auto* save = dynamic_cast<SaveButtonsCell*>(
                self->mainCollectionView->cellForItem({static_cast<int>(SaveTaskSection::saveTask), 0})))
          save->setSaveButtonsEnabled(valid);
      })
      .disposed(disposeBag);
  a.reloadRowsRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::vector<ui::IndexPath>&) {
        // The paths are ignored: the whole list reloads, whichever rows the adapter names.
        auto self = weak.lock();
        if (self && self->mainCollectionView) self->mainCollectionView->reloadData();
      })
      .disposed(disposeBag);
  a.didSaveTaskWithName.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& name) {
        auto self = weak.lock();
        if (!self) return;
        // The name goes out before the move, so the host already has it when the flow goes on.
        if (self->taskNameObserver) self->taskNameObserver(name);
        self->didSelectDone();
      })
      .disposed(disposeBag);
  // A cancel moves on as a finished save would, without a name: the host ends the flow.
  a.cancelFlowRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->didSelectDone();
      })
      .disposed(disposeBag);
}

EntityPayload SaveTaskViewController::navigationPayload(NavigationIntent intent) const {
  EntityPayload p;
  p.entityType = EntityType::task;
  p.filteringMethod = FilteringMethod::none;
  p.wizardStep = wizardStep();
  p.navigationIntent = intent;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

void SaveTaskViewController::didSelectDone() {
  if (taskNameNavigationObserver) taskNameNavigationObserver(navigationPayload(NavigationIntent::goForward));
}

void SaveTaskViewController::didSelectBack() {
  if (taskNameNavigationObserver) taskNameNavigationObserver(navigationPayload(NavigationIntent::goBack));
}

}  // namespace tavrine
