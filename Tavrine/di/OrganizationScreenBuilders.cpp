// The factory's builders of the organisation screens: the create form of
// onboarding and of the switcher, the switcher, the settings form and the
// actions grid, each a new screen with a new adapter over the wiring's
// inputs, and the payment-customer service they call.

#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/app/DebugArea.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SetUpStepShellImpl.h"
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/BillingScreenBuilders.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ApiKeyWiring.h"
#include "Tavrine/di/OrganizationWiring.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/SupportBuilders.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "PanelLayout/Lattiva.h"
#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/modules/organizations/adapters/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/adapters/OrgActionsAdapter.h"
#include "Tavrine/modules/organizations/adapters/OrgSwitcherAdapter.h"
#include "Tavrine/modules/organizations/adapters/UpdateOrgAdapter.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/modules/organizations/screens/OrgActionsViewController.h"
#include "Tavrine/modules/organizations/screens/OrgSwitcherViewController.h"
#include "Tavrine/modules/organizations/screens/UpdateOrgViewController.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

// Gathers the factory's schedulers, providers and builders into one OrganizationInputs, which the
// wiring takes over and builds its screens from. Providers and screens among the inputs are mostly
// functions, run when a screen needs them. The screens are then hooked up in two places:
// setOrganizationScreenFactories for the main window and setHomeSideMenuFactories for the home
// screen. Closures kept by screens reach the wiring through held(), or the factory through a weak
// pointer locked at each call. A selected organisation is saved through userSettingsProvider,
// which the adapters reach by small callbacks.
OrganizationInputs DIFactory::organizationInputs() const {
  OrganizationInputs in;
  // weak_from_this() is empty until a shared_ptr owns the factory, so this must not run from the
  // factory's constructor. With an empty pointer, setUpSideMenu and membersList below would return
  // null.
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.authenticator = sharedAuthenticator;
  // Two settings objects travel side by side: the selected organisation is read and saved through
  // this one, while listSettings goes to the adapters along with the permissions.
  in.userSettingsProvider = userSettingsProvider;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  in.logger = tavrineLogger;
  in.users = userProvider;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.organizations = [this] { return organizationProvider2(); };
  in.memberships = [this] { return members().membershipProvider2(); };
  in.projects = [this] { return projectProvider(); };
  in.makeStripeCustomerIdProvider = [this] { return makeStripeCustomerIdProvider(); };
  in.makeTextEntryOptionsProvider = [this] { return makeTextEntryOptionsProvider(); };
  in.makeExternalLinkOpener = [this] { return makeExternalLinkOpener(); };
  // Weak, because the factory keeps the wiring and the wiring keeps these closures: a shared
  // pointer captured here would close a cycle, and neither would be freed.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.setUpSideMenu = [weak]() -> std::shared_ptr<SideMenuViewController> {
    auto self = weak.lock();
    return self ? self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup) : nullptr;
  };
  in.apiKeysList = lazyRead(weak, &DIFactory::apiKeys, &ApiKeyWiring::makeManageApiKeysViewController);
  // The capture calls billingScreenInputs() now, while the inputs are gathered, and that one copy
  // serves each later opening of the list. A change in what the factory would give afterwards does
  // not reach it.
  in.addressesList = [billing = billingScreenInputs()] { return makeManageAddressesViewController(billing); };
  in.membersList = [weak]() -> std::shared_ptr<ManageMembersViewController> {
    auto self = weak.lock();
    return self ? self->members().makeManageMembersViewController() : nullptr;
  };
  return in;
}

const OrganizationWiring& DIFactory::organizations() const {
  // The inputs are gathered inside the closure, so that work waits until get() runs it. The result
  // is a reference into what organizations_ holds, so callers must not keep it beyond the factory.
  return *organizations_.get([this] { return std::make_shared<OrganizationWiring>(organizationInputs()); });
}

// The base class is initialised before in_, so owner is read before the move empties inputs.
// Reading it from inputs after in_ is set would find it moved from.
OrganizationWiring::OrganizationWiring(OrganizationInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens organizationScreensCatalogued{
    {"create-organisation", &CreateOrgViewController::staticMetaObject},
    {"organisation-switcher", &OrgSwitcherViewController::staticMetaObject},
    {"organisation-actions", &OrgActionsViewController::staticMetaObject},
    {"organisation-settings", &UpdateOrgViewController::staticMetaObject},
};

}  // namespace

namespace {

// The backend calls' ID token, as the payment requests ask for it.
class SessionIdToken final : public IdTokenProvider {
 public:
  explicit SessionIdToken(std::function<platform::rx::Single<std::optional<std::string>>()> idToken)
      : idToken_(std::move(idToken)) {}
  // Calls the function on each fetch and stores no token here, so a request made later asks again
  // instead of reusing an earlier answer.
  platform::rx::Single<std::optional<std::string>> fetchIdToken() const override { return idToken_(); }

