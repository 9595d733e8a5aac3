// The factory's builders of the organisation screens: the create form of
// onboarding and of the switcher, the switcher, the settings form and the
// actions grid, each a new screen with a new adapter over the shared
// organisation provider, and the payment-customer service they call.

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/modules/auth/BackendCall.h"
#include "Tavrine/organizations/adapter/CreateOrgAdapter.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/users/PhoneNumberPresenter.h"

namespace tavrine {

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
  return std::make_shared<StripeCustomerIdProviderImpl>(
      BackendPostContext{httpClient, networkQueue, makeIdTokenProvider(), BuildConfig::current()}, networkScheduler);
}

std::shared_ptr<CreateOrgAdapter> DIFactory::makeCreateOrgAdapter() const {
  auto settings = userSettingsProvider;
  return std::make_shared<CreateOrgAdapter>(
      genericScheduler, networkScheduler, account.permissionResolver, account.userSettingsProvider, entityIdGenerator,
      organizationProvider2(), std::make_shared<PhoneNumberPresenterImpl>(), makeStripeCustomerIdProvider(),
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); });
}

std::shared_ptr<CreateOrgViewController> DIFactory::makeCreateOrgViewController(
    std::function<std::shared_ptr<SideMenuViewController>()> sideMenu) {
  return std::make_shared<CreateOrgViewController>(genericScheduler, makeCreateOrgAdapter(), sharedAuthenticator,
                                                   makeExternalLinkOpener(), std::move(sideMenu));
}

void DIFactory::setOrganizationScreenFactories(MainViewController& main) {
  std::weak_ptr<DIFactory> weak = shared_from_this();
  auto sideMenu = [weak]() -> std::shared_ptr<SideMenuViewController> {
    auto self = weak.lock();
    return self ? self->makeSideMenuViewController(HamburgerMenuPurpose::accountSetup) : nullptr;
  };
  auto self = shared_from_this();
  main.createOrgVCFactory = [self, sideMenu] { return self->makeCreateOrgViewController(sideMenu); };
}

}  // namespace tavrine
