/*
 * Drives the address form through its public calls and reads back its rows, fields, validity and
 * emitted addresses. Countries and text go in as the pickers and rows would send them, and
 * validity is then read from the form's relay. Direct calls such as didChangeText take effect at
 * once, while values sent into the two country subjects show up after run(). The form keeps its
 * state between steps, so the steps inside a test build on one another and their order matters.
 */
#include <gtest/gtest.h>

#include "Tavrine/billing/adapters/CreateAddressTestSupport.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

using namespace address_form_testing;
using platform::strings::localized;

// Without a country the form still offers label, country and e-mail rows, but no address lines,
// since those come from the chosen country's labels.
TEST_F(AddressFormTest, FreshFormRows) {
  const auto label = form->items(S::label);
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0].as<TextEntryViewModel>()->identifier, 93840);
  const auto country = form->items(S::country);
  ASSERT_EQ(country.size(), 1u);
  EXPECT_EQ(country[0].as<DropdownViewModel>()->value, "");
  EXPECT_EQ(country[0].as<DropdownViewModel>()->dropdownIntent, DropdownIntent::selectCountry);
  EXPECT_TRUE(lines().empty());
  const auto email = form->items(S::invoiceEmail);
  ASSERT_EQ(email.size(), 1u);
  EXPECT_EQ(email[0].as<TextEntryViewModel>()->keyboardType, KeyboardType::emailAddress);
  EXPECT_EQ(email[0].as<TextEntryViewModel>()->identifier, 93848);
  EXPECT_FALSE(valid());
  // The program runs with the Mac layout: save and delete are the screen's buttons.
  EXPECT_TRUE(form->items(S::saveAddress).empty());
  // The path is given even though the section just read has no rows, so a caller can't take it as
  // proof that a row exists.
  EXPECT_EQ(form->saveRowIndexPath(), (ui::IndexPath{4, 0}));
  EXPECT_EQ(form->fields().isPrimaryAddress, true);
}

// Rows keep the order of the country's labels. withProvince() has six labels and gives five rows,
// because "country" has its own dropdown and no text row.
TEST_F(AddressFormTest, RowsFollowTheCountrysLabels) {
  form->applySelectedCountries({withProvince()});
  std::vector<std::int64_t> identifiers;
  for (const auto& row : lines()) identifiers.push_back(row.identifier);
  EXPECT_EQ(identifiers, (std::vector<std::int64_t>{93841, 93842, 93844, 93846, 93847}));
  EXPECT_EQ(lines()[2].placeholder, localizedTitle(AddressLabel::city));
  EXPECT_EQ(lines()[4].autocapitalizationType, AutocapitalizationType::allCharacters);
  EXPECT_EQ(lines()[4].textContentType, "postalCode");

  form->didChangeText("Ontario", A::provinceIdentifier);
  form->didChangeText("Toronto", A::cityIdentifier);
  // Changing country keeps text whose row also exists in the new country and empties the rest:
  // "CTY" has a city label, so Toronto stays, but no province label, so Ontario goes. Its "county"
  // label uses the district row's identifier with a placeholder of its own.
  form->applySelectedCountries({withLabels("CTY", {"street1", "county", "city", "country"}), withProvince()});
  EXPECT_EQ(form->fields().country->alpha3Code, "CTY");  // the first picked country only
  EXPECT_EQ(lines()[1].identifier, A::districtIdentifier);
  EXPECT_EQ(lines()[1].placeholder, localizedTitle(AddressLabel::county));
  EXPECT_EQ(form->fields().province, "");
  EXPECT_EQ(form->fields().city, "Toronto");
}

// Countries from the module picker are turned into the form's own type by their code. "_WW"
// becomes the worldwide entry, and the unlisted "QQQ" becomes the unknown country instead of
// leaving the earlier choice in place.
TEST_F(AddressFormTest, CountriesFromTheModulePicker) {
  form->didSelectCountriesNew.onNext({std::make_shared<countries::Country>("_WW", "Worldwide", "_W",
                                                                           std::vector<countries::AddressLabel>{}, false)});
  run();
  EXPECT_EQ(form->fields().country, TavrineCountry::worldwide());
  form->didSelectCountriesNew.onNext({std::make_shared<countries::Country>("QQQ", "Nowhere", "QQ",
                                                                           std::vector<countries::AddressLabel>{}, false)});
  run();
  EXPECT_EQ(form->fields().country, TavrineCountry::unknownCountry());
  EXPECT_FALSE(valid());
  // Both pickers write the same field, so the latest selection replaces the earlier one whichever
  // picker sent it.
  form->didSelectCountries.onNext({table()->country("CAN")});
  run();
  EXPECT_EQ(form->fields().country->alpha3Code, "CAN");
}

// Address lines belong to the country and go with it; label and e-mail don't depend on it and
// stay.
TEST_F(AddressFormTest, ClearingTheCountryKeepsLabelAndEmail) {
  fillValid();
  EXPECT_TRUE(valid());
  form->didClearDropdown();
  const AddressFormFields f = form->fields();
  EXPECT_FALSE(f.country);
  EXPECT_EQ(f.addressLine1, "");
  EXPECT_EQ(f.label, "Head office");
  EXPECT_EQ(f.invoicingEmail, "billing@example.com");
  EXPECT_FALSE(valid());
  EXPECT_TRUE(lines().empty());
}

