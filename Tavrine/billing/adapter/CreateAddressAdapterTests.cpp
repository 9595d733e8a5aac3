/*
 * Drives the address form with in-memory settings, permissions and ids, on two test schedulers
 * that do nothing until they are started. The fixture binds the form and collects the addresses it
 * sends out for saving and deleting. Direct calls such as didChangeText change the form at once
 * and can be checked straight away. Values sent through the picker subjects are delivered on a
 * scheduler, so those tests call run before they look at the form.
 */
#include <gtest/gtest.h>

#include "Tavrine/billing/adapter/CreateAddressAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "CountryDatabase/CountryProvider.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/TestScheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace docdb = platform::docdb;
using platform::strings::localized;
using S = CreateAddressSection;
using A = CreateAddressAdapter;

// Supplies user "u1" and organization "o1" through relays that hand their current value to a new
// subscriber, so the form has both without a test sending them. The two map streams complete
// without a value.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  rx::BehaviorRelay<OrganizationViewModel> org{[] {
    OrganizationViewModel o;
    o.id = "o1";
    return o;
  }()};
  rx::BehaviorRelay<ProjectViewModel> selected{ProjectViewModel{}};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return selected.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

// Grants every permission and reports membership as ready from the start, so in these tests the
// validity of the form turns on its field contents.
struct Resolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Numbers the ids in the order they are requested, so "gen1" and "gen2" also show how many ids the
// form has taken.
struct CountingIds : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "gen" + std::to_string(++next); }
};

std::shared_ptr<const LegacyCountryProvider> table() {
  // The provider belongs to shared(), so the pointer gets a deleter that does nothing; a normal
  // one would try to free an object it does not own.
  return std::shared_ptr<const LegacyCountryProvider>(&LegacyCountryProviderImpl::shared(),
                                                      [](const LegacyCountryProvider*) {});
}

// Makes a country with just the address labels a test needs. The code doubles as both names, and
// no provider lookup is involved.
TavrineCountry withLabels(std::string alpha3, std::vector<std::string> labels) {
  TavrineCountry c;
  c.alpha3Code = alpha3;
  c.englishName = alpha3;
  c.localizedName = alpha3;
  c.addressLabels = std::move(labels);
  return c;
}

const TavrineCountry& withProvince() {
  // The "country" label matters although it gives no text row: applySelectedCountries stores the
  // chosen country only when it meets that label.
  static const TavrineCountry c = withLabels("PRV", {"street1", "street2", "city", "province", "postalCode", "country"});
  return c;
}

struct AddressFormTest : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  // The body of a destructor runs before the members are destroyed, so queued work is dropped
  // while the form and the result lists still exist.
  ~AddressFormTest() override {
    generic->discardPending();
    network->discardPending();
  }
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
  // Members are initialised in the order they are declared, and make reads the schedulers, the
  // settings and the ids, so this one has to stay below them.
  std::shared_ptr<A> form = make(TavrineCountry::unknownCountry());
  std::vector<BillingAddressViewModel> saved, deleted;

  // The argument is the country of the user's locale, which picks the postal code keyboard. It is
  // not the country chosen in the form.
  std::shared_ptr<A> make(TavrineCountry localeCountry) {
    return std::make_shared<A>(generic, network, std::make_shared<Resolver>(), settings, ids, table(),
                               std::move(localeCountry));
  }
  // Subscribes before anything is sent, then binds the form and drains the queued work, so each
  // test begins with a settled form.
  void SetUp() override {
    form->didIndicateToSaveAddress.asObservable().subscribe(
        [this](const BillingAddressViewModel& a) { saved.push_back(a); });
    form->didIndicateToDeleteAddress.asObservable().subscribe(
        [this](const BillingAddressViewModel& a) { deleted.push_back(a); });
    form->bindForm();
    run();
  }
  void run() {
    // Work done on one scheduler can queue work on the other, so both are started in turn several
    // times instead of once each.
    for (int i = 0; i < 4; ++i) {
      network->start();
      generic->start();
    }
  }
  std::vector<TextEntryViewModel> lines() {
    std::vector<TextEntryViewModel> out;
    // Dereferencing the cast relies on the address section holding text rows only; the country
    // dropdown has its own section.
    for (const auto& row : form->items(S::addressForm)) out.push_back(*row.as<TextEntryViewModel>());
    return out;
  }
  // Fills just what validateForm asks for: a known country, a label, a first address line and an
  // e-mail address. City, province and postal code stay empty on purpose, as they are optional.
  void fillValid() {
    form->applySelectedCountries({withProvince()});
    form->didChangeText("Head office", A::labelIdentifier);
    form->didChangeText("1 Main Street", A::addressLine1Identifier);
    form->didChangeText("billing@example.com", A::emailIdentifier);
  }
  bool valid() const { return form->validFormRelay().value().isFormValid; }
};

