/*
 * Checks the country table, the special records beside it, the lookups by code and locale, and the
 * coded form. Expected names are English, so the fixture fixes the ICU default locale before each
 * test. The lookups are expected to fall back to the unknown country instead of failing, while
 * decoding is expected to throw.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <set>

#include "Tavrine/projects/ProjectCoding.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

namespace plist = platform::plist;
using platform::strings::localized;

class CountryTableTest : public ::testing::Test {
 protected:
  // Localised names come from the default locale of the process; without this, "Germany" would
  // depend on the machine running the tests.
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  const LegacyCountryProviderImpl& countries = LegacyCountryProviderImpl::shared();
};

TEST_F(CountryTableTest, TableRowsAndTheirLayouts) {
  const auto& all = countries.allKnownCountries();
  ASSERT_EQ(all.size(), 249u);
  // The worldwide and unknown records are reachable by lookup but are not rows of the table.
  EXPECT_FALSE(all.contains("_W"));
  EXPECT_FALSE(all.contains("_U"));
  EXPECT_EQ(all.at("GB").englishName, "United Kingdom");
  // Full names, where the country module's table gives variable names.
  EXPECT_EQ(all.at("GS").englishName, "South Georgia and the South Sandwich Islands");
  EXPECT_EQ(all.at("HM").englishName, "Heard Island and McDonald Islands");
  // A set drops duplicates, so a size equal to the number of rows proves that no two countries
  // share a three-letter code.
  std::set<std::string> alpha3;
  int descending = 0;
  for (const auto& [alpha2, c] : all) {
    EXPECT_EQ(alpha2, c.alpha2Code);
    alpha3.insert(c.alpha3Code);
    // The country label has to close every layout and occur exactly once.
    EXPECT_EQ(c.addressLabels.back(), "country") << alpha2;
    EXPECT_EQ(std::count(c.addressLabels.begin(), c.addressLabels.end(), "country"), 1) << alpha2;
    descending += c.preferesAscendingAddressScope ? 0 : 1;
  }
  EXPECT_EQ(alpha3.size(), 249u);
  EXPECT_EQ(descending, 9);

  const auto& kor = all.at("KR");
  EXPECT_EQ(kor.addressLabels,
            (std::vector<std::string>{"postalCode", "province", "city", "street1", "street2", "country"}));
  EXPECT_FALSE(kor.unknownAddressFields);
  EXPECT_FALSE(kor.preferesAscendingAddressScope);
  // A row without a known layout still gets a usable default order, and the flag marks it as such.
  const auto& ata = all.at("AQ");
  EXPECT_EQ(ata.addressLabels,
            (std::vector<std::string>{"street1", "street2", "city", "province", "postalCode", "country"}));
  EXPECT_TRUE(ata.unknownAddressFields);

  struct VariableName {
    const char* alpha2;
    const char* name;
  };
  // Variable names differ from the English ones: accents, spaces and hyphens give way to plain
  // letters and underscores.
  for (auto [code, name] : {VariableName{"CI", "Cote_d_Ivoire"}, VariableName{"BQ", "Bonaire_Sint_Eustatius_and_Saba"},
                            VariableName{"GW", "Guinea_Bissau"}, VariableName{"AX", "Aland_Islands"},
                            VariableName{"VG", "British_Virgin_Islands"}, VariableName{"RU", "Russia"}})
    EXPECT_EQ(all.at(code).variableName, name) << code;
  EXPECT_EQ(all.at("AF").debugDescription(), "alpha3Code: AFG, name: Afghanistan");
  EXPECT_EQ(all.at("DE").localizedName, "Germany");
}

TEST_F(CountryTableTest, SpecialRecordsAndUnnamedRegions) {
  const auto& ww = TavrineCountry::worldwide();
  EXPECT_EQ(ww.localizedName, localized("common_worldwide"));
  EXPECT_EQ(ww.variableName, "Worldwide");
  EXPECT_TRUE(ww.unknownAddressFields);
  EXPECT_TRUE(ww.preferesAscendingAddressScope);
  EXPECT_EQ(ww.addressLabels.size(), 6u);
  // ICU has no name for the region QQ, so the localised name is the unknown-country text with the
  // variable name in brackets. The country label is added to the given ones: {"city"} becomes
  // {"city", "country"}.
  const auto unnamed = TavrineCountry::make("QQQ", "Nowhere", "QQ", "Nowhere_Land", {"city"}, true);
  EXPECT_EQ(unnamed.localizedName, localized("unknown_country") + " (Nowhere_Land)");
  EXPECT_EQ(unnamed.addressLabels, (std::vector<std::string>{"city", "country"}));
  EXPECT_FALSE(unnamed.unknownAddressFields);
  EXPECT_EQ(TavrineCountry::unknownCountry().localizedName, localized("unknown_country") + " (Unknown)");
}

TEST_F(CountryTableTest, LookupsAndFallbacks) {
  struct Case {
    const char* code;
    const char* alpha3;  // expected
  };
  // Two-letter codes match in either case, the special ones included.
  for (auto [code, expected] : {Case{"US", "USA"}, Case{"us", "USA"}, Case{"_W", "_WW"}, Case{"_w", "_WW"},
                                Case{"_U", "_UK"}, Case{"", "_UK"}})
    EXPECT_EQ(countries.countryByAlpha2(code).alpha3Code, expected) << code;
  // Three-letter codes also ignore case for table rows, but the special code has to match exactly:
  // "deu" finds DEU, while "_ww" ends at the unknown country.
  for (auto [code, expected] : {Case{"DEU", "DEU"}, Case{"deu", "DEU"}, Case{"_WW", "_WW"}, Case{"_ww", "_UK"},
                                Case{"", "_UK"}, Case{"XYZ", "_UK"}})
    EXPECT_EQ(countries.country(code).alpha3Code, expected) << code;
  // Only the region part counts. "fr" has none and "en_001" names an area that is no country, so
  // both give the unknown one; in "zh_Hant_TW" the script is passed over.
  for (auto [locale, expected] : {Case{"fr_CA", "CAN"}, Case{"fr", "_UK"}, Case{"en_001", "_UK"},
                                  Case{"zh_Hant_TW", "TWN"}})
    EXPECT_EQ(countries.countryForLocale(locale).alpha3Code, expected) << locale;
}

TEST_F(CountryTableTest, EncodedFormRoundTripAndFailures) {
  const auto& fr = countries.countryByAlpha2("FR");
  const auto value = plist::Coding<TavrineCountry>::encode(fr);
  EXPECT_EQ(plist::Coding<TavrineCountry>::decode(value), fr);

  // The localised name takes part in equality, so the same country read under another language may
  // compare unequal.
  auto renamed = fr;
  renamed.localizedName = "Frankreich";
  EXPECT_NE(renamed, fr);

  // Each failure starts from its own copy of the valid form, so exactly one thing is wrong in it:
  // first a missing key, then a label outside the known set.
  auto stored = *value.asDictionary();
  auto withoutName = stored;
  withoutName.erase("variableName");
  EXPECT_THROW(plist::Coding<TavrineCountry>::decode(plist::Value(withoutName)), plist::DecodingError);
  auto badLabel = stored;
  badLabel.set("addressLabels", plist::Value(plist::Array{plist::Value(std::string("street9"))}));
  EXPECT_THROW(plist::Coding<TavrineCountry>::decode(plist::Value(badLabel)), plist::DecodingError);
}

}  // namespace
}  // namespace tavrine
