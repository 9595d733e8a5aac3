// The factory's builders of the organisation screens: the create form of
// onboarding and of the switcher, the switcher, the settings form and the
// actions grid, each a new screen with a new adapter over the shared
// organisation provider, and the payment-customer service they call.

#include "Tavrine/api_keys/screens/ApiKeyScreens.h"
#include "Tavrine/app/DebugArea.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SetUpStepShellImpl.h"
#include "Tavrine/modules/auth/screens/UpdateUserViewController.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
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
#include "Tavrine/modules/organizations/adapter/CreateOrgAdapter.h"
#include "Tavrine/modules/organizations/adapter/OrgActionsAdapter.h"
#include "Tavrine/modules/organizations/adapter/OrgSwitcherAdapter.h"
#include "Tavrine/modules/organizations/adapter/UpdateOrgAdapter.h"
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

const OrganizationWiring& DIFactory::organizations() const {
  return *organizations_.get([this] { return std::shared_ptr<OrganizationWiring>(new OrganizationWiring(*this)); });
}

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
  platform::rx::Single<std::optional<std::string>> fetchIdToken() const override { return idToken_(); }

 private:
  const std::function<platform::rx::Single<std::optional<std::string>>()> idToken_;
};

}  // namespace

std::shared_ptr<const IdTokenProvider> DIFactory::makeIdTokenProvider() const {
  return std::make_shared<SessionIdToken>(makeBackendCall().idToken);
}

std::shared_ptr<StripeCustomerIdProvider> DIFactory::makeStripeCustomerIdProvider() const {
  if (givenStripeCustomerIdProvider) return givenStripeCustomerIdProvider;
  return std::make_shared<StripeCustomerIdProviderImpl>(
      BackendPostContext{httpClient, networkQueue, makeIdTokenProvider(), BuildConfig::current()}, networkScheduler);
}

std::shared_ptr<CreateOrgAdapter> OrganizationWiring::makeCreateOrgAdapter() const {
  auto settings = factory_.userSettingsProvider;
  return std::make_shared<CreateOrgAdapter>(
      factory_.genericScheduler, factory_.networkScheduler, factory_.account.permissionResolver, factory_.account.userSettingsProvider, factory_.entityIdGenerator,
      factory_.organizationProvider2(), std::make_shared<PhoneNumberPresenterImpl>(), factory_.makeStripeCustomerIdProvider(),
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); });
}

std::shared_ptr<CreateOrgViewController> OrganizationWiring::makeCreateOrgViewController(
    std::function<std::shared_ptr<SideMenuViewController>()> sideMenu) const {
  return std::make_shared<CreateOrgViewController>(
      factory_.genericScheduler, makeCreateOrgAdapter(), factory_.makeExternalLinkOpener(),
      std::make_shared<SetUpStepShellImpl>(factory_.sharedAuthenticator, factory_.makeExternalLinkOpener(), std::move(sideMenu)));
}

std::shared_ptr<OrgSwitcherAdapter> OrganizationWiring::makeOrgSwitcherAdapter() const {
  auto settings = factory_.userSettingsProvider;
  OrganizationSelectionStore store{
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); },
      [settings](const std::vector<OrganizationViewModel>& all) { settings->saveAllOrganizations(all); }};
  return std::make_shared<OrgSwitcherAdapter>(factory_.genericScheduler, factory_.networkScheduler, factory_.organizationProvider2(),
                                              factory_.account.userSettingsProvider, factory_.account.permissionResolver,
                                              std::move(store), std::make_shared<TextHighlighterImpl>(),
                                              std::make_shared<PhoneNumberPresenterImpl>());
}

std::shared_ptr<OrgSwitcherViewController> OrganizationWiring::makeOrgSwitcherViewController() const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto adapter = makeOrgSwitcherAdapter();
  // The row of the organisation selected now shows as selected.
  if (auto selected = factory_.userSettingsProvider->selectedOrganization()) adapter->previouslySelectedEntityIds = {selected->id};
  return std::make_shared<OrgSwitcherViewController>(adapter, factory_.genericScheduler, [self] {
    return self->organizations().makeCreateOrgViewController(
        [self] { return self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup); });
  });
}

