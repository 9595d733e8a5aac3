#pragma once
// The logic of the billing-address form: the address being edited as separate
// fields, one text row per address line of the chosen country, validation
// after every change, and the built address handed to the screen for saving
// or deleting. The form writes nothing itself.
//
// Threads: the row callbacks come on the main thread; the readiness and the
// two country selections are handled on the generic scheduler. The form's
// fields sit behind one lock. Create with std::make_shared: closures hold the
// form weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CountryDatabase/Country.h"
#include "Tavrine/billing/AddressLabel.h"
#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {
class CountryPicker;
class CountryProvider;
}  // namespace tavrine::countries

namespace tavrine {

class TextEntryOptionsProvider;

struct AddressFormFields {
  std::string addressId;
  std::string label;
  std::string addressLine1;
  std::string addressLine2;
  std::string neighborhood;
  std::string city;
  std::string district;
  std::string province;
  std::string postalCode;
  std::string invoicingEmail;
  std::string createdBy;
  std::optional<platform::docdb::Timestamp> creationDate;
  bool isPrimaryAddress = true;
  std::optional<TavrineCountry> country;
  friend bool operator==(const AddressFormFields&, const AddressFormFields&) = default;
};

// The identifier of the text row of an address label; none for `country`.
std::optional<std::int64_t> textRowIdentifier(AddressLabel label);
// The keyboard of the postal-code row for the country of the user's locale.
KeyboardType postalCodeKeyboard(const TavrineCountry& localeCountry, const LegacyCountryProvider& countries);

class CreateAddressAdapter : public BaseCreateEntityAdapter<BillingAddressViewModel, CreateAddressSection>,
                             public DropdownMenuDelegate,
                             public FormTextEntryDelegate {
 public:
  using Base = BaseCreateEntityAdapter<BillingAddressViewModel, CreateAddressSection>;
  using ModuleCountries = std::vector<std::shared_ptr<countries::Country>>;

  static constexpr std::int64_t labelIdentifier = 93840, addressLine1Identifier = 93841,
                                addressLine2Identifier = 93842, neighborhoodIdentifier = 93843,
                                cityIdentifier = 93844, districtIdentifier = 93845, provinceIdentifier = 93846,
                                postalCodeIdentifier = 93847, emailIdentifier = 93848;

  // `localeCountry` is the country of the user's current locale (Unknown
  // Country without a region); it only chooses the postal-code keyboard.
  CreateAddressAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                       std::shared_ptr<const LegacyCountryProvider> legacyCountryProvider, TavrineCountry localeCountry,
                       std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider = nullptr);
  ~CreateAddressAdapter() override;

  const std::shared_ptr<const LegacyCountryProvider> legacyCountryProvider;
  const TavrineCountry localeCountry;
  // Held for the text rows, which use none of its options.
  const std::shared_ptr<TextEntryOptionsProvider> textEntryOptionsProvider;

  const platform::rx::PublishRelay<BillingAddressViewModel> didIndicateToSaveAddress;
  const platform::rx::PublishRelay<BillingAddressViewModel> didIndicateToDeleteAddress;
  const platform::rx::PublishRelay<CountrySelectionConfig> didIndicateToSelectCountry;
  // Picked in the built-in country picker, and in the country module's picker.
  const platform::rx::PublishSubject<std::vector<TavrineCountry>> didSelectCountries;
  const platform::rx::PublishSubject<ModuleCountries> didSelectCountriesNew;

  AddressFormFields fields() const;

  void loadAddress(const std::optional<BillingAddressViewModel>& address, bool reloadView);
  BillingAddressViewModel buildAddress(bool isDeleted);
  void applySelectedCountries(const std::vector<TavrineCountry>& picked);

  EntityType entityType() const override { return EntityType::billingAddress; }
  std::optional<IndexPath> saveRowIndexPath() const override;
  std::vector<AnyHashable> items(CreateAddressSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void bindForm() override;
  void validateForm() override;
  void setDefaultValues() override;
  BillingAddressViewModel buildEntity(bool markedDeleted) override { return buildAddress(markedDeleted); }
  void saveEntity() override;
  void deleteEntity() override;

  void didTapOnDropdown(DropdownIntent intent) override;
  void didClearDropdown() override;
  void didChangeText(const std::string& text, std::int64_t identifier) override;

 private:
  template <typename F>
  auto withFields(F f) const {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  template <typename F>
  auto withFields(F f) {
    platform::MutexLock lock(fieldsMutex_);
    return f(fields_);
  }
  TextEntryViewModel textRow(std::string text, std::string placeholder, std::int64_t identifier) const;

  mutable platform::Mutex fieldsMutex_;
  AddressFormFields fields_ GUARDED_BY(fieldsMutex_);
};

// Where the form's country requests open: the built-in picker (its host builds it and
// hands the picked countries to `done`), or the country module's picker, which the
// routing (routeCountryRequests, with the screens) builds for the billing form and the
// host only presents. Without a flag or a module provider every request opens the
// built-in picker.
struct AddressCountryPickers {
  std::function<void(const CountrySelectionConfig&, std::function<void(const std::vector<TavrineCountry>&)> done)>
      openBuiltIn;
  std::function<void(std::shared_ptr<countries::CountryPicker>)> presentModulePicker;
  std::shared_ptr<countries::CountryProvider> moduleProvider;
  std::optional<platform::rx::Observable<bool>> useModulePicker;
};

}  // namespace tavrine
