/*
 * Keeps the state of an address form, turns it into rows and builds the address that is sent out
 * for saving or deleting. The chosen country's address labels decide which text rows exist: each
 * label leads to a row identifier, and the identifier leads to the field that the row shows and
 * edits. Edits and country picks change the fields through withFields and then validate, which
 * publishes the validity and refreshes a section. loadAddress sets the mode that decides whether a
 * built address keeps its stored id or takes a new one. Picks sent through the subjects arrive
 * only after bindForm.
 */
#include "Tavrine/billing/adapters/CreateAddressAdapter.h"

#include "Tavrine/shared/FormRules.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace docdb = platform::docdb;
using platform::strings::localized;
using S = CreateAddressSection;

namespace {

// The form field a text row identifier edits.
std::string* fieldOf(AddressFormFields& f, std::int64_t identifier) {
  // The pointer leads into f and is valid only as long as f is. Each identifier that
  // textRowIdentifier returns needs a case here, because items and applySelectedCountries
  // dereference the result without a check; unknown identifiers give null.
  switch (identifier) {
    case CreateAddressAdapter::labelIdentifier:
      return &f.label;
    case CreateAddressAdapter::addressLine1Identifier:
      return &f.addressLine1;
    case CreateAddressAdapter::addressLine2Identifier:
      return &f.addressLine2;
    case CreateAddressAdapter::neighborhoodIdentifier:
      return &f.neighborhood;
    case CreateAddressAdapter::cityIdentifier:
      return &f.city;
    case CreateAddressAdapter::districtIdentifier:
      return &f.district;
    case CreateAddressAdapter::provinceIdentifier:
      return &f.province;
    case CreateAddressAdapter::postalCodeIdentifier:
      return &f.postalCode;
    case CreateAddressAdapter::emailIdentifier:
      return &f.invoicingEmail;
    default:
      return nullptr;
  }
}

// Keeps the order of the country's list, which becomes the order of the rows. Names that match no
// label are left out.
std::vector<AddressLabel> labelsOf(const TavrineCountry& country) {
  std::vector<AddressLabel> out;
  for (const std::string& name : country.addressLabels)
    if (const auto label = fromRaw<AddressLabel>(name)) out.push_back(*label);
  return out;
}

// The seven address-line fields; label, e-mail, id, creator, date and the
// primary flag are not among them.
void clearAddressLines(AddressFormFields& f) {
  for (std::string* line : {&f.addressLine1, &f.addressLine2, &f.neighborhood, &f.city, &f.district, &f.province,
                            &f.postalCode})
    line->clear();
  // The country goes together with the lines, since without one the address section has no rows to
  // show them in.
  f.country.reset();
}

}  // namespace

std::optional<std::int64_t> textRowIdentifier(AddressLabel label) {
  // Labels in one group share a field, so text typed under "county" is kept when the next country
  // asks for a "district". There is no default case, so a compiler that warns about unhandled enum
  // values can point out a new label.
  switch (label) {
    case AddressLabel::street1:
      return CreateAddressAdapter::addressLine1Identifier;
    case AddressLabel::street2:
      return CreateAddressAdapter::addressLine2Identifier;
    case AddressLabel::suburb:
    case AddressLabel::neighborhood:
    case AddressLabel::area:
      return CreateAddressAdapter::neighborhoodIdentifier;
    case AddressLabel::city:
    case AddressLabel::township:
    case AddressLabel::town:
      return CreateAddressAdapter::cityIdentifier;
    case AddressLabel::island:
    case AddressLabel::postalDistrict:
    case AddressLabel::district:
    case AddressLabel::county:
      return CreateAddressAdapter::districtIdentifier;
    case AddressLabel::state:
    case AddressLabel::province:
    case AddressLabel::department:
    case AddressLabel::prefecture:
    case AddressLabel::governorate:
    case AddressLabel::region:
    case AddressLabel::subjectOfFederation:
      return CreateAddressAdapter::provinceIdentifier;
    case AddressLabel::postalCode:
    case AddressLabel::zipCode:
      return CreateAddressAdapter::postalCodeIdentifier;
    // The country is picked in the dropdown of its own section and has no text row.
    case AddressLabel::country:
      return std::nullopt;
  }
  return std::nullopt;
}

