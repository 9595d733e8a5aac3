/*
 * Checks how billing addresses, address labels and payment methods read stored maps, write them
 * back and pass through their view models. The address tests start from a partial map or from
 * makeEmpty, then compare the record, the written map or the printed mail layout. Readers are fed
 * missing and mistyped values to pin the fallback for each. Address conversions get their country
 * from the shared provider, so expected country names are read from its records too.
 */
#include <gtest/gtest.h>

#include "Tavrine/billing/AddressLabel.h"
#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/billing/PaymentMethod.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
// Bound once at static initialisation and passed to each address toViewModel call below, which
// needs it to turn a stored code into a country record.
const auto& countries = LegacyCountryProviderImpl::shared();

BillingAddressDbModel read(docdb::Map map) { return BillingAddressDbModel::initFromDictionary(map); }

TEST(BillingAddress, ReaderTakesOnlyValuesOfTheirType) {
  const auto empty = read({});
  EXPECT_EQ(empty.id, "ZfqnD2ICgdroGkSn4tQD");
  EXPECT_EQ(empty.orgId, "ckQs2ge9ExYiyLpJt7jS");
  EXPECT_EQ(empty.alpha3CountryCode, "_UK");
  EXPECT_EQ(empty.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.modifiedBy, "PKfZ1wXAcPYfdh5IAkiX");
  EXPECT_EQ(empty.creationDate, docdb::Timestamp(978307200, 0));
  EXPECT_FALSE(empty.city || empty.addressLine2 || empty.district);
  // Absent optional parts write no key, so an empty map comes back with 12 entries, against the 18
  // that makeEmpty gives below.
  EXPECT_EQ(empty.toDictionary().size(), 12u);

  // A value of the wrong type is not converted: the text "yes" reads as false, the integer 5 does
  // not become a time and 3 does not become a name. The optional district stays absent instead of
  // taking a default.
  const auto mistyped = read({{"isPrimary", "yes"}, {"modifiedDate", int64_t{5}}, {"name", int64_t{3}},
                              {"city", ""}, {"district", int64_t{1}}});
  EXPECT_FALSE(mistyped.isPrimary);
  EXPECT_EQ(mistyped.modifiedDate, docdb::Timestamp(978307200, 0));
  EXPECT_EQ(mistyped.name, "");
  EXPECT_EQ(mistyped.city, "");  // an empty text is present and written again
  EXPECT_FALSE(mistyped.district);
  EXPECT_EQ(mistyped.toDictionary().at("city"), docdb::Value(""));
}

TEST(BillingAddress, EmptyAddressAndCountryCodesThroughTheViewModel) {
  const auto map = BillingAddressViewModel::makeEmpty().toDbModel().toDictionary();
  EXPECT_EQ(map.size(), 18u);
  EXPECT_EQ(map.at("postalCode"), docdb::Value(""));
  EXPECT_EQ(map.at("alpha3CountryCode"), docdb::Value("_UK"));
  EXPECT_EQ(map.at("modifiedDate"), map.at("creationDate"));

  // An unknown code falls back to "_UK", the worldwide code survives as it is, and a lower-case
  // code is found and comes back in upper case.
  for (auto [stored, back] : {std::pair{"XYZ", "_UK"}, std::pair{"_WW", "_WW"}, std::pair{"deu", "DEU"}}) {
    auto record = read({{"alpha3CountryCode", stored}});
    EXPECT_EQ(record.toViewModel(countries).toDbModel().alpha3CountryCode, back) << stored;
  }
  auto record = read({{"id", "a1"}, {"alpha3CountryCode", "FRA"}, {"postalCode", "75001"}});
  EXPECT_EQ(record.toViewModel(countries).toDbModel(), record);

  auto deleted = record.toViewModel(countries).markedDeleted("u1");
  EXPECT_TRUE(deleted.isDeleted);
  // Marking an already deleted address again keeps the first user, so "u2" must not replace "u1".
  EXPECT_EQ(deleted.markedDeleted("u2").modifiedBy, "u1");
  BillingAddressViewModel blankId;
  blankId.id = " ";
  EXPECT_FALSE(blankId.isEmpty());
}