std::shared_ptr<UpdateOrgAdapter> OrganizationWiring::makeUpdateOrgAdapter() const {
  auto settings = factory_.userSettingsProvider;
  return std::make_shared<UpdateOrgAdapter>(
      factory_.genericScheduler, factory_.networkScheduler, factory_.account.permissionResolver, factory_.account.userSettingsProvider, factory_.entityIdGenerator,
      factory_.organizationProvider2(), factory_.makeStripeCustomerIdProvider(), factory_.tavrineLogger,
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); },
      BuildConfig::current().isDebug());
}

std::shared_ptr<OrgActionsViewController> OrganizationWiring::makeOrgActionsViewController() const {
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto settings = factory_.userSettingsProvider;
  auto adapter = std::make_shared<OrgActionsAdapter>(
      factory_.genericScheduler, settings->observableSelectedOrganization.asObservable(),
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); }, factory_.networkScheduler,
      factory_.organizationProvider2());
  return std::make_shared<OrgActionsViewController>(
      factory_.genericScheduler, adapter, [self] { return self->apiKeys().makeManageApiKeysViewController(); },
      [self] { return makeManageAddressesViewController(*self); },
      [self] { return std::make_shared<UpdateOrgViewController>(self->genericScheduler, self->organizations().makeUpdateOrgAdapter()); },
      [self] { return self->members().makeManageMembersViewController(); });
}

void OrganizationWiring::setOrganizationScreenFactories(MainViewController& main) const {
  std::weak_ptr<DIFactory> weak = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  auto sideMenu = [weak]() -> std::shared_ptr<SideMenuViewController> {
    auto self = weak.lock();
    return self ? self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup) : nullptr;
  };
  auto self = std::const_pointer_cast<DIFactory>(factory_.shared_from_this());
  main.createOrgVCFactory = [self, sideMenu] { return self->organizations().makeCreateOrgViewController(sideMenu); };
  // The side menu switches organisations in a sheet and opens the selected one's actions.
  auto accountEntries = main.sideMenuActionHandler;
  main.sideMenuActionHandler = [self, accountEntries](SideMenuAction action, MainViewController& screen) {
    if (action == SideMenuAction::orgSwitcher) {
      auto switcher = self->organizations().makeOrgSwitcherViewController();
      switcher->presentationStyle = ViewControllerPresentation::viaPageSheet;
      switcher->orgSelectionObserver = [](const OrganizationViewModel&) {};  // the adapter has selected it
      auto sheet = std::make_shared<platform::ui::NavigationController>(switcher);
      sheet->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
      screen.present(sheet, true);
    } else if (action == SideMenuAction::orgDetails) {
      if (auto* layout = screen.layout()) layout->model().push(self->organizations().makeOrgActionsViewController(), panels::Panel::center());
    } else if (accountEntries) {
      accountEntries(action, screen);
    }
  };
}

void DIFactory::setHomeSideMenuFactories(HomeViewController& home) {
  std::weak_ptr<DIFactory> weak = shared_from_this();
  using ScreenRef = HomeViewController::ScreenRef;
  home.orgSelectionVCFactory = [weak](const std::string& selectedOrgId,
                                      std::function<void(const OrganizationViewModel&)> chosen) -> ScreenRef {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto switcher = self->organizations().makeOrgSwitcherViewController();
    if (!selectedOrgId.empty()) {
      switcher->orgSelectionAdapter->previouslySelectedEntityIds = {selectedOrgId};
      switcher->orgSelectionAdapter->filteringMethodRelay.accept(FilteringMethod::none);
    }
    switcher->presentationStyle = ViewControllerPresentation::viaPageSheet;
    switcher->orgSelectionObserver = std::move(chosen);
    return switcher;
  };
  home.orgActionVCFactory = [weak]() -> ScreenRef {
    auto self = weak.lock();
    return self ? self->organizations().makeOrgActionsViewController() : nullptr;
  };
  home.updateUserVCFactory = [weak](const UserViewModel& user, std::function<void()> deleteAccount) -> ScreenRef {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto profile = self->accounts().makeUpdateUserViewController();
    profile->configure(user);
    profile->presentationStyle = ViewControllerPresentation::viaPageSheet;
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
  setSupportScreenFactory(*this, home);
  const BuildConfig config = BuildConfig::current();
  if (config != BuildConfig::productionRelease && config != BuildConfig::productionAppStore)
    home.buildBadge = std::string(config.displayName());
}

}  // namespace tavrine