KeyboardType postalCodeKeyboard(const TavrineCountry& localeCountry, const LegacyCountryProvider& countries) {
  // Countries whose postal codes hold letters.
  static constexpr const char* withLetters[] = {"ARG", "BRN", "CAN", "SWZ", "IRL", "JAM", "KAZ", "MLT",
                                                "NLD", "SOM", "GBR", "AND", "AZE", "BRB", "ECU", "VCT"};
  // Without a known locale the full keyboard is the choice that can enter every code, as a number
  // pad would keep letters out.
  if (localeCountry == TavrineCountry::unknownCountry()) return KeyboardType::standard;
  for (const char* code : withLetters)
    if (localeCountry == countries.country(code)) return KeyboardType::standard;
  return KeyboardType::numberPad;
}

CreateAddressAdapter::CreateAddressAdapter(platform::rx::SchedulerPtr genericScheduler,
                                           platform::rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                                           std::shared_ptr<const LegacyCountryProvider> legacyCountryProvider,
                                           TavrineCountry localeCountry, std::shared_ptr<TextEntryOptionsProvider> textEntryOptions)
    : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(permissionResolver),
           std::move(userSettingsProvider), std::move(entityIdGenerator)),
      legacyCountryProvider(std::move(legacyCountryProvider)),
      localeCountry(std::move(localeCountry)),
      textEntryOptionsProvider(std::move(textEntryOptions)) {}

// Hands out a copy, so a caller can read several fields that belong to one state while later edits
// go to the original.
AddressFormFields CreateAddressAdapter::fields() const {
  return withFields([](const AddressFormFields& f) { return f; });
}

std::optional<platform::ui::IndexPath> CreateAddressAdapter::saveRowIndexPath() const {
  return IndexPath{static_cast<int>(S::saveAddress), 0};
}

TextEntryViewModel CreateAddressAdapter::textRow(std::string text, std::string placeholder,
                                                 std::int64_t identifier) const {
  TextEntryViewModel row;
  row.text = std::move(text);
  row.placeholder = std::move(placeholder);
  row.identifier = identifier;
  row.errorText = "";
  row.returnKeyType = ReturnKeyType::done;
  row.isSecureText = false;
  row.autocorrectionType = TriState::no;
  row.spellCheckingType = TriState::no;
  row.userInteractionEnabled = true;
  row.maxNumberOfChars = 0;
  return row;
}

std::vector<platform::ui::AnyHashable> CreateAddressAdapter::items(CreateAddressSection section) {
  const AddressFormFields f = fields();
  // Save and delete rows need the right to edit and are left out in the Mac layout.
  const bool editableHere = canUserEditEntity() && !runningInMac.load();
  switch (section) {
    case S::label:
      return {AnyHashable(textRow(f.label, localized("address_label"), labelIdentifier))};
    case S::country: {
      DropdownViewModel row;
      row.placeholder = localized("address_label_country");
      row.value = f.country ? f.country->localizedName : "";
      row.dropdownIntent = DropdownIntent::selectCountry;
      row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
      row.clearButtonEnabled = true;
      return {AnyHashable(row)};
    }
    case S::addressForm: {
      // The labels belong to the country, so there is nothing to build rows from before one is
      // chosen.
      if (!f.country) return {};
      std::vector<AnyHashable> rows;
      // fieldOf takes a reference it may change, and f is const, so the texts are read through a
      // copy.
      AddressFormFields copy = f;
      for (AddressLabel label : labelsOf(*f.country)) {
        const auto identifier = textRowIdentifier(label);
        if (!identifier) continue;
        TextEntryViewModel row = textRow(*fieldOf(copy, *identifier), localizedTitle(label), *identifier);
        if (label == AddressLabel::postalCode || label == AddressLabel::zipCode) {
          row.textContentType = "postalCode";
          row.autocapitalizationType = AutocapitalizationType::allCharacters;
          // Depends on the locale and not on the chosen country: a user with a German locale gets
          // the number pad for a Canadian address as well.
          row.keyboardType = postalCodeKeyboard(localeCountry, *legacyCountryProvider);
        }
        rows.emplace_back(row);
      }
      return rows;
    }
    case S::invoiceEmail: {
      TextEntryViewModel row = textRow(f.invoicingEmail, localized("title_invoicing_email"), emailIdentifier);
      row.keyboardType = KeyboardType::emailAddress;
      row.textContentType = "emailAddress";
      return {AnyHashable(row)};
    }
    case S::saveAddress: {
      if (!editableHere) return {};
      // Reads the last published validity instead of checking the fields again, so the row is only
      // as fresh as the last validateForm.
      const ValidForm valid = validFormRelay().value();
      return {AnyHashable(EntitySaveViewModel{localized("common_save"), valid.isFormValid && valid.canUserEditEntity,
                                              TransactionMode::createOrUpdate})};
    }
    case S::delete_:
      // An address that is still being created has no stored record to delete, so the row needs
      // update mode.
      if (transactionMode() != TransactionMode::update || !editableHere) return {};
      return {AnyHashable(
          EntityDeleteViewModel{localized("common_delete"), localized("delete_entity_warning"), true, true})};
  }
  return {};
}