 private:
  const std::function<platform::rx::Single<std::optional<std::string>>()> idToken_;
};

}  // namespace

std::shared_ptr<const IdTokenProvider> DIFactory::makeIdTokenProvider() const {
  // Takes just the idToken function out of a temporary BackendCall, so payment requests get their
  // token the same way as the backend calls do.
  return std::make_shared<SessionIdToken>(makeBackendCall().idToken);
}

std::shared_ptr<StripeCustomerIdProvider> DIFactory::makeStripeCustomerIdProvider() const {
  // A provider given to the factory wins, and all callers then share it. Without one, each call
  // builds a new provider with its own token provider.
  if (givenStripeCustomerIdProvider) return givenStripeCustomerIdProvider;
  return std::make_shared<StripeCustomerIdProviderImpl>(
      BackendPostContext{httpClient, networkQueue, makeIdTokenProvider(), BuildConfig::current()}, networkScheduler);
}

std::shared_ptr<CreateOrgAdapter> OrganizationWiring::makeCreateOrgAdapter() const {
  // The callback below captures this shared pointer and not the wiring's this, so saving the
  // selection still works if the adapter outlives the wiring.
  auto settings = in_.userSettingsProvider;
  return std::make_shared<CreateOrgAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listPermissions, in_.listSettings, in_.entityIdGenerator,
      in_.organizations(), std::make_shared<PhoneNumberPresenterImpl>(), in_.makeStripeCustomerIdProvider(),
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); });
}

// sideMenu is handed on as a builder and is not run here. The caller chooses it; the switcher and
// the main window both pass setUpSideMenu.
std::shared_ptr<CreateOrgViewController> OrganizationWiring::makeCreateOrgViewController(
    std::function<std::shared_ptr<SideMenuViewController>()> sideMenu) const {
  return std::make_shared<CreateOrgViewController>(
      in_.genericScheduler, makeCreateOrgAdapter(), in_.makeExternalLinkOpener(),
      std::make_shared<SetUpStepShellImpl>(in_.authenticator, in_.makeExternalLinkOpener(), std::move(sideMenu)));
}

std::shared_ptr<OrgSwitcherAdapter> OrganizationWiring::makeOrgSwitcherAdapter() const {
  auto settings = in_.userSettingsProvider;
  // The adapter gets two saving functions instead of the settings object: one stores the selected
  // organisation, the other the whole list.
  OrganizationSelectionStore store{
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); },
      [settings](const std::vector<OrganizationViewModel>& all) { settings->saveAllOrganizations(all); }};
  return std::make_shared<OrgSwitcherAdapter>(in_.genericScheduler, in_.networkScheduler, in_.organizations(),
                                              in_.listSettings, in_.listPermissions, std::move(store),
                                              std::make_shared<TextHighlighterImpl>(),
                                              std::make_shared<PhoneNumberPresenterImpl>());
}

std::shared_ptr<OrgSwitcherViewController> OrganizationWiring::makeOrgSwitcherViewController() const {
  auto adapter = makeOrgSwitcherAdapter();
  // The row of the organisation selected now shows as selected.
  if (auto selected = in_.userSettingsProvider->selectedOrganization()) adapter->previouslySelectedEntityIds = {selected->id};
  // The create form is built when the switcher asks for it. The closure holds the wiring through
  // held(), so it does not depend on a bare this.
  return std::make_shared<OrgSwitcherViewController>(adapter, in_.genericScheduler, [self = held()] {
    return self->makeCreateOrgViewController(self->in_.setUpSideMenu);
  });
}

std::shared_ptr<UpdateOrgAdapter> OrganizationWiring::makeUpdateOrgAdapter() const {
  auto settings = in_.userSettingsProvider;
  return std::make_shared<UpdateOrgAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listPermissions, in_.listSettings, in_.entityIdGenerator,
      in_.organizations(), in_.makeStripeCustomerIdProvider(), in_.logger,
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); },
      BuildConfig::current().isDebug(), in_.makeTextEntryOptionsProvider());
}

std::shared_ptr<OrgActionsViewController> OrganizationWiring::makeOrgActionsViewController() const {
  auto settings = in_.userSettingsProvider;
  // The adapter gets the stream of selected organisations rather than the current value, so a
  // selection made while the grid is open can reach it.
  auto adapter = std::make_shared<OrgActionsAdapter>(
      in_.genericScheduler, settings->observableSelectedOrganization.asObservable(),
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); }, in_.networkScheduler,
      in_.organizations());
  auto self = held();
  // The closures are matched by position: API keys, addresses, settings, members. Settings is
  // built by this wiring, the other three come from the inputs, and none is built before its
  // closure is called.
  return std::make_shared<OrgActionsViewController>(
      in_.genericScheduler, adapter, [self] { return self->in_.apiKeysList(); },
      [self] { return self->in_.addressesList(); },
      [self] { return std::make_shared<UpdateOrgViewController>(self->in_.genericScheduler, self->makeUpdateOrgAdapter()); },
      [self] { return self->in_.membersList(); });
}

