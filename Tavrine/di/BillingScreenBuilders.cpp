#include "Tavrine/di/BillingScreenBuilders.h"

#include <unicode/locid.h>

#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/billing/payment/EphemeralKeyProvider.h"
#include "Tavrine/billing/payment/StripeComponents.h"
#include "Tavrine/billing/payment/UpdateOrgWithStripeId.h"
#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens billingScreensCatalogued{
    {"billing-addresses", &ManageAddressesViewController::staticMetaObject},
    {"billing-address-form", &CreateAddressViewController::staticMetaObject},
    {"payment-method", &StripePaymentContainer::staticMetaObject},
};

}  // namespace

namespace {

template <typename T>
std::shared_ptr<const T> unownedTable(const T& table) {
  return std::shared_ptr<const T>(&table, [](const T*) {});
}

TavrineCountry localeCountry(const LegacyCountryProvider& countries) {
  const std::string region = icu::Locale::getDefault().getCountry();
  if (region.empty()) return TavrineCountry::unknownCountry();
  return countries.countryByAlpha2(region);
}

}  // namespace

std::shared_ptr<CreateAddressViewController> makeCreateAddressViewController(DIFactory& f) {
  auto form = std::make_shared<CreateAddressAdapter>(
      f.genericScheduler, f.networkScheduler, f.account.permissionResolver, f.account.userSettingsProvider,
      f.account.entityIdGenerator, unownedTable(f.legacyCountryProvider), localeCountry(f.legacyCountryProvider));
  // The pickers open from the form, which exists only once it is built.
  auto host = std::make_shared<std::weak_ptr<platform::ui::ViewController>>();
  std::weak_ptr<DIFactory> weak = f.shared_from_this();
  AddressCountryPickers pickers;
  pickers.openBuiltIn = [weak, host](const CountrySelectionConfig& config,
                                     std::function<void(const std::vector<TavrineCountry>&)> done) {
    auto self = weak.lock();
    auto screen = host->lock();
    if (!self || !screen) return;
    auto picker = self->makeCountrySelectionViewController(config);
    if (!picker) return;
    picker->countrySelectionObserver = done;
    picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
    picker->countrySelectionAdapter->formSelectedCountries = std::unordered_set<TavrineCountry>(
        config.previouslySelectedCountries.begin(), config.previouslySelectedCountries.end());
    auto navigation = std::make_shared<platform::ui::NavigationController>(picker);
    navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
    screen->present(navigation, true);
  };
  pickers.presentModulePicker = [host](std::shared_ptr<countries::CountryPicker> picker) {
    auto screen = host->lock();
    if (!screen || !picker) return;
    auto navigation = std::make_shared<platform::ui::NavigationController>(picker);
    navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
    screen->present(navigation, true);
  };
  pickers.moduleProvider = f.countryProvider;
  if (f.featureFlagProvider) pickers.useModulePicker = f.featureFlagProvider->observeBool(FeatureFlag::useTerralogue);
  auto screen = std::make_shared<CreateAddressViewController>(f.genericScheduler, form, std::move(pickers));
  *host = screen;
  return screen;
}

std::shared_ptr<ManageAddressesViewController> makeManageAddressesViewController(DIFactory& f) {
  auto orgs = f.organizationProvider2();
  auto settings = f.userSettingsProvider;
  auto logger = f.tavrineLogger;
  auto customers = std::make_shared<UpdateOrgWithStripeIdImpl>(
      f.makeStripeCustomerIdProvider(), f.networkScheduler,
      [orgs](const OrganizationViewModel& org) { return orgs->save(org); },
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); },
      [logger](LogEvent event, const std::string& context) {
        if (logger) logger->logEvent(event, nullptr, context, "UpdateOrgWithStripeId", "obtainStripeId", __LINE__);
      });
  auto adapter = std::make_shared<ManageAddressesAdapter>(f.genericScheduler, f.networkScheduler,
                                                          f.billingAddressProvider2(), f.account.userSettingsProvider,
                                                          f.account.permissionResolver, customers, f.tavrineLogger);
  std::weak_ptr<DIFactory> weak = f.shared_from_this();
  return std::make_shared<ManageAddressesViewController>(
      f.genericScheduler, adapter, [weak]() -> std::shared_ptr<CreateAddressViewController> {
        auto self = weak.lock();
        return self ? makeCreateAddressViewController(*self) : nullptr;
      });
}

std::shared_ptr<StripeComponents> makeStripeComponents(DIFactory& f) {
  auto settings = f.userSettingsProvider;
  auto keys = std::make_shared<EphemeralKeyProviderImpl>(
      [settings] { return settings->selectedOrganization(); },
      BackendPostContext{f.httpClient, f.networkQueue, f.makeIdTokenProvider(), BuildConfig::current()});
  return makeStripeComponents(BuildConfig::current(), keys, f.httpClient);
}

std::shared_ptr<StripePaymentContainer> makePaymentContainerScreen(DIFactory& f) {
  return std::make_shared<StripePaymentContainer>(f.genericScheduler, makeStripeComponents(f));
}

}  // namespace tavrine
