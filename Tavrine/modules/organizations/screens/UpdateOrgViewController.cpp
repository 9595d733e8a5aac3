/*
 * Shows the organisation settings form and joins it to UpdateOrgAdapter, which does the saving.
 * setupViews registers the cells, sets the section layout and attaches the adapter;
 * configureBindings then routes its alerts, loading state, name changes and closing request before
 * calling bindForm. Done asks the adapter to save, and the screen closes when
 * didRequestToDismissView answers. The adapter is torn down on dismissal.
 */
#include "Tavrine/modules/organizations/screens/UpdateOrgViewController.h"

#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"
#include "Tavrine/modules/organizations/screens/OrganizationScreenParts.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace {

platform::ui::SectionLayout updateOrgLayout(UpdateOrgSection section) {
  using S = UpdateOrgSection;
  switch (section) {
    case S::orgName: return centredFormRow(48, false, 450, true, false);
    case S::stripeCustomerId: return centredFormRow(48, false, 450, true, false);
    case S::allowTaggingWithColors:
    case S::automaticallyAddCountries: return centredFormRow(45, false, 450, false, false);
    // Leaves the switch for the return below, which also serves a section number outside the enum.
    // With no default label, a compiler can warn when a new section is not handled.
    case S::saveOrg: break;
  }
  return centredFormRow(96, false, 450, false, true);
}

// The adapter is passed to each of the three cell kinds, so edits, switches and the save button
// report straight to it and not to the controller.
void bindUpdateOrgCell(const std::shared_ptr<UpdateOrgAdapter>& self, platform::ui::CollectionViewCell& cell,
                       const platform::ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<FreeFormCCell>(self), boundTo<SwitchCell>(self),
                     boundTo<EntitySaveCCell>(self));
}

}  // namespace

UpdateOrgViewController::UpdateOrgViewController(platform::rx::SchedulerPtr genericScheduler,
                                                 std::shared_ptr<UpdateOrgAdapter> adapter)
    : GenericCreateCollectionVC(std::move(genericScheduler)), updateOrgAdapter(std::move(adapter)) {
  // Reads the member, since the adapter parameter is empty after the move above.
  createEntityAdapter = updateOrgAdapter;
}

UpdateOrgViewController::~UpdateOrgViewController() = default;

void UpdateOrgViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  showsItsTitleInMacToolbar = true;
  auto& list = *mainCollectionView;
  list.setObjectName(QStringLiteral("orgSettingsForm"));
  // Cell types are registered before the adapter is attached, because attaching may already bring
  // rows that need them.
  registerOrganizationFormCells(list);
  list.setLayoutProvider([](int section, const platform::ui::AnyHashable&) {
    return updateOrgLayout(static_cast<UpdateOrgSection>(section));
  });
  attachFormAdapter(list, updateOrgAdapter, bindUpdateOrgCell);
  setTitle(platform::strings::localized("org_settings"));
  addCloseButton(false, true, true);
  addPrimaryActionButton(false, PrimaryActionType::save, false, false);
  addDeleteButton(false, true);
}

void UpdateOrgViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  auto weak = std::weak_ptr<UpdateOrgViewController>(
      std::static_pointer_cast<UpdateOrgViewController>(weakSelf().lock()));
  auto main = platform::rx::MainScheduler::instance();
  auto& adapter = *updateOrgAdapter;
  adapter.infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const InfoAlert& alert) {
        if (auto self = weak.lock()) showInfoAlert(*self, alert);
      })
      .disposed(disposeBag);
  adapter.errorAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::exception_ptr& error) {
        if (auto self = weak.lock()) showErrorAlert(*self, error);
      })
      .disposed(disposeBag);
  adapter.loadingIndicator.asObservable()
      .observeOn(main)
      .subscribe([weak](LoadingMessage message) {
        if (auto self = weak.lock()) self->showLoadingMessage(message);
      })
      .disposed(disposeBag);
  // Tested when the bindings are made: an opener must set the observer before then, or name
  // changes are not passed on. The callback tests it again because it may have been cleared since.
  if (orgNameChangedObserver) {
    // On the thread that reports it: the save runs from the user's click.
    adapter.didChangeOrgNameRelay.asObservable()
        .subscribe([weak](const std::string& name) {
          auto self = weak.lock();
          if (self && self->orgNameChangedObserver) self->orgNameChangedObserver(name);
        })
        .disposed(disposeBag);
  }
  adapter.didRequestToDismissView.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->closeView(self.get());
      })
      .disposed(disposeBag);
  // Runs after the subscriptions, so an alert or loading state sent on starting is not missed.
  adapter.bindForm();
}

// Does not close the screen itself; a save that fails can show its error over the form with the
// typed values still there.
void UpdateOrgViewController::didSelectDone() { updateOrgAdapter->didRequestToCreateOrUpdate(); }

void UpdateOrgViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  // In other workflows the toolbar is left as it stands.
  if (workflow != ViewWorkflow::manageEntity && workflow != ViewWorkflow::createEntity) return;
  if (auto* toolbar = sceneToolbarController()) {
    // Cleared first, so that a repeated call does not add a second back or save item.
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
    toolbar->insertItem(MacToolbarItem::save, std::nullopt, *this);
  }
}

void UpdateOrgViewController::viewWillDismiss() {
  GenericCreateCollectionVC::viewWillDismiss();
  updateOrgAdapter->tearDown();
}

}  // namespace tavrine