std::string CreateAddressAdapter::reuseIdentifier(IndexPath path) const {
  // The names have to match the row types that items builds for the same section: a text row, a
  // dropdown, a save row or a delete row.
  switch (static_cast<S>(path.section)) {
    case S::label:
    case S::addressForm:
    case S::invoiceEmail:
      return "FreeFormCCell";
    case S::country:
      return "DropdownCCell";
    case S::saveAddress:
      return "EntitySaveCCell";
    case S::delete_:
      return "EntityDeleteCCell";
  }
  return {};
}

void CreateAddressAdapter::bindForm() {
  Base::bindForm();
  // The subscriptions are kept in the adapter's own bag, so a strong pointer in them would keep
  // the adapter alive through itself. shared_from_this also requires that a shared_ptr already
  // owns the adapter, so this cannot run in the constructor.
  std::weak_ptr<CreateAddressAdapter> weak = std::static_pointer_cast<CreateAddressAdapter>(shared_from_this());
  // Only the first ready signal reloads the view; later ones are cut off by take(1).
  formReadySubject.asObservable()
      .take(1)
      .observeOn(genericScheduler)
      .subscribe([weak](platform::rx::Unit) {
        if (auto self = weak.lock()) self->reloadViewRelay.accept(false);
      })
      .disposed(disposeBag);
  didSelectCountries.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::vector<TavrineCountry>& picked) {
        if (auto self = weak.lock()) self->applySelectedCountries(picked);
      })
      .disposed(disposeBag);
  didSelectCountriesNew.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](const ModuleCountries& picked) {
        auto self = weak.lock();
        if (!self) return;
        std::vector<TavrineCountry> converted;
        // Null entries are skipped and the rest are looked up by two-letter code. If nothing is
        // left, the empty list clears the address like an empty pick.
        for (const auto& country : picked)
          if (country) converted.push_back(self->legacyCountryProvider->countryByAlpha2(country->alpha2Code()));
        self->applySelectedCountries(converted);
      })
      .disposed(disposeBag);
}

void CreateAddressAdapter::validateForm() {
  const AddressFormFields f = fields();
  // The first rule that fails decides the section: with both the label and the e-mail missing,
  // only the address section is refreshed, and the e-mail is looked at once the earlier rules
  // pass.
  std::optional<S> failing;
  if (!f.country || *f.country == TavrineCountry::unknownCountry()) {
    failing = S::country;
  } else if (f.addressLine1.empty() || f.label.empty()) {
    failing = S::addressForm;
  } else if (!containsEmailAddress(f.invoicingEmail)) {
    failing = S::invoiceEmail;
  }
  // Must come before the refresh, because items takes the state of the save row from the published
  // validity.
  publishValidity(!failing);
  refreshSectionItems(failing.value_or(S::saveAddress));
}

void CreateAddressAdapter::setDefaultValues() {
  withFields([](AddressFormFields& f) { clearAddressLines(f); });
}

void CreateAddressAdapter::applySelectedCountries(const std::vector<TavrineCountry>& picked) {
  // An empty pick means that no country is wanted, so it clears the address lines as well.
  if (picked.empty()) {
    setDefaultValues();
  } else {
    const TavrineCountry& chosen = picked.front();
    withFields([&chosen](AddressFormFields& f) {
      // The old values are copied before clearing, then only the fields that the new country also
      // uses are put back. Going from a country with province and city to one with only a city
      // drops "Ontario" and keeps "Toronto".
      AddressFormFields kept = f;
      clearAddressLines(f);
      for (AddressLabel label : labelsOf(chosen)) {
        // The country is set only when its own labels include this one; otherwise it stays empty
        // after the clearing above.
        if (label == AddressLabel::country) {
          f.country = chosen;
        } else if (const auto identifier = textRowIdentifier(label)) {
          *fieldOf(f, *identifier) = *fieldOf(kept, *identifier);
        }
      }
    });
  }
  // The set of rows changes with the country, so the whole view is reloaded before validation
  // refreshes a single section.
  reloadViewRelay.accept(true);
  validateForm();
}

