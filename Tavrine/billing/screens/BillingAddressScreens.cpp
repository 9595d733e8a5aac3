/*
 * Connects the address form and the address list to their adapters and to each other. The adapters
 * publish what happened through relays, and the screens answer with dialogs, selections, button
 * states and opened forms. What the form hands back goes as a payload into the list adapter's
 * entityModificationSubject, and the form's dismissal makes the list set up its bars again.
 * Subscriptions reach screens and adapters through weak references. The list's workflow must be
 * set before its views are set up, as title, buttons and bars depend on it.
 */
#include "Tavrine/billing/screens/BillingAddressScreens.h"

#include <QLayout>
#include <QPushButton>

#include "Tavrine/billing/screens/BillingAddressCell.h"
#include "Tavrine/settings/screens/SettingsScreenHooks.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/pickers/CountryPickerRouting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/DropdownRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

// ---- the form

void routeCountryRequests(const std::shared_ptr<CreateAddressAdapter>& form, AddressCountryPickers pickers,
                          platform::rx::SchedulerPtr scheduler, platform::rx::DisposeBag& bag) {
  // The closures below end up in a subscription to the form's own relay; a strong pointer in them
  // would keep the form alive as long as that subscription.
  std::weak_ptr<CreateAddressAdapter> weak = form;
  // An opener stays empty unless its parts were supplied; the module's needs both a provider and a
  // presenter.
  CountryRequestRouter::Open builtIn;
  if (pickers.openBuiltIn)
    builtIn = [weak, open = pickers.openBuiltIn](const CountrySelectionConfig& request) {
      open(request, [weak](const std::vector<TavrineCountry>& picked) {
        // The two pickers return different country types, so each answers into its own subject of
        // the form: this one here, didSelectCountriesNew for the module's.
        if (auto f = weak.lock()) f->didSelectCountries.onNext(picked);
      });
    };
  CountryRequestRouter::Open module;
  if (pickers.moduleProvider && pickers.presentModulePicker)
    module = [weak, provider = pickers.moduleProvider, present = pickers.presentModulePicker](
                 const CountrySelectionConfig& request) {
      present(makeModuleCountryPicker(request, provider, CountryPickerOpener::billingAddressForm,
                                      [weak](const std::vector<std::shared_ptr<countries::Country>>& picked) {
                                        if (auto f = weak.lock()) f->didSelectCountriesNew.onNext(picked);
                                      }));
    };
  // The request subscription below holds the router, which therefore lives as long as the bag
  // keeps that subscription.
  auto router = std::make_shared<CountryRequestRouter>(std::move(builtIn), std::move(module));
  // Without a provider the flag is not followed, as there is no module picker for it to switch to.
  if (pickers.useModulePicker && pickers.moduleProvider) router->followFlag(pickers.useModulePicker->observeOn(scheduler), bag);
  form->didIndicateToSelectCountry.asObservable()
      .observeOn(scheduler)
      .subscribe([router](const CountrySelectionConfig& request) { router->route(request); })
      .disposed(bag);
}