TEST_F(AddressFormTest, FreshFormRows) {
  const auto label = form->items(S::label);
  ASSERT_EQ(label.size(), 1u);
  // The identifiers are written as plain numbers here, so a change to the constants in the adapter
  // shows up as a failure.
  EXPECT_EQ(label[0].as<TextEntryViewModel>()->identifier, 93840);
  const auto country = form->items(S::country);
  ASSERT_EQ(country.size(), 1u);
  EXPECT_EQ(country[0].as<DropdownViewModel>()->value, "");
  EXPECT_EQ(country[0].as<DropdownViewModel>()->dropdownIntent, DropdownIntent::selectCountry);
  // No country is chosen yet, and the address rows come from the country's labels, so there are
  // none.
  EXPECT_TRUE(lines().empty());
  const auto email = form->items(S::invoiceEmail);
  ASSERT_EQ(email.size(), 1u);
  EXPECT_EQ(email[0].as<TextEntryViewModel>()->keyboardType, KeyboardType::emailAddress);
  EXPECT_EQ(email[0].as<TextEntryViewModel>()->identifier, 93848);
  EXPECT_FALSE(valid());
  // The program runs with the Mac layout: save and delete are the screen's buttons.
  EXPECT_TRUE(form->items(S::saveAddress).empty());
  // The path comes from the section's number alone, so it is still 4 and 0 while that section has
  // no rows.
  EXPECT_EQ(form->saveRowIndexPath(), (ui::IndexPath{4, 0}));
  EXPECT_EQ(form->fields().isPrimaryAddress, true);
}

TEST_F(AddressFormTest, RowsFollowTheCountrysLabels) {
  form->applySelectedCountries({withProvince()});
  std::vector<std::int64_t> identifiers;
  for (const auto& row : lines()) identifiers.push_back(row.identifier);
  // Six labels give five rows, in the order of the labels: "country" is skipped because the
  // dropdown shows it.
  EXPECT_EQ(identifiers, (std::vector<std::int64_t>{93841, 93842, 93844, 93846, 93847}));
  EXPECT_EQ(lines()[2].placeholder, localizedTitle(AddressLabel::city));
  EXPECT_EQ(lines()[4].autocapitalizationType, AutocapitalizationType::allCharacters);
  EXPECT_EQ(lines()[4].textContentType, "postalCode");

  form->didChangeText("Ontario", A::provinceIdentifier);
  form->didChangeText("Toronto", A::cityIdentifier);
  // The new country has no province label, so "Ontario" is dropped, while "Toronto" stays because
  // both countries list a city. Its "county" label edits the district field, but the row shows the
  // title for county.
  form->applySelectedCountries({withLabels("CTY", {"street1", "county", "city", "country"}), withProvince()});
  EXPECT_EQ(form->fields().country->alpha3Code, "CTY");  // the first picked country only
  EXPECT_EQ(lines()[1].identifier, A::districtIdentifier);
  EXPECT_EQ(lines()[1].placeholder, localizedTitle(AddressLabel::county));
  EXPECT_EQ(form->fields().province, "");
  EXPECT_EQ(form->fields().city, "Toronto");
}