TEST_F(AddressFormTest, Validity) {
  fillValid();
  const struct {
    std::int64_t field;
    std::string text;
    bool valid;
  } cases[] = {
      {A::emailIdentifier, "billing@example", false},
      {A::emailIdentifier, "billing@example.c", false},
      {A::emailIdentifier, "send to billing@example.com please", true},
      {A::emailIdentifier, "billing@example.com", true},
      {A::labelIdentifier, " ", true},
      {A::labelIdentifier, "", false},
      {A::labelIdentifier, "Office", true},
      {A::addressLine1Identifier, "", false},
      {A::addressLine1Identifier, "2 High Street", true},
      {A::cityIdentifier, "", true},
      {A::postalCodeIdentifier, "", true},
      {424242, "ignored", true},
  };
  // The cases are cumulative: each changes one field and leaves the others as the case before left
  // them. That is why an invalid label or first line is followed by a case that repairs it;
  // without the repair the later cases would fail too. City and postal code may be empty, and an
  // unknown identifier leaves validity as it was.
  for (const auto& c : cases) {
    form->didChangeText(c.text, c.field);
    EXPECT_EQ(valid(), c.valid) << c.field << " '" << c.text << "'";
  }
}

// Follows one form through create, edit, delete and create again. The two new addresses get "gen1"
// and "gen2", so the edit and deletion between them use up no generated id.
TEST_F(AddressFormTest, BuildingNewAndEditedAddresses) {
  form->loadAddress(std::nullopt, false);
  fillValid();
  form->saveEntity();
  ASSERT_EQ(saved.size(), 1u);
  const BillingAddressViewModel created = saved[0];
  EXPECT_EQ(created.id, "gen1");
  EXPECT_EQ(created.orgId, "o1");
  EXPECT_EQ(created.createdBy, "u1");
  EXPECT_TRUE(created.isPrimary);
  // Lines left blank are built as present but empty strings, not as missing values.
  for (const auto* part : {&created.addressLine2, &created.neighborhood, &created.city, &created.district,
                           &created.province, &created.postalCode})
    EXPECT_EQ(*part, std::optional<std::string>(""));

  BillingAddressViewModel stored = created;
  stored.id = "addr9";
  stored.createdBy = "someone";
  stored.creationDate = docdb::Timestamp(1600000000, 0);
  stored.isPrimary = false;
  // A missing city in a stored address has to arrive in the form as an empty string.
  stored.city = std::nullopt;
  form->loadAddress(stored, true);
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::update);
  EXPECT_EQ(form->fields().city, "");
  // Deleting emits the loaded address with its id, creator and creation date kept; the signed-in
  // user "u1" becomes the modifier.
  form->deleteEntity();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].id, "addr9");
  EXPECT_EQ(deleted[0].createdBy, "someone");
  EXPECT_EQ(deleted[0].creationDate, docdb::Timestamp(1600000000, 0));
  EXPECT_EQ(deleted[0].modifiedBy, "u1");
  EXPECT_FALSE(deleted[0].isPrimary);
  EXPECT_TRUE(deleted[0].isDeleted);

  form->loadAddress(std::nullopt, false);  // label and e-mail of the last address stay
  EXPECT_EQ(form->fields().label, "Head office");
  EXPECT_FALSE(form->fields().country);
  // Saving works without a chosen country: the field is empty, and the built address carries the
  // unknown country in its place.
  form->saveEntity();
  EXPECT_EQ(saved.back().id, "gen2");
  EXPECT_EQ(saved.back().country, TavrineCountry::unknownCountry());
}

TEST_F(AddressFormTest, CountryPickerRequestAndPostalKeyboard) {
  std::vector<CountrySelectionConfig> requests;
  form->didIndicateToSelectCountry.asObservable().subscribe(
      [&](const CountrySelectionConfig& c) { requests.push_back(c); });
  // The date intent isn't the form's and is ignored, so three taps make two requests. The second
  // request carries the country chosen in between.
  form->didTapOnDropdown(DropdownIntent::selectDate);
  form->didTapOnDropdown(DropdownIntent::selectCountry);
  form->applySelectedCountries({withProvince()});
  form->didTapOnDropdown(DropdownIntent::selectCountry);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].canMultiSelect);
  EXPECT_FALSE(requests[0].shouldShowWorldWide);
  EXPECT_TRUE(requests[0].autoDismiss);
  EXPECT_TRUE(requests[0].previouslySelectedCountries.empty());
  EXPECT_EQ(requests[1].previouslySelectedCountries, std::vector<TavrineCountry>{withProvince()});

  const auto& countries = *table();
  EXPECT_EQ(postalCodeKeyboard(countries.country("CAN"), countries), KeyboardType::standard);
  EXPECT_EQ(postalCodeKeyboard(countries.country("GBR"), countries), KeyboardType::standard);
  EXPECT_EQ(postalCodeKeyboard(countries.country("DEU"), countries), KeyboardType::numberPad);
  EXPECT_EQ(postalCodeKeyboard(TavrineCountry::unknownCountry(), countries), KeyboardType::standard);
  // The address country is the same withProvince() as above, so the number pad can only come from
  // the German locale. The postal code is the last row because the "country" label after it adds
  // none.
  auto german = make(countries.country("DEU"));
  german->applySelectedCountries({withProvince()});
  EXPECT_EQ(german->items(S::addressForm).back().as<TextEntryViewModel>()->keyboardType, KeyboardType::numberPad);
}

}  // namespace
}  // namespace tavrine