namespace {

ui::SectionLayout addressFormLayout(int section, int) {
  using S = CreateAddressSection;
  switch (static_cast<S>(section)) {
    case S::label: return settingsRowLayout(58, true, 15);
    case S::country: return settingsRowLayout(58, true, 10);
    case S::addressForm: return settingsRowLayout(58, true, 10);
    case S::invoiceEmail: return settingsRowLayout(58, true, 10);
    case S::saveAddress: return settingsRowLayout(74, true, 30);
    case S::delete_: return settingsRowLayout(116, true, 30);
  }
  // Reached for a section number that no case handles, since the cast accepts any such number
  // unchecked.
  return settingsRowLayout(58, true, 10);
}

// Wraps a single address as a one-element list; entity type and mode tell the receiver what to do
// with it. New and edited addresses both travel as createOrUpdate.
EntityPayload addressPayload(const BillingAddressViewModel& address, TransactionMode mode) {
  EntityPayload p;
  p.data = {ui::AnyHashable(address)};
  p.entityType = EntityType::billingAddress;
  p.transactionMode = mode;
  return p;
}

void bindAddressFormCell(const std::shared_ptr<CreateAddressAdapter>& self, ui::CollectionViewCell& cell,
                         const ui::AnyHashable& item) {
  // These are the four cell kinds that addressFormHooks registers; a new kind of row has to be
  // added in both places.
  configureBoundCell(cell, item, boundTo<DropdownCCell>(self), boundTo<FreeFormCCell>(self),
                     boundTo<EntitySaveCCell>(self), boundTo<EntityDeleteCCell>(self));
}

void bindAddressCard(const std::shared_ptr<ManageAddressesAdapter>& me, ui::CollectionViewCell& cell,
                     const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<BillingAddressCell, BillingAddressViewModel>(
                         [&](BillingAddressCell& card, const BillingAddressViewModel& a) {
                           // The record state is looked up by id each time a card is bound, so a
                           // reused card shows the current selection and not the one it had
                           // before.
                           card.configure(a, me->recordState(a.id), delegateOf<EntityInteractionDelegate2>(me));
                         }),
                     createNewBinding(me));
}

SettingsFormHooks addressFormHooks(const std::shared_ptr<CreateAddressAdapter>& form, AddressCountryPickers pickers) {
  auto hooks = settingsFormHooks(
      form, "common_add_new", "common_edit", "common_billing_address",
      [](ui::CollectionView& view) {
        registerSettingsCell<DropdownCCell>(view, "DropdownCCell");
        registerSettingsCell<FreeFormCCell>(view, "FreeFormCCell");
        registerSettingsCell<EntitySaveCCell>(view, "EntitySaveCCell");
        registerSettingsCell<EntityDeleteCCell>(view, "EntityDeleteCCell");
      },
      bindAddressFormCell, addressFormLayout);
  std::weak_ptr<CreateAddressAdapter> weak = form;
  hooks.bindExtras = [weak, pickers = std::move(pickers)](SettingsFormViewController& screen, rx::DisposeBag& bag) {
    auto f = weak.lock();
    if (!f) return;
    // weak_from_this yields the base type, hence the lock and cast. The screen must already be
    // owned by a shared_ptr, so this cannot run from its constructor: the pointer would be empty
    // and no handler would ever be called.
    auto weakScreen = std::weak_ptr<SettingsFormViewController>(
        std::static_pointer_cast<SettingsFormViewController>(screen.weak_from_this().lock()));
    // Each handler gets the live screen on the main scheduler and is skipped once the screen is
    // gone. The helper itself captures locals by reference and must not outlive this function; the
    // subscribed lambda holds copies.
    auto on = [&](const auto& relay, auto handler) {
      relay.asObservable()
          .observeOn(rx::MainScheduler::instance())
          .subscribe([weakScreen, handler](const auto& value) {
            if (auto s = weakScreen.lock()) handler(*s, value);
          })
          .disposed(bag);
    };
    on(f->didIndicateToSaveAddress, [](SettingsFormViewController& s, const BillingAddressViewModel& a) {
      s.didSave(addressPayload(a, TransactionMode::createOrUpdate));
    });
    // The deletion is built again when confirmed, from the form as it is then.
    on(f->didIndicateToDeleteAddress, [weak](SettingsFormViewController& s, const BillingAddressViewModel&) {
      // Locks the weak pointer again instead of capturing the outer f, which would store a strong
      // reference to the form inside the form's own relay.
      auto f = weak.lock();
      if (f) s.confirmDeletion(addressPayload(f->buildAddress(true), TransactionMode::delete_));
    });
    on(f->infoAlert, [](SettingsFormViewController& s, const InfoAlert& a) { showInfoAlert(s, a); });
    on(f->errorAlert, [](SettingsFormViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
    on(f->userPermissionsRelay, [](SettingsFormViewController& s, const auto&) { s.showTitle(); });
    routeCountryRequests(f, pickers, rx::MainScheduler::instance(), bag);
  };
  return hooks;
}

}  // namespace

// The base class is initialised before the member, so form is copied for the base and the hooks
// first and may be moved from only in the last initialiser.
CreateAddressViewController::CreateAddressViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<CreateAddressAdapter> form,
                                                         AddressCountryPickers countryPickers)
    : SettingsFormViewController(std::move(genericScheduler), form, addressFormHooks(form, std::move(countryPickers))),
      createAddressAdapter(std::move(form)) {}