TEST_F(AddressFormTest, CountriesFromTheModulePicker) {
  // The form receives the module's country type here and looks up its own record by the two-letter
  // code, so "_W" has to lead to the worldwide record.
  form->didSelectCountriesNew.onNext({std::make_shared<countries::Country>("_WW", "Worldwide", "_W",
                                                                           std::vector<countries::AddressLabel>{}, false)});
  run();
  EXPECT_EQ(form->fields().country, TavrineCountry::worldwide());
  // No record has the code "QQ", so the lookup gives the unknown country. The form stores it like
  // any pick, but validateForm refuses it.
  form->didSelectCountriesNew.onNext({std::make_shared<countries::Country>("QQQ", "Nowhere", "QQ",
                                                                           std::vector<countries::AddressLabel>{}, false)});
  run();
  EXPECT_EQ(form->fields().country, TavrineCountry::unknownCountry());
  EXPECT_FALSE(valid());
  // The older subject already carries provider records, so no conversion by code takes place.
  form->didSelectCountries.onNext({table()->country("CAN")});
  run();
  EXPECT_EQ(form->fields().country->alpha3Code, "CAN");
}

TEST_F(AddressFormTest, ClearingTheCountryKeepsLabelAndEmail) {
  fillValid();
  EXPECT_TRUE(valid());
  // Acts within the call itself, so the results can be read without running the schedulers.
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
  // The cases share one form and build on each other, so a row that breaks a field is followed by
  // one that repairs it. An address inside a longer text passes, a one-letter ending does not, and
  // a label of one space counts as filled. Identifier 424242 belongs to no field, so the form
  // stays valid.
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
  for (const auto& c : cases) {
    form->didChangeText(c.text, c.field);
    EXPECT_EQ(valid(), c.valid) << c.field << " '" << c.text << "'";
  }
}

TEST_F(AddressFormTest, BuildingNewAndEditedAddresses) {
  // Puts the form in create mode, which makes saveEntity take a new id and name the signed-in user
  // as creator.
  form->loadAddress(std::nullopt, false);
  fillValid();
  form->saveEntity();
  ASSERT_EQ(saved.size(), 1u);
  const BillingAddressViewModel created = saved[0];
  EXPECT_EQ(created.id, "gen1");
  EXPECT_EQ(created.orgId, "o1");
  EXPECT_EQ(created.createdBy, "u1");
  EXPECT_TRUE(created.isPrimary);
  // The form keeps plain text, so an optional part that was never filled in is built as an empty
  // string, not as an absent value.
  for (const auto* part : {&created.addressLine2, &created.neighborhood, &created.city, &created.district,
                           &created.province, &created.postalCode})
    EXPECT_EQ(*part, std::optional<std::string>(""));

  // Id, creator, date and primary flag all differ from what a new address would get, so the checks
  // after the delete can tell kept values from fresh ones. The missing city must show as empty
  // text.
  BillingAddressViewModel stored = created;
  stored.id = "addr9";
  stored.createdBy = "someone";
  stored.creationDate = docdb::Timestamp(1600000000, 0);
  stored.isPrimary = false;
  stored.city = std::nullopt;
  form->loadAddress(stored, true);
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::update);
  EXPECT_EQ(form->fields().city, "");
  // Deleting sends the complete address with the deleted flag set. Id, creator and creation date
  // come from the loaded record, and only the modifying user is the current one.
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
  form->saveEntity();
  // This is only the second generated id, since the delete in between used the id of the loaded
  // address.
  EXPECT_EQ(saved.back().id, "gen2");
  EXPECT_EQ(saved.back().country, TavrineCountry::unknownCountry());
}

TEST_F(AddressFormTest, CountryPickerRequestAndPostalKeyboard) {
  std::vector<CountrySelectionConfig> requests;
  form->didIndicateToSelectCountry.asObservable().subscribe(
      [&](const CountrySelectionConfig& c) { requests.push_back(c); });
  // The intent to select a date is ignored, so three taps produce two requests.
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
  // CAN and GBR are listed as having letters in their postal codes and need the full keyboard. DEU
  // is not listed and gets the number pad, and an unknown locale gets the full keyboard.
  EXPECT_EQ(postalCodeKeyboard(countries.country("CAN"), countries), KeyboardType::standard);
  EXPECT_EQ(postalCodeKeyboard(countries.country("GBR"), countries), KeyboardType::standard);
  EXPECT_EQ(postalCodeKeyboard(countries.country("DEU"), countries), KeyboardType::numberPad);
  EXPECT_EQ(postalCodeKeyboard(TavrineCountry::unknownCountry(), countries), KeyboardType::standard);
  // The chosen country is "PRV", yet the row gets the number pad, because the keyboard follows the
  // locale given at construction.
  auto german = make(countries.country("DEU"));
  german->applySelectedCountries({withProvince()});
  EXPECT_EQ(german->items(S::addressForm).back().as<TextEntryViewModel>()->keyboardType, KeyboardType::numberPad);
}