TEST(BillingAddress, MailLayoutPerCountryEndsWithTheEmail) {
  // Builds the same address for each country, so a difference in layout can come only from the
  // country or from what the test changes afterwards.
  auto address = [](const char* alpha3) {
    BillingAddressViewModel a = BillingAddressViewModel::makeEmpty();
    a.name = "HQ";
    a.email = "billing@example.com";
    a.addressLine1 = "1 Main Street";
    a.addressLine2 = "  ";
    a.city = "Springfield";
    a.province = "IL";
    a.postalCode = "62701";
    a.country = LegacyCountryProviderImpl::shared().country(alpha3);
    return a;
  };
  const auto us = address("USA");
  EXPECT_EQ(us.postalAddress().street, "1 Main Street");  // a blank second line is left out
  EXPECT_EQ(us.postalAddress().isoCountryCode, "US");
  const std::string country = us.country.localizedName;
  EXPECT_EQ(us.formattedAddress(), "1 Main Street\nSpringfield IL 62701\n" + country + "\nbilling@example.com");

  auto de = address("DEU");
  // With an empty e-mail the line break after the country name remains, so the text ends in "\n".
  de.addressLine2 = "Hinterhaus";
  de.province.reset();
  de.email = "";
  EXPECT_EQ(de.formattedAddress(),
            "1 Main Street\nHinterhaus\n62701 Springfield\n" + de.country.localizedName + "\n");
  const auto gb = address("GBR");
  EXPECT_EQ(gb.formattedAddress(),
            "1 Main Street\nSpringfield\nIL\n62701\n" + gb.country.localizedName + "\nbilling@example.com");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the country and e-mail lines open.
  EXPECT_EQ(address("JPN").formattedAddress().rfind("62701\nIL Springfield\n1 Main Street", 0), 0u);
}

TEST(AddressLabels, RawValuesAndTitleKeys) {
  EXPECT_EQ(fromRaw<AddressLabel>("postalDistrict"), AddressLabel::postalDistrict);
  // Raw values match exactly: neither another case nor an added underscore is accepted. fromRaw
  // answers with an empty optional, while decodeRaw throws.
  for (const char* raw : {"postal_district", "PostalDistrict", ""}) EXPECT_FALSE(fromRaw<AddressLabel>(raw)) << raw;
  EXPECT_THROW(decodeRaw<AddressLabel>("nowhere"), DecodingError);
  EXPECT_EQ(decodeRaw<AddressLabel>("zipCode"), AddressLabel::zipCode);
  EXPECT_EQ(allCases<AddressLabel>().size(), 22u);
  EXPECT_EQ(titleKey(AddressLabel::subjectOfFederation), "address_label_subject_of_federation");
  EXPECT_EQ(titleKey(AddressLabel::street1), "address_line_1");
  EXPECT_EQ(titleKey(AddressLabel::street2), "address_line_2");
  EXPECT_EQ(titleKey(AddressLabel::zipCode), "address_label_zip_code");
  EXPECT_NE(localizedTitle(AddressLabel::city), "address_label_city");  // the table has a text for it
}

TEST(PaymentMethod, MapFormAndEquality) {
  PaymentMethodViewModel card{"Visa 4242", true, std::nullopt};
  const auto map = card.toDbModel().toDictionary();
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(PaymentMethodDbModel::initFromDictionary(map).toViewModel(), card);

  const docdb::Map stored{{"description", docdb::Value("Card")},
                          {"isReusable", docdb::Value("true")},
                          {"chargeDate", docdb::Value("2026-01-01")}};
  const auto mistyped = PaymentMethodDbModel::initFromDictionary(stored);
  EXPECT_EQ(mistyped, (PaymentMethodDbModel{"Card", false, std::nullopt}));
  EXPECT_EQ(PaymentMethodDbModel::initFromDictionary({}).description, "");

  // The nanosecond part is not zero, so a conversion that kept only whole seconds would fail here.
  PaymentMethodDbModel charged{"Card", false, docdb::Timestamp(100, 5)};
  EXPECT_EQ(PaymentMethodDbModel::initFromDictionary(charged.toDictionary()), charged);
  auto dated = card;
  dated.chargeDate = docdb::Timestamp(1, 0);
  EXPECT_NE(dated, card);
  EXPECT_NE(std::hash<PaymentMethodViewModel>()(dated), std::hash<PaymentMethodViewModel>()(card));
}

}  // namespace
}  // namespace tavrine