// ---- the list

ManageAddressesViewController::ManageAddressesViewController(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageAddressesAdapter> adapter,
    std::function<std::shared_ptr<CreateAddressViewController>()> createFactory)
    : GenericCollectionVC(std::move(genericScheduler)),
      createAddressVCFactory(std::move(createFactory)),
      manageAddressesAdapter(std::move(adapter)) {
  // The base class works through its own pointer; both must refer to the same adapter.
  manageEntityAdapter = manageAddressesAdapter;
}

void ManageAddressesViewController::loadView() {
  GenericCollectionVC::loadView();
  // Next and Back of a wizard's step sit in the bottom bar.
  macStyleBottomBar = new MacStyleBottomBar(view());
  // The bar is already a child of the view; without a layout it is simply not placed in one.
  if (auto* layout = view()->layout()) layout->addWidget(macStyleBottomBar);
}

void ManageAddressesViewController::setWizardStep(WizardStep step) {
  GenericCollectionVC::setWizardStep(step);
  // The adapter keeps its own copy of the step, so the two must be set together; didSelectBack
  // reads the screen's.
  manageAddressesAdapter->wizardStep = step;
}

void ManageAddressesViewController::setupViews() {
  GenericCollectionVC::setupViews();
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  ui::CollectionView* list = mainCollectionView;
  list->registerCell("BillingAddressCell", [] { return loadCellFromNib<BillingAddressCell>(); });
  registerSettingsCell<CreateNewCCell>(*list, "CreateNewCCell");
  std::weak_ptr<ManageAddressesAdapter> weak = manageAddressesAdapter;
  // The list stores this provider, so it gets the weak pointer and does not extend the adapter's
  // life.
  list->setCellProvider(makeCellProvider(weak, bindAddressCard));
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    // The tile size goes by section number alone and ignores the item, so a change in the
    // adapter's section order changes which tiles get which size.
    if (section == 0) {
      auto l = ui::SectionLayout::tiles(scaledPoints(275), scaledPoints(175), 10);
      l.contentInsets = {15, 15, 0, 15};
      return l;
    }
    auto l = ui::SectionLayout::tiles(300, 84, 10);
    l.contentInsets = {15, 15, scaledPoints(150), 15};
    return l;
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  // List and adapter hold the same source: the adapter fills it and the list shows it. It has to
  // be in place before configureBindings calls bind.
  manageAddressesAdapter->dataSource = source;
  list->allowsMultipleSelection = false;
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    // With the adapter gone the answer is false, so no item can be selected.
    return a && a->collectionViewShouldSelectItem(p);
  };
  list->didSelectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->collectionViewDidSelectItem(p);
  };
  configureTitleAndButtons();
  // At most one address is selected at a time, so the base screen's selectors are hidden where
  // they exist.
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
}

