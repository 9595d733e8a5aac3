#pragma once
// The billing-address screens and the payment-method step
// (BillingScreenBuilders.cpp): each call builds a new screen with a new
// adapter over the inputs given.

#include <functional>
#include <memory>

#include "platform/rx/Scheduler.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

namespace countries {
class CountryProvider;
}
struct AppSettingsTypes;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class BillingAddressProvider2;
class CountrySelectionViewController;
class CreateAddressViewController;
class EntityIdGenerator;
class FeatureFlagProvider;
class IdTokenProvider;
class LegacyCountryProvider;
class ManageAddressesViewController;
class OrganizationProvider2;
class PermissionResolver;
class StripeComponents;
class StripeCustomerIdProvider;
class StripePaymentContainer;
class TavrineLogger;
class TextEntryOptionsProvider;
class UserSettingsProvider;
struct CountrySelectionConfig;

// Everything the billing screens are built over (DIFactory::billingScreenInputs()).
struct BillingScreenInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // The screens' scope over the settings, the permissions they check and the address records' ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // The selected organisation, which takes its payment customer id when it gets one.
  std::shared_ptr<AppUserSettingsProvider> settings;
  std::function<std::shared_ptr<OrganizationProvider2>()> organizations;
  std::function<std::shared_ptr<BillingAddressProvider2>()> addresses;
  std::function<std::shared_ptr<StripeCustomerIdProvider>()> makeCustomerIds;
  std::function<std::shared_ptr<TextEntryOptionsProvider>()> makeTextEntryOptionsProvider;
  std::shared_ptr<TavrineLogger> logger;
  // The address form's countries and their pickers.
  std::shared_ptr<const LegacyCountryProvider> legacyCountries;
  std::shared_ptr<countries::CountryProvider> countryProvider;
  std::shared_ptr<FeatureFlagProvider> featureFlags;
  std::function<std::shared_ptr<CountrySelectionViewController>(const CountrySelectionConfig&)> countryPicker;
  // The payment service's calls to the backend.
  std::shared_ptr<platform::http::HttpClient> httpClient;
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::function<std::shared_ptr<const IdTokenProvider>()> makeIdTokenProvider;
};

std::shared_ptr<ManageAddressesViewController> makeManageAddressesViewController(const BillingScreenInputs& inputs);
std::shared_ptr<CreateAddressViewController> makeCreateAddressViewController(const BillingScreenInputs& inputs);
// The payment service of the build configuration over the backend's customer
// keys of the selected organisation; none when the service is not set up.
std::shared_ptr<StripeComponents> makeStripeComponents(const BillingScreenInputs& inputs);
std::shared_ptr<StripePaymentContainer> makePaymentContainerScreen(const BillingScreenInputs& inputs);

}  // namespace tavrine
