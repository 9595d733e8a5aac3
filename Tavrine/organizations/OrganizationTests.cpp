/*
 * Checks an organisation's three forms against each other: the stored record, the view model and
 * the property list. The record tests read maps with missing or mistyped keys, then write records
 * and read them back, so that key names, defaults and optional keys are held fixed. The view model
 * tests cover emptiness, deletion and the equal pair of dates that marks a new organisation.
 * Addresses are followed through the same conversions, where an unresolved country code changes on
 * the way.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/organizations/OrganizationCoding.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/organizations/OrgAndUser.h"

namespace tavrine {
namespace organization_tests {

namespace docdb = platform::docdb;
namespace plist = platform::plist;

TEST(OrganizationRecordTest, DefaultsForMissingAndMistypedKeys) {
  const auto empty = OrganizationDbModel::initFromDictionary({});
  EXPECT_EQ(empty.id, "");
  EXPECT_EQ(empty.stripeCustomerId, "");
  EXPECT_FALSE(empty.address);
  EXPECT_TRUE(empty.tagsHaveColors);
  EXPECT_TRUE(empty.automaticallyAddCountries);
  EXPECT_EQ(empty.creationDate, referenceDate());
  EXPECT_EQ(empty.modifiedDate, referenceDate());
  EXPECT_EQ(empty.createdBy, fallbackUserId);
  EXPECT_EQ(empty.modifiedBy, fallbackUserId);
  EXPECT_FALSE(empty.isDeleted);

  struct Case {
    const char* what;
    docdb::Map map;
    std::function<bool(const OrganizationDbModel&)> holds;
  };
  // Each case holds a map and a condition on the record read from it. A value under the wrong name
  // or of the wrong type must read like a missing one, while an empty address map still counts as
  // an address and takes its own defaults.
  const std::vector<Case> cases = {
      {"setting under its field name is not read", {{"automaticallyAddCountries", false}},
       [](auto& o) { return o.automaticallyAddCountries; }},
      {"setting under its key", {{"autoAddCountry", false}, {"tagsHaveColors", false}},
       [](auto& o) { return !o.automaticallyAddCountries && !o.tagsHaveColors; }},
      {"isDeleted as text", {{"isDeleted", "true"}}, [](auto& o) { return !o.isDeleted; }},
      {"date as text", {{"creationDate", "2020"}}, [](auto& o) { return o.creationDate == referenceDate(); }},
      {"address as text", {{"address", "Main St"}}, [](auto& o) { return !o.address; }},
      {"address as list", {{"address", docdb::Array{"x"}}}, [](auto& o) { return !o.address; }},
      {"address as empty map", {{"address", docdb::Map{}}},
       [](auto& o) { return o.address && o.address->alpha3CountryCode == "_UK" && !o.address->city; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(OrganizationDbModel::initFromDictionary(c.map))) << c.what;
}

TEST(OrganizationRecordTest, WritesTenKeysOrElevenAndConvertsTheCountry) {
  // The two settings, the two dates and the two user ids each get different values, so that fields
  // swapped in writing or reading break the round trip.
  OrganizationDbModel o{"o1", "Acme", "cus_1", std::nullopt, false, true, docdb::Timestamp(9, 0), docdb::Timestamp(8, 0),
                        "u1", "u2", false};
  EXPECT_EQ(o.toDictionary().size(), 10u);
  EXPECT_FALSE(o.toDictionary().contains("automaticallyAddCountries"));
  EXPECT_EQ(OrganizationDbModel::initFromDictionary(o.toDictionary()), o);

  o.address = AddressDbModel{{"a@b.c", "Street 1", std::nullopt, std::nullopt, "Berlin", std::nullopt, std::nullopt,
                              "10115"},
                             "HQ", "XYZ"};
  const auto map = o.toDictionary();
  EXPECT_EQ(map.size(), 11u);
  EXPECT_EQ(map.at("address").ifMap()->size(), 6u);  // four always, city and postal code
  EXPECT_EQ(OrganizationDbModel::initFromDictionary(map), o);
  EXPECT_EQ(std::hash<OrganizationDbModel>()(OrganizationDbModel::initFromDictionary(map)),
            std::hash<OrganizationDbModel>()(o));

  // The provider has no country for XYZ, so the view model carries the unknown country and writes
  // back _UK. Converting to a view model and back therefore loses a code that was not resolved.
  const auto vm = o.toViewModel(LegacyCountryProviderImpl::shared());
  ASSERT_TRUE(vm.address);
  EXPECT_EQ(vm.address->country, TavrineCountry::unknownCountry());
  EXPECT_TRUE(vm.highlightedText.string.empty());
  EXPECT_EQ(vm.toDbModel().address->alpha3CountryCode, "_UK");
  EXPECT_FALSE(OrganizationViewModel::initEmpty().toDbModel().toDictionary().contains("address"));
}

TEST(OrganizationRecordTest, AnAddressIsEmptyExactlyWithoutAKnownCountry) {
  const auto& countries = LegacyCountryProviderImpl::shared();
  AddressDbModel stored{{"a@b.c", "Street 1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt},
                        "HQ", "_WW"};
  // Worldwide counts as a known country, unlike the unknown one, and keeps its code on the way
  // back.
  const AddressViewModel worldwide = stored.toViewModel(countries);
  EXPECT_EQ(worldwide.country, TavrineCountry::worldwide());
  EXPECT_FALSE(worldwide.isEmpty());
  EXPECT_EQ(worldwide.toDbModel().alpha3CountryCode, "_WW");
  EXPECT_EQ(stored.toDictionary().size(), 4u);

  stored.alpha3CountryCode = "ZZZ";  // a label and a street do not make it non-empty
  EXPECT_TRUE(stored.toViewModel(countries).isEmpty());
  const auto numbered = AddressDbModel::initFromDictionary({{"alpha3CountryCode", int64_t{7}}, {"label", "HQ"}});
  EXPECT_TRUE(numbered.toViewModel(countries).isEmpty());
  stored.alpha3CountryCode = "DEU";
  EXPECT_FALSE(stored.toViewModel(countries).isEmpty());
  EXPECT_TRUE(AddressViewModel::makeEmpty().isEmpty());
}

TEST(OrganizationViewModelTest, CopiesEmptinessAndHighlight) {
  const auto empty = OrganizationViewModel::initEmpty();
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.creationDate, empty.modifiedDate);
  EXPECT_TRUE(empty.tagsHaveColors && empty.automaticallyAddCountries);
  auto named = empty;
  named.name = "Acme";
  // Emptiness looks at the id alone, so a name without an id still counts as empty.
  EXPECT_TRUE(named.isEmpty());

  named.id = "o1";
  auto highlighted = named;
  highlighted.highlightedText = AttributedText("Acme", {{0, 2, "highlight", "1"}});
  EXPECT_NE(highlighted, named);

  // Passing the creation date as the date of the change keeps both dates equal, which is how
  // saving recognises a new organisation.
  const auto kept = named.withStripeCustomerId("cus", named.creationDate);
  EXPECT_EQ(kept.stripeCustomerId, "cus");
  EXPECT_EQ(kept.creationDate, kept.modifiedDate);  // still new

  const auto deleted = highlighted.markedDeleted("u1");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "u1");
  EXPECT_TRUE(deleted.highlightedText.string.empty());
  // A second deletion by another user changes nothing: modifiedBy stays u1 and the first
  // deletion's date is kept.
  EXPECT_EQ(deleted.markedDeleted("u2"), deleted);
  EXPECT_EQ(named.debugDescription().substr(0, 31), "id: o1, name: Acme, stripe cust");
}

TEST(OrganizationViewModelTest, AnOrganisationWithAUserIsEmptyWithoutEitherId) {
  OrgAndUser pair{};
  EXPECT_TRUE(pair.isEmpty());
  pair.org.id = "o1";
  EXPECT_TRUE(pair.isEmpty());
  pair.user.id = "u1";
  EXPECT_FALSE(pair.isEmpty());
}

TEST(OrganizationViewModelTest, PropertyListForm) {
  auto o = OrganizationViewModel::initEmpty();
  o.id = "o1";
  o.name = "Acme";
  // Differs from the default, so the comparison after the round trip shows that the value was
  // stored and not just defaulted.
  o.tagsHaveColors = false;
  o.creationDate = platform::docdb::Timestamp(1'700'000'000, 123'000'000);  // binary property-list dates keep about a microsecond
  o.modifiedDate = o.creationDate;
  o.highlightedText = AttributedText("Acme", {{0, 1, "highlight", "1"}});
  auto back = plist::decode<OrganizationViewModel>(plist::encode(o));
  EXPECT_TRUE(back.highlightedText.string.empty());  // never stored
  back.highlightedText = o.highlightedText;
  EXPECT_EQ(back, o);

  AddressViewModel hq;
  hq.label = "HQ";
  hq.addressLine1 = "Street";
  hq.city = "Paris";
  hq.country = LegacyCountryProviderImpl::shared().country("FRA");
  o.address = hq;
  EXPECT_EQ(plist::decode<OrganizationViewModel>(plist::encode(o)).address, o.address);

  // The settings are lenient and the address key is not: a missing flag and a text in place of a
  // flag both read as true, while a missing address key throws. An organisation without an address
  // decoded above, so its encoding must still carry that key.
  auto stored = *plist::Coding<OrganizationViewModel>::encode(o).asDictionary();
  stored.erase("tagsHaveColors");
  stored.set("autoAddCountry", plist::Value(std::string("yes")));
  const auto lenient = plist::Coding<OrganizationViewModel>::decode(plist::Value(stored));
  EXPECT_TRUE(lenient.tagsHaveColors);
  EXPECT_TRUE(lenient.automaticallyAddCountries);
  stored.erase("address");
  EXPECT_THROW(plist::Coding<OrganizationViewModel>::decode(plist::Value(stored)), plist::DecodingError);
}

}  // namespace organization_tests
}  // namespace tavrine