void ManageAddressesViewController::configureTitleAndButtons() {
  const std::string title = localized(choosing() ? "select_billing_address" : "title_billing_address");
  setTitle(title);
  if (choosing()) {
    addCloseButton(false, true, true);
    addPrimaryActionButton(false, PrimaryActionType::next, false, false);
  } else {
    addCloseButton(true, true, false);
    addSyncButton();
    addAddNewButton(false, false);
    // While managing there is no next step, so the bar goes away together with its button.
    if (macStyleBottomBar) {
      if (macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->hide();
      macStyleBottomBar->hide();
    }
  }
}

void ManageAddressesViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  auto weak = std::weak_ptr<ManageAddressesViewController>(
      std::static_pointer_cast<ManageAddressesViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto& a = *manageAddressesAdapter;
  // this is used just to reach disposeBag while binding; the stored subscription holds the weak
  // pointer, because a strong one in the screen's own bag would keep the screen alive.
  auto on = [this, weak, main](const auto& relay, auto handler) {
    relay.asObservable()
        .observeOn(main)
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(disposeBag);
  };
  using Self = ManageAddressesViewController;
  // Selections decided by the adapter are repeated in the list view and then on the card itself.
  on(a.selectionSubject, [](Self& s, const CellSelection& selection) {
    ui::CollectionView* list = s.mainCollectionView;
    if (!list) return;
    if (selection.selected)
      list->selectItem(selection.indexPath, false);
    else
      list->deselectItem(selection.indexPath);
    // The cast gives null when there is no cell or it cannot show a selection; such a card gets
    // its circle from configure when it is next bound.
    if (auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(selection.indexPath)))
      selection.selected ? cell->selectCell() : cell->deselectCell();
  });
  // The primary action can exist twice, in the navigation bar and in the bottom bar. Both are set
  // together so that they agree, and either may be missing.
  auto enablePrimary = [](Self& s, bool enabled) {
    if (s.primaryActionBarButton) s.primaryActionBarButton->setEnabled(enabled);
    if (s.macStyleBottomBar && s.macStyleBottomBar->primaryButton) s.macStyleBottomBar->primaryButton->setEnabled(enabled);
  };
  // Written out instead of using the helper because of distinctUntilChanged, which drops a
  // repeated equal value before it is queued for the main scheduler.
  a.validFormRelay.asObservable()
      .distinctUntilChanged()
      .observeOn(main)
      .subscribe([weak, enablePrimary](const ValidForm& form) {
        if (auto self = weak.lock()) enablePrimary(*self, form.isSavable());
      })
      .disposed(disposeBag);
  a.enableAddNewAddressButtonRelay.asObservable()
      .distinctUntilChanged()
      .observeOn(main)
      .subscribe([weak](bool enabled) {
        auto self = weak.lock();
        if (!self) return;
        // Add New also appears twice, as a bar button and as a toolbar item, and both follow the
        // same value.
        if (self->addNewBarButton) self->addNewBarButton->setEnabled(enabled);
        if (auto* toolbar = self->sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::addNew, enabled, *self);
      })
      .disposed(disposeBag);
  on(a.loadingMessageRelay, [](Self& s, LoadingMessage m) { s.showLoadingMessage(m); });
  on(a.infoAlert, [](Self& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  // A failed write of an address says so; the list keeps what it showed.
  on(a.errorAlerts, [](Self& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  on(a.didIndicateToCreateOrEditEntity,
     [](Self& s, const EntityInView<BillingAddressViewModel>& e) { s.showAddressForm(e.entity); });
  // While choosing, a selection sets the primary button from the edit permission. The validity
  // relay above sets the same button, so the later of the two events decides its state.
  on(a.didSelectOneItemRelay, [enablePrimary](Self& s, const ui::IndexPath&) {
    if (s.choosing()) enablePrimary(s, s.manageAddressesAdapter->canUserEditEntity);
  });
  // An open form may have changed the shared bars, so the list sets up its own again once the form
  // is dismissed.
  on(connectedViewDismissedSubject, [](Self& s, const ScreenRef&) { s.configureBars(); });
  // Comes last so that whatever the adapter emits while binding finds the subscriptions above in
  // place.
  a.bind();
}

void ManageAddressesViewController::configureBars() {
  // Inside the order wizard the stack is the wizard's, shown without a bar.
  if (auto* nav = navigationController(); nav && !choosing()) {
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(true, false);
  }
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  if (choosing()) {
    // This method runs again after each dismissal, so the toolbar is emptied before the items are
    // inserted.
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::dismissSplitView, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::dismissSplitView, true, *this);
    toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
  } else {
    // Add New takes the position that the removed inspector item had.
    const auto at = toolbar->removeItem(MacToolbarItem::inspectorPane, *this);
    toolbar->insertItem(MacToolbarItem::addNew, at, *this);
  }
}

void ManageAddressesViewController::didRequestToAddNewEntity(QObject*) {
  // Adding is offered only while the organisation has no address.
  if (!manageAddressesAdapter->canUserEditEntity || !manageAddressesAdapter->primaryEntities().empty()) return;
  showAddressForm(std::nullopt);
}

void ManageAddressesViewController::showAddressForm(const std::optional<BillingAddressViewModel>& address) {
  const ViewPurpose purpose = address ? ViewPurpose::update : ViewPurpose::create;
  // An open form keeps its observers and its place on screen, so just its purpose, content and
  // title change. The second argument of loadAddress is true for such a reused form and false for
  // a new one.
  if (auto open = inspectorVC.lock()) {
    open->viewPurpose = purpose;
    open->createAddressAdapter->loadAddress(address, true);
    open->showTitle();
    return;
  }
  if (!createAddressVCFactory) return;
  auto form = createAddressVCFactory();
  if (!form) return;
  // The workflow is createEntity for an edit as well; viewPurpose tells the two apart. It is set
  // first because applyWorkflowToAdapters takes no argument and passes on what the form holds.
  form->workflow = ViewWorkflow::createEntity;
  form->applyWorkflowToAdapters();
  form->viewPurpose = purpose;
  form->createAddressAdapter->loadAddress(address, false);
  auto weak = std::weak_ptr<ManageAddressesViewController>(
      std::static_pointer_cast<ManageAddressesViewController>(weakSelf().lock()));
  // The dismissal goes into the subject that configureBindings has tied to configureBars.
  form->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  std::weak_ptr<ManageAddressesAdapter> adapter = manageAddressesAdapter;
  // Holds the adapter and not the screen, so handing over a save or deletion needs just the
  // adapter to be alive.
  form->entityModificationObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  if (workflow == ViewWorkflow::manageEntity) form->inspectorCompanion = this;
  auto* nav = navigationController();
  // The form goes into the inspector when the navigation stack sits inside a panel host; otherwise
  // it is pushed onto that stack. The adapter is told which of the two applies before the form
  // appears.
  const bool inInspector = nav && dynamic_cast<PanelHosting*>(nav->parentViewController()) != nullptr;
  manageAddressesAdapter->editorInInspector = inInspector;
  // A weak pointer, so the inspector or the stack has to keep the form alive. Once the form is
  // destroyed the lock above fails and the next call builds a new one.
  inspectorVC = form;
  if (inInspector) {
    form->presentationStyle = ViewControllerPresentation::asSplitViewInspector;
    showInInspector(form, std::nullopt);
    return;
  }
  form->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  if (nav) nav->pushViewController(form, true);
}

void ManageAddressesViewController::didSelectDone() {
  // Outside the wizard no observer is set, and the action does nothing.
  if (billingAddressObserver) billingAddressObserver(manageAddressesAdapter->resultPayload(NavigationIntent::goForward));
}

void ManageAddressesViewController::didSelectBack() {
  if (!billingAddressObserver) return;
  auto payload = manageAddressesAdapter->resultPayload(NavigationIntent::goBack);
  // Back also carries this screen's step, which is added here and not for Next.
  payload.wizardStep = wizardStep();
  billingAddressObserver(payload);
}

void ManageAddressesViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  // The screen still holds the adapter at this point, so the adapter is cut off from the list
  // explicitly and not by its destruction.
  manageAddressesAdapter->dataSource = nullptr;
  manageAddressesAdapter->tableDataSource = nullptr;
  // Assigning an empty bag releases the old one and with it the subscriptions it held.
  manageAddressesAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