TEST_F(AddressFormTest, RoutedRequestsWaitForTheFlagAndThePickedCountryReachesTheForm) {
  // A subject holds no starting value, so the first request has no flag to go by until the test
  // sends one.
  rx::PublishSubject<bool> flag;
  std::vector<std::shared_ptr<countries::CountryPicker>> modulePickers;
  // Keeps the callback of each request, so the test decides when the built-in picker answers and
  // can count how often it was opened.
  std::vector<std::function<void(const std::vector<TavrineCountry>&)>> builtInAnswers;
  AddressCountryPickers pickers;
  pickers.openBuiltIn = [&](const CountrySelectionConfig&, std::function<void(const std::vector<TavrineCountry>&)> done) {
    builtInAnswers.push_back(std::move(done));
  };
  pickers.presentModulePicker = [&](std::shared_ptr<countries::CountryPicker> p) { modulePickers.push_back(std::move(p)); };
  auto provider = std::make_shared<countries::CountryProviderImpl>();
  pickers.moduleProvider = provider;
  pickers.useModulePicker = flag.asObservable();
  rx::DisposeBag bag;
  routeCountryRequests(form, pickers, generic, bag);

  form->didTapOnDropdown(DropdownIntent::selectCountry);
  run();
  EXPECT_TRUE(modulePickers.empty());  // waits for the flag
  EXPECT_TRUE(builtInAnswers.empty());
  flag.onNext(true);
  run();
  ASSERT_EQ(modulePickers.size(), 1u);
  const auto& configuration = modulePickers[0]->pickerConfiguration;
  EXPECT_FALSE(configuration.canMultiSelect);
  // Follows from the autoDismiss setting in the form's request, just as the single selection above
  // follows from canMultiSelect.
  EXPECT_TRUE(configuration.dismissAfterFirstSelection);
  EXPECT_EQ(configuration.buttonDisplayOption, countries::ToolbarButtonsDisplayOption::displayCancelButtonOnly);
  // Answers as the module's picker would, through its delegate. The module's country must arrive
  // in the form as the provider's own record for Canada.
  modulePickers[0]->delegate->didFinishCountrySelection({provider->countryWithAlpha2Code("CA")});
  run();
  EXPECT_EQ(form->fields().country->alpha3Code, "CAN");

  flag.onNext(false);
  run();
  EXPECT_TRUE(builtInAnswers.empty());  // a flag change opens nothing by itself
  form->didTapOnDropdown(DropdownIntent::selectCountry);
  run();
  ASSERT_EQ(builtInAnswers.size(), 1u);
  EXPECT_EQ(modulePickers.size(), 1u);
  // The built-in picker answers with provider records through the stored callback, and the result
  // lands in the same form field.
  builtInAnswers[0]({table()->country("DEU")});
  run();
  EXPECT_EQ(form->fields().country->alpha3Code, "DEU");

  // Without a flag the built-in picker serves every request.
  AddressCountryPickers builtInOnly = pickers;
  builtInOnly.useModulePicker.reset();
  // SetUp binds only the fixture's own form, so this second one needs its own bindForm and
  // routing.
  auto other = make(TavrineCountry::unknownCountry());
  other->bindForm();
  routeCountryRequests(other, builtInOnly, generic, bag);
  other->didTapOnDropdown(DropdownIntent::selectCountry);
  run();
  EXPECT_EQ(builtInAnswers.size(), 2u);
}

}  // namespace
}  // namespace tavrine