void CreateAddressAdapter::loadAddress(const std::optional<BillingAddressViewModel>& address, bool reloadView) {
  // The id, creator and date of an earlier address may stay in the fields; create mode makes
  // buildAddress pass over them.
  if (!address) {
    setDefaultValues();
    setTransactionMode(TransactionMode::create);
  } else {
    // Absent optional parts become empty text, because the form has no separate state for a
    // missing value.
    withFields([&address](AddressFormFields& f) {
      f.label = address->name;
      f.addressLine1 = address->addressLine1;
      f.addressLine2 = address->addressLine2.value_or("");
      f.neighborhood = address->neighborhood.value_or("");
      f.city = address->city.value_or("");
      f.district = address->district.value_or("");
      f.province = address->province.value_or("");
      f.postalCode = address->postalCode.value_or("");
      f.country = address->country;
      f.addressId = address->id;
      f.createdBy = address->createdBy;
      f.creationDate = address->creationDate;
      f.invoicingEmail = address->email;
      f.isPrimaryAddress = address->isPrimary;
    });
    setTransactionMode(TransactionMode::update);
  }
  if (reloadView) reloadViewRelay.accept(true);
}

BillingAddressViewModel CreateAddressAdapter::buildAddress(bool isDeleted) {
  const AddressFormFields f = fields();
  const std::string userId = signedInUser().id;
  // Read once, so a new address has exactly the same creation and modification time.
  const docdb::Timestamp now = docdb::Timestamp::now();
  BillingAddressViewModel a;
  // Any mode but create keeps the id and creator that loadAddress stored. The current time stands
  // in only if no creation date was stored.
  if (transactionMode() != TransactionMode::create) {
    a.id = f.addressId;
    a.createdBy = f.createdBy;
    a.creationDate = f.creationDate.value_or(now);
  } else {
    // An id is requested only when a new address is built, so opening or editing a form uses none.
    a.id = entityIdGenerator->newDocumentId();
    a.createdBy = userId;
    a.creationDate = now;
  }
  a.orgId = currentOrg().id;
  a.name = f.label;
  a.email = f.invoicingEmail;
  a.addressLine1 = f.addressLine1;
  a.addressLine2 = f.addressLine2;
  a.neighborhood = f.neighborhood;
  a.city = f.city;
  a.district = f.district;
  a.province = f.province;
  a.postalCode = f.postalCode;
  // An address always carries a country, so a form without one is built with the unknown country.
  a.country = f.country.value_or(TavrineCountry::unknownCountry());
  a.isPrimary = f.isPrimaryAddress;
  a.modifiedDate = now;
  a.modifiedBy = userId;
  a.isDeleted = isDeleted;
  return a;
}

void CreateAddressAdapter::saveEntity() { didIndicateToSaveAddress.accept(buildAddress(false)); }

// Nothing is removed here: subscribers receive the full address with its deleted flag set and act
// on it.
void CreateAddressAdapter::deleteEntity() { didIndicateToDeleteAddress.accept(buildAddress(true)); }

void CreateAddressAdapter::didTapOnDropdown(DropdownIntent intent) {
  if (intent != DropdownIntent::selectCountry) return;
  CountrySelectionConfig config;
  config.canMultiSelect = false;
  config.shouldShowWorldWide = false;
  config.countryRoster.clear();
  config.rosterJustification = "";
  config.autoDismiss = true;
  // Lets the picker show the current choice; with no country the list stays empty.
  if (const auto country = fields().country) config.previouslySelectedCountries = {*country};
  didIndicateToSelectCountry.accept(config);
}

void CreateAddressAdapter::didClearDropdown() {
  // Leaves the same state as an empty pick: label and e-mail stay, and the form is invalid until a
  // country is chosen again.
  setDefaultValues();
  reloadViewRelay.accept(true);
  validateForm();
}

void CreateAddressAdapter::didChangeText(const std::string& text, std::int64_t identifier) {
  withFields([&](AddressFormFields& f) {
    // An identifier without a field changes nothing. Validation waits until the edit is finished,
    // since it takes its own copy of the fields.
    if (std::string* field = fieldOf(f, identifier)) *field = text;
  });
  validateForm();
}

CreateAddressAdapter::~CreateAddressAdapter() = default;

}  // namespace tavrine
