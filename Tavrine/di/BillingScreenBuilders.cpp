/*
 * Builds the billing address list, the address form and the payment step from one set of inputs,
 * which the factory fills at the end. The list opens the form through a closure with its own copy
 * of the inputs. The form in turn opens country pickers through closures that find it by a shared
 * weak pointer, set once the form exists. The payment step asks for customer keys of the
 * organisation selected at that moment. What the inputs read from the factory later goes through a
 * weak pointer, so an open screen does not keep the factory alive.
 */
#include "Tavrine/di/BillingScreenBuilders.h"

#include <unicode/locid.h>

#include "CountryDatabase/picker/CountryPicker.h"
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
#include "Tavrine/di/LazyMember.h"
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

// The deleter does nothing, so the last copy to go leaves the table alone. The table must outlive
// every copy.
template <typename T>
std::shared_ptr<const T> unownedTable(const T& table) {
  return std::shared_ptr<const T>(&table, [](const T*) {});
}

// Picks the form's starting country from ICU's default locale. For en_US the region is US, which
// is looked up as a two-letter code; a locale without a region, such as plain en, gives an empty
// string and the unknown country.
TavrineCountry localeCountry(const LegacyCountryProvider& countries) {
  const std::string region = icu::Locale::getDefault().getCountry();
  if (region.empty()) return TavrineCountry::unknownCountry();
  return countries.countryByAlpha2(region);
}

}  // namespace

std::shared_ptr<CreateAddressViewController> makeCreateAddressViewController(const BillingScreenInputs& in) {
  auto form = std::make_shared<CreateAddressAdapter>(in.genericScheduler, in.networkScheduler, in.listPermissions,
                                                     in.listSettings, in.entityIdGenerator, in.legacyCountries,
                                                     localeCountry(*in.legacyCountries),
                                                     in.makeTextEntryOptionsProvider());
  // The pickers open from the form, which exists only once it is built.
  auto host = std::make_shared<std::weak_ptr<platform::ui::ViewController>>();
  // Both closures share the box behind host, not a copy of the weak pointer in it. The box is
  // empty now and is filled after the form is built; a weak pointer captured by value here would
  // stay empty and no picker would open.
  AddressCountryPickers pickers;
  pickers.openBuiltIn = [countryPicker = in.countryPicker, host](
                            const CountrySelectionConfig& config,
                            std::function<void(const std::vector<TavrineCountry>&)> done) {
    // A form that has been closed has nothing to present on, so the call ends without a picker and
    // done is not called.
    auto screen = host->lock();
    if (!screen) return;
    auto picker = countryPicker(config);
    if (!picker) return;
    // Set before the picker is presented, so that the first choice already reaches the form.
    picker->countrySelectionObserver = done;
    picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
    // Countries chosen earlier start out ticked. The set drops repeats, so a country listed twice
    // counts once.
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
  pickers.moduleProvider = in.countryProvider;
  // Without a flag provider the field keeps its default and no flag is followed.
  if (in.featureFlags) pickers.useModulePicker = in.featureFlags->observeBool(FeatureFlag::useTerralogue);
  auto screen = std::make_shared<CreateAddressViewController>(in.genericScheduler, form, std::move(pickers));
  *host = screen;
  return screen;
}

std::shared_ptr<ManageAddressesViewController> makeManageAddressesViewController(const BillingScreenInputs& in) {
  auto orgs = in.organizations();
  auto addresses = in.addresses();
  // The list cannot work without both providers, so the caller gets null and must check for it.
  if (!orgs || !addresses) return nullptr;
  auto settings = in.settings;
  auto logger = in.logger;
  // Getting a customer id changes the organisation twice over: one closure saves the record
  // through the provider, the other updates the selected organisation in the settings.
  auto customers = std::make_shared<UpdateOrgWithStripeIdImpl>(
      in.makeCustomerIds(), in.networkScheduler, [orgs](const OrganizationViewModel& org) { return orgs->save(org); },
      [settings](const OrganizationViewModel& org) { settings->saveSelectedOrganization(org); },
      [logger](LogEvent event, const std::string& context) {
        if (logger) logger->logEvent(event, nullptr, context, "UpdateOrgWithStripeId", "obtainStripeId", __LINE__);
      });
  auto adapter = std::make_shared<ManageAddressesAdapter>(in.genericScheduler, in.networkScheduler, addresses,
                                                          in.listSettings, in.listPermissions, customers, in.logger);
  return std::make_shared<ManageAddressesViewController>(
      in.genericScheduler, adapter,
      [in]() -> std::shared_ptr<CreateAddressViewController> { return makeCreateAddressViewController(in); });
}

// The organisation is read through a closure when keys are asked for, so a change of selection is
// followed. The return below calls the overload that takes the configuration, the keys and the
// client, not this function again.
std::shared_ptr<StripeComponents> makeStripeComponents(const BillingScreenInputs& in) {
  auto settings = in.settings;
  auto keys = std::make_shared<EphemeralKeyProviderImpl>(
      [settings] { return settings->selectedOrganization(); },
      BackendPostContext{in.httpClient, in.networkQueue, in.makeIdTokenProvider(), BuildConfig::current()});
  return makeStripeComponents(BuildConfig::current(), keys, in.httpClient);
}

std::shared_ptr<StripePaymentContainer> makePaymentContainerScreen(const BillingScreenInputs& in) {
  return std::make_shared<StripePaymentContainer>(in.genericScheduler, makeStripeComponents(in));
}

BillingScreenInputs DIFactory::billingScreenInputs() const {
  BillingScreenInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  in.settings = userSettingsProvider;
  // The screens hold the factory weakly: once it is gone, no further records.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.organizations = lazyRead(weak, &DIFactory::organizationProvider2);
  in.addresses = lazyRead(weak, &DIFactory::billingAddressProvider2);
  in.makeCustomerIds = lazyRead(weak, &DIFactory::makeStripeCustomerIdProvider);
  in.makeTextEntryOptionsProvider = lazyRead(weak, &DIFactory::makeTextEntryOptionsProvider);
  in.logger = tavrineLogger;
  in.legacyCountries = unownedTable(legacyCountryProvider);
  in.countryProvider = countryProvider;
  in.featureFlags = featureFlagProvider;
  // A factory that has gone gives a null picker, which openBuiltIn above checks for.
  in.countryPicker = [weak](const CountrySelectionConfig& config) -> std::shared_ptr<CountrySelectionViewController> {
    auto f = weak.lock();
    return f ? f->makeCountrySelectionViewController(config) : nullptr;
  };
  in.httpClient = httpClient;
  in.networkQueue = networkQueue;
  in.makeIdTokenProvider = lazyRead(weak, &DIFactory::makeIdTokenProvider);
  return in;
}

}  // namespace tavrine