void OrganizationWiring::setOrganizationScreenFactories(MainViewController& main) const {
  auto self = held();
  main.createOrgVCFactory = [self] { return self->makeCreateOrgViewController(self->in_.setUpSideMenu); };
  // The side menu switches organisations in a sheet and opens the selected one's actions.
  auto accountEntries = main.sideMenuActionHandler;
  // Wraps the handler that was set before this call, copied above because this assignment
  // overwrites it. Install the account entries first: a handler assigned later would replace this
  // one and lose both organisation entries.
  main.sideMenuActionHandler = [self, accountEntries](SideMenuAction action, MainViewController& screen) {
    if (action == SideMenuAction::orgSwitcher) {
      auto switcher = self->makeOrgSwitcherViewController();
      switcher->presentationStyle = ViewControllerPresentation::viaPageSheet;
      switcher->orgSelectionObserver = [](const OrganizationViewModel&) {};  // the adapter has selected it
      // The switcher is presented inside a navigation controller, so the modal style has to be set
      // on that controller, the one passed to present().
      auto sheet = std::make_shared<platform::ui::NavigationController>(switcher);
      sheet->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
      screen.present(sheet, true);
    } else if (action == SideMenuAction::orgDetails) {
      // Without a layout nothing opens, and the action still counts as handled: it does not fall
      // through to the earlier handler.
      if (auto* layout = screen.layout()) layout->model().push(self->makeOrgActionsViewController(), panels::Panel::center());
    } else if (accountEntries) {
      // Reached for other actions when an earlier handler exists. Calling an empty std::function
      // would throw std::bad_function_call, hence the test in the branch.
      accountEntries(action, screen);
    }
  };
}

void DIFactory::setHomeSideMenuFactories(HomeViewController& home) {
  // shared_from_this() throws std::bad_weak_ptr if no shared_ptr owns the factory. Keeping it weak
  // stops the home screen's closures from holding the factory alive.
  std::weak_ptr<DIFactory> weak = shared_from_this();
  using ScreenRef = HomeViewController::ScreenRef;
  home.orgSelectionVCFactory = [weak](const std::string& selectedOrgId,
                                      std::function<void(const OrganizationViewModel&)> chosen) -> ScreenRef {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto switcher = self->organizations().makeOrgSwitcherViewController();
    // The builder has already marked the organisation stored in the settings; an id given here
    // replaces that mark. With "a" stored and "b" passed, "b" alone is marked, while an empty id
    // leaves "a".
    if (!selectedOrgId.empty()) {
      switcher->orgSelectionAdapter->previouslySelectedEntityIds = {selectedOrgId};
      switcher->orgSelectionAdapter->filteringMethodRelay.accept(FilteringMethod::none);
    }
    switcher->presentationStyle = ViewControllerPresentation::viaPageSheet;
    // Here the caller is told of the choice, unlike in the main window's sheet, where the observer
    // does nothing.
    switcher->orgSelectionObserver = std::move(chosen);
    return switcher;
  };
  home.orgActionVCFactory = lazyRead(weak, &DIFactory::organizations, &OrganizationWiring::makeOrgActionsViewController);
  home.updateUserVCFactory = [weak](const UserViewModel& user, std::function<void()> deleteAccount) -> ScreenRef {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto profile = self->accounts().makeUpdateUserViewController();
    // The user is set before the screen is returned, so the caller gets a profile that is ready to
    // show.
    profile->configure(user);
    profile->presentationStyle = ViewControllerPresentation::viaPageSheet;
    // The observer's flag is ignored, and deleteAccount may be empty, so it is tested before the
    // call.
    profile->deleteUserAccountObserver = [deleteAccount](bool) {
      if (deleteAccount) deleteAccount();
    };
    return profile;
  };
  home.debugVCFactory = [weak]() -> ScreenRef {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto debug = self->makeDebugViewController();
    debug->presentationStyle = ViewControllerPresentation::viaPageSheet;
    return debug;
  };
  setSupportScreenFactory(supportInputs(), home);
  const BuildConfig config = BuildConfig::current();
  // The two production configurations leave buildBadge untouched; any other configuration shows
  // its display name there. A new production configuration must be added to this test, or it would
  // show a badge.
  if (config != BuildConfig::productionRelease && config != BuildConfig::productionAppStore)
    home.buildBadge = std::string(config.displayName());
}

}  // namespace tavrine
